// What a module class says about its frames in a run of the per-sample evaluation
// (graph/SampleRun), where its block compute alone would not give its per-sample bits: a module
// sets it in init. A class without it is computed over a run by its block compute, which gives
// every bit its per-sample steps give from inputs formed frame by frame.
#pragma once

#include <cstdint>

class SyModule;

struct FrameRun {
  // Whether m's frames can go as a run as it is set now; where not, the patch is evaluated sample
  // by sample. Null: always.
  bool (*ready)(const SyModule* m);
  // numFrames frames from its inputs' buffers into its outputs' buffers, the same bits as that
  // many per-sample steps, leaving the ports' values as they leave them. Null: its block compute.
  void (*run)(SyModule* m, uint32_t numFrames);
  // Whether that compute reads a block-rate input that is forced to sample-exact frame by frame.
  // Where not, a module with such an input on wires (which may change from frame to frame) takes
  // its single steps one by one instead: a block compute may read a setting once per block.
  bool readsForcedFrames = false;
};
