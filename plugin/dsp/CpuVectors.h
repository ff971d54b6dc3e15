// Which vector instructions the plugin's dispatched loops may use. Every loop has a baseline form
// (SSE2 on x86-64, the machine's own vectors elsewhere) and, on x86-64, an AVX2 form that gives
// the same bits; this picks between them once per process.
//
// PLEXA_BASELINE_CPU=1 in the environment keeps every loop at its baseline even where the
// processor has AVX2: the way to check, on one machine, that a render's bits do not depend on it
// (scripts/machines.sh does).
#pragma once

class CpuVectors {
 public:
  // True where the AVX2 loops may run: an x86-64 processor with AVX2, and no PLEXA_BASELINE_CPU.
  static bool avx2();
  // Whether the environment asks for the baseline loops (PLEXA_BASELINE_CPU set, and not "0").
  static bool baselineAsked();
};
