// The render picture's accumulators: what a column holds does not depend on how the render was
// cut into chunks, and equals what the whole render says directly; a spectrogram's memory is the
// picture's, not the render's.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "audio/TemporaryFiles.h"
#include "pictures/PictureFile.h"
#include "pictures/Spectrogram.h"
#include "pictures/WaveformColumns.h"

namespace plexa::pictures {
namespace {

// A stereo test signal: a slow sweep on the left, a decaying click train on the right.
std::vector<float> signal(size_t frames) {
  std::vector<float> s(2 * frames);
  for (size_t f = 0; f < frames; ++f) {
    s[2 * f] = float(std::sin(0.0001 * double(f) * double(f) / 48.0));
    s[2 * f + 1] = f % 997 == 0 ? 1.0f : float(-0.25 * std::exp(-double(f % 997) / 50.0));
  }
  return s;
}

void feed(WaveformColumns& w, Spectrogram& s, const std::vector<float>& x, size_t chunk) {
  const size_t frames = x.size() / 2;
  for (size_t at = 0; at < frames; at += chunk) {
    const size_t n = std::min(chunk, frames - at);
    w.add(&x[2 * at], n);
    s.add(&x[2 * at], n);
  }
  s.finish();
}

TEST(RenderPictureTest, ColumnsDoNotDependOnTheChunks) {
  const size_t frames = 123457;
  const std::vector<float> x = signal(frames);
  WaveformColumns w1(frames, 300), w2(frames, 300);
  Spectrogram s1(frames, 300, 64, 48000), s2(frames, 300, 64, 48000);
  feed(w1, s1, x, 16384);
  feed(w2, s2, x, 7);
  ASSERT_EQ(w1.grid().columns, 300);
  for (int ch = 0; ch < 2; ++ch)
    for (int c = 0; c < 300; ++c) {
      EXPECT_EQ(w1.column(ch, c).min, w2.column(ch, c).min);
      EXPECT_EQ(w1.column(ch, c).max, w2.column(ch, c).max);
      EXPECT_EQ(w1.column(ch, c).sumSquares, w2.column(ch, c).sumSquares);
    }
  for (int c = 0; c < s1.grid().columns; ++c)
    for (int r = 0; r < 64; ++r) ASSERT_EQ(s1.level(c, r), s2.level(c, r)) << c << " " << r;
}

// Each column holds exactly its frames: min and max as a direct scan of that range finds them.
TEST(RenderPictureTest, AColumnHoldsTheExtremesOfItsOwnFrames) {
  for (const size_t frames : {size_t(1), size_t(250), size_t(1000), size_t(99991)}) {
    const std::vector<float> x = signal(frames);
    WaveformColumns w(frames, 500);
    w.add(x.data(), frames);
    const ColumnGrid& g = w.grid();
    ASSERT_EQ(g.columns, int(std::min<size_t>(frames, 500)));
    EXPECT_EQ(g.start(0), 0u);
    EXPECT_EQ(g.start(g.columns), frames);
    for (int c = 0; c < g.columns; ++c) {
      ASSERT_GE(g.length(c), 1u);
      float lo = x[2 * g.start(c)], hi = lo;
      for (uint64_t f = g.start(c); f < g.start(c + 1); ++f) lo = std::min(lo, x[2 * f]), hi = std::max(hi, x[2 * f]);
      EXPECT_EQ(w.column(0, c).min, lo) << frames << " column " << c;
      EXPECT_EQ(w.column(0, c).max, hi) << frames << " column " << c;
    }
  }
}

// A full-scale sine reads 0 dB in the row that holds its frequency; silence reads far below.
TEST(RenderPictureTest, AFullScaleSineReadsZeroDecibelsInItsRow) {
  const size_t frames = 48000;
  std::vector<float> x(2 * frames);
  for (size_t f = frames / 2; f < frames; ++f) x[2 * f] = x[2 * f + 1] = float(std::sin(2 * M_PI * 3100.0 * double(f) / 48000.0));
  Spectrogram s(frames, 200, 100, 48000);
  s.add(x.data(), frames);
  s.finish();
  const int row = int(std::floor(100 * std::log(s.maxHz() / 3100.0) / std::log(s.maxHz() / s.minHz())));
  const int c = s.grid().columns * 3 / 4;
  EXPECT_NEAR(s.level(c, row), 0.0, 0.2);
  for (int r = 0; r < 100; ++r)
    if (r != row) {
      EXPECT_LT(s.level(c, r), s.level(c, row)) << r;
    }
  EXPECT_LT(s.level(s.grid().columns / 4, row), -100.0);
}

// A picture being written is held with the renders' temporary files, so the handler of Ctrl-C or
// a TERM (which calls removeAll) takes its partial file along; a picture finished or discarded is
// let go, so the slots do not fill up over many pictures.
TEST(PictureFileTest, ThePartialFileIsRemovedBySignalsAndTheSlotsAreFreed) {
  char pattern[] = "/tmp/plexa-picture-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path dir = pattern;
  const auto names = [&] {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) found.push_back(entry.path().filename());
    return found;
  };
  std::string error;
  // More pictures than there are slots, finished and abandoned in turn.
  for (int k = 0; k < 40; ++k) {
    PictureFile file;
    ASSERT_TRUE(file.open((dir / "a.png").string(), &error)) << error;
    if (k % 2 == 0) {
      ASSERT_TRUE(file.commit(&error)) << error;
    }
  }
  EXPECT_EQ(names(), std::vector<std::string>{"a.png"});
  {
    PictureFile file;
    ASSERT_TRUE(file.open((dir / "b.png").string(), &error)) << error;
    ASSERT_EQ(names().size(), 2u);
    audio::TemporaryFiles::removeAll();
    EXPECT_EQ(names(), std::vector<std::string>{"a.png"});
    EXPECT_FALSE(file.commit(&error));
  }
  EXPECT_EQ(names(), std::vector<std::string>{"a.png"});
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace plexa::pictures
