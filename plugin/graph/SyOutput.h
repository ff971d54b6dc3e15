// A module's output: a port that holds what its module computed, in `value` for the current sample
// and in `buffer` for the current block. It adds nothing to the port.
#pragma once

#include "graph/SyPort.h"

class SyOutput : public plexa::ScriptClass<SyOutput, SyPort> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyOutput>);

  SyOutput() = default;
};
