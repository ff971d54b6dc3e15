#include "sources/OscNoise1Kernel.h"

#include "dsp/Rand15.h"

void OscNoise1Kernel::init() {
  // Two draws in this order; every init advances the shared sequence, so two generators differ.
  seed[0] = rand15();
  seed[1] = rand15();
}
