// The picture of a whole render, built while it renders: the waveform of each channel (min/max
// and RMS per pixel column), a log-frequency spectrogram with its dB scale, peak and RMS per
// channel, and the time axis in seconds. The render sink feeds it every chunk; memory depends on
// the picture's size, never on the render's length.
//
// Layout (what a reader of the picture, or a test, needs to find things in it): a value v of
// channel ch is drawn at y = wave[ch].y + (wave[ch].top - v) / (wave[ch].top - wave[ch].bottom) ×
// wave[ch].h; a frequency hz at row floor(spectrogram.y + spectrogram.h × ln(spectrogram.maxHz / hz) / ln(spectrogram.maxHz /
// spectrogram.minHz)); frame f of the render in pixel column floor(x + w × f / frames).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pictures/Spectrogram.h"
#include "pictures/WaveformColumns.h"

namespace plexa::pictures {

class RenderPicture {
 public:
  static constexpr int kChannels = 2;

  struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
  };
  struct Layout {
    int width = 0, height = 0;
    Rect wave[kChannels];
    double top[kChannels] = {1, 1}, bottom[kChannels] = {-1, -1};  // the values at the strip's edges
    Rect spectrogram;
    double minHz = 0, maxHz = 0;
    double loudestDb = 0, quietestDb = 0;  // the colour scale
    uint64_t frames = 0;
    double seconds = 0;
  };
  struct ChannelStats {
    double peak, rms;
  };

  RenderPicture(uint64_t totalFrames, double mixRate, int width = 1200, int height = 800);
  // Virtual, like what the render sink calls: the sink lives in the host, the picture's code in
  // the pictures module, which the host reaches only through tables of its own.
  virtual ~RenderPicture();
  RenderPicture(const RenderPicture&) = delete;
  RenderPicture& operator=(const RenderPicture&) = delete;

  virtual void add(const float* interleaved, size_t frames);
  // Events (script calls between frames) ran before this frame: a tick above the spectrogram.
  // One bit per pixel column, so any number of events costs the same memory.
  virtual void markEvent(uint64_t frame);
  // Draws the picture into `path` (.png or .svg) with a title line; peak and RMS as measured by
  // the caller over the whole render.
  virtual bool draw(const std::string& path, const std::string& title, const ChannelStats stats[kChannels],
            std::string* error);
  const Layout& layout() const { return layout_; }

 private:
  Layout layout_;
  double mixRate_;
  WaveformColumns wave_;
  Spectrogram spectrogram_;
  std::vector<bool> events_;  // per pixel column of the spectrogram
};

}  // namespace plexa::pictures
