// The differential fuzz: every fast path against the plain evaluation (dsp/PlainEvaluation.h).
// A seed builds a random patch of every registered class with every port setting (modes, channel
// counts, levels and offsets, clamps and their ranges, smoothing, forcing, feedback wires, shared
// sources), and a random render of it: calls of every size, per sample and in blocks of 1 ... 4096
// frames (longer calls split into blocks of 4096), on 1 ... 16 render threads, with changes between
// the calls (wires added and removed, modules reset and deleted, modes, channels and forcing
// switched, the output's block mode and iterations switched). The render runs twice from the same
// library state, in two child processes: with every fast path, and by the plain evaluation on one
// thread. Every output bit, the ports' block buffers, the shared random state and the render tick
// must agree.
//
// In CI it runs a fixed set of seeds, fewer under the sanitizers. The environment sets a run:
//   PLEXA_DIFF_SEED=N        only seed N (what a failure prints to replay it)
//   PLEXA_DIFF_FIRST=N       the first seed (default 1)
//   PLEXA_DIFF_SEEDS=N       how many seeds
//   PLEXA_DIFF_SECONDS=S     seeds from the first on for S seconds instead (a long run)
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "graph/RenderPool.h"
#include "graph/SyPlainEvaluation.h"
#include "output/SyModuleOutFloatArray.h"
#include "support/InChild.h"
#include "support/ModuleFixture.h"
#include "support/RandomPatch.h"

#ifndef PLEXA_DIFF_CI_SEEDS
#define PLEXA_DIFF_CI_SEEDS 1000
#endif

namespace {

using randompatch::Patch;
using randompatch::Recipe;

// The kinds of patch, taken in turn by the seeds. The patches counts are not used here.
const Recipe kRecipes[] = {
    // Chains as scripts write them.
    {"plain chains", 2, 5, 0.3, 0.05, 0.1, 0.05, 0.15, 0.0, 0.05, 0.0, false, 0,
     0.05, 0.0, 0.05, 0.0, 0.1},
    // Everything a port can be set to, feedback and ports without channels included.
    {"every setting", 2, 7, 0.5, 0.3, 0.5, 0.4, 0.4, 0.15, 0.3, 0.3, false, 0, 0.3, 0.05, 0.3, 0.2, 0.2},
    // Several modules that draw from the shared random source, side by side and on threads.
    {"filter banks", 4, 10, 0.4, 0.1, 0.1, 0.05, 0.2, 0.0, 0.05, 0.0, true, 0, 0.05, 0.0, 0.1, 0.0, 0.1},
    // Settings switched to sample-exact and wired: what runs of frames and blocks read once.
    // Settings switched to sample-exact and wired, in patches that can run their frames
    // together: what block computes read once per block. Every class in turn after a source.
    {"sample-exact settings", 2, 3, 0.8, 0.2, 0.2, 0.1, 0.2, 0.0, 0.0, 0.0, false, 0,
     0.6, 0.0, 0.1, 0.1, 0.1, true, 0.7},
};

// One call of the render: the changes made before it, then frames frames.
struct Call {
  std::vector<uint32_t> reshapes;
  uint32_t frames;
};

struct Render {
  bool block = false;
  int threads = 1;
  std::vector<Call> calls;
};

// blockOdds: how often the render is in block mode (it may switch mode in a change).
Render randomRender(std::mt19937& rng, double blockOdds) {
  auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
  auto between = [&](uint32_t lo, uint32_t hi) { return std::uniform_int_distribution<uint32_t>(lo, hi)(rng); };
  Render r;
  r.block = chance(blockOdds);
  r.threads = chance(0.5) ? 1 : int(between(2, 16));
  const uint32_t calls = between(2, 10);
  uint32_t total = 0;
  for (uint32_t k = 0; k < calls && total < 12000; ++k) {
    Call c;
    if (k > 0 && chance(0.5)) {
      const uint32_t n = between(1, 3);
      for (uint32_t j = 0; j < n; ++j) c.reshapes.push_back(uint32_t(rng()));
    }
    switch (between(0, 5)) {
      case 0: c.frames = between(1, 3); break;
      case 1: c.frames = between(1, 64); break;
      case 2: c.frames = between(1, 4096); break;
      case 3: c.frames = chance(0.5) ? 4096 : 4097; break;
      case 4: c.frames = between(4097, 9000); break;
      default: c.frames = between(100, 1000); break;
    }
    total += c.frames;
    r.calls.push_back(c);
  }
  return r;
}

uint64_t fromEnvironment(const char* name, uint64_t otherwise) {
  const char* v = std::getenv(name);
  return v != nullptr && v[0] != '\0' ? std::strtoull(v, nullptr, 10) : otherwise;
}

class DifferentialTest : public ModuleFixture {
 protected:
  // The render, fast or plain, from the library state as it is now (in a child process).
  std::vector<float> render(Patch& p, const Render& r, bool plain) {
    return inChild([&] {
      SyPlainEvaluation::set(plain);
      if (!plain && r.threads > 1) RenderPool::instance().setNumThreads(r.threads);
      p.out->setEnableBlockMode(r.block ? 1 : 0);
      std::vector<float> all;
      for (const Call& c : r.calls) {
        for (uint32_t what : c.reshapes) randompatch::reshape(p, what, host);
        StandInFloatArray a(2 * c.frames);
        p.out->calcStereoFloatArray(&a);
        all.insert(all.end(), a.storage.begin(), a.storage.end());
      }
      randompatch::appendState(p, all);
      return all;
    });
  }

  // What a failure shows: the patch, the render and where they part.
  static std::string describe(uint32_t seed, const Recipe& recipe, const Patch& p, const Render& r, long at,
                              const std::vector<float>& fast, const std::vector<float>& plain) {
    std::ostringstream s;
    auto value = [at](const std::vector<float>& v) { return size_t(at) < v.size() ? std::to_string(v[size_t(at)]) : "none"; };
    s << "seed " << seed << " (" << recipe.what << "): value " << at << " of " << fast.size() << " and "
      << plain.size() << " differs, " << value(fast) << " fast, " << value(plain) << " plain\n  modules:";
    for (SyModule* m : p.modules) s << " " << m->kroClassName();
    s << "\n  " << (r.block ? "blocks" : "per sample") << ", " << r.threads << " threads, calls:";
    size_t frames = 0;
    for (const Call& c : r.calls) {
      s << " " << c.frames << (c.reshapes.empty() ? "" : "*");
      frames += c.frames;
    }
    s << " (* after changes)\n  value " << at << " is "
      << (size_t(at) < 2 * frames ? "frame " + std::to_string(size_t(at) / 2) + " of the render"
                                  : std::string("past the frames: the ports' buffers or the shared state"))
      << "\n  replay: PLEXA_DIFF_SEED=" << seed
      << " build/tests/modules/differential_tests --gtest_filter='DifferentialTest.*'";
    return s.str();
  }
};

TEST_F(DifferentialTest, FastRendersGiveThePlainEvaluationsBits) {
  const std::vector<std::string> classes = randompatch::moduleClasses(host);
  ASSERT_GT(classes.size(), 30u);
  uint64_t first = fromEnvironment("PLEXA_DIFF_FIRST", 1);
  uint64_t count = fromEnvironment("PLEXA_DIFF_SEEDS", PLEXA_DIFF_CI_SEEDS);
  if (const uint64_t only = fromEnvironment("PLEXA_DIFF_SEED", 0); only != 0) {
    first = only;
    count = 1;
  }
  const uint64_t seconds = fromEnvironment("PLEXA_DIFF_SECONDS", 0);
  const auto start = std::chrono::steady_clock::now();
  auto more = [&](uint64_t done) {
    if (seconds == 0) return done < count;
    return std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds);
  };
  testing::internal::CaptureStdout();  // some classes speak on a reset
  uint64_t done = 0;
  for (; more(done); ++done) {
    const uint32_t seed = uint32_t(first + done);
    const Recipe& recipe = kRecipes[seed % std::size(kRecipes)];
    std::mt19937 rng(seed);
    // The last kind takes every class in turn, after a source.
    const bool focused = &recipe == &kRecipes[std::size(kRecipes) - 1];
    const int focus = focused ? int((seed / std::size(kRecipes)) % classes.size()) : -1;
    Patch p = randompatch::build(recipe, rng, classes, [this](const char* name, float rate) { return make(name, rate); },
                                 focus);
    // The focused patches mostly per sample, in runs of frames where they can.
    const Render r = randomRender(rng, focused ? 0.25 : 0.5);
    const std::vector<float> fast = render(p, r, false);
    const std::vector<float> plain = render(p, r, true);
    const long at = firstDifference(fast, plain);
    if (at >= 0 || fast.empty()) {
      testing::internal::GetCapturedStdout();
      FAIL() << describe(seed, recipe, p, r, at < 0 ? 0 : at, fast, plain);
    }
    for (auto it = created.rbegin(); it != created.rend(); ++it) host.hostDeleteObject(*it);
    created.clear();
    if (seconds != 0 && done % 1000 == 999) {
      std::fprintf(stderr, "differential: %llu seeds from %llu agree\n", (unsigned long long)(done + 1),
                   (unsigned long long)first);
    }
  }
  testing::internal::GetCapturedStdout();
  std::fprintf(stderr, "differential: seeds %llu ... %llu agree\n", (unsigned long long)first,
               (unsigned long long)(first + done - 1));
}

}  // namespace
