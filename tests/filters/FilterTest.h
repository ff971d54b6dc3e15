// What the filter tests share: the module fixture, steps driven straight through doCalc, the
// byte stream, and bitwise comparisons with reference tables.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "graph/SyModule.h"
#include "support/ByteStream.h"
#include "support/ModuleFixture.h"
#include "FilterSignal.h"

// The three jittered filters, in registration order.
inline const char* const kFilterClasses[] = {"SyModuleFlt303", "SyModuleFltBiquadRBJ",
                                             "SyModuleFltMoog1"};

class FilterTest : public ModuleFixture {
 protected:
  // One compute step with `x` as the prepared smp value of channel 0 (and `right` of channel 1);
  // the parameters are the inputs' values as reset left them. Answers the output's channel 0.
  static float direct(SyModule* m, float x, float right = 0.0f, uint32_t steps = 1) {
    m->inputs[0]->value[0] = x;
    m->inputs[0]->value[1] = right;
    m->doCalc(steps);
    return m->outputs[0]->value[0];
  }

  // Writes the inputs' values directly and runs one compute step: the way to give the two
  // channels of smp different signals without a stereo source.
  static void stepStereo(SyModule* m, float left, float right) {
    m->inputs[0]->value[0] = left;
    m->inputs[0]->value[1] = right;
    m->doCalc(1);
  }

  // The output level and offset of the reference tables.
  static void referenceOutput(SyModule* m) {
    m->outputs[0]->level = 0.9f;
    m->outputs[0]->offset = 0.01f;
  }

  static void expectSame(const std::vector<float>& got, const float* expected, size_t n,
                         const char* what) {
    ASSERT_EQ(got.size(), n) << what;
    for (size_t k = 0; k < n; ++k) EXPECT_EQ(got[k], expected[k]) << what << " sample " << k;
  }

  // The bit pattern of a float, so that equality checks tell NaN and signed zeros apart.
  static uint32_t bits(float x) {
    uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
  }
};
