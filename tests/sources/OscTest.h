// What the oscillator tests share: a host with the plugin's classes, a sequence module that plays
// a list of values (to drive sync and other inputs sample by sample), and helpers to make, wire
// and step oscillators by class name.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graph/SyModule.h"
#include "support/PortHelpers.h"
#include "script/Registry.h"
#include "sources/SyModuleOsc.h"
#include "support/StandInHost.h"

// One output that plays `values` in a loop, one value per doCalc; reset starts it again.
class Sequence : public plexa::ScriptClass<Sequence, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<Sequence>);

  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;

  std::vector<float> values;
  size_t next = 0;
};

// Declared before any use: the fixture below registers the class, and an optimising build
// instantiates its meta-data operations there, ahead of the definition in the source.

// The seven pure oscillators, in registration order.
inline const char* const kPureOscillators[] = {
    "SyModuleOscPulsePure",  "SyModuleOscPulsePureOversample", "SyModuleOscSawPure",
    "SyModuleOscSawPureOversample", "SyModuleOscSinePure", "SyModuleOscTriPure",
    "SyModuleOscTriPureOversample",
};

class OscTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KRO_Init(&host);
    plexa::registerClass(plexa::entry<Sequence>(plexa::kFlagModule));
  }
  void TearDown() override {
    for (auto it = created.rbegin(); it != created.rend(); ++it) host.hostDeleteObject(*it);
    created.clear();
    KRO_Exit(&host);
  }

  // A new module of that class at this mix rate, initialised and reset (reset fills the
  // unconnected inputs' buffers with their reset values, which block evaluation reads).
  template <class T = SyModule>
  T* make(const char* className, float mixRate = 8000.0f) {
    KRO_Object* templ = plexa::findTemplate(className);
    EXPECT_NE(templ, nullptr) << className;
    if (templ == nullptr) return nullptr;
    auto* m = static_cast<T*>(templ->kroNewObject());
    created.push_back(m);
    m->initOnce();
    m->setMixRate(mixRate);
    m->reset();
    return m;
  }

  // A new oscillator of that class, initialised and reset.
  SyModuleOsc* osc(const char* className) { return make<SyModuleOsc>(className); }

  // A sequence module wired into the named input of m.
  Sequence* drive(SyModule* m, const char* inputName, std::vector<float> values) {
    auto* s = static_cast<Sequence*>(host.hostNewObject(Sequence::sClassId));
    created.push_back(s);
    s->values = std::move(values);
    s->initOnce();
    s->reset();
    input(m, inputName)->connect(s, 0);
    return s;
  }

  // One per-sample evaluation of m with a fresh tick; returns the smp output.
  float step(SyModule* m, int32_t steps = 1) {
    m->calc(tick++, steps);
    return smp(m);
  }
  static float smp(const SyModule* m) { return m->outputs[0]->value[0]; }
  static float syncOut(const SyModule* m) { return m->outputs[1]->value[0]; }

  // n per-sample evaluations; the smp outputs.
  std::vector<float> run(SyModule* m, int n) {
    std::vector<float> out;
    for (int k = 0; k < n; ++k) out.push_back(step(m));
    return out;
  }

  StandInHost host;
  std::vector<KRO_Object*> created;
  int32_t tick = 1;
};
