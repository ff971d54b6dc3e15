// A module's output: a port that holds what its module computed, in `value` for the current sample
// and in `buffer` for the current block. It adds nothing to the port.
#pragma once

#include "graph/SyPort.h"

class SyOutput : public plexa::ScriptClass<SyOutput, SyPort> {
 public:
  SyOutput() = default;
};

// Defined with PLEXA_CLASS_INFO in the source; declared here so that no use comes first.
template <>
const plexa::ClassInfo& plexa::classInfo<SyOutput>();
