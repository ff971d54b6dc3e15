// The per-sample evaluation, many frames at a time. A settled per-sample plan (graph/SyPullPlan)
// computes every module once per frame, in one order, from what its sources computed in that
// frame. Where no module reads one that comes after it (no feedback), the same values come out
// module by module: each computes all the frames of a run before the next, its inputs formed
// frame by frame exactly as the per-sample pull forms them, then its block compute over them,
// which gives the bits of its per-sample steps (or, where its class reads an input with wires once
// per block, BlockReads in graph/SyModule.h, its single steps one by one). The modules keep their state in cache and their
// kernels' block loops run, as in block mode, while every output bit stays that of the
// sample-by-sample evaluation.
//
// What a run takes for granted, and checks before each run:
// - the plan is settled for root (its unconnected inputs hold what forming them gives, its
//   modules carry the tick of the last sample, nothing else stamped since);
// - every module forms all its declared inputs, every port has a channel, and every module's
//   class lets its frames go as a run (graph/FrameRun.h);
// - the buffers a run lends the ports (it leaves their own as block evaluation left them) hold
//   at least two frames of every port;
// - every wire reads a sample-exact output of a module earlier in the plan (an input with wires is
//   formed frame by frame and, where it is block-rate, forced to be read so for the run);
// - the modules that draw from the shared random source take a known number of draws per frame,
//   where more than one draws: each then takes its draws of every frame from its place in that
//   frame's share of the sequence (a strided stream, dsp/Rand15.h).
#pragma once

#include <cstdint>

class SyModule;

class SampleRun {
 public:
  // The most frames of one run: a stereo port buffer holds no more.
  static uint32_t maxFrames();

  // Evaluates root's patch for up to numFrames ticks from tick on, as numFrames per-sample
  // evaluations would, and answers how many it did: 0 where a run cannot be taken now (the caller
  // then evaluates sample by sample). rootFrames then points at the frames root's first input
  // held one after the other (interleaved by its channels), valid until the next run.
  static uint32_t render(SyModule* root, int32_t tick, uint32_t numFrames, const float** rootFrames);

  // The frames rendered in runs since the library was loaded: whether a patch runs, for a test or
  // a profile (the bits never tell).
  static uint64_t framesRendered();
};
