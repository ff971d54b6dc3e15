// What a module class publishes about itself (abi/KRO_Notes.h), made from its port tables, and
// the notes that many modules' ports share. A module's source ends with
//
//   constexpr KRO_ClassNotes kNotes = syClassNotes({.summary = "...", .picture = "transfer"},
//                                                   kInputs, kOutputs);
//   PLEXA_CLASS_INFO(SyModuleName, plexa::methodTable(), plexa::constantTable(), kNotes)
#pragma once

#include <cstdint>
#include <span>

#include "graph/SyModule.h"

// What the class says beside its ports.
struct SyAbout {
  const char* summary = nullptr;
  uint32_t flags = 0;  // KRO_NOTES_...
  const char* picture = nullptr;
  std::span<const KRO_Setting> settings = {};
  // What the block compute reads once per block: the very BlockReads its init declares.
  BlockReads reads = {};
};

constexpr KRO_ClassNotes syClassNotes(SyAbout about, std::span<const PortSpec> inputs = {},
                                      std::span<const OutputSpec> outputs = {}) {
  KRO_ClassNotes n;
  n.summary = about.summary;
  n.flags = about.flags;
  n.picture = about.picture;
  n.settings = about.settings.data();
  n.numSettings = uint32_t(about.settings.size());
  n.inputs = inputs.data();
  n.numInputs = uint32_t(inputs.size());
  n.outputs = outputs.data();
  n.numOutputs = uint32_t(outputs.size());
  n.readOncePerBlock = about.reads.oncePerBlock;
  return n;
}

// The formulas of the common forms.
constexpr KRO_Formula syLinear(const char* unit, double a, double b) {
  return KRO_Formula{KRO_FORMULA_LINEAR, unit, a, b, 0.0, nullptr, 0};
}
constexpr KRO_Formula syRateFraction(const char* unit, double a, double lowest) {
  return KRO_Formula{KRO_FORMULA_RATE, unit, a, lowest, 0.0, nullptr, 0};
}
constexpr KRO_Formula syExp(const char* unit, double a, double b, double lowest) {
  return KRO_Formula{KRO_FORMULA_EXP, unit, a, b, lowest, nullptr, 0};
}
template <size_t N>
constexpr KRO_Formula syTable(const char* unit, double referenceRate, const double (&points)[N]) {
  static_assert(N % 2 == 0, "the points are pairs");
  return KRO_Formula{KRO_FORMULA_TABLE, unit, referenceRate, 0.0, 0.0, points, uint32_t(N / 2)};
}

// What a module does with values outside an input's range.
inline constexpr double kSyOpen = __builtin_huge_val();  // a side without a limit
constexpr KRO_Outside syAccepted(const char* note = nullptr) {
  return KRO_Outside{KRO_OUTSIDE_ACCEPTED, 0.0, 0.0, note, 0.0, 0};
}
constexpr KRO_Outside syClamped(double low, double high, const char* note = nullptr) {
  return KRO_Outside{KRO_OUTSIDE_CLAMPED, low, high, note, 0.0, 0};
}
// Outside low .. high (ends excluded) the module takes `instead`.
constexpr KRO_Outside syDropped(double low, double high, double instead, const char* note = nullptr) {
  return KRO_Outside{KRO_OUTSIDE_DROPPED, low, high, note, 0.0, 0, instead};
}
// Limits as at `rate` Hz that grow with the mix rate (scales 1) or shrink as it grows (-1).
constexpr KRO_Outside syClampedAtRate(double low, double high, double rate, int32_t scales, const char* note) {
  return KRO_Outside{KRO_OUTSIDE_CLAMPED, low, high, note, rate, scales};
}

// --- notes many modules share ----------------------------------------------------------------------
inline constexpr const char* kUnitSignal = "signal";

// The audio input and output of a filter or effect: one or two channels, carried through alike
// (channel group 1).
inline constexpr KRO_PortNote kSignalIn = {
    .meaning = "the signal, one or two channels (two: set this input's channels to 2)", .unit = kUnitSignal,
    .channelGroup = 1, .outside = syAccepted()};
inline constexpr KRO_PortNote kSignalOut = {
    .meaning = "the result (a second channel reaches others once this output has 2 channels)", .unit = kUnitSignal,
    .channelGroup = 1};

// The named values of an input read as a switch at 0.5.
inline constexpr KRO_Choice kOnOff[] = {{"off", 0.0f}, {"on", 1.0f}, {nullptr, 0.0f}};
