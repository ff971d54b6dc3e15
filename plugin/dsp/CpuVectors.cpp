/*
 * Asks the environment before the processor and keeps the first answer in a static, so avx2()
 * ignores later changes to the variable.
 */
#include "dsp/CpuVectors.h"

#include <cstdlib>
#include <cstring>

bool CpuVectors::baselineAsked() {
  const char* v = std::getenv("PLEXA_BASELINE_CPU");
  return v != nullptr && *v != '\0' && std::strcmp(v, "0") != 0;
}

bool CpuVectors::avx2() {
  static const bool avx2 = [] {
#if defined(__x86_64__)
    if (baselineAsked()) return false;
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
  }();
  return avx2;
}
