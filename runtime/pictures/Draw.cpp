/*
 * Small cairo helpers for colour, text and frames, plus the colour scale for levels. Text and
 * frames use the colour already set in the context, so callers set it first. The helpers also
 * leave their font or line width behind, except verticalText(), which restores the context.
 */
#include "pictures/Draw.h"

#include <cairo.h>

#include <cmath>

namespace plexa::pictures {

void setColour(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

void text(cairo_t* cr, double x, double y, const std::string& s, double size, Align align, bool bold) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, s.c_str(), &e);
  double left = x;
  // The advance includes side bearings and trailing spaces, so alignment follows the pen's
  // movement rather than the visible ink.
  if (align == Align::Centre) left = x - e.x_advance / 2;
  if (align == Align::Right) left = x - e.x_advance;
  cairo_move_to(cr, left, y);
  cairo_show_text(cr, s.c_str());
}

void verticalText(cairo_t* cr, double x, double y, const std::string& s, double size) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_rotate(cr, -M_PI / 2);
  // After the turn, this offset runs across the picture; a third of the size roughly centres the
  // letters on x.
  text(cr, 0, size / 3, s, size, Align::Centre);
  cairo_restore(cr);
}

void frame(cairo_t* cr, double x, double y, double w, double h) {
  cairo_set_line_width(cr, 1);
  // For x = 84 and w = 886 the stroke covers pixel columns 83 and 970, just outside the area.
  cairo_rectangle(cr, std::floor(x) - 0.5, std::floor(y) - 0.5, std::round(w) + 1, std::round(h) + 1);
  cairo_stroke(cr);
}

Rgb levelColour(double t) {
  static constexpr Rgb kStops[] = {
      {0.00, 0.00, 0.02}, {0.23, 0.06, 0.43}, {0.71, 0.21, 0.48}, {0.98, 0.55, 0.20}, {0.99, 0.99, 0.75},
  };
  constexpr int kLast = int(sizeof kStops / sizeof kStops[0]) - 1;
  // Written this way so NaN also gets the darkest colour.
  if (!(t > 0)) return kStops[0];
  if (t >= 1) return kStops[kLast];
  // t = 0.6 gives p = 2.4: 40% of the way from stop 2 to stop 3, so red is 0.71 + 0.4 × 0.27 =
  // 0.818. As t is below 1 here, k + 1 stays inside the table.
  const double p = t * kLast;
  const int k = int(p);
  const double f = p - k;
  const Rgb a = kStops[k], b = kStops[k + 1];
  return {a.r + f * (b.r - a.r), a.g + f * (b.g - a.g), a.b + f * (b.b - a.b)};
}

}  // namespace plexa::pictures
