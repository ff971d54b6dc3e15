// The picture of a whole render, built while it renders: the waveform of each channel (min/max
// and RMS per pixel column), a log-frequency spectrogram with its dB scale, peak and RMS per
// channel, and the time axis in seconds. The render sink feeds it every chunk; memory depends on
// the picture's size, never on the render's length.
// Its layout is described in RenderPlot.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pictures/RenderPlot.h"
#include "pictures/Spectrogram.h"
#include "pictures/WaveformColumns.h"

namespace plexa::pictures {

class RenderPicture : public RenderPlot {
 public:
  RenderPicture(uint64_t totalFrames, double mixRate, int width = 1200, int height = 800);
  ~RenderPicture() override;

  void add(const float* interleaved, size_t frames) override;
  // One bit per pixel column, so any number of events costs the same memory.
  void markEvent(uint64_t frame) override;
  bool draw(const std::string& path, const std::string& title, const ChannelStats stats[kChannels],
            std::string* error) override;
  const Layout& layout() const override { return layout_; }

 private:
  Layout layout_;
  double mixRate_;
  WaveformColumns wave_;
  Spectrogram spectrogram_;
  std::vector<bool> events_;  // per pixel column of the spectrogram
};

}  // namespace plexa::pictures
