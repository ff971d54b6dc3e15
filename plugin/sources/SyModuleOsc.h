// The base of every oscillator and noise source. It borrows an optional frequency table through
// which `pitch` is read as a note number, holds the switch for zero-crossing hard sync, writes the
// oscillators' shared stream record, and gives the phase-driven subclasses their common steps:
// pitch to increment, the sync test, the phase wrap and the `sync` output.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>

#include "graph/PortNotes.h"
#include "graph/SyBlockPath.h"
#include "graph/SyModule.h"
#include "sources/OscKernel.h"

// What the oscillators' ports mean, wherever their tables declare them.
inline constexpr KRO_PortNote kOscVolume = {
    .meaning = "amplitude; negative values invert the wave", .unit = "factor", .outside = syAccepted()};
inline constexpr KRO_PortNote kOscPitch = {
    .meaning = "frequency; with setEnableLinear(1) and a table set by setFreqTable, a note number 0 .. 127 "
    "looked up in that table; negative runs the wave backwards",
    .unit = "Hz",
    .outside = syAccepted("with a note table, notes beyond 127 hold at 127")};
inline constexpr KRO_PortNote kOscCyclePhase = {
    .meaning = "offset added to the position in the cycle, as a fraction of a cycle (0.25: a quarter)",
    .unit = "cycles",
    .outside = syAccepted("a whole cycle more is the same wave")};
inline constexpr KRO_PortNote kOscSync = {
    .meaning = "restarts the cycle while above 0 (with setEnableSyncZeroX(1): when its sign changes)",
    .unit = "trigger",
    .outside = syAccepted()};
inline constexpr KRO_PortNote kOscWave = {"the wave, volume x -1 .. 1", "signal"};
inline constexpr KRO_PortNote kOscSyncOut = {
    "1 in a step where the cycle started again, otherwise the sync input passed on", "trigger"};

// Inputs shared by the triangles and the oversampled saw, and by the two pulses.
// name          mode            min    max      reset
inline constexpr PortSpec kPhaseOscInputs[] = {
    {"volume", SYPORT_MODE_BE, -4.0f, 4.0f, 1.0f, kOscVolume},
    {"pitch", SYPORT_MODE_BE, 5.0f, 2000.0f, 440.0f, kOscPitch},
    {"phase", SYPORT_MODE_BE, 0.0f, 1.0f, 0.0f, kOscCyclePhase},
    {"sync", SYPORT_MODE_SE, 0.0f, 1.0f, 0.0f, kOscSync},
};
inline constexpr PortSpec kPulseOscInputs[] = {
    {"volume", SYPORT_MODE_BE, -4.0f, 4.0f, 1.0f, kOscVolume},
    {"pitch", SYPORT_MODE_BE, 5.0f, 2000.0f, 440.0f, kOscPitch},
    {"phase", SYPORT_MODE_BE, 0.0f, 1.0f, 0.0f, kOscCyclePhase},
    {"pulsewidth", SYPORT_MODE_BE, 0.0f, 1.0f, 0.5f,
     {.meaning = "the fraction of each cycle, from its start, during which the pulse is high (+1)", .unit = "0 .. 1",
      .outside = syAccepted("1 or more: high all the cycle; 0 or less: low")}},
    {"sync", SYPORT_MODE_SE, 0.0f, 1.0f, 0.0f, kOscSync},
};

// Outputs of every phase-driven oscillator.
// name     mode
inline constexpr OutputSpec kPhaseOscOutputs[] = {
    {"smp", SYPORT_MODE_SE, kOscWave},
    {"sync", SYPORT_MODE_SE, kOscSyncOut},
};

class SyModuleOsc : public plexa::ScriptClass<SyModuleOsc, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleOsc>);

  static constexpr uint32_t kFreqTableSize = OscKernel::kFreqTableSize;
  static constexpr uint16_t kStreamVersion = 2;
  static constexpr double kTwoPi = OscKernel::kTwoPi;

  SyModuleOsc() = default;

  int32_t saveStream(KRO_Object* stream) override;
  int32_t readStream(KRO_Object* stream) override;

  // --- script methods ----------------------------------------------------------------------------
  void setFreqTable(KRO_Object* array);
  void setEnableLinear(int32_t flag) { enableLinear = flag; }
  int32_t getEnableLinear() { return enableLinear; }
  void setEnableSyncZeroX(int32_t flag) { enableSyncZeroX = flag; }
  int32_t getEnableSyncZeroX() { return enableSyncZeroX; }

  // Whether the oscillator's frames can go as a run of the per-sample evaluation
  // (graph/FrameRun.h). Zero-crossing sync compares each frame's sync value with the one before
  // it, which a block loop reads only at the block's start: with it on, the oscillator goes
  // sample by sample.
  static bool framesCanRun(const SyModule* m) {
    return static_cast<const SyModuleOsc*>(m)->enableSyncZeroX == 0;
  }
  static constexpr FrameRun kPhaseOscFrameRun = {framesCanRun, nullptr};

  // The piecewise-linear note-to-frequency lookup; odd in x: lookup(-x) = -lookup(x).
  static float freqTableLookup(const float* table, float x) {
    return OscKernel::freqTableLookup(table, x);
  }

  // --- fields ------------------------------------------------------------------------------------
  const float* freqTable = nullptr;  // a float array's elements, borrowed
  int32_t enableLinear = 0;          // nonzero: pitch is a note number looked up in freqTable
  int32_t enableSyncZeroX = 0;       // nonzero: sync restarts on a change of sign

 protected:
  // The outputs of every phase-driven oscillator, by index (kPhaseOscOutputs).
  enum : uint32_t { kOutSmp = 0, kOutSync = 1 };

  // The frequency in Hz a pitch input's value stands for: looked up in the table when one is set
  // and switched on, otherwise the value itself.
  float frequency(float pitch) const {
    return (enableLinear != 0 && freqTable != nullptr) ? freqTableLookup(freqTable, pitch) : pitch;
  }

  // The init of a phase-driven oscillator: the base init, these inputs, then smp and sync.
  // With what the class's block compute reads once per block (blockPhaseOsc reads every input as
  // block evaluation prepares it).
  void declarePhaseOscPorts(std::span<const PortSpec> inputTable, BlockReads reads) {
    static_assert(syPortsAre(kPhaseOscOutputs, {{kOutSmp, "smp"}, {kOutSync, "sync"}}));
    SyModuleOsc::init();
    declareInputs(inputTable, reads);
    declareOutputs(kPhaseOscOutputs);
    frameRun = &kPhaseOscFrameRun;
  }

  // The sync test of the `sync` input as it stands: the switch and the value the input held
  // before this sample.
  OscKernel::SyncTest syncTest(const SyInput* sync) const {
    return OscKernel::SyncTest{enableSyncZeroX != 0, sync->prevValue[0]};
  }

  // The sync test that opens every step: a positive sync value, or with zero-crossing sync a sign
  // bit that differs from the one the input held before this sample.
  bool syncRestarts(const SyInput* sync) const { return syncTest(sync).restarts(sync->value[0]); }

  // Output value of a port: y x level + offset.
  void writeOutput(uint32_t index, double y) {
    SyOutput* out = outputs[index];
    out->value[0] = float(y * double(out->level) + double(out->offset));
  }

  // The `sync` output: 1 on a wrap, otherwise the incoming sync value passed on.
  void writeSyncOutput(bool wrapped, float sync) {
    writeOutput(kOutSync, wrapped ? 1.0 : double(sync));
  }

  // A phase oscillator's ports: volume, pitch and phase first, then the pulse width where the
  // class has one (its kernel then has setPulseWidth), then sync.
  static constexpr uint32_t kNoInput = UINT32_MAX;
  struct PhaseOscInputs {
    uint32_t pulseWidth;
    uint32_t sync;
  };

  // The kernel's controls from the inputs' current values.
  template <class Kernel>
  void loadPhaseOscControls(Kernel& kernel, PhaseOscInputs ports) const {
    kernel.setVolume(inputs[0]->value[0]);
    kernel.setFrequency(frequency(inputs[1]->value[0]), mixRate);
    kernel.setPhaseOffset(inputs[2]->value[0]);
    if constexpr (requires { kernel.setPulseWidth(0.0f); })
      kernel.setPulseWidth(inputs[ports.pulseWidth]->value[0]);
  }

  // The per-sample step of a phase oscillator through its kernel.
  template <class Kernel>
  void stepPhaseOsc(Kernel& kernel, uint32_t steps, PhaseOscInputs ports) {
    const SyInput* sync = inputs[ports.sync];
    const float s = sync->value[0];
    loadPhaseOscControls(kernel, ports);
    bool wrapped = false;
    const double y = kernel.process(syncRestarts(sync), steps, wrapped);
    writeOutput(kOutSmp, y);
    writeSyncOutput(wrapped, s);
  }

  // The block compute of a phase oscillator: the kernel's block loop over the ports' buffers,
  // leaving values, buffers and kernel exactly as the frame-by-frame default would. Where the
  // ports are not as the loop reads them (see phaseOscBlockReady), the default runs instead.
  template <class Kernel>
  void blockPhaseOsc(Kernel& kernel, uint32_t numFrames, PhaseOscInputs ports) {
    if (!phaseOscBlockReady(ports)) {
      if (phaseOscFramesReady(ports)) framesPhaseOsc(kernel, numFrames, ports);
      else defaultBlockCompute(numFrames);
      return;
    }
    if (numFrames == 0) return;
    // The controls are the block's single values; sync is read frame by frame, or the block's
    // single value in every frame.
    for (uint32_t i = 0; i < ports.sync; ++i) inputs[i]->value[0] = inputs[i]->buffer[0];
    loadPhaseOscControls(kernel, ports);
    const SyInput* sync = inputs[ports.sync];
    const uint32_t syncStride = syPerFrame(sync) ? sync->numChannels : 0;
    SyOutput* smp = outputs[kOutSmp];
    SyOutput* syncOut = outputs[kOutSync];
    kernel.processBlock(sync->buffer, syncStride, syncTest(sync), smp->buffer, syScale(smp),
                        syncOut->buffer, syScale(syncOut), numFrames);
    syLeaveLastFrame(*this, numFrames);
  }

  // The single steps over a block whose controls are read frame by frame (a block-rate input
  // forced to sample-exact, or formed so by a run of per-sample frames): what the frame-by-frame
  // default gives, without its copies through the ports' values.
  template <class Kernel>
  void framesPhaseOsc(Kernel& kernel, uint32_t numFrames, PhaseOscInputs ports) {
    if (numFrames == 0) return;
    const SyFrameRead volume = syFrames(inputs[0], 0);
    const SyFrameRead pitch = syFrames(inputs[1], 0);
    const SyFrameRead phase = syFrames(inputs[2], 0);
    const SyFrameRead sync = syFrames(inputs[ports.sync], 0);
    // The default step leaves the sync input's previous value as it was through the block.
    const OscKernel::SyncTest test = syncTest(inputs[ports.sync]);
    SyOutput* smp = outputs[kOutSmp];
    SyOutput* syncOut = outputs[kOutSync];
    const OutputScale smpScale = syScale(smp);
    const OutputScale syncScale = syScale(syncOut);
    for (uint32_t f = 0; f < numFrames; ++f) {
      kernel.setVolume(volume[f]);
      kernel.setFrequency(frequency(pitch[f]), mixRate);
      kernel.setPhaseOffset(phase[f]);
      if constexpr (requires { kernel.setPulseWidth(0.0f); })
        kernel.setPulseWidth(syFrames(inputs[ports.pulseWidth], 0)[f]);
      const float s = sync[f];
      bool wrapped = false;
      const double y = kernel.process(test.restarts(s), 1, wrapped);
      smp->buffer[f] = smpScale(y);
      syncOut->buffer[f] = syncScale(wrapped ? 1.0 : double(s));
    }
    syLeaveLastFrame(*this, numFrames);
  }

  // The block loop holds the controls for the block, reads one sync value per frame and writes
  // one value per frame into each output: the controls hold one value per block, sync has a
  // channel, both outputs have one, and the ports are the ones init declared.
  bool phaseOscBlockReady(PhaseOscInputs ports);
  // The frame loop reads any of them frame by frame: every input has a channel, both outputs have
  // one, and the ports are the ones init declared.
  bool phaseOscFramesReady(PhaseOscInputs ports);
};
