/*
 * Plays two sample lists as one looping stereo signal, one frame per evaluation, from a shared
 * position that reset rewinds.
 */
#include "EffectTest.h"

namespace {

// name  mode            channels
constexpr OutputSpec kOutputs[] = {
    {"out", SYPORT_MODE_SE, 2},
};

}  // namespace

void StereoSequence::init() {
  SyModule::init();
  declareOutputs(kOutputs);
}

void StereoSequence::reset() {
  SyModule::reset();
  next = 0;
}

// An empty list gives 0, avoiding a modulo by zero; lists of unequal length wrap separately, so
// with lengths 2 and 3, step 4 reads left[0] and right[1].
void StereoSequence::doCalc(uint32_t) {
  outputs[0]->value[0] = left.empty() ? 0.0f : left[next % left.size()];
  outputs[0]->value[1] = right.empty() ? 0.0f : right[next % right.size()];
  ++next;
}

PLEXA_CLASS_INFO(StereoSequence, plexa::methodTable(), plexa::constantTable())
