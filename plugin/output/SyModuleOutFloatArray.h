// The sink of a patch: renders a run of stereo frames into a host float array, interleaved
// left/right, scaled by its level. Per-sample mode pulls the graph once per frame (with the input
// stage repeated numIterations times), or computes many frames at a time with the same bits where
// the patch allows it (graph/SampleRun); block mode pulls it a block at a time and copies the
// prepared input buffer. One render tick, shared by every instance, stamps these evaluations.
#pragma once

#include <cstdint>

#include "graph/SyModule.h"

class SyModuleOutFloatArray : public plexa::ScriptClass<SyModuleOutFloatArray, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleOutFloatArray>);

  // The most iterations setNumIterations stores: a larger count, or a negative one (billions,
  // read as unsigned), is limited to this, so that no frame takes seconds. Far beyond it the
  // smoothing has long reached its target.
  static constexpr uint32_t kMaxIterations = 1024;
  // Block mode renders longer arrays in blocks of this many frames, each with its own tick: a
  // stereo port buffer holds no more.
  static constexpr uint32_t kBlockFrames = SyPort::kBufferSize / 2;

  SyModuleOutFloatArray() = default;

  void init() override;

  // --- script methods ----------------------------------------------------------------------------
  void setLevel(float x) { level = x; }
  float getLevel() { return level; }
  void setNumIterations(int32_t n);
  int32_t getNumIterations() { return int32_t(numIterations); }
  void setEnableBlockMode(int32_t flag) { enableBlockMode = flag; }
  int32_t getEnableBlockMode() { return enableBlockMode; }
  // Renders array->numElements / 2 frames. A null or non-float-array argument, or an output
  // without its input (before init), is ignored: nothing is written, the tick stays.
  void calcStereoFloatArray(KRO_Object* array);

  // The render tick the next evaluation will get (library-wide, starting at 1).
  static int32_t renderTick();
  // Sets it (SyRenderState): a host starting a render from a known state.
  static void setRenderTick(int32_t tick);

  // --- fields ------------------------------------------------------------------------------------
  uint32_t numIterations = 1;  // never 0
  float level = 1.0f;          // applied when writing to the array
  int32_t enableBlockMode = 0;

 private:
  void renderPerSample(float* out, uint32_t frames);
  void renderBlocks(float* out, uint32_t frames);
};
