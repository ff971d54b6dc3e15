// Modules of one class waiting to have their blocks computed together (graph/SideBySide.h), for
// the evaluations that gather them: the planned block (graph/BlockPlan) and the runs of
// per-sample frames (graph/SampleRun). A module waits only past modules that do not read it; one
// that does has the group computed first.
#pragma once

#include <cstdint>

#include "graph/SideBySide.h"
#include "graph/SyModule.h"

struct SideBySideGroup {
  SyModule* members[SideBySide::kMaxGroup];
  uint32_t count = 0;

  // Whether m can wait in a group: its class computes side by side and its block as it stands
  // can go so.
  static bool canJoin(SyModule* m) {
    return m->sideBySide != nullptr && m->enableForceSampleExactMode == 0 &&
           m->getNumOutputs() > 0 && m->sideBySide->ready(m);
  }
  // Whether m must wait in a group of its own: the waiting modules are of another class.
  bool otherClass(const SyModule* m) const { return count > 0 && members[0]->sideBySide != m->sideBySide; }
  bool full() const { return count == SideBySide::kMaxGroup; }
  bool holds(const SyModule* m) const {
    for (uint32_t i = 0; i < count; ++i)
      if (members[i] == m) return true;
    return false;
  }
  // Whether m reads any waiting module, so that the group must be computed before m's inputs.
  bool readBy(const SyModule* m) const {
    for (uint32_t i = 0; i < m->numInputs; ++i)
      for (const SyConnection* c = m->inputs[i]->connections; c != nullptr; c = c->next)
        if (SyModule::sourceOutput(c) != nullptr && holds(c->module)) return true;
    return false;
  }
  void add(SyModule* m) { members[count++] = m; }
  // The waiting modules' blocks; they keep waiting in the group until clear().
  void compute(uint32_t numFrames) const {
    if (count > 0) members[0]->sideBySide->run(members, count, numFrames);
  }
  void clear() { count = 0; }
};
