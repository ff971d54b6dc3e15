// Where a render goes: an audio file (through AudioWriter), raw interleaved float32 on a file
// descriptor ("-"), or nowhere ("null"). It also measures what passes: peak and RMS per channel,
// over the samples as rendered (before any conversion to PCM), whether anything but silence
// passed, and how many samples an integer format clips to -1 ... 1; and shows a progress bar.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "audio/AudioFile.h"
#include "audio/Progress.h"
#include "pictures/RenderPlot.h"

namespace plexa::audio {

class RenderSink {
 public:
  static constexpr int kChannels = 2;

  struct ChannelStats {
    double peak;  // largest magnitude
    double rms;   // root of the mean square
  };

  RenderSink() = default;
  RenderSink(const RenderSink&) = delete;
  RenderSink& operator=(const RenderSink&) = delete;

  // `target` is a path (its extension picks the container), "-" (raw float32 on rawFd) or "null".
  // `format` is "float", "pcm16", "pcm24" or empty for the container's default. `totalFrames`
  // and `mixRate` only feed the progress bar.
  bool open(const std::string& target, const std::string& format, int sampleRate, int rawFd, uint64_t totalFrames,
            double mixRate, std::string* error);
  bool write(const float* interleaved, size_t frames, std::string* error);
  bool close(std::string* error);

  // Also draws the picture of the render into `path` (.png or .svg) once close() has written the
  // audio; call after open(). The picture (made for this sink's frames and mix rate) is built
  // chunk by chunk as write() passes them on.
  void plotTo(std::unique_ptr<pictures::RenderPlot> picture, const std::string& path, const std::string& title);
  const pictures::RenderPlot* picture() const { return picture_.get(); }
  // Events ran before this frame (shown in the picture, if there is one).
  void markEvent(uint64_t frame) {
    if (picture_ != nullptr) picture_->markEvent(frame);
  }

  uint64_t frames() const { return frames_; }
  ChannelStats stats(int channel) const;
  // Samples beyond -1 ... 1 (or not a number) written into an integer format, which holds only
  // that range; 0 for float files, raw output and null.
  uint64_t clipped() const { return clipped_; }
  // A file of float samples, which keeps what lies beyond full scale (players clip it there).
  bool floatFile() const { return floatFile_; }
  // At least one frame, and every sample of every frame exactly 0.
  bool silent() const { return frames_ > 0 && !heard_; }

 private:
  enum class Kind { None, File, Raw, Null };

  Kind kind_ = Kind::None;
  AudioWriter writer_;
  int rawFd_ = -1;
  std::unique_ptr<Progress> progress_;
  bool integer_ = false;  // the file holds PCM: what lies beyond -1 ... 1 is clipped
  bool floatFile_ = false;  // a file of float samples (also once closed)
  uint64_t frames_ = 0;
  uint64_t clipped_ = 0;
  bool heard_ = false;
  double peak_[kChannels] = {0.0, 0.0};
  double sumSquares_[kChannels] = {0.0, 0.0};
  uint64_t totalFrames_ = 0;
  double mixRate_ = 0;
  std::unique_ptr<pictures::RenderPlot> picture_;
  std::string picturePath_, pictureTitle_;
};

}  // namespace plexa::audio
