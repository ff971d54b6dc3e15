#include "sources/OscSinePureKernel.h"

#include <algorithm>

#include "dsp/FloatSine.h"

template class OscPhaseKernel<OscSinePureKernel, double>;

void OscSinePureKernel::processFreeRunning(float* smp, OutputScale scale, uint32_t numFrames) {
  const double v = controls.volume;
  const double d = controls.phaseOffset;
  const double inc = stepIncrement(controls.increment);
  double x = d + phase;
  // The arguments are summed one after the other as the phase runs, then the sines of a stretch
  // are taken in one vector loop. For a block of up to 4096 frames below half the mix rate the
  // sum stays below 2 pi + 1 + 4096 pi, well inside FloatSine's fast range (beyond it FloatSine
  // asks ExactMath, with the same result).
  double args[kStretch];
  for (uint32_t start = 0; start < numFrames; start += kStretch) {
    const uint32_t n = std::min(kStretch, numFrames - start);
    for (uint32_t k = 0; k < n; ++k) {
      args[k] = x;
      x += inc;
    }
    float* out = smp + start;
    FloatSine::sinBlock(args, v, out, n);
    for (uint32_t k = 0; k < n; ++k) out[k] = scale(out[k]);
  }
  phase = x - d;
  wrapState(phase, kPeriod);
}

void OscSinePureKernel::processBlock(const float* sync, uint32_t syncStride, SyncTest test,
                                     float* smp, OutputScale smpScale, float* syncOut,
                                     OutputScale syncScale, uint32_t numFrames) {
  const double v = controls.volume;
  const double d = controls.phaseOffset;
  const double inc = stepIncrement(controls.increment);
  double p = phase;
  double args[kStretch];
  for (uint32_t start = 0; start < numFrames; start += kStretch) {
    const uint32_t n = std::min(kStretch, numFrames - start);
    // The phase frame by frame as the single step runs it: the sync test, the argument, the
    // advance and its wrap. A sync value held for the block tests the same in every frame.
    if (syncStride == 0 && !test.restarts(sync[0])) {
      const float passed = syncScale(double(sync[0]));
      const float pulse = syncScale(1.0);
      if (inc >= 0.0 && inc < kPeriod && p >= 0.0 && p < kPeriod) {
        // Each step moves the phase by less than a period from within one: the wrap is the
        // subtraction of a period where the sum reaches it (twice where it rounds up to two
        // periods), which the processor predicts to be rare.
        for (uint32_t k = 0; k < n; ++k) {
          args[k] = p + d;
          p += inc;
          bool wrapped = false;
          if (__builtin_expect(p >= kPeriod, 0)) {
            wrapped = true;
            do p -= kPeriod;
            while (p >= kPeriod);
          }
          syncOut[start + k] = wrapped ? pulse : passed;
        }
      } else {
        for (uint32_t k = 0; k < n; ++k) {
          args[k] = p + d;
          syncOut[start + k] = advance(p, inc, 1, kPeriod) ? pulse : passed;
        }
      }
    } else {
      for (uint32_t k = 0; k < n; ++k) {
        const float s = sync[size_t(start + k) * syncStride];
        if (test.restarts(s)) p = 0.0;
        args[k] = p + d;
        const bool wrapped = advance(p, inc, 1, kPeriod);
        syncOut[start + k] = syncScale(wrapped ? 1.0 : double(s));
      }
    }
    float* out = smp + start;
    FloatSine::sinBlock(args, v, out, n);
    for (uint32_t k = 0; k < n; ++k) out[k] = smpScale(out[k]);
  }
  phase = p;
}
