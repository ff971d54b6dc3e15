#include "dsp/Rand15.h"

namespace {

constexpr uint32_t kMul = kRand15Mul;
constexpr uint32_t kAdd = kRand15Add;

uint32_t gRand15State = 1;

// Initial-exec: the library's one thread-local word sits in the static TLS block, so a draw
// reads it with one load rather than a call into the dynamic loader.
__attribute__((tls_model("initial-exec"))) thread_local uint32_t* tStream = nullptr;

// A strided stream: draws left before the jump, the draws per stretch (0: no stride), and the jump
// over the others' draws as a multiply-add.
struct Stride {
  uint32_t left = 0;
  uint32_t every = 0;
  uint32_t mul = 1;
  uint32_t add = 0;
};
__attribute__((tls_model("initial-exec"))) thread_local Stride tStride;

}  // namespace

// The multiply-add of n steps: k steps of x -> a x + c are x -> A x + C. Squaring: 2k steps are
// A^2 x + (A + 1) C. The set bits of n pick which powers of two make up the jump.
void rand15SkipFactors(uint64_t n, uint32_t& accMul, uint32_t& accAdd) {
  uint32_t mul = kMul, add = kAdd;  // 2^j steps
  accMul = 1;
  accAdd = 0;  // the steps taken so far
  for (; n != 0; n >>= 1) {
    if ((n & 1u) != 0) {
      accMul *= mul;
      accAdd = accAdd * mul + add;
    }
    add = (mul + 1u) * add;
    mul *= mul;
  }
}

namespace {

// One draw of the strided stream.
inline int32_t stridedNext(uint32_t& state, Stride& s) {
  const int32_t r = rand15Next(state);
  if (--s.left == 0) {
    state = state * s.mul + s.add;
    s.left = s.every;
  }
  return r;
}

}  // namespace

int32_t rand15() {
  if (tStream == nullptr) return rand15Next(gRand15State);
  if (tStride.every != 0) return stridedNext(*tStream, tStride);
  return rand15Next(*tStream);
}

void rand15FillFrom(uint32_t& stream, int32_t* out, uint32_t n) {
  uint32_t state = stream;
  for (uint32_t i = 0; i < n; ++i) out[i] = rand15Next(state);
  stream = state;
}

void rand15Fill(int32_t* out, uint32_t n) {
  if (tStream != nullptr && tStride.every != 0) {
    uint32_t state = *tStream;
    Stride s = tStride;
    for (uint32_t i = 0; i < n; ++i) out[i] = stridedNext(state, s);
    *tStream = state;
    tStride = s;
    return;
  }
  rand15FillFrom(tStream != nullptr ? *tStream : gRand15State, out, n);
}

uint32_t rand15State() { return gRand15State; }
void setRand15State(uint32_t state) { gRand15State = state; }

uint32_t rand15Skip(uint32_t state, uint64_t n) {
  uint32_t mul, add;
  rand15SkipFactors(n, mul, add);
  return mul * state + add;
}

void setRand15Stream(uint32_t* stream) {
  tStream = stream;
  tStride.every = 0;
}

void setRand15StridedStream(uint32_t* stream, uint32_t perFrame, uint64_t others) {
  tStream = stream;
  tStride.every = tStride.left = perFrame;
  rand15SkipFactors(others, tStride.mul, tStride.add);
}
