// Properties over both filter classes: silence in gives silence out (the equaliser's anti-denormal
// term leaves a trace far below any signal), no NaN or infinity at extreme parameter values and
// mix rates, block evaluation equal to per-sample evaluation, and reset as documented: it
// restarts only the equaliser's input history and nothing of the phaser.
#include "FilterTest.h"
#include "filters/SyModuleEQ3.h"
#include "filters/SyModuleFltPhaser6St.h"

namespace {

const char* const kFilters[] = {"SyModuleEQ3", "SyModuleFltPhaser6St"};

// A square wave at full scale: both signs, steps and long flat stretches.
float square(int k) { return (k / 37) % 2 ? 1.0f : -1.0f; }

class PhaserEqPropertyTest : public FilterTest {
 protected:
  SyModule* filter(const char* className, float mixRate = 8000.0f) {
    return make<SyModule>(className, mixRate);
  }
  // Every parameter input (all but smp) at x.
  static void allParameters(SyModule* m, float x) {
    for (uint32_t i = 1; i < m->numInputs; ++i) m->inputs[i]->setResetValue(x);
  }
};

TEST_F(PhaserEqPropertyTest, SilenceInGivesSilenceOut) {
  for (const char* name : kFilters) {
    SyModule* m = filter(name, 44100.0f);
    m->inputs[0]->setNumChannels(2);
    for (int k = 0; k < 5000; ++k) {
      direct(m, 0.0f, 0.0f);
      ASSERT_LE(std::fabs(m->outputs[0]->value[0]), 1e-7f) << name << " " << k;
      ASSERT_LE(std::fabs(m->outputs[0]->value[1]), 1e-7f) << name << " " << k;
    }
  }
}

// Parameters at the ends of their declared ranges, at the module's own limits and far beyond
// them, at the lowest, an ordinary and the highest mix rate, fed a full-scale square wave.
TEST_F(PhaserEqPropertyTest, ExtremeParametersGiveFiniteOutput) {
  const float values[] = {0.0f, 0.1f, 1.0f, 4.0f, 16000.0f, -1e30f, 1e30f};
  const float rates[] = {1000.0f, 8000.0f, 192000.0f};
  for (const char* name : kFilters)
    for (float rate : rates)
      for (float v : values)
        for (float w : {0.0f, 1.0f}) {
          SyModule* m = filter(name, rate);
          allParameters(m, v);
          // Also apart from the rest: the low corner at 0, or the phaser's feedback (the
          // equaliser's high corner) at 1.
          m->inputs[1]->setResetValue(w * v);
          m->inputs[3]->setResetValue(w);
          for (int k = 0; k < 4000; ++k) {
            const float y = direct(m, square(k));
            ASSERT_TRUE(std::isfinite(y))
                << name << " rate " << rate << " value " << v << " step " << k;
          }
        }
}

// The phaser through the default block compute, the equaliser through its own.
TEST_F(PhaserEqPropertyTest, BlockEvaluationEqualsPerSampleEvaluation) {
  std::vector<float> signal;
  for (int k = 0; k < 256; ++k) signal.push_back(float(std::sin(k * 0.3) * 0.9));
  for (const char* name : kFilters) {
    SyModule* block = filter(name, 16000.0f);
    SyModule* sample = filter(name, 16000.0f);
    for (SyModule* m : {block, sample}) drive(m, "smp", signal);
    for (int b = 0; b < 4; ++b) {
      block->calcBlock(tick++, 64);
      for (int f = 0; f < 64; ++f)
        ASSERT_EQ(bits(block->outputs[0]->buffer[f]), bits(step(sample))) << name << " block " << b;
    }
  }
}

// Reset then render equals the render of a twin whose state was restarted by hand as documented:
// the phaser keeps everything, the equaliser clears its input history.
TEST_F(PhaserEqPropertyTest, ResetThenRenderEqualsATwinRestartedAsDocumented) {
  std::vector<float> first(300), second(300);
  for (int k = 0; k < 300; ++k) {
    first[k] = square(k) * 0.7f;
    second[k] = float(std::sin(k * 0.21));
  }
  auto* phaser = make<SyModuleFltPhaser6St>("SyModuleFltPhaser6St");
  auto* phaserTwin = make<SyModuleFltPhaser6St>("SyModuleFltPhaser6St");
  auto* eq = make<SyModuleEQ3>("SyModuleEQ3");
  auto* eqTwin = make<SyModuleEQ3>("SyModuleEQ3");
  for (SyModule* m : {static_cast<SyModule*>(phaser), static_cast<SyModule*>(eq)})
    for (float x : first) direct(m, x);

  for (int c = 0; c < 2; ++c) phaserTwin->kernel.channels[c] = phaser->kernel.channels[c];
  phaserTwin->kernel.lfoPhase = phaser->kernel.lfoPhase;
  for (int c = 0; c < 2; ++c) {
    eqTwin->kernel.channels[c] = eq->kernel.channels[c];
    for (double& h : eqTwin->kernel.channels[c].inputHistory) h = 0.0;
  }
  phaser->reset();
  eq->reset();
  for (float x : second) {
    ASSERT_EQ(bits(direct(phaser, x)), bits(direct(phaserTwin, x)));
    ASSERT_EQ(bits(direct(eq, x)), bits(direct(eqTwin, x)));
  }
}

}  // namespace
