#include "audio/AudioFile.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "audio/TemporaryFiles.h"

namespace plexa::audio {

namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

bool containerFromPath(const std::string& path, Container* out) {
  const std::string p = lower(path);
  if (endsWith(p, ".wav")) *out = Container::Wav;
  else if (endsWith(p, ".flac")) *out = Container::Flac;
  else if (endsWith(p, ".aif") || endsWith(p, ".aiff")) *out = Container::Aiff;
  else return false;
  return true;
}

bool encodingFromName(const std::string& name, Encoding* out) {
  if (name == "float") *out = Encoding::Float;
  else if (name == "pcm16") *out = Encoding::Pcm16;
  else if (name == "pcm24") *out = Encoding::Pcm24;
  else return false;
  return true;
}

Encoding defaultEncoding(Container c) { return c == Container::Flac ? Encoding::Pcm24 : Encoding::Float; }

namespace {

// The data of a RIFF WAV or an AIFF is counted in 32 bits; room is left for the header chunks.
constexpr uint64_t kClassicLimit = 0xFFFFFFFFull - 65536;

uint64_t bytesPerSample(Encoding e) { return e == Encoding::Float ? 4 : e == Encoding::Pcm16 ? 2 : 3; }

}  // namespace

AudioWriter::~AudioWriter() { abandon(); }

void AudioWriter::abandon() {
  if (file_ != nullptr) sf_close(file_);
  file_ = nullptr;
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    TemporaryFiles::forget(temporary_);
  }
  temporary_.clear();
}

bool AudioWriter::open(const std::string& path, Container c, Encoding e, int sampleRate, int channels,
                       uint64_t expectedFrames, std::string* error) {
  abandon();
  if (c == Container::Flac && e == Encoding::Float) {
    *error = "FLAC holds integer samples only; use --format pcm16 or pcm24 for " + path;
    return false;
  }
  bytesPerFrame_ = bytesPerSample(e) * uint64_t(channels > 0 ? channels : 1);
  bytesWritten_ = 0;
  const bool beyondClassic = expectedFrames > kClassicLimit / bytesPerFrame_;
  if (c == Container::Aiff && beyondClassic) {
    *error = "cannot write " + path + ": an AIFF holds at most 4 GiB of audio, and " + std::to_string(expectedFrames) +
             " frames are more; use a .wav (written as RF64) or a .flac";
    return false;
  }
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = channels;
  int major = c == Container::Wav ? (beyondClassic ? SF_FORMAT_RF64 : SF_FORMAT_WAV)
                                  : c == Container::Flac ? SF_FORMAT_FLAC : SF_FORMAT_AIFF;
  int minor = e == Encoding::Float ? SF_FORMAT_FLOAT : e == Encoding::Pcm16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24;
  info.format = major | minor;
  // More than announced must not wrap the 32-bit sizes either.
  byteLimit_ = (c == Container::Flac || beyondClassic) ? 0 : kClassicLimit;
  if (!sf_format_check(&info)) {
    *error = "cannot write " + path + ": unsupported sample rate or format";
    return false;
  }
  // Beside the target, so that the rename stays on one file system.
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string pattern = folder + "." + base + ".partial-XXXXXX";
  // Held where a signal that ends the process finds it, until close renames it into place.
  const int fd = TemporaryFiles::make(&pattern);
  if (fd < 0) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  temporary_ = pattern;
  // mkstemp makes the file private; the finished one gets what a new file would.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  file_ = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
  if (file_ == nullptr) {
    *error = "cannot write " + path + ": " + sf_strerror(nullptr);
    ::close(fd);
    abandon();
    return false;
  }
  // Float samples beyond ±1 convert to PCM clipped, not wrapped around.
  sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  channels_ = channels;
  path_ = path;
  return true;
}

bool AudioWriter::write(const float* interleaved, size_t frames, std::string* error) {
  if (file_ == nullptr) {
    *error = "no audio file open";
    return false;
  }
  if (byteLimit_ != 0 && bytesWritten_ + uint64_t(frames) * bytesPerFrame_ > byteLimit_) {
    *error = "cannot write " + path_ + ": more than 4 GiB of audio, which this file's header cannot count";
    return false;
  }
  const sf_count_t written = sf_writef_float(file_, interleaved, sf_count_t(frames));
  if (written != sf_count_t(frames)) {
    *error = "cannot write " + path_ + ": " + sf_strerror(file_);
    return false;
  }
  bytesWritten_ += uint64_t(frames) * bytesPerFrame_;
  return true;
}

bool AudioWriter::close(std::string* error) {
  if (file_ == nullptr) return true;
  const int status = sf_close(file_);
  file_ = nullptr;
  if (status != 0) {
    *error = "cannot finish " + path_ + ": " + sf_error_number(status);
    abandon();
    return false;
  }
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
    *error = "cannot finish " + path_ + ": " + std::strerror(errno);
    abandon();
    return false;
  }
  TemporaryFiles::forget(temporary_);
  temporary_.clear();
  return true;
}

namespace {

// Whether the audio chunk's length in the header is more than the file holds. libsndfile reads
// such a file up to its end, and notes the mismatch in its log as "data : 4000 (should be 3600)"
// (a WAV's data chunk; an AIFF's is SSND).
bool announcesMore(SNDFILE* file) {
  char log[8192] = {};
  sf_command(file, SFC_GET_LOG_INFO, log, sizeof log - 1);
  for (const char* line = log; *line != '\0';) {
    const char* end = std::strchr(line, '\n');
    const std::string_view text(line, end != nullptr ? size_t(end - line) : std::strlen(line));
    if ((text.rfind("data", 0) == 0 || text.rfind("SSND", 0) == 0) && text.find("(should be") != text.npos)
      return true;
    if (end == nullptr) break;
    line = end + 1;
  }
  return false;
}

}  // namespace

bool readSamples(const std::string& path, Samples* out, std::string* error) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    *error = "cannot read " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  const int channels = info.channels;
  if (channels < 1) {
    sf_close(file);
    *error = "cannot read " + path + ": it has no channels";
    return false;
  }
  const bool cutShort = info.seekable != 0 && announcesMore(file);
  // The header's length is not trusted: a stream read from a pipe has none (libsndfile says
  // SF_COUNT_MAX), a file cut short announces more than it holds. The frames are read in chunks
  // until the end, and no further than a float array holds.
  const size_t chunk = std::max<size_t>(1, (size_t(1) << 18) / size_t(channels));
  size_t frames = 0;
  bool tooLong = false;
  bool noMemory = false;
  try {
    std::vector<float> raw(chunk * size_t(channels));
    out->stereo.clear();
    for (;;) {
      const sf_count_t got = sf_readf_float(file, raw.data(), sf_count_t(chunk));
      if (got <= 0) break;
      if (frames + size_t(got) > kMaxSampleFrames) {
        tooLong = true;
        break;
      }
      out->stereo.resize(2 * (frames + size_t(got)));
      float* to = out->stereo.data() + 2 * frames;
      for (size_t f = 0; f < size_t(got); ++f) {
        const float left = raw[f * size_t(channels)];
        to[2 * f] = left;
        to[2 * f + 1] = channels > 1 ? raw[f * size_t(channels) + 1] : left;
      }
      frames += size_t(got);
    }
  } catch (const std::bad_alloc&) {
    noMemory = true;
  }
  sf_close(file);
  if (noMemory || tooLong) {
    out->stereo.clear();
    *error = noMemory ? "no memory for the samples of " + path
                      : path + " is too long to hold in one float array (more than " +
                            std::to_string(kMaxSampleFrames) + " frames)";
    return false;
  }
  out->frames = frames;
  out->sampleRate = info.samplerate;
  out->warning.clear();
  if (cutShort)
    out->warning = path + " is cut short: its header announces more audio than the file holds; the " +
                   std::to_string(frames) + " frames that are there were loaded";
  return true;
}

}  // namespace plexa::audio
