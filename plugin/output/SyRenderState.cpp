/*
 * Lets scripts read and set the random state and the render tick. Each method forwards to the
 * owner of the value and no copy is kept here, so every instance sees the same tick.
 */
#include "output/SyRenderState.h"

#include "dsp/Rand15.h"
#include "output/SyModuleOutFloatArray.h"

// The cast keeps the bit pattern: -1 is passed on as 4294967295.
void SyRenderState::setRandomState(int32_t state) { setRand15State(uint32_t(state)); }

int32_t SyRenderState::getRandomState() { return int32_t(rand15State()); }

// Rendering moves the tick on: from 1, 100 frames in per-sample mode leave it at 101.
void SyRenderState::setRenderTick(int32_t tick) { SyModuleOutFloatArray::setRenderTick(tick); }

int32_t SyRenderState::getRenderTick() { return SyModuleOutFloatArray::renderTick(); }

PLEXA_CLASS_INFO(SyRenderState,
                 plexa::methodTable(plexa::method<&SyRenderState::setRandomState>("setRandomState"),
                                    plexa::method<&SyRenderState::getRandomState>("getRandomState"),
                                    plexa::method<&SyRenderState::setRenderTick>("setRenderTick"),
                                    plexa::method<&SyRenderState::getRenderTick>("getRenderTick")),
                 plexa::constantTable(plexa::Constant{"SYRENDERSTATE_START_RANDOM_STATE",
                                                      SyRenderState::kStartRandomState},
                                      plexa::Constant{"SYRENDERSTATE_START_RENDER_TICK",
                                                      SyRenderState::kStartRenderTick}))
