#include "dsp/Rand15.h"

namespace {

constexpr uint32_t kMul = kRand15Mul;
constexpr uint32_t kAdd = kRand15Add;

uint32_t gRand15State = 1;

// Initial-exec: the library's one thread-local word sits in the static TLS block, so a draw
// reads it with one load rather than a call into the dynamic loader.
__attribute__((tls_model("initial-exec"))) thread_local uint32_t* tStream = nullptr;

}  // namespace

int32_t rand15() {
  return rand15Next(tStream != nullptr ? *tStream : gRand15State);
}

void rand15FillFrom(uint32_t& stream, int32_t* out, uint32_t n) {
  uint32_t state = stream;
  for (uint32_t i = 0; i < n; ++i) out[i] = rand15Next(state);
  stream = state;
}

void rand15Fill(int32_t* out, uint32_t n) {
  rand15FillFrom(tStream != nullptr ? *tStream : gRand15State, out, n);
}

uint32_t rand15State() { return gRand15State; }
void setRand15State(uint32_t state) { gRand15State = state; }

uint32_t rand15Skip(uint32_t state, uint64_t n) {
  // k steps of x -> a x + c are x -> A x + C. Squaring: 2k steps are A^2 x + (A + 1) C. The set
  // bits of n pick which powers of two make up the jump.
  uint32_t mul = kMul, add = kAdd;  // 2^j steps
  uint32_t accMul = 1, accAdd = 0;  // the steps taken so far
  for (; n != 0; n >>= 1) {
    if ((n & 1u) != 0) {
      accMul *= mul;
      accAdd = accAdd * mul + add;
    }
    add = (mul + 1u) * add;
    mul *= mul;
  }
  return accMul * state + accAdd;
}

void setRand15Stream(uint32_t* stream) { tStream = stream; }
