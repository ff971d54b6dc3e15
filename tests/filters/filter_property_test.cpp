// Properties every jittered filter keeps: silence in gives silence (the output offset) out, no
// NaN or infinity at extreme parameter values, and a reset module renders as a fresh one does.
#include <cmath>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <utility>

#include "FilterTest.h"

namespace {

#include "FilterReference.inc"

constexpr int kN = int(std::size(kInput));

using Settings = std::vector<std::pair<const char*, float>>;

class FilterPropertyTest : public FilterTest {
 protected:
  void apply(SyModule* m, const Settings& settings) {
    for (const auto& [name, value] : settings) set(m, name, value);
  }
};

// Parameter settings at and far beyond the ends of the declared ranges (the default clamp mode
// passes anything); every combination is rendered.
struct Axis {
  const char* name;
  std::vector<float> values;
};
constexpr float kHuge = 1e30f;

const std::vector<Axis>& extremes(const std::string& cls) {
  static const std::vector<Axis> biquad = {
      {"type", {-100.0f, 0, 1, 2, 3, 4, 5, 6, 100.0f}},
      {"dbgain", {0.0f, 100.0f}},
      {"freq", {-kHuge, 0.0f, 1.0f, kHuge}},
      {"q", {-kHuge, 0.0f, 1.0f, kHuge}},
  };
  static const std::vector<Axis> moog = {
      {"type", {-5.0f, 0, 1, 2, 5.0f}},
      {"freq", {-kHuge, 0.0f, 0.4f, 1.0f, kHuge}},
      {"q", {-kHuge, 0.0f, 1.0f, kHuge}},
  };
  static const std::vector<Axis> tb303 = {
      {"freq", {-kHuge, 0.0f, 1.0f, kHuge}},
      {"q", {-kHuge, 0.0f, 1.0f, kHuge}},
      {"envmod", {-kHuge, -1.0f, 0.0f, 1.5f}},
      {"envdecay", {0.0f, 1.0f}},
  };
  return cls == "SyModuleFltBiquadRBJ" ? biquad : cls == "SyModuleFltMoog1" ? moog : tb303;
}

// The settings, for a failure's message.
std::string describe(const Settings& s) {
  std::ostringstream text;
  for (const auto& [name, value] : s) text << " " << name << " " << value;
  return text.str();
}

// Every combination of the axes' values.
std::vector<Settings> combinations(const std::vector<Axis>& axes) {
  std::vector<Settings> all = {{}};
  for (const Axis& a : axes) {
    std::vector<Settings> next;
    for (const Settings& s : all)
      for (float v : a.values) {
        Settings t = s;
        t.emplace_back(a.name, v);
        next.push_back(std::move(t));
      }
    all = std::move(next);
  }
  return all;
}

TEST_F(FilterPropertyTest, SilenceInGivesTheOutputOffsetOut) {
  for (const char* cls : kFilterClasses)
    for (const Settings& s : combinations(extremes(cls))) {
      SyModule* m = make(cls);
      apply(m, s);
      if (cls == std::string("SyModuleFlt303")) set(m, "trigger", 1.0f);  // a sweep too
      m->outputs[0]->level = 3.0f;
      m->outputs[0]->offset = 0.25f;
      for (int k = 0; k < 64; ++k) ASSERT_EQ(step(m), 0.25f) << cls << " sample " << k;
    }
}

TEST_F(FilterPropertyTest, ExtremeParametersGiveNoNaNOrInfinity) {
  // A full-scale signal, square and sharp edges; mix rates at both limits.
  const std::vector<float> loud = {1.0f, -1.0f, 1.0f, 1.0f, -1.0f, -1.0f, 0.999f, -0.5f, 0.0f};
  for (const char* cls : kFilterClasses)
    for (float rate : {1000.0f, 192000.0f})
      for (const Settings& s : combinations(extremes(cls))) {
        SyModule* m = make(cls);
        m->setMixRate(rate);
        apply(m, s);
        drive(m, "smp", loud);
        for (int k = 0; k < 400; ++k) {
          if (cls == std::string("SyModuleFlt303")) set(m, "trigger", k % 100 < 50 ? 1.0f : -1.0f);
          const float y = step(m);
          ASSERT_TRUE(std::isfinite(y)) << cls << " at " << rate << describe(s) << " sample " << k;
          if (cls == std::string("SyModuleFltBiquadRBJ")) {
            ASSERT_LE(std::fabs(y), 10.0f) << s.size();
          }
        }
      }
}

// Four non-finite samples on the way in, or parameters that make the poles or the envelope
// non-finite for a few steps, must not stay in a filter's history: without a reset the filter
// is finite again within a few samples and sounds again, not merely silent.
TEST_F(FilterPropertyTest, NonFiniteStateIsForgottenWithoutReset) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* cls;  // null: every filter
    Settings poison;  // held for 4 steps, then the parameters are set back
    Settings normal;
  };
  const Case cases[] = {
      {nullptr, {{"smp", nan}}, {}},
      {nullptr, {{"smp", inf}}, {}},
      {nullptr, {{"smp", -inf}}, {}},
      {"SyModuleFltBiquadRBJ", {{"dbgain", 1e30f}}, {{"dbgain", 2.0f}}},
      {"SyModuleFltBiquadRBJ", {{"freq", nan}}, {{"freq", 0.5f}}},
      {"SyModuleFlt303", {{"envmod", 1e30f}, {"trigger", 1.0f}}, {{"envmod", 1.0f}, {"trigger", -1.0f}}},
      {"SyModuleFlt303", {{"envdecay", nan}, {"trigger", 1.0f}}, {{"envdecay", 0.1f}, {"trigger", -1.0f}}},
      {"SyModuleFlt303", {{"q", nan}}, {{"q", 0.0f}}},
  };
  for (const Case& c : cases)
    for (const char* cls : kFilterClasses) {
      if (c.cls != nullptr && std::string(c.cls) != cls) continue;
      SyModule* m = make(cls);
      set(m, "freq", 0.5f);
      for (const float x : kSignal) direct(m, x);
      apply(m, c.poison);
      const float x = c.cls == nullptr ? c.poison[0].second : 0.5f;
      for (int k = 0; k < 4; ++k) direct(m, x);
      apply(m, c.normal);
      float loudest = 0.0f;
      for (int k = 0; k < 8000; ++k) {  // one second at the default mix rate
        const float y = direct(m, kSignal[size_t(k) % kSignal.size()]);
        if (k >= 8) {
          ASSERT_TRUE(std::isfinite(y)) << cls << describe(c.poison) << " sample " << k;
          loudest = std::fmax(loudest, std::fabs(y));
        }
      }
      EXPECT_GT(loudest, 0.01f) << cls << describe(c.poison);
    }
}

// A dirtying run of 50 steps (100 draws), a reset, then the first reference run: the table
// holds that run as made from the random source 100 draws on.
class ResetTest : public FilterPropertyTest {
 protected:
  void renderAfterReset(const char* cls, const Settings& dirty, const Settings& clean,
                        const float* expected) {
    SyModule* m = make(cls);
    apply(m, dirty);
    m->inputs[0]->setNumChannels(2);
    drive(m, "smp", {1.0f, -1.0f, 0.5f, 1.0f});
    for (int k = 0; k < 50; ++k) step(m);
    m->inputs[0]->setNumChannels(1);
    apply(m, clean);
    referenceOutput(m);
    m->reset();
    input(m, "smp")->disconnect(input(m, "smp")->getConnectionById(0));
    drive(m, "smp", std::vector<float>(std::begin(kInput), std::end(kInput)));
    expectSame(run(m, kN), expected, kN, cls);
  }
};

TEST_F(ResetTest, TheBiquadRendersAsAFreshOne) {
  renderAfterReset("SyModuleFltBiquadRBJ", {{"type", 4}, {"dbgain", 40}, {"freq", 0.9f}, {"q", 1}},
                   {{"type", 0}, {"dbgain", 9}, {"freq", 0.3f}, {"q", 0.4f}}, kBiquadAfterReset);
}

TEST_F(ResetTest, TheLadderRendersAsAFreshOne) {
  renderAfterReset("SyModuleFltMoog1", {{"type", 2}, {"freq", 0.05f}, {"q", 1}},
                   {{"type", 0}, {"freq", 0.25f}, {"q", 0.9f}}, kMoogAfterReset);
}

TEST_F(ResetTest, The303RendersAsAFreshOne) {
  renderAfterReset("SyModuleFlt303",
                   {{"freq", 0.1f}, {"q", 1}, {"trigger", 1}, {"envmod", 1.5f}, {"envdecay", 1}},
                   {{"freq", 0.5f}, {"q", 0.85f}, {"trigger", 1}, {"envmod", 0.8f},
                    {"envdecay", 0.05f}},
                   kTb303AfterReset);
}

}  // namespace
