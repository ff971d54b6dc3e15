// The Freeverb reverb model: per channel eight parallel feedback combs with a one-pole lowpass in
// their loop, then four all-passes in series. The right channel's filters are 23 cells longer
// than the left's, which decorrelates the two tails. Lengths are fixed in samples and do not
// follow the mix rate; all 25450 cells live inside the model, so it is one allocation.
#pragma once

#include <cstdint>

// A feedback comb with a damping lowpass in its loop.
struct ReverbComb {
  float feedback = 0.0f;
  float filterState = 0.0f;  // lowpass memory
  float damp = 0.0f;         // weight of filterState
  float undamp = 0.0f;       // 1 - damp, weight of the value read back
  float* memory = nullptr;   // size cells of the model's sample memory
  int32_t size = 0;
  int32_t index = 0;  // next cell

  double process(double x);
};

// A Schroeder all-pass as Freeverb runs it (result b - x, not the textbook -g x + b).
struct ReverbAllpass {
  float feedback = 0.0f;
  float* memory = nullptr;
  int32_t size = 0;
  int32_t index = 0;

  double process(double x);
};

class ReverbModel {
 public:
  static constexpr int kNumCombs = 8;
  static constexpr int kNumAllpasses = 4;
  static constexpr int32_t kStereoSpread = 23;  // extra cells of every right-channel filter
  static constexpr int32_t kCombLengths[kNumCombs] = {1116, 1188, 1277, 1356,
                                                      1422, 1491, 1557, 1617};
  static constexpr int32_t kAllpassLengths[kNumAllpasses] = {556, 441, 341, 225};
  static constexpr int32_t kMemorySize = 25450;

  ReverbModel();
  ReverbModel(const ReverbModel&) = delete;
  ReverbModel& operator=(const ReverbModel&) = delete;

  void setRoomSize(float v);
  void setDamp(float v);
  void setWet(float v);
  void setDry(float v);
  void setWidth(float v);
  void setMode(float v);
  void update();
  void mute();
  bool frozen() const { return mode >= 0.5f; }

  // count samples from inL/inR into outL/outR; every pointer advances by stride floats per
  // sample (2 walks interleaved stereo, 0 stays on one value). The adding variant adds its
  // results to what the outputs hold.
  void processReplacing(const float* inL, const float* inR, float* outL, float* outR,
                        int32_t count, int32_t stride);
  void processAdding(const float* inL, const float* inR, float* outL, float* outR, int32_t count,
                     int32_t stride);

  // --- parameters as set, and the values in force (freeze overrides some) ------------------------
  float gain = 0.0f;
  float roomSize = 0.0f;
  float roomFeedback = 0.0f;
  float damp = 0.0f;
  float dampInForce = 0.0f;
  float wet = 0.0f;
  float wetMain = 0.0f;   // a channel's own reverb
  float wetCross = 0.0f;  // the other channel's reverb
  float dry = 0.0f;
  float width = 0.0f;
  float mode = 0.0f;  // 0.5 or more: freeze

  // --- filters, and the cells they share ---------------------------------------------------------
  ReverbComb combLeft[kNumCombs];
  ReverbComb combRight[kNumCombs];
  ReverbAllpass allpassLeft[kNumAllpasses];
  ReverbAllpass allpassRight[kNumAllpasses];
  float memory[kMemorySize];

 private:
  template <bool kAdding>
  void process(const float* inL, const float* inR, float* outL, float* outR, int32_t count,
               int32_t stride);
};
