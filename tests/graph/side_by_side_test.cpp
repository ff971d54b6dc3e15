// Ladders computed side by side in one loop give the bits of each ladder computed on its own:
// a patch of ladders with different settings, mono and stereo, one reading another, one that
// must take its own path, rendered in several block schedules. The reference is the same patch
// rendered in the same test with every ladder evaluated on its own first, in the order the
// output pulls them, which keeps the render from grouping them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dsp/Rand15.h"
#include "graph/SideBySide.h"
#include "output/SyModuleOutFloatArray.h"
#include "support/ModuleFixture.h"

namespace {

struct Voice {
  uint32_t channels;
  float freq, q, type, level;
  bool alone;  // its resonance read per frame: it cannot join a group
};

// Eleven voices, taken three times with signals of their own (kCopies): more than a group holds,
// mono beside stereo.
constexpr Voice kVoices[] = {
    {1, 0.06f, 0.5f, 0, 0.30f, false}, {2, 0.20f, 0.9f, 1, 0.25f, false},
    {1, 0.50f, 0.0f, 2, 0.20f, false}, {1, 0.90f, 1.0f, 0, 0.40f, false},
    {2, 0.01f, 0.3f, 2, 0.35f, false}, {1, 0.33f, 0.7f, 1, 0.15f, true},
    {2, 0.75f, 0.6f, 0, 0.50f, false}, {1, 0.12f, 0.2f, 0, 0.45f, false},
    {1, 0.45f, 0.8f, 2, 0.10f, false}, {2, 0.05f, 1.0f, 1, 0.30f, false},
    {1, 1.00f, 0.4f, 0, 0.25f, false},
};
constexpr size_t kCopies = 3;
static_assert(kCopies * std::size(kVoices) > SideBySide::kMaxGroup);

class SideBySideTest : public ModuleFixture {
 protected:
  // The output and, per wire of its input in the order it pulls them, the ladders to evaluate
  // first for the reference (a ladder that reads another comes after it).
  struct Patch {
    SyModuleOutFloatArray* out;
    std::vector<SyModule*> order;
  };

  SyModule* ladder(const Voice& v, size_t k) {
    SyModule* m = make("SyModuleFltMoog1", 48000.0f);
    set(m, "freq", v.freq);
    set(m, "q", v.q);
    set(m, "type", v.type);
    // A signal near full scale with its own shape per voice, so that the ladders differ.
    const float top = 0.3f + 0.06f * float(k % 12);
    if (v.channels == 2)
      driveStereo(m, "smp", TestFeed::ramp(-top, top, 37 + 5 * k), TestFeed::ramp(top, -top, 53 + k));
    else
      drive(m, "smp", TestFeed::ramp(-top, top, 41 + 7 * k));
    if (v.alone) {
      drive(m, "q", TestFeed::ramp(0.0f, 1.0f, 300));
      input(m, "q")->setEnableForceSampleExactMode(1);
    }
    return m;
  }

  Patch build() {
    Patch p;
    p.out = make<SyModuleOutFloatArray>(48000.0f);
    p.out->setEnableBlockMode(1);
    SyInput* bus = input(p.out, "smp");
    for (size_t k = 0; k < kCopies * std::size(kVoices); ++k) {
      const Voice& v = kVoices[k % std::size(kVoices)];
      bus->connect(ladder(v, k), 0)->setLevel(v.level / float(kCopies));
    }
    // A ladder fed by another: the first must be computed before the second reads it.
    SyModule* first = ladder(kVoices[0], 20);
    SyModule* second = make("SyModuleFltMoog1", 48000.0f);
    set(second, "freq", 0.3f);
    set(second, "q", 0.8f);
    input(second, "smp")->connect(first, 0);
    bus->connect(second, 0)->setLevel(0.5f);
    // The wire list is newest first, and that is the order of the pull.
    for (const SyConnection* c = bus->connections; c != nullptr; c = c->next) {
      if (c->module == second) p.order.push_back(first);
      p.order.push_back(c->module);
    }
    p.out->reset();
    return p;
  }

  // The render of a fresh patch in chunks (each at most one block), then the shared state.
  std::vector<float> render(const std::vector<uint32_t>& chunks, bool grouped) {
    const size_t before = created.size();
    setRand15State(1);
    Patch p = build();
    std::vector<float> all;
    for (uint32_t n : chunks) {
      if (!grouped)
        for (SyModule* m : p.order) m->calcBlock(SyModuleOutFloatArray::renderTick(), int32_t(n));
      StandInFloatArray fa(2 * n, 0.0f);
      p.out->calcStereoFloatArray(&fa);
      all.insert(all.end(), fa.storage.begin(), fa.storage.end());
    }
    all.push_back(float(rand15State()));
    while (created.size() > before) {
      host.hostDeleteObject(created.back());
      created.pop_back();
    }
    return all;
  }
};

TEST_F(SideBySideTest, GroupedLaddersGiveTheBitsOfLaddersComputedAlone) {
  const struct {
    const char* name;
    std::vector<uint32_t> chunks;
  } schedules[] = {
      {"blocks of 1", std::vector<uint32_t>(40, 1u)},
      {"blocks of 64", std::vector<uint32_t>(12, 64u)},
      {"blocks of 4096", {4096u, 4096u}},
      {"uneven", {1u, 63u, 65u, 4095u, 3u, 777u}},
  };
  for (const auto& s : schedules) {
    const std::vector<float> alone = render(s.chunks, false);
    const std::vector<float> grouped = render(s.chunks, true);
    double left = 0.0, right = 0.0;
    for (size_t i = 0; i + 1 < alone.size(); i += 2) {
      left += double(alone[i]) * double(alone[i]);
      right += double(alone[i + 1]) * double(alone[i + 1]);
    }
    EXPECT_GT(left, 0.0) << s.name;
    EXPECT_GT(right, 0.0) << s.name;
    ASSERT_EQ(grouped.size(), alone.size());
    EXPECT_EQ(std::memcmp(grouped.data(), alone.data(), alone.size() * sizeof(float)), 0) << s.name;
  }
}

}  // namespace
