// The shared random source: the generator's exact sequence from its start state.
#include <gtest/gtest.h>

#include <vector>

#include "dsp/Rand15.h"

namespace {

// The first draws after loading. Computed independently with python3:
//   s = 1
//   for _ in range(10): s = (s * 214013 + 2531011) % 2**32; print((s >> 16) & 0x7fff)
constexpr int32_t kFirstDraws[] = {41,    18467, 6334,  26500, 19169,
                                   15724, 11478, 29358, 26962, 24464};

TEST(Rand15Test, DrawsTheGeneratorsSequenceFromStateOne) {
  // This process has drawn nothing yet: the test runs in a process of its own.
  for (int32_t expected : kFirstDraws) EXPECT_EQ(rand15(), expected);
}

}  // namespace

namespace {

struct Skip {
  uint32_t start;
  uint64_t n;
  uint32_t state;
};

// Stepped one draw at a time by tests/sources/rand15_skip.py.
constexpr Skip kSkips[] = {
    {1u, 0u, 1u},
    {1u, 1u, 2745024u},
    {1u, 2u, 3357800067u},
    {1u, 10u, 3750785579u},
    {12345u, 1000u, 1549426689u},
    {4294967295u, 65537u, 3563346630u},
    {7u, 1048579u, 3254750872u},
};

TEST(Rand15Test, SkipLandsWhereSteppingDoes) {
  for (const Skip& s : kSkips) EXPECT_EQ(rand15Skip(s.start, s.n), s.state) << s.start << " + " << s.n;
  // The generator's full period is 2^32 (its increment is odd, its factor 1 mod 4): a whole
  // period, or any number of them, returns to the start.
  for (uint32_t start : {0u, 1u, 99u, 0x80000000u}) {
    EXPECT_EQ(rand15Skip(start, uint64_t(1) << 32), start);
    EXPECT_EQ(rand15Skip(start, (uint64_t(3) << 32) + 10), rand15Skip(start, 10));
  }
}

TEST(Rand15Test, StreamsTakeTheirStretchOfTheSharedSequence) {
  // Serially: three consumers drawing 5, 0 and 7 values in turn.
  setRand15State(4242);
  int32_t serial[12];
  for (int32_t& d : serial) d = rand15();
  const uint32_t after = rand15State();

  // The same from streams, each started where the serial order reaches it, drawn in another order.
  setRand15State(4242);
  uint32_t a = rand15State();
  uint32_t b = rand15Skip(a, 5);
  uint32_t c = rand15Skip(b, 0);
  int32_t fromStreams[12];
  setRand15Stream(&c);
  for (int k = 5; k < 12; ++k) fromStreams[k] = rand15();
  setRand15Stream(&a);
  for (int k = 0; k < 5; ++k) fromStreams[k] = rand15();
  setRand15Stream(nullptr);
  EXPECT_EQ(rand15State(), 4242u) << "draws from a stream leave the shared state alone";
  for (int k = 0; k < 12; ++k) EXPECT_EQ(fromStreams[k], serial[k]) << k;
  EXPECT_EQ(rand15Skip(rand15State(), 12), after);
  EXPECT_EQ(c, after);
}

TEST(Rand15Test, AStridedStreamTakesItsPlaceInEveryFrame) {
  // Frames of three modules drawing 2, 3 and 1 values in turn, as a per-sample render draws them;
  // each module's draws again from a strided stream, through single draws and through fills of
  // lengths that end inside a frame.
  constexpr int kFrames = 40;
  constexpr uint32_t kPerFrame[] = {2, 3, 1};
  setRand15State(99);
  int32_t serial[kFrames][6];
  for (auto& frame : serial)
    for (int32_t& d : frame) d = rand15();
  const uint32_t after = rand15State();

  setRand15State(99);
  const uint32_t start = rand15State();
  uint32_t before = 0;
  for (int m = 0; m < 3; ++m) {
    const uint32_t mine = kPerFrame[m];
    uint32_t stream = rand15Skip(start, before);
    setRand15StridedStream(&stream, mine, 6 - mine);
    std::vector<int32_t> got;
    for (uint32_t n : {1u, 4u, 0u, 7u, 1u, 2u}) {
      std::vector<int32_t> part(n);
      rand15Fill(part.data(), n);
      got.insert(got.end(), part.begin(), part.end());
    }
    while (got.size() < kFrames * mine) got.push_back(rand15());
    setRand15Stream(nullptr);
    for (int f = 0; f < kFrames; ++f)
      for (uint32_t j = 0; j < mine; ++j)
        EXPECT_EQ(got[f * mine + j], serial[f][before + j]) << "module " << m << ", frame " << f;
    before += mine;
  }
  EXPECT_EQ(rand15State(), start) << "draws from a stream leave the shared state alone";
  EXPECT_EQ(rand15Skip(start, 6 * kFrames), after);
}

}  // namespace
