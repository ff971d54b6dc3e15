// What a render starts from besides its patch: the library's shared random source (dsp/Rand15)
// and the render tick of the output modules. Both are settings of the whole library, like the
// render-thread count: every instance reads and sets the same two values. A host that sets them
// before building a patch renders the bits a freshly loaded library would, without loading it
// again (the START constants are a fresh library's values).
//
// The tick only stamps evaluations: a module evaluated at a tick is not evaluated again at that
// tick. Setting the tick back leaves the stamps of modules already rendered, so such a module
// could be taken for evaluated at a later tick: reset those modules (their output module's reset
// reaches them all) or build the patch afresh after setting it.
#pragma once

#include <cstdint>

#include "script/ScriptClass.h"

class SyRenderState : public plexa::ScriptClass<SyRenderState, KRO_Object> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyRenderState>);

  // A freshly loaded library's generator state and render tick.
  static constexpr int32_t kStartRandomState = 1;
  static constexpr int32_t kStartRenderTick = 1;

  // --- script methods ----------------------------------------------------------------------------
  // The generator's 32-bit state, its bits as a signed 32-bit integer.
  void setRandomState(int32_t state);
  int32_t getRandomState();
  // The tick the next evaluation of an output module gets.
  void setRenderTick(int32_t tick);
  int32_t getRenderTick();
};
