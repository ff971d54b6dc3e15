#include "sources/SyModuleOsc.h"

#include "abi/KRO_Helpers.h"
#include "abi/KRO_Host.h"
#include "dsp/Numeric.h"

namespace {

// Above the last interval a pitch holds that interval's end, or nearly: the index stays at 126
// and the fraction just below 1, so entry 127 is read and nothing beyond it.
constexpr float kMaxNote = 126.9999f;

float lookupNonNegative(const float* table, float x) {
  if (x >= 127.0f) x = kMaxNote;
  // NaN truncates to 0 and stays within the table.
  const int32_t i = kroTruncate(x);
  const float f = float(double(x) - double(i));
  return float(double(table[i]) * (1.0 - double(f)) + double(f) * double(table[i + 1]));
}

}  // namespace

float SyModuleOsc::freqTableLookup(const float* table, float x) {
  if (x >= 0.0f) return lookupNonNegative(table, x);
  // Negative notes (and NaN) mirror the positive ones: a negative frequency runs backwards.
  const float y = float(-double(x));
  return -lookupNonNegative(table, y);
}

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

float SyModuleOsc::frequency(float pitch) const {
  return (enableLinear != 0 && freqTable != nullptr) ? freqTableLookup(freqTable, pitch) : pitch;
}

double SyModuleOsc::increment(float pitch) const {
  return double(frequency(pitch)) / double(mixRate);
}

bool SyModuleOsc::syncRestarts(const SyInput* sync) const {
  const float s = sync->value[0];
  if (enableSyncZeroX == 0) return s > 0.0f;
  // Sign bits, not comparisons: a change between +0 and -0 counts too.
  return std::signbit(s) != std::signbit(sync->prevValue[0]);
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

PLEXA_CLASS_INFO(SyModuleOsc,
                 plexa::methodTable(
                     plexa::method<&SyModuleOsc::setFreqTable>("setFreqTable"),
                     plexa::method<&SyModuleOsc::setEnableLinear>("setEnableLinear"),
                     plexa::method<&SyModuleOsc::getEnableLinear>("getEnableLinear"),
                     plexa::method<&SyModuleOsc::setEnableSyncZeroX>("setEnableSyncZeroX"),
                     plexa::method<&SyModuleOsc::getEnableSyncZeroX>("getEnableSyncZeroX")),
                 plexa::constantTable())
