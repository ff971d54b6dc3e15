// Which of libm's functions that plexa's sound depended on give other bits on another machine or
// libm variant: each function over a fixed set of arguments in the ranges the plugin and the
// host's unit conversions use, one hash of the results a function. scripts/machines.sh builds it
// for each machine it checks and compares the lines. Only the standard library: it must build with
// any compiler for any machine.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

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
    double (*f)(Arguments&);
  };
  // Each argument drawn into a variable of its own first: the order in which a call's arguments
  // are evaluated is the compiler's.
  const Probe probes[] = {
      {"sin", [](Arguments& a) { return std::sin(a.next(-40.0, 40.0)); }},
      {"cos", [](Arguments& a) { return std::cos(a.next(-40.0, 40.0)); }},
      {"exp", [](Arguments& a) { return std::exp(a.next(-50.0, 50.0)); }},
      {"pow", [](Arguments& a) {
         const double x = a.next(0.0, 20.0);
         const double y = a.next(-10.0, 10.0);
         return std::pow(x, y);
       }},
      {"pow10", [](Arguments& a) { return std::pow(10.0, a.next(-6.0, 6.0)); }},
      {"tanh", [](Arguments& a) { return std::tanh(a.next(-20.0, 20.0)); }},
      {"sinh", [](Arguments& a) { return std::sinh(a.next(-10.0, 10.0)); }},
      {"atan", [](Arguments& a) { return std::atan(a.next(-100.0, 100.0)); }},
      {"log", [](Arguments& a) { return std::log(a.next(0.0, 1000.0)); }},
  };
  for (const Probe& p : probes) {
    Arguments args;
    Hash hash;
    for (int i = 0; i < kCount; ++i) hash.add(p.f(args));
    std::printf("%s %016llx\n", p.name, static_cast<unsigned long long>(hash.value()));
  }
  return 0;
}
