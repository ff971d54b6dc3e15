// The plain evaluation's switch (dsp/PlainEvaluation.h) for scripts: like the render threads a
// setting of the whole library, which every instance reads and sets. On, every evaluation follows
// the evaluation rules as written, without a fast path; the bits are the same either way, which
// is what the switch lets anyone check.
//
// The library starts with it as the environment variable PLEXA_PLAIN says: "1" on, unset, empty
// or "0" off (any other value is reported and leaves it off). So any host can ask for the plain
// evaluation without knowing this class.
#pragma once

#include <cstdint>

#include "abi/KRO_Host.h"
#include "script/ScriptClass.h"

class SyPlainEvaluation : public plexa::ScriptClass<SyPlainEvaluation, KRO_Object> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyPlainEvaluation>);

  // --- script methods ----------------------------------------------------------------------------
  // Non-zero: on. Takes effect at the next evaluation; set it between renders.
  void setEnabled(int32_t on);
  int32_t getEnabled();

  // The switch as the environment gives it: the library's start (a value it cannot read is told
  // on the host's console).
  static void readEnvironment(KRO_Host* host);
  static void set(bool on);
};
