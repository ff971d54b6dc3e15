// A module of the test suite's own, with ports and behaviour chosen per instance: a constant, a
// counter, a pass-through that adds one, or a recorder of what its first input delivers. It logs
// its evaluations so that tests can see the order of the pull.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph/SyModule.h"
#include "script/Registry.h"
#include "support/ModuleFixture.h"

class TestModule : public plexa::ScriptClass<TestModule, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<TestModule>);

  enum Behaviour {
    kConstant,     // every output channel: constant[ch]
    kCounter,      // every output channel: the number of doCalc calls since reset, plus 10 x ch
    kPassPlusOne,  // output 0: input 0 + 1, per channel
    kRecorder,     // output 0: input 0; input 0's channel 0 is logged per call
  };

  // Set before init.
  uint32_t inputCount = 1;
  uint32_t outputCount = 1;
  int32_t inputMode = SYPORT_MODE_SE;
  int32_t outputMode = SYPORT_MODE_SE;
  uint32_t inputChannels = 1;
  uint32_t outputChannels = 1;
  // With this set, doCalcBlock writes the frame pattern (f + 1) + 10 x ch into every output
  // instead of running doCalc per frame.
  bool ownBlockCompute = false;

  Behaviour behaviour = kConstant;
  float constant[2] = {0.0f, 0.0f};
  char tag = '?';

  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;
  void doCalcBlock(uint32_t numFrames) override;

  int inits = 0;
  int resets = 0;
  int calcs = 0;
  int blockCalls = 0;
  uint32_t lastSteps = 0;
  uint32_t lastBlockFrames = 0;
  int counter = 0;
  static constexpr int kLogSize = 256;
  float log[kLogSize] = {};
  int numLogged = 0;

  // The tags of every doCalc ('a') and own doCalcBlock ('A') call, in order, across modules.
  static std::string order;
};

// The module fixture with the test module registered too.
class GraphTest : public ModuleFixture {
 protected:
  void SetUp() override {
    ModuleFixture::SetUp();
    plexa::registerClass(plexa::entry<TestModule>(plexa::kFlagModule));
    TestModule::order.clear();
  }

  // A test module, initialised, with the given behaviour and tag.
  TestModule* module(TestModule::Behaviour b, char tag, uint32_t inputs = 1, uint32_t outputs = 1,
                     uint32_t channels = 1) {
    auto* m = static_cast<TestModule*>(host.hostNewObject(TestModule::sClassId));
    m->behaviour = b;
    m->tag = tag;
    m->inputCount = inputs;
    m->outputCount = outputs;
    m->inputChannels = m->outputChannels = channels;
    m->initOnce();
    created.push_back(m);
    return m;
  }

  // A new object of class T as the host creates it, not initialised.
  template <class T>
  T* object() {
    auto* o = static_cast<T*>(host.hostNewObject(T::sClassId));
    created.push_back(o);
    return o;
  }
};

// Wires output `out` of src into input `in` of dst.
inline SyConnection* wire(SyModule* src, int32_t out, SyModule* dst, uint32_t in) {
  return dst->inputs[in]->connect(src, out);
}
