/*
 * Keeps the wires that feed an input in a singly linked list, which owns them, and the settings
 * applied to what they deliver. Connecting creates a wire, enters it with its source and then puts
 * it at the head of the list; disconnecting or destroying the input deletes wires through the
 * host. Changes to the list and changes to settings are reported to the per-sample plan
 * separately. An input without wires holds a constant, which refresh works out.
 */
#include "graph/SyInput.h"

#include "graph/SyModule.h"
#include "graph/SyPullPlan.h"

SyInput::~SyInput() {
  SyPullPlan::changed();
  while (connections != nullptr) {
    SyConnection* c = connections;
    // The list moves on before the delete, because the next pointer is part of the wire.
    connections = c->next;
    kro_host->hostDeleteObject(c);
  }
}

// Answers null, with no wire added, where the object is not a module, the output does not exist or
// the host creates no wire.
SyConnection* SyInput::connect(KRO_Object* source, int32_t outputId) {
  if (!kroIsA(source, SyModule::sClassId)) return nullptr;
  auto* m = static_cast<SyModule*>(source);
  // As unsigned, a negative index becomes huge (-1 is 4294967295), so one comparison rejects both
  // ends.
  if (uint32_t(outputId) >= m->numOutputs) return nullptr;
  auto* c = static_cast<SyConnection*>(kro_host->hostNewPooledObject(SyConnection::sClassId, 0));
  if (c == nullptr) return nullptr;
  c->attachSource(m, uint16_t(outputId));
  c->reader = module;
  c->next = connections;
  connections = c;
  // attachSource reported before the wire was in this list; this report follows its entry.
  SyPullPlan::changed();
  return c;
}

void SyInput::disconnect(KRO_Object* connection) {
  if (!kroIsA(connection, SyConnection::sClassId)) return;
  // link is the address of the pointer that leads to the current wire, so the first wire is
  // unlinked like the others. A wire of another input is not found and stays.
  for (SyConnection** link = &connections; *link != nullptr; link = &(*link)->next) {
    if (*link == connection) {
      *link = (*link)->next;
      kro_host->hostDeleteObject(connection);
      SyPullPlan::changed();
      return;
    }
  }
}

void SyInput::setResetValue(float x) {
  resetValue = x;
  SyPullPlan::inputsChanged();
  // With wires connected, the value and buffer are left alone.
  if (connections == nullptr) refresh();
}

void SyInput::setClampMode(int32_t m) {
  clampMode = m;
  SyPullPlan::inputsChanged();
}

void SyInput::setInterpol(float x) {
  // Anything outside (0, 1], NaN included, means no smoothing.
  interpol = (x > 0.0f && x <= 1.0f) ? x : 1.0f;
  SyPullPlan::inputsChanged();
}

int32_t SyInput::getNumConnections() {
  int32_t n = 0;
  for (SyConnection* c = connections; c != nullptr; c = c->next) ++n;
  return n;
}

// Index 0 is the wire connected last. A negative index, compared as unsigned, matches none and
// gives null.
SyConnection* SyInput::getConnectionById(int32_t index) {
  uint32_t k = 0;
  for (SyConnection* c = connections; c != nullptr; c = c->next, ++k)
    if (k == uint32_t(index)) return c;
  return nullptr;
}

void SyInput::refresh() {
  // Level 0.5, reset value 3 and offset 1 give 2.5, rounded to float only at the end.
  const float v = float(double(level) * double(resetValue) + double(offset));
  value[0] = value[1] = v;
  prevValue[0] = prevValue[1] = v;
  SyPullPlan::inputsChanged();
  // Every cell is filled, so reading once per block or frame by frame finds the same value.
  if (buffer != nullptr)
    for (uint32_t k = 0; k < kBufferSize; ++k) buffer[k] = v;
}

PLEXA_CLASS_INFO(SyInput,
                 plexa::methodTable(
                     plexa::method<&SyInput::setResetValue>("setResetValue"),
                     plexa::method<&SyInput::getResetValue>("getResetValue"),
                     plexa::method<&SyInput::setMinResetValue>("setMinResetValue"),
                     plexa::method<&SyInput::getMinResetValue>("getMinResetValue"),
                     plexa::method<&SyInput::setMaxResetValue>("setMaxResetValue"),
                     plexa::method<&SyInput::getMaxResetValue>("getMaxResetValue"),
                     plexa::method<&SyInput::setClampMode>("setClampMode"),
                     plexa::method<&SyInput::getClampMode>("getClampMode"),
                     plexa::method<&SyInput::setInterpol>("setInterpol"),
                     plexa::method<&SyInput::getInterpol>("getInterpol"),
                     plexa::method<&SyInput::setMinInterpol>("setMinInterpol"),
                     plexa::method<&SyInput::getMinInterpol>("getMinInterpol"),
                     plexa::method<&SyInput::setMaxInterpol>("setMaxInterpol"),
                     plexa::method<&SyInput::getMaxInterpol>("getMaxInterpol"),
                     plexa::method<&SyInput::connect>("connect"),
                     plexa::method<&SyInput::disconnect>("disconnect"),
                     plexa::method<&SyInput::getNumConnections>("getNumConnections"),
                     plexa::method<&SyInput::getConnectionById>("getConnectionById"),
                     plexa::method<&SyInput::setEnableForceSampleExactMode>("setEnableForceSampleExactMode"),
                     plexa::method<&SyInput::getEnableForceSampleExactMode>("getEnableForceSampleExactMode")),
                 plexa::constantTable(plexa::Constant{"SYINPUT_CLAMP_NONE", SYINPUT_CLAMP_NONE},
                                      plexa::Constant{"SYINPUT_CLAMP_CLIP", SYINPUT_CLAMP_CLIP},
                                      plexa::Constant{"SYINPUT_CLAMP_TANH", SYINPUT_CLAMP_TANH},
                                      plexa::Constant{"SYINPUT_CLAMP_TRIG", SYINPUT_CLAMP_TRIG},
                                      plexa::Constant{"SYINPUT_CLAMP_TANH2", SYINPUT_CLAMP_TANH2}))
