// The sine's kernel: a sine read straight from a phase in radians. Beside the common step it has a
// free-running block loop that holds the controls, runs the phase unwrapped through the block and
// wraps it once at the end; that loop has no hard sync.
#pragma once

#include <cmath>
#include <cstdint>

#include "dsp/FloatSine.h"
#include "sources/OscPhaseKernel.h"

class OscSinePureKernel : public OscPhaseKernel<OscSinePureKernel, double> {
 public:
  static constexpr double kPeriod = kTwoPi;

  static double stepIncrement(double cyclesPerSample) { return cyclesPerSample * kTwoPi; }

  // The phase input is added unscaled to radians: its 0 ... 1 shifts by up to one radian. The
  // product with the volume is rounded before the output's level and offset:
  // float(ExactMath::sin(phase + offset) * volume), which FloatSine gives bit for bit.
  static double shape(double phase, const Controls& c) {
    return FloatSine::sin(phase + double(c.phaseOffset), double(c.volume));
  }

  // numFrames values into smp, one per frame.
  void processFreeRunning(float* smp, OutputScale scale, uint32_t numFrames);

  // The common block loop (OscPhaseKernel::processBlock), each bit as its single steps give,
  // with the sines of a stretch of frames taken in one vector loop once its phases are known.
  void processBlock(const float* sync, uint32_t syncStride, SyncTest test, float* smp,
                    OutputScale smpScale, float* syncOut, OutputScale syncScale, uint32_t numFrames);

 private:
  // The frames whose arguments processFreeRunning holds at a time, on the stack.
  static constexpr uint32_t kStretch = 256;
};

extern template class OscPhaseKernel<OscSinePureKernel, double>;
