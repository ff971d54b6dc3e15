// Properties of both delays: silence in gives silence out, extreme parameter values keep every
// index in the memory and every output finite, a non-finite sample does not stay in the memory,
// reset then render equals a fresh render, and block evaluation equals per-sample evaluation.
#include <cmath>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>

#include "DelayTest.h"

namespace {

#include "DelayReference.inc"

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
const char* const kDelays[] = {"SyModuleDlyModulate", "SyModuleDlySimple"};

struct Param { const char* name; float value; };

class DelayPropertyTest : public DelayTest {
 protected:
  SyModule* delay(const char* cls, std::initializer_list<Param> params, float mixRate = 8000.0f) {
    SyModule* m = make(cls, mixRate);
    for (const Param& p : params) setIfPresent(m, p.name, p.value);
    return m;
  }
  // Settings shared by both classes name inputs that only one of them has.
  static void setIfPresent(SyModule* m, const char* name, float value) {
    for (uint32_t i = 0; i < m->numInputs; ++i)
      if (std::strcmp(m->inputs[i]->name->chars(), name) == 0) m->inputs[i]->setResetValue(value);
  }
  std::vector<float> signal() const { return std::vector<float>(std::begin(kSignal), std::end(kSignal)); }

  // The state invariants that keep every index inside the memory, and a memory that holds only
  // finite values.
  static void expectSoundState(SyModule* m, const std::string& what) {
    if (std::strcmp(m->kroClassName(), "SyModuleDlySimple") == 0) {
      auto* s = static_cast<SyModuleDlySimple*>(m);
      EXPECT_TRUE(s->kernel.position >= 0.0f && s->kernel.position < 48000.0f) << what << ": " << s->kernel.position;
      EXPECT_TRUE(s->kernel.dampCounter >= 0 && s->kernel.dampCounter < 2048) << what;
      for (uint32_t c = 0; c < 2; ++c) {
        const float* ring = s->kernel.memory + c * DlySimpleKernel::kBlockSize;
        for (uint32_t k = 0; k < DlySimpleKernel::kRingSize; ++k) {
          ASSERT_TRUE(std::isfinite(ring[k])) << what << ", cell " << k;
        }
      }
    } else {
      auto* d = static_cast<SyModuleDlyModulate*>(m);
      EXPECT_TRUE(d->kernel.writeIndex >= 0 && d->kernel.writeIndex < 48000) << what;
      EXPECT_TRUE(d->kernel.lfoPhase >= 0.0f && d->kernel.lfoPhase < 6.2831854820251465f) << what << ": " << d->kernel.lfoPhase;
      for (uint32_t k = 0; k < 2 * uint32_t(DlyModulateKernel::kRingSize); ++k) {
        ASSERT_TRUE(std::isfinite(d->kernel.memory[k])) << what << ", cell " << k;
      }
    }
  }
};

// Every setting feeds back, smooths or sweeps something; none may make a sound of nothing.
TEST_F(DelayPropertyTest, SilenceInGivesSilenceOut) {
  const std::initializer_list<Param> settings[] = {
      {},
      {{"feedback", 1}, {"amount", 0.5f}, {"millisec", 3}},
      {{"dampen", 1}, {"speed", -4}, {"timeshift", 0.5f}, {"feedback", 1}, {"millisec", 0}},
      {{"depth", 1}, {"modamount", 1}, {"dlyamount", 1}, {"modfbkamount", 1}, {"feedback", 1},
       {"speed", 16000}},
  };
  for (const char* cls : kDelays) {
    for (const auto& params : settings) {
      SyModule* m = delay(cls, params);
      set(m, "smp", 0.0f);
      for (float y : run(m, 5000)) ASSERT_EQ(y, 0.0f) << cls;
    }
  }
}

// Each parameter input at each extreme, the others at their reset values, a signal in. A NaN
// gain of the mix (amount, modamount, dlyamount) gives NaN out for as long as it lasts, as
// arithmetic does; it is exercised in the next test.
TEST_F(DelayPropertyTest, ExtremeParametersKeepIndicesInsideAndOutputsFinite) {
  const float extremes[] = {-1e30f, 1e30f, -kInf, kInf, kNaN, 0.0f, 1e-39f, -1e-39f};
  const char* const mixGains[] = {"amount", "modamount", "dlyamount"};
  for (const char* cls : kDelays) {
    SyModule* probe = make(cls);
    for (uint32_t i = 1; i < probe->numInputs; ++i) {
      const std::string name = probe->inputs[i]->name->chars();
      for (float x : extremes) {
        const bool mixGain = std::find(std::begin(mixGains), std::end(mixGains), name) != std::end(mixGains);
        if (mixGain && std::isnan(x)) continue;
        SyModule* m = delay(cls, {{name.c_str(), x}});
        drive(m, "smp", signal());
        const std::string what = std::string(cls) + " " + name + " = " + std::to_string(x);
        for (float y : run(m, 3000)) ASSERT_TRUE(std::isfinite(y)) << what;
        expectSoundState(m, what);
      }
    }
  }
}

TEST_F(DelayPropertyTest, ExtremeRatesAndStepCountsKeepIndicesInside) {
  const struct { float mixRate; int32_t steps; int n; } cases[] = {
      {1000, 1, 2000}, {192000, 1, 2000}, {kNaN, 1, 200}, {8000, 0, 200}, {8000, 7, 2000},
      {192000, 2147483647, 10},
  };
  for (const char* cls : kDelays) {
    for (const auto& c : cases) {
      SyModule* m = delay(cls, {{"dampen", 0.5f}, {"depth", 1}, {"modamount", 1}, {"millisec", 1000}});
      m->mixRate = c.mixRate;  // past setMixRate, which keeps a NaN as it is anyway
      drive(m, "smp", signal());
      const std::string what = std::string(cls) + " at " + std::to_string(c.mixRate) + " Hz, n " +
                               std::to_string(c.steps);
      for (float y : runSteps(m, c.n, c.steps)) ASSERT_TRUE(std::isfinite(y)) << what;
      expectSoundState(m, what);
    }
  }
}

// A NaN or infinite sample, or a NaN mix gain, gives a non-finite output while it lasts; the
// memory takes 0 in its place, so the delay sounds again once the input does. The samples go
// straight into the compute step: through a wire, an input's own smoothing would keep a NaN
// (its previous value times 1 - interpol, 0 x NaN).
TEST_F(DelayPropertyTest, ANonFiniteValueDoesNotStayInTheMemory) {
  for (const char* cls : kDelays) {
    for (float bad : {kNaN, kInf, -kInf}) {
      SyModule* m = delay(cls, {{"millisec", 1}, {"feedback", 0.5f}, {"amount", 0.75f}});
      SyInput* smp = input(m, "smp");
      for (int k = 0; k < 100; ++k) {
        smp->value[0] = k == 0 ? bad : 0.25f;
        m->doCalc(1);
        if (k >= 20) {
          ASSERT_TRUE(std::isfinite(m->outputs[0]->value[0])) << cls << " " << bad << " " << k;
        }
      }
      expectSoundState(m, cls);
    }
    SyModule* m = delay(cls, {{"millisec", 1}, {"feedback", 0.5f}, {"amount", kNaN}});
    drive(m, "smp", signal());
    EXPECT_TRUE(std::isnan(run(m, 10).back())) << cls;
    set(m, "amount", 0.75f);
    for (float y : run(m, 100)) ASSERT_TRUE(std::isfinite(y)) << cls;
  }
}

// A loop gain above one grows without bound, by design; past the float range the memory takes 0,
// never infinity or NaN, and the delay recovers when the feedback comes down.
TEST_F(DelayPropertyTest, ALoopGainAboveOneNeverLeavesTheMemoryNonFinite) {
  SyModule* m = delay("SyModuleDlyModulate", {{"millisec", 0}, {"feedback", 1}, {"modfbkamount", 1},
                                              {"modamount", 1}, {"dlyamount", 1}, {"depth", 0}});
  drive(m, "smp", signal());
  run(m, 2000);
  expectSoundState(m, "gain 2");
  set(m, "feedback", 0.0f);
  run(m, 2);
  for (float y : run(m, 100)) ASSERT_TRUE(std::isfinite(y));
}

// Reset returns a delay to the state it had when new; a delay that is rendered before its first
// reset sounds the same, since construction already gives the state its reset values.
TEST_F(DelayPropertyTest, ResetThenRenderEqualsAFreshRender) {
  const std::initializer_list<Param> params = {
      {"millisec", 3},  {"feedback", 0.6f}, {"amount", 0.7f},    {"dampen", 0.4f},
      {"speed", 0.8f},  {"timeshift", 0.2f}, {"depth", 0.6f},    {"modamount", 0.5f},
      {"modfbkamount", 0.4f},
  };
  for (const char* cls : kDelays) {
    SyModule* used = delay(cls, params);
    TestFeed* source = drive(used, "smp", signal());
    const std::vector<float> first = run(used, 3000);
    used->reset();
    ASSERT_EQ(source->next, 0u);
    const std::vector<float> again = run(used, 3000);
    SyModule* fresh = delay(cls, params);
    drive(fresh, "smp", signal());
    EXPECT_EQ(again, first) << cls;
    EXPECT_EQ(run(fresh, 3000), first) << cls;

    // Never reset: straight from construction and init.
    KRO_Object* templ = plexa::findTemplate(cls);
    auto* raw = static_cast<SyModule*>(templ->kroNewObject());
    created.push_back(raw);
    raw->initOnce();
    for (const Param& p : params) setIfPresent(raw, p.name, p.value);
    drive(raw, "smp", signal());
    EXPECT_EQ(run(raw, 3000), first) << cls;
  }
}

// Both delays' block loops, with the parameters read from the block-rate buffers that reset
// filled, give what their steps one by one give.
TEST_F(DelayPropertyTest, BlockEvaluationEqualsPerSampleEvaluation) {
  const std::initializer_list<Param> params = {
      {"millisec", 3}, {"feedback", 0.6f}, {"amount", 0.7f}, {"dampen", 0.4f}, {"speed", -0.8f},
      {"depth", 0.6f}, {"modamount", 0.5f}, {"speed", 700}, {"modfbkamount", 0.4f},
  };
  for (const char* cls : kDelays) {
    SyModule* perSample = delay(cls, params);
    drive(perSample, "smp", signal());
    const std::vector<float> expected = run(perSample, 4096);
    SyModule* block = delay(cls, params);
    drive(block, "smp", signal());
    for (int b = 0; b < 16; ++b) {
      block->calcBlock(tick++, 256);
      for (int f = 0; f < 256; ++f)
        ASSERT_EQ(block->outputs[0]->buffer[f], expected[size_t(b * 256 + f)]) << cls << " frame " << b * 256 + f;
    }
  }
}

}  // namespace
