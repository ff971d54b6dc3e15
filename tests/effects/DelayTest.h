// What the delay tests share: the module fixture, delays made by class name, and runs that
// record the output sample by sample.
#pragma once

#include <cmath>
#include <vector>

#include "effects/SyModuleDlyModulate.h"
#include "effects/SyModuleDlySimple.h"
#include "support/ModuleFixture.h"

class DelayTest : public ModuleFixture {
 protected:
  SyModuleDlySimple* simple(float mixRate = 8000.0f) {
    return make<SyModuleDlySimple>("SyModuleDlySimple", mixRate);
  }
  SyModuleDlyModulate* modulate(float mixRate = 8000.0f) {
    return make<SyModuleDlyModulate>("SyModuleDlyModulate", mixRate);
  }

  // n per-sample evaluations with `steps` sample periods each; the smp outputs.
  std::vector<float> runSteps(SyModule* m, int n, int32_t steps) {
    std::vector<float> out;
    for (int k = 0; k < n; ++k) out.push_back(step(m, steps));
    return out;
  }

  // A single 1 followed by `length` - 1 zeros, played in a loop.
  static std::vector<float> impulse(size_t length) {
    std::vector<float> v(length, 0.0f);
    v[0] = 1.0f;
    return v;
  }

  // The step of the first nonzero output after step 0, or -1 within n steps.
  int firstEcho(SyModule* m, int n, int32_t steps = 1) {
    step(m, steps);
    for (int k = 1; k < n; ++k)
      if (step(m, steps) != 0.0f) return k;
    return -1;
  }
};
