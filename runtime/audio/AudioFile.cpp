#include "audio/AudioFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>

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

const char* encodingName(Encoding e) {
  switch (e) {
    case Encoding::Float: return "float";
    case Encoding::Pcm16: return "pcm16";
    case Encoding::Pcm24: return "pcm24";
  }
  return "?";
}

Encoding defaultEncoding(Container c) { return c == Container::Flac ? Encoding::Pcm24 : Encoding::Float; }

AudioWriter::~AudioWriter() {
  if (file_ != nullptr) sf_close(file_);
}

bool AudioWriter::open(const std::string& path, Container c, Encoding e, int sampleRate, int channels,
                       std::string* error) {
  if (c == Container::Flac && e == Encoding::Float) {
    *error = "FLAC holds integer samples only; use --format pcm16 or pcm24 for " + path;
    return false;
  }
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = channels;
  int major = c == Container::Wav ? SF_FORMAT_WAV : c == Container::Flac ? SF_FORMAT_FLAC : SF_FORMAT_AIFF;
  int minor = e == Encoding::Float ? SF_FORMAT_FLOAT : e == Encoding::Pcm16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24;
  info.format = major | minor;
  if (!sf_format_check(&info)) {
    *error = "cannot write " + path + ": unsupported sample rate or format";
    return false;
  }
  file_ = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file_ == nullptr) {
    *error = "cannot write " + path + ": " + sf_strerror(nullptr);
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
  const sf_count_t written = sf_writef_float(file_, interleaved, sf_count_t(frames));
  if (written != sf_count_t(frames)) {
    *error = "cannot write " + path_ + ": " + sf_strerror(file_);
    return false;
  }
  return true;
}

bool AudioWriter::close(std::string* error) {
  if (file_ == nullptr) return true;
  const int status = sf_close(file_);
  file_ = nullptr;
  if (status != 0) {
    *error = "cannot finish " + path_ + ": " + sf_error_number(status);
    return false;
  }
  return true;
}

bool readSamples(const std::string& path, Samples* out, std::string* error) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    *error = "cannot read " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  const size_t frames = size_t(info.frames);
  const int channels = info.channels;
  std::vector<float> raw(frames * size_t(channels));
  const sf_count_t got = sf_readf_float(file, raw.data(), sf_count_t(frames));
  sf_close(file);
  if (got < 0) {
    *error = "cannot read " + path;
    return false;
  }
  out->frames = size_t(got);
  out->sampleRate = info.samplerate;
  out->stereo.assign(out->frames * 2, 0.0f);
  for (size_t f = 0; f < out->frames; ++f) {
    const float left = raw[f * size_t(channels)];
    const float right = channels > 1 ? raw[f * size_t(channels) + 1] : left;
    out->stereo[2 * f] = left;
    out->stereo[2 * f + 1] = right;
  }
  return true;
}

}  // namespace plexa::audio
