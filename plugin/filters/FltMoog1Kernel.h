// A four-pole ladder low-pass: four one-pole stages with resonance feedback from the last one,
// which is softly clipped by a cubic. A gain compensation lifts resonant low-cutoff settings;
// three output modes give the low-pass, the input minus it, and twice it minus the input. Cutoff
// and resonance are jittered by the shared random source at every sample. The mix rate plays no
// part: the cutoff is a fraction of the usable band.
#pragma once

#include <cstdint>

#include "dsp/Numeric.h"
#include "dsp/OutputScale.h"

class FltMoog1Kernel {
 public:
  enum : int32_t { kLowPass, kHighPass, kMix };

  // The output mode: truncated toward zero and limited to the three modes.
  void setType(float t) { type = kroClamp(kroTruncate(t), int32_t(kLowPass), int32_t(kMix)); }
  // Cutoff and resonance, both in [0, 1]; both are jittered and limited per sample.
  void setFreq(float f) { freq = f; }
  void setQ(float x) { q = x; }
  void reset();

  // numFrames frames of `channels` (at most two) interleaved channels from in to out. Every frame
  // draws twice from the shared random source, frequency first, whatever the channel count.
  void processBlock(const float* in, float* out, uint32_t numFrames, uint32_t channels,
               OutputScale scale);

  // One ladder of a group computed side by side: its kernel, its signal in and out (interleaved
  // as for processBlock), its output's scale and its own stretch of the shared random sequence.
  struct Lane {
    FltMoog1Kernel* kernel;
    const float* in;
    float* out;
    OutputScale scale;
    uint32_t* stream;
    // After each frame's two draws the stream moves on by this multiply-add: over the draws of
    // the modules between this ladder's frames in a run of per-sample frames (graph/SampleRun),
    // none (1, 0) in a block.
    uint32_t jumpMul = 1;
    uint32_t jumpAdd = 0;
  };
  // How the side-by-side loop uses the machine's vectors: the widest the processor has (AVX2's
  // four doubles, else SSE2's two), or one of them by name (a test compares them; AVX2 on a
  // processor without it falls back to SSE2). Every choice gives the same bits.
  enum class Vectors { kBest, kSse2, kAvx2 };
  static bool hasAvx2();

  // numFrames frames of count ladders, all of `channels` (one or two) channels: the same bits as
  // each kernel's processBlock with its stream as the random source. Each ladder is a serial
  // chain per sample that leaves the processor mostly idle; here every channel of every ladder
  // is a lane of a vector, and a loop computes several vectors side by side (kMaxVectors), so
  // the chains' latencies overlap.
  static void processBlocks(const Lane* lanes, uint32_t count, uint32_t numFrames,
                            uint32_t channels, Vectors vectors = Vectors::kBest);
  // The most vectors one loop computes side by side.
  static constexpr uint32_t kMaxVectors = 8;

  int32_t type = kLowPass;
  float freq = 1.0f;
  float q = 0.0f;

  // Coefficients of the current step.
  float p = 0.0f;  // stage coefficient
  float k = 0.0f;  // stage feedback, 2p - 1
  float r = 0.0f;  // resonance feedback

  // Ladder state of one channel: the fed-back input, the four stage outputs, the previous input
  // and stage values, and the new last-stage value before it is committed.
  struct Ladder {
    float x = 0.0f;
    float y1 = 0.0f;
    float y2 = 0.0f;
    float y3 = 0.0f;
    float y4 = 0.0f;
    float oldx = 0.0f;
    float oldy1 = 0.0f;
    float oldy2 = 0.0f;
    float oldy3 = 0.0f;
    float y4new = 0.0f;
  };
  Ladder ladder[2];

 private:
  // Frames whose draws and coefficients are taken ahead of the ladder.
  static constexpr uint32_t kChunk = 64;

  // The coefficients of a chunk's frames, in double as the ladder uses them.
  struct Coefficients {
    double p[kChunk];
    double k[kChunk];
    double r[kChunk];
    double gain[kChunk];  // the gain compensation
  };
  // The coefficients of n frames from their draws, two a frame, into c from frame `at` on.
  inline void coefficients(const int32_t* draws, uint32_t n, Coefficients& c, uint32_t at) const;
  template <uint32_t kChannels>
  void run(const float* in, float* out, uint32_t numFrames, uint32_t stride, OutputScale scale);
};
