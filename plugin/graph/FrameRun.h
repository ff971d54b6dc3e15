// What a module class says about its frames in a run of the per-sample evaluation
// (graph/SampleRun), where its block compute alone would not give its per-sample bits: a module
// sets it in init. A class without it is computed over a run by its block compute, which gives
// every bit its per-sample steps give from inputs formed frame by frame, unless an input that
// compute reads once per block (BlockReads, graph/SyModule.h) has wires: then by its single steps.
#pragma once

#include <cstdint>

class SyModule;

struct FrameRun {
  // Whether m's frames can go as a run as it is set now; where not, the patch is evaluated sample
  // by sample. Null: always.
  bool (*ready)(const SyModule* m);
  // numFrames frames from its inputs' buffers into its outputs' buffers, the same bits as that
  // many per-sample steps, leaving the ports' values as they leave them; it reads every input
  // frame by frame where the input is sample-exact or forced (as a run forces the inputs with
  // wires), whatever its block compute reads once per block. Null: its block compute.
  void (*run)(SyModule* m, uint32_t numFrames);
};
