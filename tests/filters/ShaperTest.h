// What the shaper tests share: the module fixture (with its source module to feed mono or stereo
// frames into an input) and the list of the seven classes.
#pragma once

#include "support/ModuleFixture.h"

// The seven classes, in registration order.
inline const char* const kShapers[] = {
    "SyModuleWSHardBounce", "SyModuleWSHardClip", "SyModuleWSRingModulator", "SyModuleWSSin",
    "SyModuleWSSmoothStep", "SyModuleWSTanh",     "SyModuleWSTanhAsym",
};

class ShaperTest : public ModuleFixture {
 protected:
  // A new module of that class, initialised and reset.
  SyModule* shaper(const char* className) { return make(className); }
};
