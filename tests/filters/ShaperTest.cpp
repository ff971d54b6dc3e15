/*
 * A source module that replays its stereo frames in a loop, one per compute step, restarting on
 * reset.
 */
#include "ShaperTest.h"

void Feed::init() {
  SyModule::init();
  allocOutputs(1);
  addOutput("out", mode)->setNumChannels(int32_t(channels));
}

void Feed::reset() {
  SyModule::reset();
  next = 0;
}

void Feed::doCalc(uint32_t) {
  // With three frames, step 3 wraps to frame 0; an empty list gives silence instead of a modulo by
  // zero.
  const Frame f = frames.empty() ? Frame{0.0f, 0.0f} : frames[next % frames.size()];
  outputs[0]->value[0] = f.left;
  outputs[0]->value[1] = f.right;
  ++next;
}

PLEXA_CLASS_INFO(Feed, plexa::methodTable(), plexa::constantTable())
