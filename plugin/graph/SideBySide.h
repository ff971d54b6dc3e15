// What a module class offers when its block compute can run side by side with other modules of
// the class in one loop: a module sets it in init, and the planned block evaluation
// (graph/BlockPlan) groups such modules where none reads another. A single chain of arithmetic
// per sample, like a ladder filter's, leaves the processor mostly idle; several independent ones
// interleaved keep it busy, with every bit as the modules computed one after another.
#pragma once

#include <cstdint>

class SyModule;

struct SideBySide {
  // The most modules one group holds: 32 ladders fill the widest loop of the ladder's kernel.
  static constexpr uint32_t kMaxGroup = 32;

  // Whether m's block, its inputs prepared, can be computed in a group now (rather than by its
  // own block compute, which may take another path for the inputs it has).
  bool (*ready)(SyModule* m);
  // The blocks of count (at most kMaxGroup) ready modules of the class, each drawing from its own stretch of the
  // shared random sequence (plan.randState), as its own block compute would have.
  void (*run)(SyModule* const* group, uint32_t count, uint32_t numFrames);
};
