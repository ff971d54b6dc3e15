// plexa plot end to end, checked by what the picture says: the curve read back from the PNG at
// the places the picture's own axes give, against values worked out independently; and the
// errors, which leave no file behind.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>

#include "CliRunner.h"
#include "PngImage.h"

namespace plexa::clitest {
namespace {

const Env kRealPlugin = {{"PLEXA_PLUGIN", ""}};

// Prints the first panel's place and axes: x y w h xmin xmax ymin ymax.
std::string plotScript(const std::string& call) {
  return "local layout = " + call + R"(
local p = layout.panels[1]
print("panel", p.x, p.y, p.w, p.h, p.xmin, p.xmax, p.ymin, p.ymax)
)";
}

struct Panel {
  double x, y, w, h, xmin, xmax, ymin, ymax;
  bool log;
  double column(double v) const {
    const double t = log ? std::log(v / xmin) / std::log(xmax / xmin) : (v - xmin) / (xmax - xmin);
    return x + w * t;
  }
  double row(double v) const { return y + h * (ymax - v) / (ymax - ymin); }
};

// The first curve's height in a column of the picture: the centre of its pixels, each weighted by
// how much of the curve's blue it carries (the curve is drawn smoothed), or nothing.
std::optional<double> curveRow(const PngImage& image, const Panel& p, int x) {
  double sum = 0, weight = 0;
  for (int y = int(p.y); y < int(p.y + p.h); ++y) {
    const Pixel px = image.at(x, y);
    const double w = std::max(0, (px.b - px.r) - 8);
    sum += w * y;
    weight += w;
  }
  if (weight < 40) return std::nullopt;
  return sum / weight + 0.5;  // the centre of the pixel
}

Panel readPanel(const CliResult& r, bool log) {
  const std::vector<double> v = numbersAfter(r.out, "panel");
  EXPECT_EQ(v.size(), 8u) << r.out << r.err;
  if (v.size() != 8) return {};
  return {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], log};
}

// The low-pass at freq 0.25, q 0: the magnitude curve crosses -3 dB within one pixel column of the
// cutoff that plot_cutoff.py works out from the filter's formulas, 676.91 Hz.
TEST_F(CliTest, TheBiquadLowPassPlotsMinus3DecibelsAtItsCutoff) {
  const std::string png = path("lowpass.png");
  const CliResult r = runPlexa(
      {"run", write("plot.lua", plotScript("plexa.plot('SyModuleFltBiquadRBJ', {type = 0, freq = 0.25, q = 0}, arg[1])")),
       png},
      kRealPlugin);
  ASSERT_EQ(r.status, 0) << r.err;
  const Panel p = readPanel(r, true);
  const PngImage image(png);
  ASSERT_TRUE(image.ok());
  const double minus3 = p.row(-3);
  std::optional<double> crossing;
  std::optional<double> before;
  for (int x = int(p.x) + 2; x < int(p.x + p.w) - 2 && !crossing; ++x) {
    const std::optional<double> here = curveRow(image, p, x);
    if (!here) continue;
    // Rows grow downwards: the curve passes -3 dB where its row passes that of -3 dB.
    if (before && *before < minus3 && *here >= minus3) crossing = x - 1 + (minus3 - *before) / (*here - *before);
    before = here;
  }
  ASSERT_TRUE(crossing.has_value()) << "the curve never falls to -3 dB";
  EXPECT_NEAR(*crossing + 0.5, p.column(676.91), 1.0);
}

// A hard clip with drive 2 doubles its input up to the clip: input 0.25 gives 0.5, input 1 gives 1,
// input -1 gives -1.
TEST_F(CliTest, TheShaperPlotsItsTransferCurve) {
  const std::string png = path("clip.png");
  const CliResult r = runPlexa(
      {"run", write("plot.lua", plotScript("plexa.plot('SyModuleWSHardClip', {drive = 2}, arg[1])")), png}, kRealPlugin);
  ASSERT_EQ(r.status, 0) << r.err;
  const Panel p = readPanel(r, false);
  const PngImage image(png);
  ASSERT_TRUE(image.ok());
  const struct {
    double in, out;
  } points[] = {{0.25, 0.5}, {1.0, 1.0}, {-1.0, -1.0}, {-0.1, -0.2}};
  for (const auto& pt : points) {
    const std::optional<double> row = curveRow(image, p, int(p.column(pt.in)));
    ASSERT_TRUE(row.has_value()) << pt.in;
    EXPECT_NEAR(*row, p.row(pt.out), 1.5) << "input " << pt.in;
  }
}

TEST_F(CliTest, PlotErrorsSayWhatIsWrongAndLeaveNoFile) {
  const struct {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{"plot", "SyModuleFltBiquadRJB", "-o", path("a.png")}, 2, "unknown class 'SyModuleFltBiquadRJB'"},
      {{"plot", "SyModuleFltBiquadRBJ", "--set", "cutoff=0.5", "-o", path("b.png")}, 2, "has no input 'cutoff'"},
      {{"plot", "SyModuleRevFreeverb", "-o", path("c.png")}, 2, "cannot plot a SyModuleRevFreeverb"},
      {{"plot", "SyModuleFltBiquadRBJ", "--set", "freq", "-o", path("d.png")}, 2, "--set needs PORT=VALUE"},
      {{"plot", "SyModuleFltBiquadRBJ", "-o", path("missing/e.png")}, 1, "cannot write the picture"},
      {{"plot", "SyModuleFltBiquadRBJ", "-o", path("f.bmp")}, 1, "cannot tell the picture format"},
  };
  for (const auto& c : cases) {
    const CliResult r = runPlexa(c.args, kRealPlugin);
    EXPECT_EQ(r.status, c.status) << c.message << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

}  // namespace
}  // namespace plexa::clitest
