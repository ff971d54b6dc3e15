/*
 * Gathers the data for a stereo render's picture while audio arrives and paints it in one go at
 * the end. add passes each chunk on to wave_ and spectrogram_, and markEvent sets bits in events_;
 * nothing is painted before draw. draw first finishes the spectrogram, then paints the panels from
 * top to bottom against one shared time axis. The value and level ranges depend on the whole
 * render, so layout() has their final numbers only after draw.
 */
#include "pictures/RenderPicture.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "pictures/Axis.h"
#include "pictures/Canvas.h"
#include "pictures/Draw.h"

namespace plexa::pictures {

namespace {

constexpr int kLeft = 84;    // tick labels and the vertical captions
constexpr int kRight = 150;  // note names and the colour scale
constexpr int kTitle = 34;
constexpr int kLabel = 24;   // the line above each panel
constexpr int kBottom = 52;  // the time axis
constexpr double kRange = 120;  // dB shown below the loudest level

// Zero, negative values and NaN all take the first branch, as log10 has no finite result for them.
// 0.5 gives -6.02, shown as -6.0 dBFS.
std::string decibelText(double x) {
  if (!(x > 0)) return "-inf dBFS";
  char t[32];
  std::snprintf(t, sizeof t, "%.1f dBFS", 20 * std::log10(x));
  return t;
}

std::string fixed(double v, int digits) {
  char t[32];
  std::snprintf(t, sizeof t, "%.*f", digits, v);
  return t;
}

// Stacks the panels downwards; the spectrogram takes the height the strips leave, rounding
// included. At 1200 × 800, w is 966 and avail 642, so the strips get 128 rows each at y 58 and
// 210, and the spectrogram 386 rows from 362, ending kBottom above the edge.
RenderPicture::Layout layoutFor(int width, int height) {
  RenderPicture::Layout l;
  l.width = width;
  l.height = height;
  const int w = std::max(width - kLeft - kRight, 16);
  const int avail = std::max(height - kTitle - kBottom - 3 * kLabel, 48);
  const int waveH = (avail / 5) & ~1;  // even, so that 0 falls on a whole row
  int y = kTitle;
  for (auto& r : l.wave) {
    r = {kLeft, y + kLabel, w, waveH};
    y = r.y + r.h;
  }
  l.spectrogram = {kLeft, y + kLabel, w, avail - 2 * waveH};
  return l;
}

}  // namespace

// layout_ must stay declared before wave_ and spectrogram_: members are initialised in declaration
// order, and both take their sizes from it.
RenderPicture::RenderPicture(uint64_t totalFrames, double mixRate, int width, int height)
    : layout_(layoutFor(width, height)), mixRate_(mixRate), wave_(totalFrames, layout_.wave[0].w),
      spectrogram_(totalFrames, layout_.spectrogram.w, layout_.spectrogram.h, mixRate) {
  layout_.frames = totalFrames;
  layout_.seconds = mixRate > 0 ? double(totalFrames) / mixRate : 0;
  layout_.minHz = spectrogram_.minHz();
  layout_.maxHz = spectrogram_.maxHz();
}

RenderPicture::~RenderPicture() = default;

// Ignoring frames at or past the end also keeps the index below the panel's width. The product is
// taken in 128 bits so that it cannot overflow: frame 24000 of 48000 in a panel 966 wide sets bit
// 483.
void RenderPicture::markEvent(uint64_t frame) {
  if (layout_.frames == 0 || frame >= layout_.frames) return;
  if (events_.empty()) events_.assign(size_t(layout_.spectrogram.w), false);
  events_[size_t((unsigned __int128)frame * unsigned(layout_.spectrogram.w) / layout_.frames)] = true;
}

void RenderPicture::add(const float* interleaved, size_t frames) {
  wave_.add(interleaved, frames);
  spectrogram_.add(interleaved, frames);
}

bool RenderPicture::draw(const std::string& path, const std::string& title, const ChannelStats stats[kChannels],
                         std::string* error) {
  // Columns still waiting for frames get their levels here, before the loudest level and the image
  // are read.
  spectrogram_.finish();
  Canvas canvas;
  if (!canvas.open(path, layout_.width, layout_.height, error)) return false;
  cairo_t* cr = canvas.cr();
  const Layout& l = layout_;
  const int columns = wave_.grid().columns;
  const double seconds = l.seconds;
  const Rect& area = l.spectrogram;
  const Axis time = Axis::linear(0, seconds > 0 ? seconds : 1, area.x, area.x + area.w);
  const std::vector<double> timeTicks = time.ticks(10);
  auto columnLeft = [&](int c) { return area.x + std::floor(double(c) * area.w / std::max(columns, 1)); };

  setColour(cr, kInk);
  text(cr, kLeft, 22, title, 15, Align::Left, true);
  char info[96];
  std::snprintf(info, sizeof info, "%llu frames, %.3f s at %g Hz", static_cast<unsigned long long>(l.frames), seconds,
                mixRate_);
  text(cr, l.width - 16, 22, info, 12, Align::Right);

  // --- waveform strips ---------------------------------------------------------------------------
  static const char* const kNames[kChannels] = {"left", "right"};
  for (int ch = 0; ch < kChannels; ++ch) {
    const Rect& r = l.wave[ch];
    // The range grows in steps of 0.5 from at least ±1: a peak of 0.8 keeps 1, a peak of 1.2 gives
    // ceil(2.4) / 2 = 1.5.
    const double top = std::max(1.0, std::ceil(stats[ch].peak * 2) / 2);
    layout_.top[ch] = top;
    layout_.bottom[ch] = -top;
    const Axis value = Axis::linear(-top, top, r.y + r.h, r.y);

    setColour(cr, kInk);
    text(cr, r.x, r.y - 7, kNames[ch], 13, Align::Left, true);
    text(cr, r.x + 44, r.y - 7,
         "peak " + fixed(stats[ch].peak, 4) + " (" + decibelText(stats[ch].peak) + ")     RMS " +
             fixed(stats[ch].rms, 4) + " (" + decibelText(stats[ch].rms) + ")",
         12);
    cairo_set_source_rgb(cr, 0.975, 0.975, 0.975);
    cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    cairo_fill(cr);
    setColour(cr, kGrid);
    cairo_set_line_width(cr, 1);
    // The added 0.5 centres a line one pixel wide on a pixel, so that it isn't smeared over two.
    for (double t : timeTicks) {
      cairo_move_to(cr, std::floor(time.pixel(t)) + 0.5, r.y);
      cairo_line_to(cr, std::floor(time.pixel(t)) + 0.5, r.y + r.h);
    }
    for (double v : {-top / 2, top / 2}) {
      cairo_move_to(cr, r.x, std::floor(value.pixel(v)) + 0.5);
      cairo_line_to(cr, r.x + r.w, std::floor(value.pixel(v)) + 0.5);
    }
    cairo_stroke(cr);

    // Whole pixels, no smoothing: each column is exactly its min..max, at least one pixel tall.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    auto row = [&](double v) { return std::floor(value.pixel(std::clamp(v, -top, top))); };
    for (int pass = 0; pass < 2; ++pass) {
      setColour(cr, pass == 0 ? kWave : kWaveRms);
      for (int c = 0; c < columns; ++c) {
        const WaveformColumns::Column& col = wave_.column(ch, c);
        double hi = col.max, lo = col.min;
        // The RMS bar stays inside the column's own range: max 0.5, min -0.1 and RMS 0.2 give -0.1
        // to 0.2. A column of constant 0.3 has both ends at 0.3 and gets no bar.
        if (pass == 1) {
          const double rms = wave_.rms(ch, c);
          hi = std::min(hi, rms);
          lo = std::max(lo, -rms);
          if (!(hi > lo)) continue;
        }
        // -top maps to the row just below the strip, so y0 is pulled back to the last row. y1 is
        // exclusive: silence in the strip at y 58 has both ends on row 122 and fills 122 to 123.
        const double y0 = std::min(row(hi), double(r.y + r.h - 1));
        const double y1 = std::max(row(lo) + 1, y0 + 1);
        const double x0 = columnLeft(c), x1 = std::max(columnLeft(c + 1), x0 + 1);
        cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
      }
      cairo_fill(cr);
    }
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);

    setColour(cr, kInk);
    frame(cr, r.x, r.y, r.w, r.h);
    for (double v : {top, 0.0, -top}) text(cr, r.x - 6, std::floor(value.pixel(v)) + 4, numberLabel(v), 11, Align::Right);
  }

  // --- spectrogram --------------------------------------------------------------------------------
  const double loudest = std::max(0.0, std::ceil(double(spectrogram_.loudest()) / 10) * 10);
  // The scale's top is a multiple of 10 and at least 0: a loudest level of -12 gives 0, and 3.2
  // gives 10 with a bottom of -110.
  layout_.loudestDb = loudest;
  layout_.quietestDb = loudest - kRange;
  setColour(cr, kInk);
  text(cr, area.x, area.y - 7, "spectrogram", 13, Align::Left, true);
  char how[128];
  std::snprintf(how, sizeof how, "both channels, Hann window of %d frames (%.0f ms), level against a full-scale sine",
                spectrogram_.windowFrames(), 1000.0 * spectrogram_.windowFrames() / mixRate_);
  text(cr, area.x + 100, area.y - 7, how, 12);
  if (const int specColumns = spectrogram_.grid().columns; specColumns > 0) {
    const int rows = spectrogram_.rows();
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, specColumns, rows);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    // cairo must be told of direct pixel writes: flush before them, mark_dirty after. Rows are
    // stride bytes apart, which can exceed the pixels' own bytes.
    cairo_surface_flush(image);
    for (int rIdx = 0; rIdx < rows; ++rIdx) {
      auto* line = reinterpret_cast<uint32_t*>(data + size_t(rIdx) * size_t(stride));
      for (int c = 0; c < specColumns; ++c) {
        // On a scale from 0 to -120, a level of -60 gives 0.5. Silence at -240 gives -1, so
        // levelColour also receives values below 0.
        const Rgb col = levelColour((spectrogram_.level(c, rIdx) - layout_.quietestDb) / kRange);
        line[c] = uint32_t(std::lround(col.r * 255)) << 16 | uint32_t(std::lround(col.g * 255)) << 8 |
                  uint32_t(std::lround(col.b * 255));
      }
    }
    cairo_surface_mark_dirty(image);
    // Save and restore confine the clip and scaling to the image. The nearest filter keeps
    // neighbouring cells from blending when they are stretched.
    cairo_save(cr);
    cairo_rectangle(cr, area.x, area.y, area.w, area.h);
    cairo_clip(cr);
    cairo_translate(cr, area.x, area.y);
    cairo_scale(cr, double(area.w) / specColumns, double(area.h) / rows);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(image);
  }
  setColour(cr, kInk);
  frame(cr, area.x, area.y, area.w, area.h);
  if (!events_.empty()) {
    // Events as ticks in a strip just above the spectrogram, right of its caption.
    setColour(cr, kSecond);
    for (size_t c = 0; c < events_.size(); ++c)
      if (events_[c]) cairo_rectangle(cr, area.x + double(c), area.y - 5, 1, 4);
    cairo_fill(cr);
    text(cr, area.x + area.w, area.y - 7 - 4, "| events", 11, Align::Right);
    setColour(cr, kInk);
  }
  // Runs from the bottom edge up, to match the image, whose row 0 holds the highest frequencies.
  const Axis hz = Axis::logarithmic(l.minHz, l.maxHz, area.y + area.h, area.y);
  cairo_set_line_width(cr, 1);
  for (double f : hz.ticks(0)) {
    const double y = std::floor(hz.pixel(f)) + 0.5;
    cairo_move_to(cr, area.x - 4, y);
    cairo_line_to(cr, area.x, y);
    cairo_stroke(cr);
    text(cr, area.x - 6, y + 4, hertzLabel(f), 11, Align::Right);
  }
  verticalText(cr, 16, area.y + area.h / 2.0, "frequency (Hz)", 12);
  setColour(cr, kMuted);
  for (const Note& n : octaveNotes(l.minHz, l.maxHz)) {
    const double y = std::floor(hz.pixel(n.hz)) + 0.5;
    cairo_move_to(cr, area.x + area.w, y);
    cairo_line_to(cr, area.x + area.w + 4, y);
    cairo_stroke(cr);
    text(cr, area.x + area.w + 7, y + 4, n.name, 11);
  }

  // The colour scale.
  const int barX = area.x + area.w + 48;
  const int barW = 16;
  // Each row takes the colour at its middle, through the same levelColour as the image, so the two
  // agree.
  for (int y = 0; y < area.h; ++y) {
    const Rgb c = levelColour(1.0 - (y + 0.5) / area.h);
    setColour(cr, c);
    cairo_rectangle(cr, barX, area.y + y, barW, 1);
    cairo_fill(cr);
  }
  setColour(cr, kInk);
  frame(cr, barX, area.y, barW, area.h);
  text(cr, barX + barW / 2.0, area.y - 7, "dBFS", 12, Align::Centre, true);
  const Axis db = Axis::linear(layout_.quietestDb, loudest, area.y + area.h, area.y);
  // Steps of 20 divide kRange evenly, so a scale from 0 to -120 gets seven labels. The small
  // allowance keeps the last one despite rounding.
  for (double d = loudest; d >= layout_.quietestDb - 1e-9; d -= 20) {
    const double y = std::floor(db.pixel(d)) + 0.5;
    cairo_move_to(cr, barX + barW, y);
    cairo_line_to(cr, barX + barW + 4, y);
    cairo_stroke(cr);
    text(cr, barX + barW + 7, y + 4, numberLabel(d), 11);
  }

  // --- the time axis ------------------------------------------------------------------------------
  for (double t : timeTicks) {
    // These are the ticks of the waveform grid too, so its lines stand above the same times.
    const double x = std::floor(time.pixel(t)) + 0.5;
    cairo_move_to(cr, x, area.y + area.h);
    cairo_line_to(cr, x, area.y + area.h + 4);
    cairo_stroke(cr);
    text(cr, x, area.y + area.h + 17, numberLabel(t), 11, Align::Centre);
  }
  text(cr, area.x + area.w / 2.0, area.y + area.h + 38, "time (s)", 12, Align::Centre);

  return canvas.finish(error);
}

}  // namespace plexa::pictures
