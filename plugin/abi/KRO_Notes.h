// What a class tells its host beyond methods and constants: a line on what it is, and for each
// port of a module its name, mode, range, reset value and channels together with what the port
// means, its unit, its named values and the formula from its value to a physical unit. The
// plugin's own port tables are these rows (graph/SyModule.h), so a host reads exactly what init
// declares; the plugin keeps no other copy. Host and plugin compile this same header, and a host
// reaches the notes of a class through the plugin's KRO_GetClassNotes, by the class's name.
#pragma once

#include <cstdint>

#include "abi/KRO_Types.h"

// How a port's value v becomes a quantity in the formula's unit. A handful of named forms with
// their parameters, so that a host evaluates them (and inverts them, for a setting written as
// "1000Hz") without knowing any class.
enum : uint32_t {
  KRO_FORMULA_NONE = 0,    // nothing to compute: the port's own unit says what v is
  KRO_FORMULA_LINEAR = 1,  // a x v + b
  KRO_FORMULA_RATE = 2,    // a x max(v, b) x the module's mix rate
  KRO_FORMULA_EXP = 3,     // exp(a x max(v, c) + b)
  KRO_FORMULA_TABLE = 4,   // straight lines through the points (v, y), by ascending v, held flat
                           // beyond the ends; y x mix rate / a when a is not 0
};

struct KRO_Formula {
  uint32_t form = KRO_FORMULA_NONE;
  const char* unit = nullptr;  // what the formula gives: "Hz", "s"
  double a = 0.0;
  double b = 0.0;
  double c = 0.0;
  const double* points = nullptr;  // KRO_FORMULA_TABLE: v0, y0, v1, y1, ...
  uint32_t numPoints = 0;          // pairs
};

// What a module does with a value outside an input's range (the row's min .. max): it takes it
// as it is, holds it to limits, or wraps it around a cycle.
enum : uint32_t {
  KRO_OUTSIDE_UNSTATED = 0,
  KRO_OUTSIDE_ACCEPTED = 1,
  KRO_OUTSIDE_CLAMPED = 2,  // to low .. high (an infinite one: that side is open)
  KRO_OUTSIDE_WRAPPED = 3,  // into low .. high, by whole cycles of its width
  KRO_OUTSIDE_DROPPED = 4,  // outside low .. high (ends excluded) the module takes `instead`
};

struct KRO_Outside {
  uint32_t kind = KRO_OUTSIDE_UNSTATED;
  double low = 0.0;
  double high = 0.0;
  const char* note = nullptr;  // what else a reader should know ("after the jitter")
  // Limits that follow the module's mix rate are given as at `rate` Hz: scales 1, they grow with
  // the rate (half the rate); -1, they shrink as it grows (a ring of so many samples); 0, fixed.
  double rate = 0.0;
  int32_t scales = 0;
  double instead = 0.0;
};

// One named value of an input that chooses between a few things; a list ends with a null name.
struct KRO_Choice {
  const char* name;
  float value;
};

// What a port means, beside its row of the port table. Every field may be left out.
struct KRO_PortNote {
  const char* meaning = nullptr;
  const char* unit = nullptr;             // the unit of the value itself: "Hz", "ms", "0 .. 1"
  const KRO_Choice* choices = nullptr;    // named values, or null
  const char* const* rows = nullptr;      // lines of a table shown under the meaning, null-ended
  KRO_Formula formula = {};
  // Ports of one group (1, 2, ... within the class) carry their channels alike: the compute step
  // reads each channel of the group's inputs (a mono one for both) and writes that channel of the
  // group's outputs, so the outputs want as many channels as the widest input, and a host that
  // lets channels follow the signal gives them that. A group without outputs marks inputs whose
  // second channel the module hears (a mixer's, a side chain's). 0: the port is read or written
  // on channel 0 only, or fixes its own channels.
  uint32_t channelGroup = 0;
  // Of an input: what the module does with values outside its range.
  KRO_Outside outside = {};
};

// One row of a module's input table.
struct KRO_InputRow {
  const char* name;
  int32_t mode;
  float minResetValue;
  float maxResetValue;
  float resetValue;
  KRO_PortNote note = {};
  uint32_t numChannels = 1;
};

// One row of a module's output table.
struct KRO_OutputRow {
  const char* name;
  int32_t mode;
  KRO_PortNote note = {};
  uint32_t numChannels = 1;
};

// A setting of the class's own (a getter and setter pair) and the value it has after init.
struct KRO_Setting {
  const char* name;  // "Level" for getLevel / setLevel, "uiAudioGeneratorId" for uiGet... / uiSet...
  double value;
  // A list of `count` values, each read and set by its index from 0 (getStep(i), setStep(i, v)),
  // every one `value` after init; 0: a single value.
  uint32_t count = 0;
};

enum : uint32_t {
  // The settings listed, with those of the ancestors, are the whole state a script can set: a
  // saved module needs no stream record beside them.
  KRO_NOTES_SETTINGS_COMPLETE = 1,
  // The module varies its coefficients a little at every sample (a picture of it averages).
  KRO_NOTES_JITTERS = 2,
  // The module draws from the shared random source (at init or at the frames it computes): a
  // module made or computed before another changes the other's draws.
  KRO_NOTES_DRAWS_RANDOM = 4,
  // The module keeps nothing from one frame to the next: each frame of its outputs is a function
  // of the same frame of its inputs, so inputs that hold still over a block make outputs that do.
  KRO_NOTES_MEMORYLESS = 8,
};

struct KRO_ClassNotes {
  const char* summary = nullptr;
  uint32_t flags = 0;
  // The picture that shows what the module does: "response" (a frequency response), "transfer"
  // (input against output), "compressor" (its static curve), "period" (one period of its wave).
  const char* picture = nullptr;
  const KRO_Setting* settings = nullptr;
  uint32_t numSettings = 0;
  const KRO_InputRow* inputs = nullptr;
  uint32_t numInputs = 0;
  const KRO_OutputRow* outputs = nullptr;
  uint32_t numOutputs = 0;
  // Bit i: the block compute reads input i once per block whatever the input's mode (its first
  // frame), as the class's port declaration says; setting such an input sample-exact does not make
  // block evaluation hear it frame by frame. Inputs past 63 count as read once.
  uint64_t readOncePerBlock = 0;
};

// The notes of a registered class by name, or null: a class with nothing to say, or no such class.
// The notes live as long as the library stays loaded.
extern "C" KRO_API const KRO_ClassNotes* KRO_GetClassNotes(const char* className);
