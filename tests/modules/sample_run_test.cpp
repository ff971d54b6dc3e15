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
#include "support/RandomPatch.h"

namespace {

using randompatch::Patch;
using randompatch::Recipe;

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
  Patch build(const Recipe& r, std::mt19937& rng, const std::vector<std::string>& classes) {
    return randompatch::build(r, rng, classes, [this](const char* name, float rate) { return make(name, rate); });
  }

  std::vector<std::string> moduleClasses() const { return randompatch::moduleClasses(host); }

  static void change(Patch& p, uint32_t what) { randompatch::change(p, what); }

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
    randompatch::appendState(p, all);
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
// gains, the sine's controls), or every frame whatever its mode (the equaliser's signal), which
// a run must know for the input's frames. Every input of every class, switched to sample-exact
// and fed a value that changes every frame (with another input fed a changing signal), or
// switched to block-rate and left unconnected at a reset value, renders the same bits in one long
// call as in a call per frame.
TEST_F(SampleRunTest, EveryInputInEitherModeGivesTheBitsOfOneFrameAtATime) {
  testing::internal::CaptureStdout();  // some classes speak on a reset
  uint32_t cases = 0;
  for (const std::string& name : moduleClasses()) {
    const uint32_t numInputs = make(name.c_str(), 44100.0f)->numInputs;
    for (uint32_t i = 0; i < numInputs; ++i) {
      for (const bool wired : {true, false}) {
        auto render = [&](uint32_t chunk) {
          return inChild([&] {
            SyModule* m = make(name.c_str(), 44100.0f);
            SyInput* in = m->inputs[i];
            const float lo = in->minResetValue, hi = in->maxResetValue;
            if (wired) {
              std::vector<float> values;
              for (uint32_t k = 0; k < 16; ++k)  // 16 values spread over the input's range, unordered
                values.push_back(lo + (hi - lo) * float((k * 7) % 16) / 15.0f);
              in->setMode(SYPORT_MODE_SE);
              drive(m, in->name->buffer, values);
            } else {
              in->setMode(SYPORT_MODE_BE);
              in->setResetValue(lo + 0.7f * (hi - lo));
            }
            const uint32_t other = i == 0 ? 1 : 0;
            if (wired && other < numInputs && m->inputs[other]->connections == nullptr)
              drive(m, m->inputs[other]->name->buffer, {1.0f, 0.5f, -0.25f, 0.0f, 0.75f, -1.0f, 0.3f, 0.1f});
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
          FAIL() << name << ", input " << i << (wired ? " sample-exact on a wire" : " block-rate, unconnected")
                 << ": value " << d << " differs: " << one[size_t(d)] << " a frame per call, " << whole[size_t(d)]
                 << " in one call";
        }
      }
    }
  }
  testing::internal::GetCapturedStdout();
  EXPECT_GT(cases, 200u);
}

}  // namespace
