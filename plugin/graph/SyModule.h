// The base of every processing module. It owns the module's ports, declared once by `init`, finds
// them by index or name, carries the name, user-interface data, mix rate and evaluation stamp, and
// runs the two pull-driven evaluations: `calc` prepares the inputs for one sample and runs
// `doCalc`, `calcBlock` prepares whole blocks and runs `doCalcBlock`. Each pulls the modules
// feeding it first, at most once per tick; a feedback loop sees the previous tick's output where
// the pull re-enters it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "abi/KRO_Notes.h"
#include "dsp/PlainEvaluation.h"
#include "graph/FrameRun.h"
#include "graph/PlanSlot.h"
#include "graph/SideBySide.h"
#include "graph/SyConnection.h"
#include "graph/SyInput.h"
#include "graph/SyOutput.h"
#include "graph/SyPort.h"
#include "graph/SyPullPlan.h"

// The rows of a module's port tables: the host's layouts (abi/KRO_Notes.h), so that the table a
// module's init declares is also what the class publishes about its ports, meaning and unit
// beside range and reset value:
//
//   // name       mode            min     max     reset
//   static constexpr PortSpec kInputs[] = {
//       {"smp",     SYPORT_MODE_SE, -1.0f,  1.0f,   0.0f, {"the signal", "signal"}, 2},
//       {"drive",   SYPORT_MODE_BE,  1.0f, 16.0f,   1.0f, {"gain before the curve", "factor"}},
//   };
using PortSpec = KRO_InputRow;
using OutputSpec = KRO_OutputRow;

// One entry of a port check: an index enum value and the name of the port it must select.
struct PortName {
  uint32_t index;
  const char* name;
};

// Whether `ports` names the rows of `table` one by one, in order: entry k holds index k and the
// name of row k. Every module checks its index enums against its tables with it, at compile time,
// where it declares them:
//
//   static_assert(syPortsAre(kInputs, {{kSmp, "smp"}, {kDrive, "drive"}}));
template <class Row, size_t N, size_t M>
constexpr bool syPortsAre(const Row (&table)[N], const PortName (&ports)[M]) {
  if (N != M) return false;
  for (size_t k = 0; k < N; ++k)
    if (ports[k].index != k || std::string_view(table[k].name) != ports[k].name) return false;
  return true;
}

// How a class's block compute (doCalcBlock) reads its inputs where that is not as block
// evaluation prepares them (each frame where the input is sample-exact or forced, the block's
// single value otherwise): the inputs it reads once per block whatever their mode or forcing
// (their buffer's first cell, as a filter that sets its coefficients once per block does), and
// those it reads frame by frame whatever their mode (a signal the equaliser filters). The
// evaluations that compute a module's frames in one block where the plain evaluation steps them
// one by one (runs of per-sample frames, graph/SampleRun) rest on this: where an input read once
// per block has wires, its value may change from frame to frame, which the block compute would
// not see; and an input read every frame must hold its value in every frame. Every class that
// declares its inputs from a table says it, next to the table:
//
//   // What the block compute reads once per block, and every frame, whatever the mode.
//   constexpr BlockReads kBlockReads = syBlockReads({kFreq, kGain}, {kSmp});
//
// or kSyReadsAsPrepared; an input declared otherwise (addInput) counts as read both ways, the
// safe reading.
struct BlockReads {
  uint64_t oncePerBlock = 0;  // bit i: input i
  uint64_t everyFrame = 0;
  constexpr bool once(uint32_t input) const { return input >= 64 || ((oncePerBlock >> input) & 1) != 0; }
  constexpr bool every(uint32_t input) const { return input >= 64 || ((everyFrame >> input) & 1) != 0; }
};

constexpr BlockReads syBlockReads(std::initializer_list<uint32_t> oncePerBlock,
                                  std::initializer_list<uint32_t> everyFrame = {}) {
  BlockReads r;
  for (uint32_t i : oncePerBlock) r.oncePerBlock |= i < 64 ? uint64_t(1) << i : 0;
  for (uint32_t i : everyFrame) r.everyFrame |= i < 64 ? uint64_t(1) << i : 0;
  return r;
}

// A block compute that reads every input as block evaluation prepares it (or one that is the
// frame-by-frame default).
inline constexpr BlockReads kSyReadsAsPrepared{};

class SyModule : public plexa::ScriptClass<SyModule, KRO_Object> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModule>);

  static constexpr float kMinMixRate = 1000.0f;
  static constexpr float kMaxMixRate = 192000.0f;

  SyModule() = default;
  SyModule(const SyModule&) = delete;
  SyModule& operator=(const SyModule&) = delete;
  ~SyModule() override;

  // --- operations added after the object base, in slot order -------------------------------------
  virtual void setName(KRO_Object* text);
  virtual KRO_String* getName();
  virtual uint32_t getNumInputs();
  virtual uint32_t getNumOutputs();
  virtual void init();
  virtual void reset();
  virtual void doCalc(uint32_t steps);
  virtual void doCalcBlock(uint32_t numFrames);
  virtual int32_t saveStream(KRO_Object* stream);
  virtual int32_t readStream(KRO_Object* stream);
  virtual void setTickDuration(float duration);

  // --- script methods ----------------------------------------------------------------------------
  void setUiInstanceId(int32_t id) { uiInstanceId = id; }
  int32_t getUiInstanceId() { return uiInstanceId; }
  void setUiPositionX(float x) { uiPositionX = x; }
  float getUiPositionX() { return uiPositionX; }
  void setUiPositionY(float y) { uiPositionY = y; }
  float getUiPositionY() { return uiPositionY; }
  void setUiLayoutStyle(int32_t style) { uiLayoutStyle = style; }
  int32_t getUiLayoutStyle() { return uiLayoutStyle; }
  SyInput* getInputById(int32_t index);
  SyInput* getInputByName(KRO_String* text);
  int32_t getInputIdByName(KRO_String* text);
  SyOutput* getOutputById(int32_t index);
  SyOutput* getOutputByName(KRO_String* text);
  int32_t getOutputIdByName(KRO_String* text);
  // The script's `init`: runs the virtual init once, whatever the class's init does, so that
  // ports are declared once.
  void initOnce();
  // The per-sample evaluation: through the remembered plan where it applies, else (and always in
  // the plain evaluation) the full pull.
  void calc(int32_t tick, int32_t steps) {
    if (syPlainEvaluation() || !SyPullPlan::run(this, tick, uint32_t(steps))) pull(tick, uint32_t(steps));
  }
  void calcBlock(int32_t tick, int32_t numFrames);
  void setEnableForceSampleExactMode(int32_t flag) { enableForceSampleExactMode = flag; }
  int32_t getEnableForceSampleExactMode() { return enableForceSampleExactMode; }
  void setMixRate(float rate);
  float getMixRate() { return mixRate; }

  // --- port declaration, for a class's init ------------------------------------------------------
  void allocInputs(uint32_t count);
  SyInput* addInput(const char* text, int32_t mode, float minResetValue, float maxResetValue,
                    float resetValue);
  void allocOutputs(uint32_t count);
  SyOutput* addOutput(const char* text, int32_t mode);
  // The whole table at once: allocation, one port per row, its channel count; with the inputs
  // the class's block compute reads once per block.
  void declareInputs(std::span<const PortSpec> specs, BlockReads reads);
  void declareOutputs(std::span<const OutputSpec> specs);

  // --- evaluation ----------------------------------------------------------------------------------
  // Block evaluation without the size check: for callers that keep their blocks within the
  // buffers themselves (at most kBufferSize / 2 frames, since no port has more than two channels).
  // With render threads, on all of them when the patch allows (graph/BlockPlan).
  void evaluateBlock(int32_t tick, uint32_t numFrames);
  // One module's share of a planned block: its inputs, whose sources are all stamped with the
  // tick, then its compute.
  void evaluatePlannedBlock(int32_t tick, uint32_t numFrames);
  // The two halves of it, for a caller that computes some modules later, side by side.
  void preparePlannedBlock(int32_t tick, uint32_t numFrames);
  void computeBlock(uint32_t numFrames);
  // The block compute of a module without its own: doCalc(1) frame by frame.
  void defaultBlockCompute(uint32_t numFrames);

  // The output a wire reads, or null for a wire that must not be followed: one without a source,
  // or with an index beyond its source's outputs.
  static SyOutput* sourceOutput(const SyConnection* c) {
    return (c->module != nullptr && c->outputId < c->module->numOutputs)
               ? c->module->outputs[c->outputId]
               : nullptr;
  }

  // --- fields ------------------------------------------------------------------------------------
  // User-interface data, stored and returned only.
  int32_t uiInstanceId = -1;
  float uiPositionX = 0.0f;
  float uiPositionY = 0.0f;
  int32_t uiLayoutStyle = 0;

  int32_t tickStamp = -1;  // tick of the last evaluation; -2 right after a reset
  // The per-sample plan (SyPullPlan): the inputs to prepare and the module computed after this
  // one, beside the stamp (every sample of a plan reads the three, module after module); whether
  // the module computes (it has outputs), and the number of the build walk that last entered it.
  uint32_t planInputs = 0;
  SyModule* planNext = nullptr;
  SyInput* planFirstLive = nullptr;  // the planned inputs with wires, through planNextLive
  bool planComputes = false;
  uint64_t planMark = 0;
  uint64_t runMark = 0;  // the number of the run check that last passed it (graph/SampleRun)

  // Ports, owned, in declaration order; their indices are what wires and lookups use.
  SyInput** inputs = nullptr;
  SyOutput** outputs = nullptr;
  uint32_t numInputs = 0;
  uint32_t numOutputs = 0;

  int32_t enableForceSampleExactMode = 0;  // block evaluation bypasses the class's doCalcBlock
  KRO_String* name = nullptr;              // owned; created on the first setName
  float mixRate = 8000.0f;

  // Room in the port arrays, so that no declaration runs past them.
  uint32_t maxInputs = 0;
  uint32_t maxOutputs = 0;
  int32_t initialised = 0;
  // The wires that read from this module, left without a source when it is destroyed.
  SyConnection* firstReader = nullptr;
  // Visit mark of the block-size check: the number of the walk that last passed here.
  uint64_t blockCheckMark = 0;

  // The evaluation's stack, kept in the modules on it: the module that pulled this one, and
  // where this one resumes once that source is evaluated (input, wire, the inputs this evaluation
  // prepares).
  SyModule* pullCaller = nullptr;
  SyConnection* pullWire = nullptr;
  uint32_t pullInput = 0;
  uint32_t pullInputs = 0;
  // The next module the block-size check, or the reset walk, still has to visit.
  SyModule* checkNext = nullptr;

  // Draws from the shared random source per frame of a block compute: set by the init of a class
  // that draws; kUnknownDraws where the count depends on the signal, which keeps its patch on one
  // render thread.
  static constexpr int32_t kUnknownDraws = -1;
  int32_t randomDrawsPerFrame = 0;
  PlanSlot plan;
  // Set by the init of a class whose own block compute is how its blocks are defined, rather than
  // a faster way to its frame-by-frame steps (the equaliser reads its settings once per block, the
  // sine runs one unwrapped phase): the plain evaluation runs it. Every other class's block, in
  // the plain evaluation, is the frame-by-frame default.
  bool blockComputeDefinesBits = false;
  // Set by the init of a class whose blocks can be computed side by side (graph/SideBySide.h).
  const SideBySide* sideBySide = nullptr;
  // Set by the init of a class whose runs of per-sample frames (graph/SampleRun) are not simply
  // its block compute (graph/FrameRun.h).
  const FrameRun* frameRun = nullptr;

 private:
  friend class SyPullPlan;
  friend class SampleRun;
  void pull(int32_t tick, uint32_t steps);
  void beginCalc(int32_t tick, SyModule* caller);
  // Sets the stack entry (caller, the inputs to prepare, the walk at the first wire).
  void beginWalk(SyModule* caller);
  // From the resumption point on, the first source of a wire that `entered` does not accept,
  // after which the walk resumes at the same wire; null once every source is entered.
  template <class Entered>
  SyModule* nextSource(Entered entered);
  SyModule* pullSources(int32_t tick);
  // Once every source is evaluated: the inputs' values, then the compute step.
  void finishCalc(uint32_t steps);
  void prepareInputs();
  // The same with the outputs the plan found for the wires (SyConnection::planSource).
  void preparePlannedInputs();
  // Only the planned inputs with wires: the others hold what forming them would give. Inline, in
  // the plan's loop over its modules; an input not fed at unity is formed in full.
  void prepareLiveInputs() {
    for (SyInput* in = planFirstLive; in != nullptr; in = in->planNextLive) {
      if (!in->planAtUnity) {
        formPlannedInput(in);
        continue;
      }
      // The source's value plus 0: the sum at unity in float (see formsAtUnity).
      const SyOutput* source = in->connections->planSource;
      const float v0 = source->value[0];
      in->prevValue[0] = in->value[0];
      in->value[0] = v0 + 0.0f;
      if (in->numChannels > 1) {
        const float v1 = source->numChannels == 2 ? source->value[1] : v0;
        in->prevValue[1] = in->value[1];
        in->value[1] = v1 + 0.0f;
      }
    }
  }
  void formPlannedInput(SyInput* in);
  template <class SourceOf>
  void formInputs(uint32_t count, SourceOf sourceOf);
  template <class SourceOf>
  static void formInput(SyInput* in, SourceOf sourceOf);
  // The planned inputs with wires for numFrames frames of a run (graph/SampleRun): frame after
  // frame formed exactly as the per-sample pull forms them, from the sources' buffers, into the
  // inputs' buffers.
  void formLiveInputFrames(uint32_t numFrames);
  // After the run's compute: each such input's value and previous value as the per-sample pull
  // leaves them, those of the last two frames (of the last one and before the run, for one frame).
  void finishLiveInputFrames(uint32_t numFrames);

  void beginBlock(int32_t tick, SyModule* caller);
  SyModule* prepareBlockInputs(int32_t tick, uint32_t numFrames);
};

template <class Entered>
SyModule* SyModule::nextSource(Entered entered) {
  for (; pullInput < pullInputs; ++pullInput, pullWire = nullptr) {
    const SyInput* in = inputs[pullInput];
    // An input without channels reads no wire, so it pulls nothing either.
    if (in->numChannels == 0) continue;
    for (SyConnection* c = pullWire != nullptr ? pullWire : in->connections; c != nullptr;
         c = c->next) {
      if (sourceOutput(c) == nullptr || entered(c->module)) continue;
      pullWire = c;
      return c->module;
    }
  }
  return nullptr;
}
