// The per-sample pull, remembered. Walking the graph from the output for every sample finds the
// same modules in the same order as long as no wire, port or module has changed: the plan keeps
// that order (a list through the modules' planNext, sources before the modules they feed) and
// replays it, stamping and computing each module in turn, without walking a wire to find out what
// comes next.
//
// Every change of what the walk depends on (wires, channel counts, ports, modules coming and
// going, a pass-through's active port count) goes through changed(), which makes the next sample
// build the plan again. Values (levels, offsets, reset values, clamps, smoothing) are read live
// by each sample, as ever; the plan holds none of them.
//
// An unconnected input is the one exception to forming every input every sample: it delivers
// level x resetValue + offset, and once two samples in a row have formed it, its value and its
// previous value both hold that and forming it again changes nothing. So after two such samples
// the plan forms only the inputs with wires (each module's planFirstLive list), until
// inputsChanged() says that a reset value, level or offset was set, or that something other than
// this pull (a block evaluation, a reset) wrote the inputs' values; then every input is formed
// again until it has settled once more.
//
// One plan exists at a time, for the last module evaluated from the top; evaluating another
// builds one for it. A sample where a module of the plan already carries the tick (a repeated
// iteration, or a script that evaluated part of the graph with that tick itself) is left to the
// full pull, which knows what to do with stamped modules. While only the plan stamps its modules
// they all carry the tick of its last sample, so the stamps need reading only when another tick
// than that one comes after some other evaluation or reset has stamped a module (stamped()).
#pragma once

#include <cstdint>

class SyModule;

class SyPullPlan {
 public:
  // What the plan depends on has changed.
  static void changed() { ++version; }
  // What an unconnected input delivers, or what the inputs hold, may have changed.
  static void inputsChanged() { ++inputsVersion; }
  // Something other than the plan has stamped a module (the full pull, a block, a reset).
  static void stamped() { ++stampsVersion; }

  // Evaluates the graph of root for one tick as SyModule::calc would and answers true, or
  // answers false without touching anything, and the full pull has to run.
  static bool run(SyModule* root, int32_t tick, uint32_t steps);

 private:
  static void build(SyModule* root);
  template <bool kAllInputs>
  static void evaluate(SyModule* m, int32_t tick, uint32_t steps);
  template <bool kAllInputs>
  static void evaluateAll(int32_t tick, uint32_t steps);

  static inline uint64_t version = 0;
  static inline uint64_t inputsVersion = 0;
  static inline uint64_t stampsVersion = 0;
};
