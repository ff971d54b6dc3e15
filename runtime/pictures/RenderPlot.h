// A render's picture as the render sink sees it: fed every chunk, told where events ran, drawn at
// the end. The sink is in the host and the picture's code (RenderPicture) in the pictures module,
// so the sink reaches it only through this interface, which has no code of its own.
//
// Layout (what a reader of the picture, or a test, needs to find things in it): a value v of
// channel ch is drawn at y = wave[ch].y + (wave[ch].top - v) / (wave[ch].top - wave[ch].bottom) ×
// wave[ch].h; a frequency hz at row floor(spectrogram.y + spectrogram.h × ln(spectrogram.maxHz / hz) / ln(spectrogram.maxHz /
// spectrogram.minHz)); frame f of the render in pixel column floor(x + w × f / frames).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plexa::pictures {

class RenderPlot {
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

  RenderPlot() = default;
  virtual ~RenderPlot() = default;
  RenderPlot(const RenderPlot&) = delete;
  RenderPlot& operator=(const RenderPlot&) = delete;

  virtual void add(const float* interleaved, size_t frames) = 0;
  // Events (script calls between frames) ran before this frame: a tick above the spectrogram.
  virtual void markEvent(uint64_t frame) = 0;
  // Draws the picture into `path` (.png or .svg) with a title line; peak and RMS as measured by
  // the caller over the whole render.
  virtual bool draw(const std::string& path, const std::string& title, const ChannelStats stats[kChannels],
                    std::string* error) = 0;
  virtual const Layout& layout() const = 0;
};

}  // namespace plexa::pictures
