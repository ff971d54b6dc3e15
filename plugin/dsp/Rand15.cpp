#include "dsp/Rand15.h"

namespace {

uint32_t gRand15State = 1;

}  // namespace

int32_t rand15() {
  // Unsigned arithmetic: the product wraps modulo 2^32 as the generator requires.
  gRand15State = gRand15State * 214013u + 2531011u;
  // Bits 16 ... 30: the low bits of such a generator have short periods.
  return int32_t((gRand15State >> 16) & 0x7FFFu);
}

void rand15Fill(int32_t* out, uint32_t n) {
  uint32_t state = gRand15State;
  for (uint32_t i = 0; i < n; ++i) {
    state = state * 214013u + 2531011u;
    out[i] = int32_t((state >> 16) & 0x7FFFu);
  }
  gRand15State = state;
}
