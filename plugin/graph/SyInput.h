// A module's input: it sums the wires that feed it (newest first), limits the sum by its clamp
// mode, applies its own gain and offset and smooths the result; with no wire it delivers its
// reset value. Evaluation (SyModule) prepares it; this class holds the settings and the wires.
#pragma once

#include <cstdint>

#include "graph/SyConnection.h"
#include "graph/SyPort.h"

enum : int32_t {
  SYINPUT_CLAMP_NONE = 0,
  SYINPUT_CLAMP_CLIP = 1,   // hard limit to the reset-value range
  SYINPUT_CLAMP_TANH = 2,   // soft limit into the open range, centred on its middle
  SYINPUT_CLAMP_TRIG = 3,   // no limit; marks a one-sample trigger for modules that honour it
  SYINPUT_CLAMP_TANH2 = 4,  // soft limit starting at the range's lower end
};

class SyInput : public plexa::ScriptClass<SyInput, SyPort> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyInput>);

  SyInput() = default;
  ~SyInput() override;

  // --- operations added after the object base ----------------------------------------------------
  virtual SyConnection* connect(KRO_Object* source, int32_t outputId);
  virtual void disconnect(KRO_Object* connection);

  // --- script methods ----------------------------------------------------------------------------
  void setResetValue(float x);
  float getResetValue() { return resetValue; }
  void setMinResetValue(float x) { minResetValue = x; }
  float getMinResetValue() { return minResetValue; }
  void setMaxResetValue(float x) { maxResetValue = x; }
  float getMaxResetValue() { return maxResetValue; }
  void setClampMode(int32_t m);
  int32_t getClampMode() { return clampMode; }
  void setInterpol(float x);
  float getInterpol() { return interpol; }
  void setMinInterpol(float x) { minInterpol = x; }
  float getMinInterpol() { return minInterpol; }
  void setMaxInterpol(float x) { maxInterpol = x; }
  float getMaxInterpol() { return maxInterpol; }
  int32_t getNumConnections();
  SyConnection* getConnectionById(int32_t index);
  void setEnableForceSampleExactMode(int32_t flag) { enableForceSampleExactMode = flag; }
  int32_t getEnableForceSampleExactMode() { return enableForceSampleExactMode; }

  // Value, previous value and the whole buffer become level * resetValue + offset: what an
  // unconnected input delivers, and the state a module reset leaves every input in.
  void refresh();

  // --- fields ------------------------------------------------------------------------------------
  SyConnection* connections = nullptr;  // owned, newest first
  float resetValue = 0.0f;
  float minResetValue = 0.0f;  // range hint and lower limit of the clamp modes
  float maxResetValue = 127.0f;
  float prevValue[2] = {0.0f, 0.0f};
  float interpol = 1.0f;  // smoothing coefficient in (0, 1]; 1 is none
  float minInterpol = 0.0f;
  float maxInterpol = 1.0f;
  int32_t clampMode = SYINPUT_CLAMP_NONE;
  int32_t enableForceSampleExactMode = 0;  // block evaluation treats the input as sample-exact

  // The next input with wires of the same module in the per-sample plan (SyPullPlan); valid only
  // while that plan is.
  SyInput* planNextLive = nullptr;
  // Whether the plan found the input at unity (SyModule::prepareLiveInputs) when its inputs last
  // changed.
  bool planAtUnity = false;
  // Whether the module's block compute reads it once per block, or every frame, whatever its mode
  // (BlockReads): so counts every input until its class's table says otherwise.
  bool readOncePerBlock = true;
  bool readEveryFrame = true;
  // Whether a run of per-sample frames (graph/SampleRun) forced it to be read frame by frame for
  // its compute, and has to give the setting back after.
  bool runForced = false;
};
