/*
 * Keeps one library-wide flag that scripts and the environment both set through the same function,
 * which also drops the remembered plans so that none built under the other setting is replayed.
 */
#include "graph/SyPlainEvaluation.h"

#include <cstdlib>
#include <cstring>

#include "abi/KRO_Host.h"
#include "dsp/PlainEvaluation.h"
#include "graph/BlockPlan.h"
#include "graph/SyPullPlan.h"

void SyPlainEvaluation::set(bool on) {
  gSyPlainEvaluation.store(on, std::memory_order_relaxed);
  // The plans are built again, from the patch as it stands, when the fast paths come back.
  SyPullPlan::changed();
  BlockPlan::patchChanged();
}

void SyPlainEvaluation::setEnabled(int32_t on) { set(on != 0); }

int32_t SyPlainEvaluation::getEnabled() { return syPlainEvaluation() ? 1 : 0; }

void SyPlainEvaluation::readEnvironment(KRO_Host* host) {
  const char* value = std::getenv("PLEXA_PLAIN");
  // The whole text is compared, so "01" or "true" matches neither value and is reported below.
  if (value == nullptr || value[0] == '\0' || std::strcmp(value, "0") == 0) {
    set(false);
  } else if (std::strcmp(value, "1") == 0) {
    set(true);
  } else {
    // At most 40 characters of the value are printed, which bounds the message however long the
    // variable is.
    host->printf("[---] SyPlainEvaluation: PLEXA_PLAIN is \"%.40s\", neither 1 (plain) nor 0 (fast); "
                 "the fast evaluation stays.\n",
                 value);
    set(false);
  }
}

PLEXA_CLASS_INFO(SyPlainEvaluation,
                 plexa::methodTable(plexa::method<&SyPlainEvaluation::setEnabled>("setEnabled"),
                                    plexa::method<&SyPlainEvaluation::getEnabled>("getEnabled")),
                 plexa::constantTable())
