// What the shaper tests share: a host with the plugin's classes, a feed module that plays a list
// of frames (mono or stereo) into an input, and helpers to make, set and step shapers by name.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graph/SyModule.h"
#include "sources/OscTest.h"
#include "support/PortHelpers.h"
#include "script/Registry.h"
#include "support/StandInHost.h"

// One output that plays `frames` in a loop, one frame (left, right) per doCalc; reset starts it
// again. Its channel count and output mode are set before init.
class Feed : public plexa::ScriptClass<Feed, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<Feed>);

  struct Frame {
    float left, right;
  };
  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;

  uint32_t channels = 1;
  int32_t mode = SYPORT_MODE_SE;
  std::vector<Frame> frames;
  size_t next = 0;
};

// Declared before any use: the fixture below registers the class.

// The seven classes, in registration order.
inline const char* const kShapers[] = {
    "SyModuleWSHardBounce", "SyModuleWSHardClip", "SyModuleWSRingModulator", "SyModuleWSSin",
    "SyModuleWSSmoothStep", "SyModuleWSTanh",     "SyModuleWSTanhAsym",
};

class ShaperTest : public OscTest {
 protected:
  void SetUp() override {
    OscTest::SetUp();
    plexa::registerClass(plexa::entry<Feed>(plexa::kFlagModule));
  }

  // A new module of that class, initialised and reset.
  SyModule* shaper(const char* className) { return make(className); }

  // A feed of `channels` channels wired into the named input of m, which takes that many too.
  Feed* feed(SyModule* m, const char* inputName, std::vector<Feed::Frame> frames,
             uint32_t channels = 1, int32_t mode = SYPORT_MODE_SE) {
    auto* f = static_cast<Feed*>(host.hostNewObject(Feed::sClassId));
    created.push_back(f);
    f->channels = channels;
    f->mode = mode;
    f->frames = std::move(frames);
    f->initOnce();
    f->reset();
    input(m, inputName)->setNumChannels(int32_t(channels));
    input(m, inputName)->connect(f, 0);
    return f;
  }

  // One per-sample evaluation with a fresh tick; the output's channel ch.
  float step(SyModule* m, uint32_t ch = 0) {
    m->calc(tick++, 1);
    return m->outputs[0]->value[ch];
  }

  // n samples of the output's first channel, one per-sample evaluation each.
  std::vector<float> run(SyModule* m, int n) {
    std::vector<float> out;
    for (int k = 0; k < n; ++k) out.push_back(step(m));
    return out;
  }
};
