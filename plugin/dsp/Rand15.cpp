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
