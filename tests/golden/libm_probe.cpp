// Which of libm's functions give other bits on another machine or libm variant, and that the
// plugin's own (ExactMath) do not: each function over a fixed set of arguments in the ranges the
// plugin and the host's unit conversions use, one hash of the results a function and a form.
// scripts/machines.sh builds it for each machine it checks (with plugin/dsp/ExactMath.cpp, which
// needs only the standard library) and compares the lines: the "plexa" ones must all agree.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "dsp/ExactMath.h"

namespace {

// A fixed sequence of doubles in [lo, hi), the same on every machine (no std:: distribution,
// whose algorithm the standard leaves open).
class Arguments {
 public:
  double next(double lo, double hi) {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return lo + (hi - lo) * (double(state_ >> 11) * 0x1p-53);
  }

 private:
  uint64_t state_ = 29;
};

class Hash {
 public:
  void add(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    h_ = (h_ ^ bits) * 1099511628211ull;
  }
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = 1469598103934665603ull;
};

}  // namespace

int main() {
  constexpr int kCount = 200000;
  struct Probe {
    const char* name;
    double (*libm)(Arguments&);
    double (*plexa)(Arguments&);
  };
  // Each argument drawn into a variable of its own first: the order in which a call's arguments
  // are evaluated is the compiler's.
#define PLEXA_PROBE1(name, lo, hi)                                                            \
  {#name, [](Arguments& a) { return std::name(a.next(lo, hi)); },                            \
   [](Arguments& a) { return ExactMath::name(a.next(lo, hi)); }}
  const Probe probes[] = {
      PLEXA_PROBE1(sin, -40.0, 40.0),
      PLEXA_PROBE1(cos, -40.0, 40.0),
      PLEXA_PROBE1(exp, -50.0, 50.0),
      {"pow",
       [](Arguments& a) {
         const double x = a.next(0.0, 20.0);
         const double y = a.next(-10.0, 10.0);
         return std::pow(x, y);
       },
       [](Arguments& a) {
         const double x = a.next(0.0, 20.0);
         const double y = a.next(-10.0, 10.0);
         return ExactMath::pow(x, y);
       }},
      {"pow10", [](Arguments& a) { return std::pow(10.0, a.next(-6.0, 6.0)); },
       [](Arguments& a) { return ExactMath::pow(10.0, a.next(-6.0, 6.0)); }},
      PLEXA_PROBE1(tanh, -20.0, 20.0),
      PLEXA_PROBE1(sinh, -10.0, 10.0),
      {"atan", [](Arguments& a) { return std::atan(a.next(-100.0, 100.0)); }, nullptr},
      {"log", [](Arguments& a) { return std::log(a.next(0.0, 1000.0)); }, nullptr},
  };
#undef PLEXA_PROBE1
  for (const Probe& p : probes) {
    for (int form = 0; form < 2; ++form) {
      double (*f)(Arguments&) = form == 0 ? p.libm : p.plexa;
      if (f == nullptr) continue;
      Arguments args;
      Hash hash;
      for (int i = 0; i < kCount; ++i) hash.add(f(args));
      std::printf("%s-%s %016llx\n", form == 0 ? "libm" : "plexa", p.name,
                  static_cast<unsigned long long>(hash.value()));
    }
  }
  return 0;
}
