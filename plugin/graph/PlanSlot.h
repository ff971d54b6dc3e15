// What a module keeps for the parallel block evaluation (graph/BlockPlan): its place in the
// serial order of the plan that lists it, the wires it waits for in a tick, and its own stretch
// of the shared random sequence. Kept in the modules, like the evaluation's stack, so that
// neither planning nor rendering allocates.
#pragma once

#include <atomic>
#include <cstdint>

class SyModule;

struct PlanSlot {
  uint64_t id = 0;             // the plan that lists the module (0: none)
  SyModule* next = nullptr;    // the next module in the serial order
  uint32_t index = 0;          // the module's place in the serial order
  uint32_t waits = 0;          // wires from modules earlier in the order
  std::atomic<uint32_t> pending{0};  // of those, the ones whose source has not finished this tick
  SyModule* readyNext = nullptr;     // the list of modules ready to run
  uint32_t randState = 0;      // the module's stream of the shared random sequence, this tick
  // The stream's jump after each frame's draws, as a multiply-add: over the other modules' draws
  // of the frame in a run of per-sample frames (graph/SampleRun); none (1, 0) in a block.
  uint32_t randJumpMul = 1;
  uint32_t randJumpAdd = 0;
};
