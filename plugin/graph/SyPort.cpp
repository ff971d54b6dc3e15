/*
 * Manages what a port owns, its block buffer and its name string, and tells the pull plan when a
 * port goes away or changes its channel count. The buffer lives as long as the port; the name is
 * null until the first setName.
 */
#include "graph/SyPort.h"

#include <cstdlib>

#include "graph/SyModule.h"
#include "graph/SyPullPlan.h"
#include "abi/KRO_String.h"

SyPort::SyPort() {
  // Allocated once, here: evaluation never allocates.
  buffer = static_cast<float*>(std::calloc(kBufferSize, sizeof(float)));
}

SyPort::~SyPort() {
  // A built plan links inputs by raw pointer, so it must not be replayed once this port is freed.
  SyPullPlan::changed();
  if (name != nullptr) kro_host->hostDeleteObject(name);
  name = nullptr;
  std::free(buffer);
  buffer = nullptr;
}

void SyPort::setName(KRO_Object* text) {
  // Later calls reuse the same string object; if the host makes none, the name stays null.
  if (name == nullptr) name = static_cast<KRO_String*>(kro_host->hostNewObject(KRO_CLASS_STRING));
  if (name != nullptr) name->kroCopy(text);
}

void SyPort::setNumChannels(int32_t n) {
  // Read as unsigned, so a negative count is a large one: a port carries at most two channels.
  const uint32_t u = uint32_t(n);
  // For example, -1 reads as 4294967295 and gives 2, while 0 stays 0.
  numChannels = u <= 1 ? u : 2;
  SyPullPlan::changed();
}

PLEXA_CLASS_INFO(SyPort,
                 plexa::methodTable(plexa::method<&SyPort::getName>("getName"),
                                    plexa::method<&SyPort::setName>("setName"),
                                    SY_LEVEL_RANGE_METHODS(SyPort),
                                    plexa::method<&SyPort::setNumChannels>("setNumChannels"),
                                    plexa::method<&SyPort::getNumChannels>("getNumChannels"),
                                    plexa::method<&SyPort::setMode>("setMode"),
                                    plexa::method<&SyPort::getMode>("getMode"),
                                    plexa::method<&SyPort::getModule>("getModule")),
                 plexa::constantTable(plexa::Constant{"SYPORT_MODE_SE", SYPORT_MODE_SE},
                                      plexa::Constant{"SYPORT_MODE_BE", SYPORT_MODE_BE}))
