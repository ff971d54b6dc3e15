/*
 * Emits the entries of values one per doCalc call, cycling after the last; reset returns to the
 * first, an empty list gives silence.
 */
#include "OscTest.h"

namespace {

// name  mode
constexpr OutputSpec kOutputs[] = {
    {"out", SYPORT_MODE_SE},
};

}  // namespace

void Sequence::init() {
  SyModule::init();
  declareOutputs(kOutputs);
}

void Sequence::reset() {
  SyModule::reset();
  next = 0;
}

void Sequence::doCalc(uint32_t) {
  outputs[0]->value[0] = values.empty() ? 0.0f : values[next % values.size()];
  ++next;
}

PLEXA_CLASS_INFO(Sequence, plexa::methodTable(), plexa::constantTable())
