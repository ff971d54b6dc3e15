// A per-sample render may compute many frames at a time, module after module, where the patch
// allows it (graph/SampleRun). Whether it does must never show in a bit: random patches of every
// registered class are rendered twice from the same library state, once a frame per call (which
// is always sample by sample) and once in long calls, with the same changes made between calls,
// and every output bit, the shared random source's state and the render tick must agree.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "output/SyModuleOutFloatArray.h"
#include "dsp/Rand15.h"
#include "graph/SampleRun.h"
#include "sources/SyModuleOsc.h"
#include "support/InChild.h"
#include "support/ModuleFixture.h"

namespace {

// How a patch is built: its modules, and the odds of each kind of wiring and setting.
struct Recipe {
  const char* what;
  int minModules, maxModules;
  double wired;        // an input gets a wire from an earlier module
  double secondWire;   // ... and a second one
  double oddWire;      // a wire's level or offset is not unity
  double oddInput;     // an input's level, offset, smoothing or clamp is set
  double stereo;       // a port gets two channels
  double feedback;     // a wire reads a later module (or the module itself)
  double forced;       // an input or a module is forced to sample-exact blocks
  double zeroX;        // an oscillator syncs on zero crossings
  bool bank;           // oscillators and drawing filters only
  int patches;
};

const Recipe kRecipes[] = {
    // Chains as scripts write them: most settings left alone, so most of these can run.
    {"plain chains", 2, 5, 0.3, 0.05, 0.1, 0.05, 0.15, 0.0, 0.05, 0.0, false, 70},
    // Everything a port can be set to, feedback included: most of these go sample by sample.
    {"every setting", 2, 6, 0.5, 0.3, 0.5, 0.4, 0.4, 0.15, 0.3, 0.3, false, 50},
    // Several modules that draw from the shared random source.
    {"filter banks", 4, 9, 0.4, 0.1, 0.1, 0.05, 0.2, 0.0, 0.05, 0.0, true, 40},
};

class SampleRunTest : public ModuleFixture {
 protected:
  struct Patch {
    SyModuleOutFloatArray* out = nullptr;
    std::vector<SyModule*> modules;
  };

  // A random patch of the recipe; every module is reset through the output.
  Patch build(const Recipe& r, std::mt19937& rng, const std::vector<std::string>& classes) {
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
    auto pick = [&](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
    auto within = [&](float lo, float hi) {
      return float(std::uniform_real_distribution<double>(std::min(lo, hi), std::max(lo, hi))(rng));
    };
    Patch p;
    const int n = std::uniform_int_distribution<int>(r.minModules, r.maxModules)(rng);
    for (int k = 0; k < n; ++k) {
      std::string name = classes[pick(classes.size())];
      // A bank: oscillators and the three drawing filters in turn.
      if (r.bank) {
        static const char* const kBank[] = {"SyModuleOscSawDSFBLIT", "SyModuleFltMoog1", "SyModuleFltBiquadRBJ",
                                            "SyModuleOscPulsePure", "SyModuleFlt303", "SyModuleFltMoog1"};
        name = kBank[pick(std::size(kBank))];
      }
      SyModule* m = make(name.c_str(), 48000.0f);
      if (m == nullptr) continue;
      if (chance(r.zeroX) && kroIsA(m, SyModuleOsc::sClassId)) static_cast<SyModuleOsc*>(m)->setEnableSyncZeroX(1);
      if (chance(r.forced)) m->setEnableForceSampleExactMode(1);
      for (uint32_t o = 0; o < m->numOutputs; ++o)
        if (chance(r.stereo)) m->outputs[o]->setNumChannels(2);
      p.modules.push_back(m);
    }
    auto wireFrom = [&](SyInput* in, SyModule* source) {
      SyConnection* c = in->connect(source, int32_t(pick(source->numOutputs)));
      if (c != nullptr && chance(r.oddWire)) {
        c->setLevel(within(-1.5f, 1.5f));
        if (chance(0.5)) c->setOffset(within(-0.2f, 0.2f));
      }
    };
    for (size_t k = 0; k < p.modules.size(); ++k) {
      SyModule* m = p.modules[k];
      for (uint32_t i = 0; i < m->numInputs; ++i) {
        SyInput* in = m->inputs[i];
        if (chance(r.stereo)) in->setNumChannels(2);
        in->setResetValue(within(in->minResetValue, in->maxResetValue));
        if (chance(r.forced)) in->setEnableForceSampleExactMode(1);
        if (chance(r.oddInput)) {
          switch (pick(4)) {
            case 0: in->setLevel(within(0.5f, 1.5f)); break;
            case 1: in->setOffset(within(-0.1f, 0.1f)); break;
            case 2: in->setInterpol(within(0.05f, 0.9f)); break;
            default: in->setClampMode(int32_t(1 + pick(4))); break;
          }
        }
        if (k > 0 && chance(r.wired)) {
          wireFrom(in, p.modules[pick(k)]);
          if (chance(r.secondWire)) wireFrom(in, p.modules[pick(k)]);
        }
        if (chance(r.feedback)) wireFrom(in, p.modules[k + pick(p.modules.size() - k)]);
      }
    }
    p.out = make<SyModuleOutFloatArray>("SyModuleOutFloatArray", 48000.0f);
    SyInput* smp = p.out->inputs[0];
    if (chance(0.5)) smp->setNumChannels(2);
    // The last module, and now and then another one, into the output.
    smp->connect(p.modules.back(), 0);
    if (p.modules.size() > 1 && chance(0.3)) smp->connect(p.modules[pick(p.modules.size() - 1)], 0);
    if (chance(0.2)) p.out->setLevel(within(0.2f, 0.9f));
    p.out->reset();
    return p;
  }

  // Every registered module class but the output and the tests' own feed.
  std::vector<std::string> moduleClasses() const {
    std::vector<std::string> classes;
    for (const StandInHost::Registration& r : host.registered)
      if (r.flag == plexa::kFlagModule && kroIsA(r.templ, SyModule::sClassId) &&
          std::string(r.templ->kroClassName()) != "SyModuleOutFloatArray" &&
          std::string(r.templ->kroClassName()) != "TestFeed")
        classes.emplace_back(r.templ->kroClassName());
    return classes;
  }

  // Something a script does between two renders, the same in both.
  static void change(Patch& p, uint32_t what) {
    SyModule* m = p.modules[what % p.modules.size()];
    if (m->numInputs == 0) return;
    SyInput* in = m->inputs[(what / 7) % m->numInputs];
    switch (what % 6) {
      case 0: in->setResetValue(0.5f * (in->minResetValue + in->maxResetValue)); break;
      case 1: in->setLevel(0.75f); break;  // leaves the block buffer of an unconnected input as it was
      case 5:  // the block buffer as it is before any reset
        for (uint32_t k = 0; k < SyPort::kBufferSize; ++k) in->buffer[k] = 0.0f;
        break;
      case 2:
        if (in->connections != nullptr) in->disconnect(in->connections);
        break;
      case 3: m->reset(); break;
      default: in->setInterpol(0.5f); break;
    }
  }

  // frames frames in calls of the sizes given (cycled), with change(what) after the first half;
  // then the shared random state and the next render tick.
  static std::vector<float> render(Patch& p, uint32_t frames, std::vector<uint32_t> sizes, uint32_t what) {
    std::vector<float> all;
    uint32_t done = 0;
    size_t next = 0;
    bool changed = false;
    while (done < frames) {
      if (!changed && done >= frames / 2) {
        change(p, what);
        changed = true;
      }
      uint32_t n = sizes[next++ % sizes.size()];
      if (!changed && done + n > frames / 2) n = frames / 2 - done;
      n = std::min(n, frames - done);
      StandInFloatArray a(2 * n);
      p.out->calcStereoFloatArray(&a);
      all.insert(all.end(), a.storage.begin(), a.storage.end());
      done += n;
    }
    // What block evaluation would read next where a wire has gone, or a feedback wire has come,
    // since: the ports' buffers, which the per-sample pull never writes, and neither does a run.
    auto keep = [&](const SyPort* port) { all.insert(all.end(), port->buffer, port->buffer + 8); };
    for (const SyModule* m : p.modules) {
      for (uint32_t i = 0; i < m->numInputs; ++i) keep(m->inputs[i]);
      for (uint32_t o = 0; o < m->numOutputs; ++o) keep(m->outputs[o]);
    }
    all.push_back(std::bit_cast<float>(rand15State()));
    all.push_back(std::bit_cast<float>(SyModuleOutFloatArray::renderTick()));
    return all;
  }
};

TEST_F(SampleRunTest, LongCallsGiveTheBitsOfOneFrameAtATime) {
  const std::vector<std::string> classes = moduleClasses();
  ASSERT_GT(classes.size(), 30u);
  testing::internal::CaptureStdout();  // some classes speak on a reset
  uint32_t seed = 1;
  uint32_t runs = 0, patches = 0;
  for (const Recipe& r : kRecipes) {
    for (int k = 0; k < r.patches; ++k, ++seed) {
      std::mt19937 rng(seed);
      Patch p = build(r, rng, classes);
      const uint32_t frames = 600 + seed % 9000;  // past one run's 4096 frames now and then
      const uint32_t what = rng();
      const std::vector<float> one = inChild([&] { return render(p, frames, {1}, what); });
      const std::vector<float> longer = inChild([&] { return render(p, frames, {frames, 3, 517, 1, 2}, what); });
      const std::vector<float> probe = inChild([&] {
        const uint64_t before = SampleRun::framesRendered();
        StandInFloatArray a(2 * 64);
        p.out->calcStereoFloatArray(&a);
        return std::vector<float>{SampleRun::framesRendered() > before ? 1.0f : 0.0f};
      });
      ++patches;
      if (!probe.empty() && probe[0] == 1.0f) ++runs;
      const long d = firstDifference(one, longer);
      if (d >= 0) {
        testing::internal::GetCapturedStdout();
        FAIL() << r.what << ", seed " << seed << ": value " << d << " of " << one.size() << " differs: "
               << (size_t(d) < one.size() ? one[size_t(d)] : 0.0f) << " one frame at a time, "
               << (size_t(d) < longer.size() ? longer[size_t(d)] : 0.0f) << " in long calls";
      }
      for (auto it = created.rbegin(); it != created.rend(); ++it) host.hostDeleteObject(*it);
      created.clear();
    }
  }
  testing::internal::GetCapturedStdout();
  // The property holds trivially where nothing runs: enough of the patches must have run.
  EXPECT_GT(runs, patches / 5) << runs << " of " << patches << " patches rendered in runs";
}

// A class's block compute may read an input once per block whatever its mode (the equaliser's
// gains, the sine's controls), which a run must not take for the input's frames: every input of
// every class, switched to sample-exact and fed a value that changes every frame, renders the
// same bits in one long call as in a call per frame.
TEST_F(SampleRunTest, EveryInputSampleExactOnWiresGivesTheBitsOfOneFrameAtATime) {
  testing::internal::CaptureStdout();  // some classes speak on a reset
  uint32_t cases = 0;
  for (const std::string& name : moduleClasses()) {
    const uint32_t numInputs = make(name.c_str(), 44100.0f)->numInputs;
    for (uint32_t i = 0; i < numInputs; ++i) {
      auto render = [&](uint32_t chunk) {
        return inChild([&] {
          SyModule* m = make(name.c_str(), 44100.0f);
          SyInput* in = m->inputs[i];
          const float lo = in->minResetValue, hi = in->maxResetValue;
          std::vector<float> values;
          for (uint32_t k = 0; k < 16; ++k)  // 16 values spread over the input's range, unordered
            values.push_back(lo + (hi - lo) * float((k * 7) % 16) / 15.0f);
          in->setMode(SYPORT_MODE_SE);
          drive(m, in->name->buffer, values);
          if (i != 0 && m->inputs[0]->connections == nullptr)
            drive(m, m->inputs[0]->name->buffer, {1.0f, 0.5f, -0.25f, 0.0f, 0.75f, -1.0f, 0.3f, 0.1f});
          auto* out = make<SyModuleOutFloatArray>("SyModuleOutFloatArray", 44100.0f);
          if (m->numOutputs > 0) out->inputs[0]->connect(m, 0);
          out->reset();
          std::vector<float> all;
          for (uint32_t done = 0; done < 64; done += chunk) {
            StandInFloatArray a(2 * chunk);
            out->calcStereoFloatArray(&a);
            all.insert(all.end(), a.storage.begin(), a.storage.end());
          }
          all.push_back(std::bit_cast<float>(rand15State()));
          return all;
        });
      };
      const std::vector<float> one = render(1);
      const std::vector<float> whole = render(64);
      ++cases;
      const long d = firstDifference(one, whole);
      if (d >= 0) {
        testing::internal::GetCapturedStdout();
        FAIL() << name << ", input " << i << ": value " << d << " differs: "
               << one[size_t(d)] << " a frame per call, " << whole[size_t(d)] << " in one call";
      }
    }
  }
  testing::internal::GetCapturedStdout();
  EXPECT_GT(cases, 100u);
}

}  // namespace
