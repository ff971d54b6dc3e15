#include "dsp/FloatSine.h"

#include "dsp/CpuVectors.h"
#include "dsp/ExactMath.h"

namespace {

// The block loop, compiled once for the baseline instruction set and once for AVX2 (4 lanes a
// vector instead of 2). Both run the same IEEE operations, so they give the same bits.
[[gnu::always_inline]] inline void sinBlockLoop(const double* x, double v, float* y, uint32_t n) {
  // The vector loop marks a value that needs ExactMath with a quiet NaN, which it never keeps itself
  // (a NaN product fails the test); the rare block with a mark is mended in a second pass.
  constexpr uint32_t kQuietNaN = 0x7fc00000u;
  uint32_t marked = 0;
  for (uint32_t i = 0; i < n; ++i) {
    float f;
    const uint32_t fails = FloatSine::check(FloatSine::approx(x[i], 0), x[i], v, f);
    const uint32_t mark = uint32_t(0) - ((fails | (uint32_t(0) - fails)) >> 31);
    y[i] = std::bit_cast<float>(std::bit_cast<uint32_t>(f) | (mark & kQuietNaN));
    marked |= fails;
  }
  if (marked == 0) return;
  for (uint32_t i = 0; i < n; ++i)
    if (std::isnan(y[i])) y[i] = float(ExactMath::sin(x[i]) * v);
}

using SinBlock = void (*)(const double*, double, float*, uint32_t);

SinBlock pickSinBlock() {
  return FloatSine::hasAvx2() ? FloatSine::sinBlockAvx2 : FloatSine::sinBlockBaseline;
}

}  // namespace

void FloatSine::sinBlock(const double* x, double v, float* y, uint32_t n) {
  if (syPlainEvaluation()) {
    for (uint32_t i = 0; i < n; ++i) y[i] = float(ExactMath::sin(x[i]) * v);
    return;
  }
  static const SinBlock impl = pickSinBlock();
  impl(x, v, y, n);
}

void FloatSine::sinBlockBaseline(const double* x, double v, float* y, uint32_t n) {
  sinBlockLoop(x, v, y, n);
}

// Elsewhere than on x86-64 there is no AVX2: the same loop for the machine's own vectors.
#if defined(__x86_64__)
__attribute__((target("avx2")))
#endif
void FloatSine::sinBlockAvx2(const double* x, double v, float* y, uint32_t n) {
  sinBlockLoop(x, v, y, n);
}

bool FloatSine::hasAvx2() { return CpuVectors::avx2(); }
