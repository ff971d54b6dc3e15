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
    floatFile_ = !integer_;
  }
  progress_ = std::make_unique<Progress>(totalFrames, mixRate, true);
  totalFrames_ = totalFrames;
  mixRate_ = mixRate;
  return true;
}

bool RenderSink::write(const float* interleaved, size_t frames, std::string* error) {
  // The statistics in locals: written through `this` at every sample they would be stored and
  // loaded again on every step (the samples could alias them), a chain that costs more than the
  // sums. Each channel's sum runs in the same order as before (the two are independent chains);
  // a peak is never NaN, so the comparison picks what fmax would. Whether anything was heard and
  // how much clipped do not depend on the order, so they are found without a branch per sample
  // and, for the clip count, only where the file holds PCM.
  static_assert(kChannels == 2, "the loop below reads frames of two channels");
  double peak0 = peak_[0], peak1 = peak_[1];
  double sum0 = sumSquares_[0], sum1 = sumSquares_[1];
  bool nonZero = false;
  for (size_t f = 0; f < frames; ++f) {
    const double x0 = interleaved[2 * f];
    const double x1 = interleaved[2 * f + 1];
    const double a0 = std::fabs(x0), a1 = std::fabs(x1);
    peak0 = a0 > peak0 ? a0 : peak0;
    peak1 = a1 > peak1 ? a1 : peak1;
    sum0 += x0 * x0;
    sum1 += x1 * x1;
    nonZero |= (x0 != 0.0) | (x1 != 0.0);
  }
  uint64_t clipped = 0;
  if (integer_)
    for (size_t k = 0; k < frames * kChannels; ++k) {
      const float x = interleaved[k];
      clipped += !(x >= -1.0f && x <= 1.0f);
    }
  peak_[0] = peak0;
  peak_[1] = peak1;
  sumSquares_[0] = sum0;
  sumSquares_[1] = sum1;
  heard_ = heard_ || nonZero;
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
