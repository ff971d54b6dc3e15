#include "audio/RenderSink.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace plexa::audio {

namespace {

// All of it, however the descriptor splits it up.
bool writeAll(int fd, const void* data, size_t bytes, std::string* error) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (bytes > 0) {
    const ssize_t n = ::write(fd, p, bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = std::string("cannot write the audio to standard output: ") + std::strerror(errno);
      return false;
    }
    p += n;
    bytes -= size_t(n);
  }
  return true;
}

}  // namespace

bool RenderSink::open(const std::string& target, const std::string& format, int sampleRate, int rawFd,
                      uint64_t totalFrames, double mixRate, std::string* error) {
  Encoding encoding = Encoding::Float;
  if (!format.empty() && !encodingFromName(format, &encoding)) {
    *error = "unknown sample format '" + format + "' (float, pcm16 or pcm24)";
    return false;
  }
  if (target == "null") {
    kind_ = Kind::Null;
  } else if (target == "-") {
    if (!format.empty() && encoding != Encoding::Float) {
      *error = "raw output ('-') is float32 only, not " + format;
      return false;
    }
    kind_ = Kind::Raw;
    rawFd_ = rawFd;
  } else {
    Container container;
    if (!containerFromPath(target, &container)) {
      *error = "cannot tell the audio format of '" + target + "' from its name (use .wav, .flac, .aif or .aiff)";
      return false;
    }
    if (format.empty()) encoding = defaultEncoding(container);
    if (!writer_.open(target, container, encoding, sampleRate, kChannels, totalFrames, error)) return false;
    kind_ = Kind::File;
    integer_ = encoding != Encoding::Float;
  }
  progress_ = std::make_unique<Progress>(totalFrames, mixRate, true);
  totalFrames_ = totalFrames;
  mixRate_ = mixRate;
  return true;
}

bool RenderSink::write(const float* interleaved, size_t frames, std::string* error) {
  // The statistics in locals: written through `this` at every sample they would be stored and
  // loaded again on every step (the samples could alias them), a chain that costs more than the
  // sums. The sums run in the same order; a peak is never NaN, so the comparison picks what
  // fmax would.
  double peak[kChannels], sumSquares[kChannels];
  for (int ch = 0; ch < kChannels; ++ch) {
    peak[ch] = peak_[ch];
    sumSquares[ch] = sumSquares_[ch];
  }
  bool heard = heard_;
  uint64_t clipped = 0;
  for (size_t f = 0; f < frames; ++f)
    for (int ch = 0; ch < kChannels; ++ch) {
      const double x = interleaved[f * kChannels + size_t(ch)];
      const double a = std::fabs(x);
      if (a > peak[ch]) peak[ch] = a;
      sumSquares[ch] += x * x;
      heard = heard || x != 0.0;
      if (integer_ && !(x >= -1.0 && x <= 1.0)) ++clipped;
    }
  for (int ch = 0; ch < kChannels; ++ch) {
    peak_[ch] = peak[ch];
    sumSquares_[ch] = sumSquares[ch];
  }
  heard_ = heard;
  clipped_ += clipped;
  frames_ += frames;
  if (picture_ != nullptr) picture_->add(interleaved, frames);
  bool ok = true;
  if (kind_ == Kind::File) ok = writer_.write(interleaved, frames, error);
  else if (kind_ == Kind::Raw) ok = writeAll(rawFd_, interleaved, frames * kChannels * sizeof(float), error);
  if (progress_ != nullptr) progress_->update(frames_);
  return ok;
}

bool RenderSink::close(std::string* error) {
  if (progress_ != nullptr) progress_->finish();
  progress_.reset();
  bool ok = kind_ == Kind::File ? writer_.close(error) : true;
  kind_ = Kind::None;
  if (ok && picture_ != nullptr) {
    const pictures::RenderPlot::ChannelStats stats[kChannels] = {{this->stats(0).peak, this->stats(0).rms},
                                                                    {this->stats(1).peak, this->stats(1).rms}};
    ok = picture_->draw(picturePath_, pictureTitle_, stats, error);
  }
  return ok;
}

void RenderSink::plotTo(std::unique_ptr<pictures::RenderPlot> picture, const std::string& path,
                        const std::string& title) {
  picture_ = std::move(picture);
  picturePath_ = path;
  pictureTitle_ = title;
}

RenderSink::ChannelStats RenderSink::stats(int channel) const {
  if (channel < 0 || channel >= kChannels) return {0.0, 0.0};
  const double rms = frames_ > 0 ? std::sqrt(sumSquares_[channel] / double(frames_)) : 0.0;
  return {peak_[channel], rms};
}

}  // namespace plexa::audio
