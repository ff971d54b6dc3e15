// The plain evaluation's switch: as the environment sets it when the library starts, as a script
// sets it, and what it turns off (a long per-sample call is no run of frames, whatever the patch).
// That its bits are the fast evaluation's is the differential fuzz's business
// (tests/modules/differential_test.cpp).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "graph/SampleRun.h"
#include "graph/SyPlainEvaluation.h"
#include "output/SyModuleOutFloatArray.h"
#include "support/ModuleFixture.h"

namespace {

SyPlainEvaluation* newSwitch() {
  return static_cast<SyPlainEvaluation*>(plexa::findTemplate("SyPlainEvaluation")->kroNewObject());
}

TEST(PlainEvaluation, TheEnvironmentSetsItWhenTheLibraryStarts) {
  struct Case {
    const char* value;  // null: unset
    int32_t enabled;
    bool told;
  } cases[] = {{nullptr, 0, false}, {"", 0, false}, {"0", 0, false}, {"1", 1, false},
               {"yes", 0, true},    {"2", 0, true}};
  for (const Case& c : cases) {
    if (c.value != nullptr) setenv("PLEXA_PLAIN", c.value, 1);
    else unsetenv("PLEXA_PLAIN");
    StandInHost host;
    KRO_Init(&host);
    const std::string said = host.console;
    SyPlainEvaluation* s = newSwitch();
    EXPECT_EQ(s->getEnabled(), c.enabled) << (c.value ? c.value : "unset");
    EXPECT_EQ(said.find("[---] SyPlainEvaluation: PLEXA_PLAIN is") != std::string::npos, c.told) << said;
    host.hostDeleteObject(s);
    KRO_Exit(&host);
  }
  unsetenv("PLEXA_PLAIN");
}

class PlainTest : public ModuleFixture {};

TEST_F(PlainTest, AScriptSetsItForEveryInstanceAndNoRunOfFramesIsTaken) {
  SyPlainEvaluation* a = newSwitch();
  SyPlainEvaluation* b = newSwitch();
  created.push_back(a);
  created.push_back(b);
  EXPECT_EQ(b->getEnabled(), 0);

  SyModule* osc = make("SyModuleOscSawPure", 48000.0f);
  auto* out = make<SyModuleOutFloatArray>("SyModuleOutFloatArray", 48000.0f);
  out->inputs[0]->connect(osc, 0);
  out->reset();
  auto framesInRuns = [&] {
    const uint64_t before = SampleRun::framesRendered();
    for (int k = 0; k < 3; ++k) {
      StandInFloatArray fa(2 * 256);
      out->calcStereoFloatArray(&fa);
    }
    return SampleRun::framesRendered() - before;
  };
  EXPECT_GT(framesInRuns(), 0u);  // the patch runs, when the fast paths may
  a->setEnabled(7);
  EXPECT_EQ(b->getEnabled(), 1);
  EXPECT_EQ(framesInRuns(), 0u);
  a->setEnabled(0);
  EXPECT_EQ(b->getEnabled(), 0);
  EXPECT_GT(framesInRuns(), 0u);
}

}  // namespace
