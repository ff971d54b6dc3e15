// What the oscillator tests share: the module fixture, the list of pure oscillators, and helpers
// to make oscillators by class name and read their two outputs.
#pragma once

#include "sources/SyModuleOsc.h"
#include "support/ModuleFixture.h"

// The seven pure oscillators, in registration order.
inline const char* const kPureOscillators[] = {
    "SyModuleOscPulsePure",  "SyModuleOscPulsePureOversample", "SyModuleOscSawPure",
    "SyModuleOscSawPureOversample", "SyModuleOscSinePure", "SyModuleOscTriPure",
    "SyModuleOscTriPureOversample",
};

class OscTest : public ModuleFixture {
 protected:
  // A new oscillator of that class, initialised and reset.
  SyModuleOsc* osc(const char* className) { return make<SyModuleOsc>(className); }

  static float syncOut(const SyModule* m) { return m->outputs[1]->value[0]; }
};
