// A quarter sine spread onto [-1, 1]: the driven signal, limited to [-1, 1], maps -1 to -1 and 1
// to 1 along a rising arc. The curve is not odd: 0 gives 2 sin(pi / 4) - 1, about 0.41421.
#pragma once

#include <cstdint>

#include "filters/WSSinKernel.h"
#include "graph/SyModule.h"

class SyModuleWSSin : public plexa::ScriptClass<SyModuleWSSin, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleWSSin>);

  enum : uint32_t { kSmp, kDrive };

  SyModuleWSSin() = default;

  void init() override;
  // reset is the module base's: a shaper keeps nothing from one sample to the next.
  void doCalc(uint32_t steps) override;
  void doCalcBlock(uint32_t numFrames) override;

  WSSinKernel kernel;
};
