// The shared random source: the generator's exact sequence from its start state.
#include <gtest/gtest.h>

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
