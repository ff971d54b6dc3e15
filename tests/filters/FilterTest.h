// What the phaser and equaliser tests share: the oscillator tests' host, sequence source and
// stepping helpers, plus modules made by class name and driven straight through doCalc.
#pragma once

#include <cmath>
#include <cstring>
#include <vector>

#include "sources/OscTest.h"

class FilterTest : public OscTest {
 protected:
  // A new module of that class at this mix rate, initialised and reset.
  template <class M>
  M* make(const char* className, float mixRate = 8000.0f) {
    KRO_Object* templ = plexa::findTemplate(className);
    EXPECT_NE(templ, nullptr) << className;
    if (templ == nullptr) return nullptr;
    auto* m = static_cast<M*>(templ->kroNewObject());
    created.push_back(m);
    m->initOnce();
    m->setMixRate(mixRate);
    m->reset();
    return m;
  }

  // One compute step with `x` as the prepared smp value of channel 0 (and `right` of channel 1);
  // the parameters are the inputs' values as reset left them. Answers the output's channel 0.
  static float direct(SyModule* m, float x, float right = 0.0f, uint32_t steps = 1) {
    m->inputs[0]->value[0] = x;
    m->inputs[0]->value[1] = right;
    m->doCalc(steps);
    return m->outputs[0]->value[0];
  }

  // The bit pattern of a float, so that equality checks tell NaN and signed zeros apart.
  static uint32_t bits(float x) {
    uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
  }
};

// A short signal with edges, steps and both signs.
inline const std::vector<float> kSignal = {1.0f,  -0.5f, 0.25f,   0.75f, -1.0f,
                                           0.0f,  0.5f,  -0.125f, 0.3f,  -0.7f};
