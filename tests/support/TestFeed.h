// The tests' own source module: one output that plays a list of frames in a loop, one frame
// per doCalc, unscaled by the output's level and offset; reset starts it again from the first
// frame. One frame is a constant, a list of rising values a ramp; an empty list plays zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "graph/SyModule.h"
#include "script/Registry.h"

class TestFeed : public plexa::ScriptClass<TestFeed, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<TestFeed>);

  struct Frame {
    float left, right;
  };

  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;

  // Mono frames from a list of values (the right channel plays 0).
  void play(const std::vector<float>& values);
  // Stereo frames from two lists, each looping on its own length.
  void play(const std::vector<float>& left, const std::vector<float>& right);

  // n values from `from` towards `to`, the last one short of it: from + (to - from) x k / n.
  static std::vector<float> ramp(float from, float to, size_t n);

  // Set before init: the output's channel count and mode.
  uint32_t channels = 1;
  int32_t mode = SYPORT_MODE_SE;

  std::vector<float> left, right;
  size_t next = 0;  // the frame the next doCalc plays, counted since reset
};
