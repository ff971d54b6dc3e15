#include "sources/OscSinePureKernel.h"

template class OscPhaseKernel<OscSinePureKernel, double>;

void OscSinePureKernel::processFreeRunning(float* smp, OutputScale scale, uint32_t numFrames) {
  const double v = controls.volume;
  const double d = controls.phaseOffset;
  const double inc = stepIncrement(controls.increment);
  double x = d + phase;
  for (uint32_t k = 0; k < numFrames; ++k) {
    const float y = float(std::sin(x) * v);
    smp[k] = scale(y);
    x += inc;
  }
  phase = x - d;
  wrapState(phase, kPeriod);
}
