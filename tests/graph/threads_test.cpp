// Block renders on several threads give the serial render's bits: the benchmark patches, a source
// shared by two branches, a feedback wire, a patch changed between renders, for several thread
// counts and block schedules. The serial render of the same patch, made in the same test from
// the same start (modules built afresh, the shared random state set alike), is the reference.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <cstring>
#include <functional>
#include <vector>

#include "dsp/Rand15.h"
#include "graph/SyRenderThreads.h"
#include "output/SyModuleOutFloatArray.h"
#include "support/ModuleFixture.h"

// Every allocation of this program is counted while gCounting is set. Not in the sanitizer
// builds: their runtimes bring operators new and delete of their own.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define THREADS_TEST_COUNTS_ALLOCATIONS 0
#else
#define THREADS_TEST_COUNTS_ALLOCATIONS 1
#endif
namespace {
std::atomic<bool> gCounting{false};
std::atomic<int> gAllocations{0};
}  // namespace

#if THREADS_TEST_COUNTS_ALLOCATIONS
// The replacements pair malloc with free, which the compiler cannot see through.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t n) {
  if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n != 0 ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
#endif

namespace {

constexpr int32_t kThreadCounts[] = {2, 3, 8, 15};

// The frames of each call of calcStereoFloatArray (each call of up to 4096 frames is one block).
struct Schedule {
  const char* name;
  std::vector<uint32_t> chunks;
};

std::vector<Schedule> schedules(uint32_t scale) {
  return {
      {"blocks of 1", std::vector<uint32_t>(std::max(1u, 96u / scale), 1u)},
      {"blocks of 64", std::vector<uint32_t>(std::max(1u, 24u / scale), 64u)},
      {"blocks of 4096", std::vector<uint32_t>(2, 4096u / scale)},
      // Uneven: a call longer than 4096 frames is cut into 4096 and the rest.
      {"uneven chunks", {1u, 4095u / scale, 0u, 4097u / scale, 777u / scale, 3u}},
  };
}

class ThreadsTest : public ModuleFixture {
 protected:
  void TearDown() override {
    threads()->setNumThreads(1);
    ModuleFixture::TearDown();
  }

  SyRenderThreads* threads() {
    if (setting == nullptr) {
      setting = static_cast<SyRenderThreads*>(plexa::findTemplate("SyRenderThreads")->kroNewObject());
      created.push_back(setting);
    }
    return setting;
  }

  SyModule* module(const char* cls) { return make(cls, 48000.0f); }

  SyModuleOutFloatArray* outputOf(SyModule* last) {
    auto* out = make<SyModuleOutFloatArray>(48000.0f);
    out->setEnableBlockMode(1);
    input(out, "smp")->connect(last, 0);
    return out;
  }

  // The render of a patch built afresh by `build` (which answers its output module), on n
  // threads, in the chunks of the schedule; `between` runs after the first half of the chunks.
  std::vector<float> render(const std::function<SyModuleOutFloatArray*()>& build, int32_t n,
                            const Schedule& s, const std::function<void()>& between = {}) {
    threads()->setNumThreads(n);
    EXPECT_EQ(threads()->getNumThreads(), n);
    const size_t before = created.size();
    setRand15State(1);
    SyModuleOutFloatArray* out = build();
    out->reset();
    std::vector<float> all;
    for (size_t k = 0; k < s.chunks.size(); ++k) {
      if (k == s.chunks.size() / 2 && between) between();
      StandInFloatArray fa(2 * s.chunks[k], 0.0f);
      out->calcStereoFloatArray(&fa);
      all.insert(all.end(), fa.storage.begin(), fa.storage.end());
    }
    all.push_back(float(rand15State()));  // the shared state must end where the serial one does
    // The patch goes: the next render builds its own.
    while (created.size() > before) {
      host.hostDeleteObject(created.back());
      created.pop_back();
    }
    return all;
  }

  // Every thread count and schedule against the serial render.
  void expectSerialBits(const std::function<SyModuleOutFloatArray*()>& build, uint32_t scale = 1,
                        const std::function<void()>& between = {}) {
    for (const Schedule& s : schedules(scale)) {
      const std::vector<float> serial = render(build, 1, s, between);
      double energy = 0.0;
      for (float x : serial) energy += double(x) * double(x);
      EXPECT_GT(energy, 0.0) << s.name << ": a silent patch would prove nothing";
      for (int32_t n : kThreadCounts) {
        const std::vector<float> parallel = render(build, n, s, between);
        ASSERT_EQ(parallel.size(), serial.size());
        EXPECT_EQ(std::memcmp(parallel.data(), serial.data(), serial.size() * sizeof(float)), 0)
            << s.name << " on " << n << " threads";
      }
    }
  }

  // B3: a square through a jittered biquad, a delay with feedback, a stereo reverb.
  SyModuleOutFloatArray* b3() {
    SyModule* square = module("SyModuleOscPulsePure");
    set(square, "pitch", 220.0f);
    set(square, "volume", 0.5f);
    set(square, "pulsewidth", 0.5f);
    SyModule* lowpass = module("SyModuleFltBiquadRBJ");
    set(lowpass, "freq", 2000.0f / 12000.0f);
    set(lowpass, "q", 0.7f);
    input(lowpass, "smp")->connect(square, 0);
    SyModule* delay = module("SyModuleDlySimple");
    set(delay, "millisec", 25.0f);
    set(delay, "feedback", 0.5f);
    set(delay, "amount", 0.5f);
    input(delay, "smp")->connect(lowpass, 0);
    SyModule* reverb = stereoReverb();
    input(reverb, "smp")->connect(delay, 0);
    return outputOf(reverb);
  }

  SyModule* stereoReverb() {
    SyModule* reverb = module("SyModuleRevFreeverb");
    set(reverb, "roomsize", 0.89f);
    set(reverb, "wet", 0.3f);
    reverb->getOutputById(0)->setNumChannels(2);
    input(reverb, "smp")->setNumChannels(2);
    return reverb;
  }

  // One B4 voice: a band-limited saw through its own ladder, into the bus at 1/n.
  SyModule* voice(int k, int n, SyInput* bus) {
    SyModule* saw = module("SyModuleOscSawDSFBLIT");
    set(saw, "pitch", float(55.0 * std::pow(2.0, k * std::min(1.0, 64.0 / n) / 12.0)));
    set(saw, "volume", 0.5f);
    SyModule* ladder = module("SyModuleFltMoog1");
    set(ladder, "freq", 0.06f);
    set(ladder, "q", 0.5f);
    input(ladder, "smp")->connect(saw, 0);
    bus->connect(ladder, 0)->setLevel(1.0f / float(n));
    return ladder;
  }

  // B4: n voices summed into a stereo reverb.
  SyModuleOutFloatArray* b4(int n) {
    SyModule* reverb = stereoReverb();
    for (int k = 0; k < n; ++k) voice(k, n, input(reverb, "smp"));
    return outputOf(reverb);
  }

  SyRenderThreads* setting = nullptr;
};

TEST_F(ThreadsTest, TheCountIsLimitedAndSharedByEveryInstance) {
  const struct {
    int32_t asked, got;
  } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {4, 4}, {1000, SyRenderThreads::kMaxThreads}, {2, 2}};
  for (const auto& c : cases) {
    threads()->setNumThreads(c.asked);
    EXPECT_EQ(threads()->getNumThreads(), c.got) << c.asked;
  }
  auto* other = static_cast<SyRenderThreads*>(plexa::findTemplate("SyRenderThreads")->kroNewObject());
  created.push_back(other);
  EXPECT_EQ(other->getNumThreads(), 2);
}

TEST_F(ThreadsTest, B3) {
  expectSerialBits([&] { return b3(); });
}

TEST_F(ThreadsTest, B4OfOneAndFourVoices) {
  for (int n : {1, 4}) expectSerialBits([&] { return b4(n); });
}

TEST_F(ThreadsTest, B4Of32Voices) {
  expectSerialBits([&] { return b4(32); }, 2);
}

TEST_F(ThreadsTest, B4Of256Voices) {
  expectSerialBits([&] { return b4(256); }, 8);
}

// One saw read by a ladder and a biquad, both into one mixer: the saw runs once, before both.
TEST_F(ThreadsTest, ASourceSharedByTwoBranches) {
  expectSerialBits([&] {
    SyModule* saw = module("SyModuleOscSawDSFBLIT");
    set(saw, "pitch", 110.0f);
    SyModule* ladder = module("SyModuleFltMoog1");
    set(ladder, "freq", 0.1f);
    input(ladder, "smp")->connect(saw, 0);
    SyModule* biquad = module("SyModuleFltBiquadRBJ");
    set(biquad, "freq", 0.3f);
    input(biquad, "smp")->connect(saw, 0);
    SyModule* mix = module("SyModuleMix4");
    input(mix, "smp1")->connect(ladder, 0);
    input(mix, "smp2")->connect(biquad, 0);
    input(mix, "smp3")->connect(saw, 0)->setLevel(0.25f);
    return outputOf(mix);
  });
}

// The mixer reads the shaper that it feeds: a feedback wire, read a block late. Beside it a
// second branch of its own, so that there is something to run in parallel.
TEST_F(ThreadsTest, AFeedbackWire) {
  expectSerialBits([&] {
    SyModule* saw = module("SyModuleOscSawDSFBLIT");
    set(saw, "pitch", 220.0f);
    SyModule* ladder = module("SyModuleFltMoog1");
    set(ladder, "freq", 0.2f);
    input(ladder, "smp")->connect(saw, 0);
    SyModule* pulse = module("SyModuleOscPulsePure");
    set(pulse, "pitch", 330.0f);
    SyModule* biquad = module("SyModuleFltBiquadRBJ");
    set(biquad, "freq", 0.1f);
    input(biquad, "smp")->connect(pulse, 0);
    SyModule* mix = module("SyModuleMix4");
    input(mix, "smp1")->connect(ladder, 0);
    input(mix, "smp2")->connect(biquad, 0);
    SyModule* shaper = module("SyModuleWSTanh");
    input(shaper, "smp")->connect(mix, 0);
    input(mix, "smp3")->connect(shaper, 0)->setLevel(0.6f);
    SyModule* late = module("SyModuleFltMoog1");  // pulled after the loop, from the shaper
    input(late, "smp")->connect(shaper, 0);
    return outputOf(late);
  });
}

// Between two renders a voice is added, another is cut off, and a third wire is pointed at a
// new saw: the plan follows.
TEST_F(ThreadsTest, APatchWhoseShapeChangesBetweenRenders) {
  SyModule* reverb = nullptr;
  SyConnection* first = nullptr;
  SyModule* ladder = nullptr;
  expectSerialBits(
      [&] {
        reverb = stereoReverb();
        SyInput* bus = input(reverb, "smp");
        for (int k = 0; k < 6; ++k) ladder = voice(k, 6, bus);
        first = bus->connections;
        return outputOf(reverb);
      },
      4,
      [&] {
        input(reverb, "smp")->disconnect(first);
        voice(9, 6, input(reverb, "smp"));
        SyModule* saw = module("SyModuleOscSawDSFBLIT");
        set(saw, "pitch", 777.0f);
        input(ladder, "smp")->connections->replaceSource(saw, 0);
      });
}

// A sample-and-hold draws as its glides end, a count known only as it runs: its patch renders
// serially on any thread count (the same bits), and the console says so once.
TEST_F(ThreadsTest, APatchWithAnUnknownNumberOfDrawsRendersSerially) {
  expectSerialBits([&] {
    SyModule* shi = module("SyModuleOscSHI");
    set(shi, "minspd", 1.0f);
    set(shi, "maxspd", 3.0f);
    SyModule* ladder = module("SyModuleFltMoog1");
    input(ladder, "smp")->connect(shi, 0);
    return outputOf(ladder);
  }, 4);
  const std::string once = "draws an unknown number of random values";
  const size_t at = host.console.find(once);
  EXPECT_NE(at, std::string::npos) << host.console;
}

}  // namespace

namespace {

// A script may evaluate part of the patch itself with the tick the output is about to use: the
// output then reads that part instead of evaluating it, which the plan does not know. That tick
// renders serially (the same bits), and the console says so.
TEST_F(ThreadsTest, AModuleEvaluatedEarlierInTheTickKeepsThatTickSerial) {
  SyModule* ladder = nullptr;
  expectSerialBits(
      [&] {
        SyModule* reverb = stereoReverb();
        for (int k = 0; k < 4; ++k) ladder = voice(k, 4, input(reverb, "smp"));
        return outputOf(reverb);
      },
      4, [&] { ladder->calcBlock(SyModuleOutFloatArray::renderTick(), 64); });
  EXPECT_NE(host.console.find("a module was already evaluated in this tick"), std::string::npos)
      << host.console;
}

}  // namespace

namespace {

// Threads are started by setNumThreads; the render itself, the plan's rebuild after a change
// among it, allocates nothing on any thread.
TEST_F(ThreadsTest, ARenderAllocatesNothing) {
  if (!THREADS_TEST_COUNTS_ALLOCATIONS) GTEST_SKIP() << "allocations are counted in the plain build";
  threads()->setNumThreads(8);
  SyModule* reverb = stereoReverb();
  for (int k = 0; k < 16; ++k) voice(k, 16, input(reverb, "smp"));
  SyModuleOutFloatArray* out = outputOf(reverb);
  out->reset();
  StandInFloatArray fa(2 * 3 * 4096 + 2 * 100, 0.0f);
  out->calcStereoFloatArray(&fa);
  voice(20, 16, input(reverb, "smp"));  // a new wire: the next render plans again
  gAllocations = 0;
  gCounting = true;
  out->calcStereoFloatArray(&fa);
  gCounting = false;
  EXPECT_EQ(gAllocations.load(), 0);
}

}  // namespace
