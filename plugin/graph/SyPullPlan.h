// The per-sample pull, remembered. Walking the graph from the output for every sample finds the
// same modules in the same order as long as no wire, port or module has changed: the plan keeps
// that order (a list through the modules' planNext, sources before the modules they feed) and
// replays it, stamping and computing each module in turn, without walking a wire to find out what
// comes next.
//
// Every change of what the walk depends on (wires, channel counts, ports, modules coming and
// going, a pass-through's active port count) goes through changed(), which makes the next sample
// build the plan again.
//
// Between such changes most of what a sample forms cannot change either, and the plan skips it:
// - An unconnected input delivers level x resetValue + offset. Once two samples in a row have
//   formed it, its value and its previous value both hold that, and forming it again changes
//   nothing: from then on the plan forms only the inputs with wires (each module's planFirstLive
//   list).
// - An input fed by one wire at unity, neither limited nor smoothed, is formed as its source's
//   value plus 0; whether it is was decided on those two samples (SyInput::planAtUnity).
// Both hold until inputsChanged() says that a setting they rest on was set (a reset value, a
// port's or a wire's level or offset, a clamp mode, a smoothing), or that something other than
// this pull wrote the inputs' values (a block evaluation, a reset, a trigger firing); then every
// input is formed again until it has settled once more. The settings are changed through those
// setters: a field written directly between two samples is not seen by a settled plan.
// Everything else (the sources' values, the wires' sums where they are not at unity, clamps
// and smoothing) is read live by each sample, as ever.

// One plan exists at a time, for the last module evaluated from the top; evaluating another
// builds one for it. A sample where a module of the plan already carries the tick (a repeated
// iteration, or a script that evaluated part of the graph with that tick itself) is left to the
// full pull, which knows what to do with stamped modules. While only the plan stamps its modules
// they all carry the tick of its last sample, so the stamps need reading only when another tick
// than that one comes after some other evaluation or reset has stamped a module (stamped()).
#pragma once

#include <atomic>
#include <cstdint>

class SyModule;

class SyPullPlan {
 public:
  // What the plan depends on has changed.
  static void changed() {
    ++version;
    settled.store(false, std::memory_order_relaxed);
  }
  // What an unconnected input delivers, or what the inputs hold, may have changed.
  static void inputsChanged() {
    inputsVersion.fetch_add(1, std::memory_order_relaxed);
    settled.store(false, std::memory_order_relaxed);
  }
  // Something other than the plan has stamped a module (the full pull, a block, a reset).
  static void stamped() {
    stampsVersion.fetch_add(1, std::memory_order_relaxed);
    settled.store(false, std::memory_order_relaxed);
  }

  // Evaluates the graph of root for one tick as SyModule::calc would and answers true, or
  // answers false without touching anything, and the full pull has to run. Inline for the sample
  // after a settled one, the common case, which needs no other check.
  static bool run(SyModule* root, int32_t tick, uint32_t steps) {
    if (settledFor(root, tick)) {
      runSettled(tick, steps);
      return true;
    }
    return runChecked(root, tick, steps);
  }

  // Whether the last sample left the plan of root settled, so that a sample of this tick needs
  // nothing checked first.
  static bool settledFor(const SyModule* root, int32_t tick) {
    return settled.load(std::memory_order_relaxed) && root == settledRoot && tick != lastTick;
  }

 private:
  friend class SampleRun;
  // The first module of the plan in force, the others through planNext.
  static SyModule* firstModule();
  // A run of frames (graph/SampleRun) evaluated the plan up to tick, and stamped its modules so.
  static void ranTo(int32_t tick) { lastTick = tick; }

  static void runSettled(int32_t tick, uint32_t steps);
  static bool runChecked(SyModule* root, int32_t tick, uint32_t steps);
  static void build(SyModule* root);
  template <bool kAllInputs>
  static void evaluate(SyModule* m, int32_t tick, uint32_t steps);
  template <bool kAllInputs>
  static void evaluateAll(int32_t tick, uint32_t steps);

  static inline uint64_t version = 0;
  // Atomic: a compute step may announce a change from a render thread (a module's own write to
  // its input, in a block that computes it frame by frame); the per-sample pull reads them
  // between samples on the calling thread.
  static inline std::atomic<uint64_t> inputsVersion{0};
  static inline std::atomic<uint64_t> stampsVersion{0};
  // The tick the plan's last sample stamped every module of it with.
  static inline int32_t lastTick = 0;
  // Whether the last sample left the plan of settledRoot built and its inputs settled, with
  // nothing changed or stamped since: then a sample of another tick forms only the inputs with
  // wires, and nothing needs checking first.
  static inline std::atomic<bool> settled{false};
  static inline SyModule* settledRoot = nullptr;
};
