// Block evaluation on several threads, with exactly the bits of the serial evaluation.
//
// The serial evaluation pulls depth-first from the module asked for a block: each module is
// computed once per tick, after the sources it pulls, and a source already stamped but not yet
// computed (a feedback wire) is read as it was. That fixes an order; the plan is that order,
// found once by a dry pull with the same visit rules (marking instead of stamping) and kept
// until the patch changes. In a tick, a module may run as soon as every wire from a module
// earlier in the order has delivered: a wire to a later module is a feedback wire, and that
// module waits for this one anyway, since it pulled it. The jittered filters' draws keep their
// serial order too: each module draws from its own stretch of the shared sequence, which starts
// where all the draws before it in the order end (graph order x draws per frame x frames), and
// the shared state jumps past them all after the tick.
//
// A tick is rendered serially where the plan cannot promise the same bits: a module whose
// number of draws is known only once it runs, or a module already evaluated in this tick by
// another call (the plan assumes every module it lists is new to the tick). Either is said once
// per plan on the host console.
//
// On one thread the plan serves modules whose blocks can be computed side by side
// (graph/SideBySide.h): it runs in its order, but such modules wait for each other in groups and
// compute in one loop, with the same bits, since each draws from its own stretch of the sequence.
// A patch without two of them renders as before, by the pull.
#pragma once

#include <cstdint>

class SyModule;

class BlockPlan {
 public:
  // Evaluates root's block of numFrames on the render threads, or on one thread with modules side
  // by side, and answers true; false when neither applies, or the tick must be rendered by the
  // pull (the caller does that).
  static bool evaluate(SyModule* root, int32_t tick, uint32_t numFrames);

  // A connection, disconnection, init or deletion: the plan is built again before the next block.
  static void patchChanged() { ++sPatchVersion; }

 private:
  static uint64_t sPatchVersion;
};
