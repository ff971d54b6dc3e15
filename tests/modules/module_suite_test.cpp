// One suite over every module class the plugin registers. The classes come from the registrations
// the host sees at KRO_Init, so a class is covered the moment it is in the class list; each
// property below runs once per class, as a test of its own (and, under CTest, in a process of
// its own, so every class starts with the shared random source where the library starts it).
//
// The properties hold for every class; where one class answers differently by design, a small
// table below says so and why. The family suites keep the exact values and their oracles.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "support/InChild.h"
#include "support/ModuleFixture.h"

namespace {

// --- what differs by class -------------------------------------------------------------------------

// Rest output with every input at 0, where it is not 0.
enum class Rest { kValue, kZeroOrOne, kNoise };
struct RestOutput {
  const char* className;
  const char* output;
  Rest kind;
  float value;  // for kValue
  const char* why;
};
const RestOutput kRestOutputs[] = {
    {"SyModuleDRCCompressor", "gain", Rest::kValue, 1.0f,
     "the gain in force is unity while the side chain is quiet"},
    {"SyModuleOscNoise1", "smp", Rest::kNoise, 0.0f,
     "no inputs: the generators run on, in [-1, 1)"},
    {"SyModuleOscSawDSFBLIT", "sync", Rest::kZeroOrOne, 0.0f,
     "the pitch is never below 10 Hz, so the phase still wraps and the sync output pulses 1"},
    // 2 sin(pi/4) - 1 = sqrt(2) - 1.
    {"SyModuleWSSin", "smp", Rest::kValue, float(1.4142135623730951 - 1.0),
     "the curve's value at 0 is 2 sin(pi/4) - 1"},
};

// Classes that keep part of their state across a reset by design. For them the suite checks only
// that resetting a fresh module changes nothing.
struct KeptState {
  const char* className;
  const char* why;
};
const KeptState kKeepsStateAcrossReset[] = {
    {"SyModuleDRCCompressor", "the side-chain history (and the gain factor) carry on"},
    {"SyModuleEQ3", "the filter poles carry on; only the input history is cleared"},
    {"SyModuleFltPhaser6St", "the all-pass and feedback states and the LFO phase carry on"},
    {"SyModuleOscNoise1", "the generators are seeded once, at init, and reset does not reseed"},
    {"SyModuleRevFreeverb", "each comb's lowpass memory carries on"},
};

// Classes whose block evaluation may differ from per-sample evaluation by design.
struct OwnBlockRule {
  const char* className;
  uint32_t comparedOutputs;  // outputs compared, from the first
  float tolerance;
  const char* why;
};
const OwnBlockRule kOwnBlockRules[] = {
    {"SyModuleOscSinePure", 1, 1e-6f,
     "its block compute runs one unwrapped phase through the block (so it agrees only to "
     "rounding) and leaves the sync output untouched"},
};

template <class Row, size_t N>
const Row* rowFor(const Row (&table)[N], const std::string& className) {
  for (const Row& r : table)
    if (className == r.className) return &r;
  return nullptr;
}

// --- the classes -----------------------------------------------------------------------------------

// Every registered class a script instantiates that is a module, in registration order.
std::vector<std::string> moduleClasses() {
  StandInHost host;
  KRO_Init(&host);
  std::vector<std::string> names;
  for (const StandInHost::Registration& r : host.registered)
    if (r.flag == plexa::kFlagModule && kroIsA(r.templ, SyModule::sClassId))
      names.emplace_back(r.templ->kroClassName());
  KRO_Exit(&host);
  return names;
}

// --- helpers ---------------------------------------------------------------------------------------

bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// A loop of 101 values across [lo, hi], both ends included, in a scrambled order.
std::vector<float> acrossRange(float lo, float hi) {
  std::vector<float> v;
  for (int k = 0; k < 101; ++k) v.push_back(float(lo + (double(hi) - lo) * double((k * 37) % 101) / 100.0));
  return v;
}

class ModuleSuite : public ModuleFixture, public ::testing::WithParamInterface<std::string> {
 protected:
  // Some classes write to standard output on a reset or an attack: while one of these lives,
  // that goes nowhere. (Not for a whole test: the test's failures go to standard output too.)
  struct Quiet {
    Quiet() { testing::internal::CaptureStdout(); }
    ~Quiet() { testing::internal::GetCapturedStdout(); }
  };

  const char* className() const { return GetParam().c_str(); }
  SyModule* fresh() {
    Quiet quiet;
    return make(className());
  }
  void reset(SyModule* m) {
    Quiet quiet;
    m->reset();
  }

  // What a module's evaluation leaves for others to read: its outputs, or for a module without
  // outputs (a sink) its prepared inputs.
  static std::vector<SyPort*> observed(SyModule* m) {
    std::vector<SyPort*> ports;
    if (m->numOutputs > 0)
      for (uint32_t o = 0; o < m->numOutputs; ++o) ports.push_back(m->outputs[o]);
    else
      for (uint32_t i = 0; i < m->numInputs; ++i) ports.push_back(m->inputs[i]);
    return ports;
  }
  // Values per frame: every channel of every observed port.
  static size_t width(SyModule* m) {
    size_t w = 0;
    for (const SyPort* p : observed(m)) w += p->numChannels;
    return w;
  }

  // n frames per sample, laid out frame after frame.
  std::vector<float> perSample(SyModule* m, int n) {
    const std::vector<SyPort*> ports = observed(m);
    std::vector<float> all;
    Quiet quiet;
    for (int f = 0; f < n; ++f) {
      m->calc(tick++, 1);
      for (const SyPort* p : ports)
        for (uint32_t ch = 0; ch < p->numChannels; ++ch) all.push_back(p->value[ch]);
    }
    return all;
  }

  // n frames in blocks of changing sizes, laid out as perSample lays them out. Of a port in
  // block-rate mode a consumer reads the block's first frame only: so does this.
  std::vector<float> inBlocks(SyModule* m, int n) {
    static const int kSizes[] = {64, 1, 7, 256, 3, 100};
    const std::vector<SyPort*> ports = observed(m);
    std::vector<float> all;
    Quiet quiet;
    for (int done = 0, b = 0; done < n; ++b) {
      const int frames = std::min(kSizes[b % 6], n - done);
      m->calcBlock(tick++, frames);
      for (int f = 0; f < frames; ++f)
        for (const SyPort* p : ports) {
          const size_t at = p->mode == SYPORT_MODE_BE ? 0 : size_t(f);
          for (uint32_t ch = 0; ch < p->numChannels; ++ch) all.push_back(p->buffer[at * p->numChannels + ch]);
        }
      done += frames;
    }
    return all;
  }

  // Deletes a module made by the fixture now rather than after the test.
  void discard(SyModule* m) {
    forget(m);
    host.hostDeleteObject(m);
  }

  std::vector<float> render(SyModule* m, int n, bool blocks) { return blocks ? inBlocks(m, n) : perSample(m, n); }

  // A feed into input i playing values across its declared range.
  void driveAcrossRange(SyModule* m, uint32_t i) {
    TestFeed* f = source();
    f->play(acrossRange(m->inputs[i]->minResetValue, m->inputs[i]->maxResetValue));
    m->inputs[i]->connect(f, 0);
  }
};

// --- init and reset --------------------------------------------------------------------------------

TEST_P(ModuleSuite, InitDeclaresItsPortsOnce) {
  SyModule* m = fresh();
  ASSERT_GT(m->numInputs + m->numOutputs, 0u) << "init declared no ports";
  // Every port: a name of its own among the module's inputs or outputs, a mode, one or two
  // channels, and its module.
  auto declared = [&](const SyPort* p, const char* kind, uint32_t index, std::set<std::string>& names) {
    ASSERT_NE(p, nullptr) << kind << " " << index;
    const std::string name = p->name->chars();
    EXPECT_FALSE(name.empty()) << kind << " " << index;
    EXPECT_TRUE(names.insert(name).second) << "two " << kind << "s named " << name;
    EXPECT_TRUE(p->mode == SYPORT_MODE_SE || p->mode == SYPORT_MODE_BE) << name;
    EXPECT_TRUE(p->numChannels == 1 || p->numChannels == 2) << name;
    EXPECT_EQ(p->module, m) << name;
  };
  std::set<std::string> inputNames, outputNames;
  for (uint32_t i = 0; i < m->numInputs; ++i) {
    declared(m->inputs[i], "input", i, inputNames);
    // A script that turns a clamp mode on keeps the default it had.
    const SyInput* in = m->inputs[i];
    EXPECT_LE(in->minResetValue, in->resetValue) << in->name->chars();
    EXPECT_LE(in->resetValue, in->maxResetValue) << in->name->chars();
  }
  for (uint32_t o = 0; o < m->numOutputs; ++o) declared(m->outputs[o], "output", o, outputNames);

  // A second init changes nothing and says so.
  const uint32_t numInputs = m->numInputs, numOutputs = m->numOutputs;
  SyInput* const* inputs = m->inputs;
  host.console.clear();
  m->initOnce();
  const std::string said = host.console;
  EXPECT_EQ(m->numInputs, numInputs);
  EXPECT_EQ(m->numOutputs, numOutputs);
  EXPECT_EQ(m->inputs, inputs);
  EXPECT_EQ(said.rfind("[---]", 0), 0u) << said;
  EXPECT_NE(said.find(className()), std::string::npos) << said;
}

TEST_P(ModuleSuite, ResetReturnsEveryPortToItsRestValue) {
  SyModule* m = fresh();
  perSample(m, 50);
  inBlocks(m, 50);
  // Levels and offsets other than 1 and 0, so that the reset has something to apply.
  for (uint32_t i = 0; i < m->numInputs; ++i) {
    m->inputs[i]->level = 0.5f;
    m->inputs[i]->offset = 0.125f;
  }
  for (uint32_t o = 0; o < m->numOutputs; ++o) m->outputs[o]->offset = 0.375f;
  reset(m);

  EXPECT_EQ(m->tickStamp, -2);
  for (uint32_t i = 0; i < m->numInputs; ++i) {
    const SyInput* in = m->inputs[i];
    const float v = float(0.5 * double(in->resetValue) + 0.125);
    const std::string name = in->name->chars();
    for (int ch = 0; ch < 2; ++ch) {
      EXPECT_EQ(in->value[ch], v) << name;
      EXPECT_EQ(in->prevValue[ch], v) << name;
    }
    EXPECT_TRUE(std::all_of(in->buffer, in->buffer + SyPort::kBufferSize, [&](float x) { return x == v; }))
        << name;
  }
  for (uint32_t o = 0; o < m->numOutputs; ++o) {
    const SyOutput* out = m->outputs[o];
    const std::string name = out->name->chars();
    for (int ch = 0; ch < 2; ++ch) EXPECT_EQ(out->value[ch], 0.375f) << name;
    EXPECT_TRUE(std::all_of(out->buffer, out->buffer + SyPort::kBufferSize, [](float x) { return x == 0.0f; }))
        << name;
  }
}

TEST_P(ModuleSuite, ObjectsBalanceAndEvaluationCreatesNone) {
  // Two instances, the first feeding every input of the second, and a feed into every input of
  // the first; the first is deleted while the second still reads from it.
  const uint32_t before = object_counter;
  KRO_Object* templ = plexa::findTemplate(className());
  ASSERT_NE(templ, nullptr);
  auto* a = static_cast<SyModule*>(templ->kroNewObject());
  auto* b = static_cast<SyModule*>(templ->kroNewObject());
  auto* feed = static_cast<TestFeed*>(host.hostNewObject(TestFeed::sClassId));
  feed->initOnce();
  feed->play({0.5f, -0.25f});
  for (SyModule* m : {a, b}) {
    m->initOnce();
    reset(m);
  }
  for (uint32_t i = 0; i < a->numInputs; ++i) a->inputs[i]->connect(feed, 0);
  for (uint32_t i = 0; i < b->numInputs && a->numOutputs > 0; ++i) b->inputs[i]->connect(a, int32_t(i % a->numOutputs));

  const uint32_t wired = object_counter;
  perSample(b, 20);
  inBlocks(b, 20);
  reset(b);
  EXPECT_EQ(object_counter, wired) << "evaluation or reset created or deleted objects";

  host.hostDeleteObject(a);  // b's wires from a lose their source
  perSample(b, 3);
  host.hostDeleteObject(b);
  host.hostDeleteObject(feed);
  EXPECT_EQ(object_counter, before);
}

// --- silence ----------------------------------------------------------------------------------------

TEST_P(ModuleSuite, SilenceGivesItsRestOutput) {
  constexpr int kFrames = 3000;  // a few DSF cycles at its lowest pitch, the compressor's window many times
  for (const bool blocks : {false, true}) {
    SCOPED_TRACE(blocks ? "block evaluation" : "per-sample evaluation");
    SyModule* m = fresh();
    for (uint32_t i = 0; i < m->numInputs; ++i) m->inputs[i]->setResetValue(0.0f);
    const std::vector<float> all = render(m, kFrames, blocks);
    const size_t w = width(m);
    size_t column = 0;
    for (const SyPort* port : observed(m)) {
      const std::string name = port->name->chars();
      const RestOutput* rest = nullptr;
      for (const RestOutput& r : kRestOutputs)
        if (GetParam() == r.className && name == r.output) rest = &r;
      for (uint32_t ch = 0; ch < port->numChannels; ++ch, ++column) {
        std::vector<float> seen;
        for (size_t f = 0; f < kFrames; ++f) seen.push_back(all[f * w + column]);
        if (rest == nullptr) {
          for (size_t f = 0; f < seen.size(); ++f) ASSERT_EQ(seen[f], 0.0f) << name << " frame " << f;
        } else if (rest->kind == Rest::kValue) {
          for (size_t f = 0; f < seen.size(); ++f)
            ASSERT_FLOAT_EQ(seen[f], rest->value) << name << " frame " << f << ": " << rest->why;
        } else if (rest->kind == Rest::kZeroOrOne) {
          for (size_t f = 0; f < seen.size(); ++f)
            ASSERT_TRUE(seen[f] == 0.0f || seen[f] == 1.0f) << name << " frame " << f << ": " << rest->why;
          EXPECT_NE(std::count(seen.begin(), seen.end(), 1.0f), 0) << name << ": " << rest->why;
        } else {
          for (size_t f = 0; f < seen.size(); ++f)
            ASSERT_TRUE(seen[f] >= -1.0f && seen[f] < 1.0f) << name << " frame " << f << ": " << rest->why;
          EXPECT_GT(std::set<float>(seen.begin(), seen.end()).size(), seen.size() / 2) << name << ": " << rest->why;
        }
      }
    }
  }
}

// --- hostile inputs --------------------------------------------------------------------------------

TEST_P(ModuleSuite, RecoversFromHostileInputs) {
  // Each input in turn at a hostile value for a while, then back at its reset value: what the
  // module leaves must be finite again within kRecovery frames and stay so. The ends of an
  // input's declared range are ordinary values: there it must be finite throughout. Both kinds
  // of evaluation, since a class's own block compute has its own loop.
  constexpr int kHostile = 64, kRecovery = 2048, kConfirm = 512;
  constexpr float kInf = std::numeric_limits<float>::infinity();
  SyModule* probe = fresh();
  const size_t w = width(probe);
  // The inputs the module reads (the pass-through module reads only its active ones).
  for (uint32_t i = 0; i < probe->getNumInputs(); ++i) {
    const SyInput* in = probe->inputs[i];
    const std::string input = in->name->chars();
    const struct {
      const char* name;
      float value;
    } hostile[] = {{"the range's low end", in->minResetValue},
                   {"the range's high end", in->maxResetValue},
                   {"1e30", 1e30f},
                   {"-1e30", -1e30f},
                   {"inf", kInf},
                   {"-inf", -kInf},
                   {"NaN", std::numeric_limits<float>::quiet_NaN()}};
    for (int v = 0; v < 7; ++v) {
      for (const bool blocks : {false, true}) {
        const std::string what = input + " at " + hostile[v].name + (blocks ? " in blocks" : " per sample");
        SyModule* m = fresh();
        SyInput* target = m->inputs[i];
        const float normal = target->resetValue;
        target->setResetValue(hostile[v].value);
        const std::vector<float> during = render(m, kHostile, blocks);
        target->setResetValue(normal);
        const std::vector<float> after = render(m, kRecovery + kConfirm, blocks);
        long lastBad = -1;
        for (size_t k = 0; k < after.size(); ++k)
          if (!std::isfinite(after[k])) lastBad = long(k / w);

        if (v < 2) {
          EXPECT_TRUE(std::all_of(during.begin(), during.end(), [](float x) { return std::isfinite(x); }) &&
                      lastBad < 0)
              << what << ": not finite";
          discard(m);
          continue;
        }
        EXPECT_LT(lastBad, kRecovery) << what << ": the last non-finite frame came " << lastBad
                                      << " frames after the input returned to " << normal;
        discard(m);
      }
    }
  }
}

// --- reset against a fresh module ------------------------------------------------------------------

TEST_P(ModuleSuite, ResetRendersLikeAFreshModule) {
  // Every input driven across its declared range. A module that has run and been reset must
  // render exactly as a fresh one fed the same, from the same state of the shared random source:
  // the fresh one is made and rendered in a child process that starts from this moment.
  constexpr int kUsed = 1000, kCompared = 2100;  // past the simple delay's smoothing period
  const KeptState* kept = rowFor(kKeepsStateAcrossReset, GetParam());
  auto wired = [&]() {
    SyModule* m = fresh();
    for (uint32_t i = 0; i < m->numInputs; ++i) driveAcrossRange(m, i);
    return m;
  };
  SyModule* used = wired();
  std::vector<float> reference;
  if (kept == nullptr) {
    perSample(used, kUsed);
    reset(used);  // also restarts the feeds
    reference = inChild([&]() { return perSample(wired(), kCompared); });
  } else {
    // A reset of a fresh module must change nothing.
    reference = inChild([&]() { return perSample(used, kCompared); });
    reset(used);
  }
  const std::vector<float> got = perSample(used, kCompared);
  ASSERT_EQ(got.size(), size_t(kCompared) * width(used));
  EXPECT_TRUE(sameBits(got, reference)) << "first difference at value " << firstDifference(got, reference)
                                        << (kept != nullptr ? std::string(" (kept state: ") + kept->why + ")" : "");
}

// --- block against per-sample evaluation ----------------------------------------------------------

TEST_P(ModuleSuite, BlockEvaluationAgreesWithPerSample) {
  // Block-rate inputs at their reset values (per-sample evaluation reads every frame of a wire,
  // block evaluation one value per block), sample-exact inputs driven across their ranges.
  constexpr int kFrames = 1500;
  const OwnBlockRule* rule = rowFor(kOwnBlockRules, GetParam());
  SyModule* m = fresh();
  for (uint32_t i = 0; i < m->numInputs; ++i)
    if (m->inputs[i]->mode == SYPORT_MODE_SE) driveAcrossRange(m, i);
  const std::vector<float> blocks = inChild([&]() { return inBlocks(m, kFrames); });
  const std::vector<float> samples = perSample(m, kFrames);
  ASSERT_EQ(blocks.size(), samples.size());
  if (rule == nullptr) {
    for (size_t k = 0; k < samples.size(); ++k)
      ASSERT_TRUE(samples[k] == blocks[k] || (std::isnan(samples[k]) && std::isnan(blocks[k])))
          << "value " << k << ": per sample " << samples[k] << ", in blocks " << blocks[k];
    return;
  }
  size_t compared = 0;
  for (uint32_t o = 0; o < m->numOutputs && o < rule->comparedOutputs; ++o) compared += m->outputs[o]->numChannels;
  const size_t w = width(m);
  for (size_t k = 0; k < samples.size(); ++k) {
    if (k % w < compared) {
      ASSERT_NEAR(samples[k], blocks[k], rule->tolerance) << "value " << k << ": " << rule->why;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Registered, ModuleSuite, ::testing::ValuesIn(moduleClasses()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

}  // namespace
