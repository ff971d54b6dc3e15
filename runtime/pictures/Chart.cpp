/*
 * Lays out stacked panels and draws each with its grid, curves, labels and legend. drawChart()
 * opens the canvas, stores every panel's pixel rectangle in the caller's chart, then draws the
 * captions and panels and finishes the file. drawPanel() relies on those rectangles, so placement
 * must come first. Within a panel the order of drawing is the stacking order: background, grid,
 * clipped curves, then frame and text.
 */
#include "pictures/Chart.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "pictures/Axis.h"
#include "pictures/Canvas.h"
#include "pictures/Draw.h"

namespace plexa::pictures {

namespace {

// Pixel margins around and between panels. kGap has to hold one panel's tick labels and caption,
// down to 36 below it, and the legend row of the next, 7 to 11 above it.
constexpr int kLeft = 84, kRight = 30, kTop = 74, kGap = 76, kBottom = 50;

Rgb colourOf(int c) { return c == 0 ? kWave : c == 1 ? kSecond : Rgb{0.55, 0.55, 0.55}; }

std::string tickLabel(const Axis& a, double v) { return a.isLog() ? hertzLabel(v) : numberLabel(v); }

void drawPanel(cairo_t* cr, const ChartPanel& p) {
  const Axis xa = p.xLog ? Axis::logarithmic(p.xMin, p.xMax, p.x, p.x + p.w) : Axis::linear(p.xMin, p.xMax, p.x, p.x + p.w);
  // from is the bottom edge and to the top, so larger values are drawn higher although cairo's y
  // grows downwards.
  const Axis ya = Axis::linear(p.yMin, p.yMax, p.y + p.h, p.y);
  std::vector<double> yTicks;
  if (p.yStep > 0) {
    // Begins at the first multiple of yStep not below yMin: with yMin -50 and step 20 that is -40.
    for (double v = std::ceil(p.yMin / p.yStep - 1e-9) * p.yStep; v <= p.yMax + 1e-9; v += p.yStep) yTicks.push_back(v);
  } else {
    yTicks = ya.ticks(6);
  }
  const std::vector<double> xTicks = xa.ticks(10);

  cairo_set_source_rgb(cr, 0.985, 0.985, 0.985);
  cairo_rectangle(cr, p.x, p.y, p.w, p.h);
  cairo_fill(cr);
  setColour(cr, kGrid);
  cairo_set_line_width(cr, 1);
  for (double v : xTicks) {
    // A one-pixel line centred on a half coordinate fills one pixel column instead of blurring
    // over two.
    const double x = std::floor(xa.pixel(v)) + 0.5;
    cairo_move_to(cr, x, p.y);
    cairo_line_to(cr, x, p.y + p.h);
  }
  for (double v : yTicks) {
    const double y = std::floor(ya.pixel(v)) + 0.5;
    cairo_move_to(cr, p.x, y);
    cairo_line_to(cr, p.x + p.w, y);
  }
  cairo_stroke(cr);

  // The clip lasts until the matching restore, so the frame and labels outside the panel are not
  // cut off.
  cairo_save(cr);
  cairo_rectangle(cr, p.x, p.y, p.w, p.h);
  cairo_clip(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (const ChartSeries& s : p.series) {
    setColour(cr, colourOf(s.colour));
    cairo_set_line_width(cr, s.colour == 2 ? 1.2 : 2.0);
    const double dash[] = {6, 4};
    // A dash count of 0 means a solid line, which also clears the pattern of the series before.
    cairo_set_dash(cr, dash, s.dashed ? 2 : 0, 0);
    bool pen = false;
    // Unequal x and y lists are drawn up to the shorter one.
    for (size_t k = 0; k < std::min(s.x.size(), s.y.size()); ++k) {
      const bool ok = std::isfinite(s.y[k]) && std::isfinite(s.x[k]) && (!p.xLog || s.x[k] > 0);
      // An unusable point lifts the pen, leaving a gap instead of a line bridging the missing
      // values. On a logarithmic axis x must be above 0.
      if (!ok) {
        pen = false;
        continue;
      }
      // Far outside the panel a curve is held at its edge, where the clip hides it.
      const double x = xa.pixel(s.x[k]);
      const double y = std::clamp(ya.pixel(s.y[k]), double(p.y - p.h), double(p.y + 2 * p.h));
      if (pen) cairo_line_to(cr, x, y);
      else cairo_move_to(cr, x, y);
      pen = true;
    }
    cairo_stroke(cr);
  }
  cairo_set_dash(cr, nullptr, 0, 0);
  cairo_restore(cr);

  setColour(cr, kInk);
  frame(cr, p.x, p.y, p.w, p.h);
  for (double v : xTicks) text(cr, std::floor(xa.pixel(v)) + 0.5, p.y + p.h + 16, tickLabel(xa, v), 11, Align::Centre);
  for (double v : yTicks) text(cr, p.x - 6, std::floor(ya.pixel(v)) + 4.5, numberLabel(v), 11, Align::Right);
  text(cr, p.x + p.w / 2.0, p.y + p.h + 36, p.xLabel, 12, Align::Centre);
  verticalText(cr, 18, p.y + p.h / 2.0, p.yLabel, 12);

  // The legend, in a row above the panel's top right corner, clear of the curves.
  double right = p.x + p.w;
  // Entries are placed from the right edge leftwards, so going backwards makes them read in series
  // order.
  for (auto s = p.series.rbegin(); s != p.series.rend(); ++s) {
    if (s->name.empty()) continue;
    // Extents are measured in the context's current font, which must match the one text() selects
    // or the name would not end at right.
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 11);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s->name.c_str(), &e);
    const double textX = right - e.x_advance;
    setColour(cr, kInk);
    text(cr, textX, p.y - 7, s->name, 11);
    setColour(cr, colourOf(s->colour));
    cairo_set_line_width(cr, 2);
    const double dash[] = {5, 3};
    cairo_set_dash(cr, dash, s->dashed ? 2 : 0, 0);
    cairo_move_to(cr, textX - 30, p.y - 11);
    cairo_line_to(cr, textX - 6, p.y - 11);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    // The line sample starts 30 left of the name, so 46 leaves 16 pixels before the next entry.
    right = textX - 46;
  }
}

}  // namespace

bool drawChart(Chart& chart, const std::string& path, std::string* error) {
  Canvas canvas;
  if (!canvas.open(path, chart.width, chart.height, error)) return false;
  cairo_t* cr = canvas.cr();
  // At least 1, so a chart without panels does not divide by zero and still gets its title and
  // notes.
  const int n = std::max<int>(1, int(chart.panels.size()));
  const int w = std::max(chart.width - kLeft - kRight, 16);
  // At the default height of 640, two panels get (640 - 74 - 50 - 76) / 2 = 220 pixels each, the
  // second starting at 74 + 220 + 76 = 370. The floor of 16 keeps the size positive in a tiny
  // picture.
  const int h = std::max((chart.height - kTop - kBottom - (n - 1) * kGap) / n, 16);
  int y = kTop;
  for (ChartPanel& p : chart.panels) {
    p.x = kLeft;
    p.y = y;
    p.w = w;
    p.h = h;
    y += h + kGap;
  }
  setColour(cr, kInk);
  text(cr, kLeft, 24, chart.title, 15, Align::Left, true);
  setColour(cr, kMuted);
  text(cr, kLeft, 44, chart.notes, 12);
  for (const ChartPanel& p : chart.panels) drawPanel(cr, p);
  return canvas.finish(error);
}

}  // namespace plexa::pictures
