// What every picture draws the same way: text, the colours of the scale, frames and ticks.
#pragma once

#include <string>

#include "pictures/Axis.h"

typedef struct _cairo cairo_t;

namespace plexa::pictures {

enum class Align { Left, Centre, Right };

struct Rgb {
  double r, g, b;
};

// The colours the pictures share.
inline constexpr Rgb kInk{0.13, 0.13, 0.13};       // text, frames
inline constexpr Rgb kGrid{0.86, 0.86, 0.86};      // grid lines
inline constexpr Rgb kWave{0.12, 0.35, 0.70};      // waveform min/max, first curve
inline constexpr Rgb kWaveRms{0.45, 0.66, 0.93};   // waveform RMS band
inline constexpr Rgb kSecond{0.85, 0.33, 0.10};    // second curve (phase)
inline constexpr Rgb kMuted{0.45, 0.45, 0.45};     // notes and captions

void setColour(cairo_t* cr, Rgb c);
// Text with its baseline at y, aligned on x.
void text(cairo_t* cr, double x, double y, const std::string& s, double size, Align align = Align::Left,
          bool bold = false);
// Text turned a quarter to the left (a vertical axis caption), centred on (x, y).
void verticalText(cairo_t* cr, double x, double y, const std::string& s, double size);
// A one-pixel frame on whole pixels around the rectangle.
void frame(cairo_t* cr, double x, double y, double w, double h);

// The colour of position t (0 = quietest, 1 = loudest) on the level scale: black through purple
// and orange to pale yellow, brighter at every step, so the loudest is always the brightest.
Rgb levelColour(double t);

}  // namespace plexa::pictures
