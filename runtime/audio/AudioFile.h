// Audio files for the plexa command: writing rendered frames (WAV, FLAC, AIFF; float, 16- or
// 24-bit PCM) and reading sample files, through libsndfile. Errors come back as text, never as
// exceptions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

typedef struct sf_private_tag SNDFILE;

namespace plexa::audio {

enum class Container { Wav, Flac, Aiff };
enum class Encoding { Float, Pcm16, Pcm24 };

// The container a file name asks for by its extension (.wav, .flac, .aif/.aiff, any case).
bool containerFromPath(const std::string& path, Container* out);
// "float", "pcm16", "pcm24".
bool encodingFromName(const std::string& name, Encoding* out);
// What a container holds when no encoding is asked for: float, except FLAC, which holds PCM only.
Encoding defaultEncoding(Container c);

class AudioWriter {
 public:
  AudioWriter() = default;
  ~AudioWriter();
  AudioWriter(const AudioWriter&) = delete;
  AudioWriter& operator=(const AudioWriter&) = delete;

  // Opens `path` for interleaved frames of `channels` channels, `expectedFrames` of them. The
  // frames go to a temporary file beside it, which close renames to `path` once the file is
  // complete: a render that fails, or a writer destroyed before close, leaves no file that looks
  // finished, and an older file of that name stays as it was. A WAV whose sizes would pass the
  // format's 4 GiB is written as RF64, which counts in 64 bits; an AIFF that large is refused.
  // On failure returns false and says why in *error.
  bool open(const std::string& path, Container c, Encoding e, int sampleRate, int channels, uint64_t expectedFrames,
            std::string* error);
  bool write(const float* interleaved, size_t frames, std::string* error);
  bool close(std::string* error);

 private:
  void abandon();

  SNDFILE* file_ = nullptr;
  int channels_ = 0;
  std::string path_;
  std::string temporary_;  // where the frames go until close
  uint64_t bytesPerFrame_ = 0;
  uint64_t byteLimit_ = 0;  // 0: none
  uint64_t bytesWritten_ = 0;
};

struct Samples {
  std::vector<float> stereo;  // interleaved left/right; a mono file is duplicated
  int sampleRate = 0;
  size_t frames = 0;
  std::string warning;  // not empty: the file was read, but not as its header says
};

// The most frames readSamples takes: what one float array of stereo frames holds.
inline constexpr size_t kMaxSampleFrames = size_t(1) << 27;

// Reads a whole audio file as stereo frames. Files of more than two channels keep their first two.
bool readSamples(const std::string& path, Samples* out, std::string* error);

}  // namespace plexa::audio
