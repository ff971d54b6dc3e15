// A module's port: the common base of inputs and outputs. It holds the signal twice, once for each
// kind of evaluation: `value`, the current sample per channel, and `buffer`, the current block
// interleaved by channel (frame f, channel ch at f * numChannels + ch; a block-rate port uses only
// the first numChannels samples).
#pragma once

#include <cstdint>

#include "graph/SyLevelRange.h"
#include "script/ScriptClass.h"

class SyModule;

enum : int32_t {
  SYPORT_MODE_SE = 0,  // one value per frame in block evaluation
  SYPORT_MODE_BE = 1,  // one value per block
};

class SyPort : public plexa::ScriptClass<SyPort, SyLevelRange> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyPort>);

  // Every port's block buffer has this fixed size: it bounds frames x channels of a block.
  static constexpr uint32_t kBufferSize = 8192;

  SyPort();
  SyPort(const SyPort&) = delete;
  SyPort& operator=(const SyPort&) = delete;
  ~SyPort() override;

  // --- script methods ----------------------------------------------------------------------------
  KRO_String* getName() { return name; }
  void setName(KRO_Object* text);
  // setLevel ... getMaxOffset: SyLevelRange's. An input's level applies after its wires' sum; an
  // output's is applied by its module.
  void setNumChannels(int32_t n);
  int32_t getNumChannels() { return int32_t(numChannels); }
  void setMode(int32_t m) { mode = m; }
  int32_t getMode() { return mode; }
  SyModule* getModule() { return module; }

  // --- fields ------------------------------------------------------------------------------------
  KRO_String* name = nullptr;  // owned
  SyModule* module = nullptr;  // the owner, not owned
  int32_t mode = SYPORT_MODE_SE;
  float* buffer = nullptr;  // kBufferSize samples, owned
  // The port's own buffer while a run of per-sample frames (graph/SampleRun) lends it another.
  float* keptBuffer = nullptr;
  float value[2] = {0.0f, 0.0f};
  uint32_t numChannels = 1;  // 0, 1 or 2
};
