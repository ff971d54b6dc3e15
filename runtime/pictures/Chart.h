// A picture of curves: one or more panels stacked from top to bottom, each with its own axes
// (linear or logarithmic), grid, captions and curves, under a title and a line of notes. It is
// what `plexa plot` draws a module's measured response with; it knows nothing of modules.
//
// Layout: in a panel, x maps to x + w × t and y to y + h × (1 − s), where t and s run from 0 to 1
// along each axis (by value, or by the logarithm of the value on a logarithmic axis).
#pragma once

#include <string>
#include <vector>

namespace plexa::pictures {

struct ChartSeries {
  std::vector<double> x, y;
  int colour = 0;  // 0 the first curve colour, 1 the second, 2 a grey reference
  bool dashed = false;
  std::string name;  // in the panel's legend, when not empty
};

struct ChartPanel {
  std::string xLabel, yLabel;
  double xMin = 0, xMax = 1, yMin = 0, yMax = 1;
  bool xLog = false;
  double yStep = 0;  // the y grid step; 0: chosen from the range
  std::vector<ChartSeries> series;
  // Placed by draw():
  int x = 0, y = 0, w = 0, h = 0;
};

struct Chart {
  std::string title, notes;
  int width = 1000, height = 640;
  std::vector<ChartPanel> panels;
};

// Draws the chart into `path` (.png or .svg) and places its panels; on failure says why.
bool drawChart(Chart& chart, const std::string& path, std::string* error);

}  // namespace plexa::pictures
