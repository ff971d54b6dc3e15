#include "sources/SyModuleOsc.h"

#include "abi/KRO_Helpers.h"
#include "abi/KRO_Host.h"
#include "graph/PortNotes.h"

void SyModuleOsc::setFreqTable(KRO_Object* array) {
  if (!kroIsA(array, KRO_CLASS_FLOATARRAY)) {
    freqTable = nullptr;
    return;
  }
  const auto* fa = static_cast<const KRO_FloatArray*>(array);
  if (fa->numElements < kFreqTableSize) {
    // The table in force stays: a short array would be read past its end.
    kro_host->printf("[---] SyModuleOsc::setFreqTable: array too small (%d < 128).\n",
                     int(fa->numElements));
    return;
  }
  freqTable = fa->elements;
}

bool SyModuleOsc::phaseOscBlockReady(PhaseOscInputs ports) {
  const uint32_t declared = ports.sync + 1;
  if (numInputs != declared || getNumInputs() != declared) return false;
  if (numOutputs != 2 || getNumOutputs() != 2) return false;
  return syOneValuePerBlock(*this, 0, ports.sync - 1) && inputs[ports.sync]->numChannels > 0 &&
         outputs[kOutSmp]->numChannels == 1 && outputs[kOutSync]->numChannels == 1;
}

bool SyModuleOsc::phaseOscFramesReady(PhaseOscInputs ports) {
  const uint32_t declared = ports.sync + 1;
  if (numInputs != declared || getNumInputs() != declared) return false;
  if (numOutputs != 2 || getNumOutputs() != 2) return false;
  for (uint32_t i = 0; i < declared; ++i)
    if (inputs[i]->numChannels == 0) return false;
  return outputs[kOutSmp]->numChannels == 1 && outputs[kOutSync]->numChannels == 1;
}

// The record: version 2, then the low bytes of the two switches. A null stream is treated like an
// object without stream operations: nothing is written, and the version reads as 0.
int32_t SyModuleOsc::saveStream(KRO_Object* stream) {
  if (stream == nullptr) return 1;
  stream->kroStreamWriteI16(kStreamVersion);
  stream->kroStreamWriteI8(uint8_t(enableLinear));
  stream->kroStreamWriteI8(uint8_t(enableSyncZeroX));
  return 1;
}

// Every version is accepted: version 1 had the first switch only, and a later version's appended
// fields are left unread.
int32_t SyModuleOsc::readStream(KRO_Object* stream) {
  if (stream == nullptr) return 1;
  const uint32_t version = stream->kroStreamReadI16();
  if (version >= 1) enableLinear = stream->kroStreamReadI8();
  if (version >= 2) enableSyncZeroX = stream->kroStreamReadI8();
  return 1;
}

constexpr KRO_Setting kSettings[] = {{"EnableLinear", 0}, {"EnableSyncZeroX", 0}};
constexpr KRO_ClassNotes kNotes = syClassNotes({.flags = KRO_NOTES_SETTINGS_COMPLETE, .settings = kSettings});

PLEXA_CLASS_INFO(SyModuleOsc,
                 plexa::methodTable(
                     plexa::method<&SyModuleOsc::setFreqTable>("setFreqTable"),
                     plexa::method<&SyModuleOsc::setEnableLinear>("setEnableLinear"),
                     plexa::method<&SyModuleOsc::getEnableLinear>("getEnableLinear"),
                     plexa::method<&SyModuleOsc::setEnableSyncZeroX>("setEnableSyncZeroX"),
                     plexa::method<&SyModuleOsc::getEnableSyncZeroX>("getEnableSyncZeroX")),
                 plexa::constantTable(),
                 kNotes)
