/*
 * Moves a wire between the lists in which modules keep their readers. Attaching and replacing both
 * pass through detachSource, so a wire is in at most one list, that of the module it names. Each
 * change is also announced to the block plan and the per-sample plan.
 */
#include "graph/SyConnection.h"

#include "graph/BlockPlan.h"
#include "graph/SyModule.h"
#include "graph/SyPullPlan.h"

SyConnection::~SyConnection() { detachSource(); }

void SyConnection::attachSource(SyModule* source, uint16_t id) {
  // Leaving the old list first also nulls prevReader, which the head of a list must have.
  detachSource();
  BlockPlan::patchChanged();
  SyPullPlan::changed();
  module = source;
  outputId = id;
  if (source == nullptr) return;
  nextReader = source->firstReader;
  if (nextReader != nullptr) nextReader->prevReader = this;
  source->firstReader = this;
}

void SyConnection::detachSource() {
  BlockPlan::patchChanged();
  SyPullPlan::changed();
  if (module != nullptr) {
    // A wire with no previous reader is the head, so firstReader moves on: with readers A, B,
    // detaching A leaves B first. SyModule's destructor loop ends only because of this.
    if (prevReader != nullptr) prevReader->nextReader = nextReader;
    else module->firstReader = nextReader;
    if (nextReader != nullptr) nextReader->prevReader = prevReader;
  }
  prevReader = nullptr;
  nextReader = nullptr;
  // With module null, a repeated detach unlinks nothing.
  module = nullptr;
  outputId = 0;
}

// An object that is not a SyModule leaves the wire without a source, not with its old one.
void SyConnection::replaceSource(KRO_Object* source, int32_t id) {
  // The index is not checked against the source's outputs: evaluation skips a wire whose index
  // is out of range.
  if (kroIsA(source, SyModule::sClassId)) attachSource(static_cast<SyModule*>(source), uint16_t(id));
  else detachSource();
}

PLEXA_CLASS_INFO(SyConnection,
                 plexa::methodTable(SY_LEVEL_RANGE_METHODS(SyConnection),
                                    plexa::method<&SyConnection::getModule>("getModule"),
                                    plexa::method<&SyConnection::getOutputId>("getOutputId"),
                                    plexa::method<&SyConnection::replaceSource>("replaceSource"),
                                    plexa::method<&SyConnection::setUiPositionX>("setUiPositionX"),
                                    plexa::method<&SyConnection::getUiPositionX>("getUiPositionX"),
                                    plexa::method<&SyConnection::setUiPositionY>("setUiPositionY"),
                                    plexa::method<&SyConnection::getUiPositionY>("getUiPositionY"),
                                    plexa::method<&SyConnection::setUiObject>("setUiObject"),
                                    plexa::method<&SyConnection::getUiObject>("getUiObject"),
                                    plexa::method<&SyConnection::setUiAutoLayout>("setUiAutoLayout"),
                                    plexa::method<&SyConnection::getUiAutoLayout>("getUiAutoLayout")),
                 plexa::constantTable())
