// Pictures end to end, checked by what they show rather than by their bytes: the render's
// picture read back with cairo and searched for the waveform and the spectrogram's brightest row,
// at the places the picture's own axes say.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "CliRunner.h"
#include "PngImage.h"

namespace plexa::clitest {
namespace {

const Env kRealPlugin = {{"PLEXA_PLUGIN", ""}};

// A 1 kHz sine at half scale, delayed by half a second into a one-second render: the first half
// is silence, the second half the tone. Run with a picture's name, the script renders and prints
// the picture's layout; rendered by `plexa render`, it is a patch.
const std::string kDelayedTone = R"(
plexa.mixrate(48000)
local function module(class) local m = plexa.new(class); m:init(); return m end
local osc = module("SyModuleOscSinePure")
plexa.input(osc, "pitch"):setResetValue(1000)
plexa.input(osc, "volume"):setResetValue(0.5)
local delay = module("SyModuleDlySimple")
plexa.input(delay, "millisec"):setResetValue(500)
plexa.input(delay, "amount"):setResetValue(1)      -- only the delayed signal
plexa.input(delay, "smp"):connect(osc, 0)
local out = module("SyModuleOutFloatArray")
plexa.input(out, "smp"):connect(delay, 0)
out:reset()
if not arg[1] then return out end
local s = plexa.render(out, {file = "null", frames = 48000, plot = arg[1]})
local w, sp = s.plot.wave[1], s.plot.spectrogram
print("wave", w.x, w.y, w.w, w.h, w.top, w.bottom)
print("spectrogram", sp.x, sp.y, sp.w, sp.h, sp.minhz, sp.maxhz)
)";

bool isWave(Pixel p) { return p.b - p.r > 60; }

TEST_F(CliTest, TheRenderPictureShowsTheSilenceFlatAndTheToneInItsRow) {
  const std::string png = path("tone.png");
  const CliResult r = runPlexa({"run", write("tone.lua", kDelayedTone), png}, kRealPlugin);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<double> wave = numbersAfter(r.out, "wave");
  const std::vector<double> grid = numbersAfter(r.out, "spectrogram");
  ASSERT_EQ(wave.size(), 6u) << r.out;
  ASSERT_EQ(grid.size(), 6u) << r.out;
  const PngImage image(png);
  ASSERT_TRUE(image.ok());

  // The waveform strip of the left channel: 0 is drawn on row y + (top - 0) / (top - bottom) × h.
  const int wx = int(wave[0]), wy = int(wave[1]), ww = int(wave[2]), wh = int(wave[3]);
  const int zeroRow = int(std::floor(wy + wave[4] / (wave[4] - wave[5]) * wh));
  for (int x = wx; x < wx + ww * 45 / 100; ++x) {
    for (int y = wy; y < wy + wh; ++y) {
      if (isWave(image.at(x, y))) {
        EXPECT_EQ(y, zeroRow) << "silent column " << x;
      }
    }
    EXPECT_TRUE(isWave(image.at(x, zeroRow))) << "column " << x << " shows no line at 0";
  }
  // The tone swings ±0.5 of a ±1 strip: half the strip's height.
  for (int x = wx + ww * 60 / 100; x < wx + ww * 95 / 100; x += 7) {
    int top = wy + wh, bottom = wy;
    for (int y = wy; y < wy + wh; ++y) {
      if (isWave(image.at(x, y))) top = std::min(top, y), bottom = std::max(bottom, y);
    }
    EXPECT_NEAR(bottom - top, wh / 2, 2) << "column " << x;
  }

  // The spectrogram: row of f = floor(y + h × ln(maxHz / f) / ln(maxHz / minHz)).
  const int sx = int(grid[0]), sy = int(grid[1]), sw = int(grid[2]), sh = int(grid[3]);
  const int expected = int(std::floor(sy + sh * std::log(grid[5] / 1000.0) / std::log(grid[5] / grid[4])));
  std::vector<long> rowBrightness(size_t(sh), 0);
  for (int y = sy; y < sy + sh; ++y)
    for (int x = sx + sw * 60 / 100; x < sx + sw * 95 / 100; ++x) rowBrightness[size_t(y - sy)] += image.at(x, y).brightness();
  const auto brightest = std::max_element(rowBrightness.begin(), rowBrightness.end()) - rowBrightness.begin();
  EXPECT_EQ(sy + int(brightest), expected);
}

TEST_F(CliTest, TheRenderPictureCanBeAVectorPicture) {
  const std::string svg = path("tone.svg");
  const std::string patch = write("tone.lua", kDelayedTone);
  const CliResult r = runPlexa({"render", patch, "-o", "null", "--frames", "4800", "--plot", svg}, kRealPlugin);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("picture: " + svg), std::string::npos) << r.err;
  std::ifstream in(svg);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("<svg"), std::string::npos);
  EXPECT_NE(text.find("</svg>"), std::string::npos);
}

// An event the script scheduled is a tick above the spectrogram, in the column of its time.
TEST_F(CliTest, TheRenderPictureMarksEvents) {
  const std::string script = write("events.lua", R"(
plexa.mixrate(48000)
local osc = plexa.new("SyModuleOscSinePure")
osc:init()
local out = plexa.new("SyModuleOutFloatArray")
out:init()
plexa.connect(osc, "smp", out, "smp")
plexa.at(0.25, function() plexa.input(osc, "pitch"):setResetValue(880) end)
local s = plexa.render(out, {file = "null", seconds = 1, plot = arg[1]})
local sp = s.plot.spectrogram
print("spectrogram", sp.x, sp.y, sp.w, sp.h)
)");
  const std::string png = path("events.png");
  const CliResult r = runPlexa({"run", script, png}, kRealPlugin);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<double> grid = numbersAfter(r.out, "spectrogram");
  ASSERT_EQ(grid.size(), 4u) << r.out;
  const PngImage image(png);
  const int x0 = int(grid[0]), y = int(grid[1]) - 3, w = int(grid[2]);
  std::vector<int> marked;
  for (int x = x0; x < x0 + w; ++x) {
    const Pixel p = image.at(x, y);
    if (p.r - p.b > 80) marked.push_back(x - x0);
  }
  // 0.25 s of a 1 s render: a quarter of the way along.
  EXPECT_EQ(marked, std::vector<int>{w / 4}) << "columns with a tick";
}

// A picture that cannot be written stops the render before anything is written: no audio file,
// no picture, nothing half-done beside them; an existing picture stays as it was.
TEST_F(CliTest, ABadPicturePathFailsBeforeTheRender) {
  const std::string patch = write("tone.lua", kDelayedTone);
  const std::string wav = path("tone.wav");
  const struct {
    std::string plot;
    const char* message;
  } cases[] = {
      {path("no-such-folder/tone.png"), "cannot write the picture"},
      {path("tone.jpg"), "cannot tell the picture format"},
      {dir_, "cannot tell the picture format"},
  };
  for (const auto& c : cases) {
    const CliResult r = runPlexa({"render", patch, "-o", wav, "--frames", "4800", "--plot", c.plot}, kRealPlugin);
    EXPECT_EQ(r.status, 1) << c.plot;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(wav)) << c.plot;
  }
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"tone.lua"});
}

}  // namespace
}  // namespace plexa::clitest
