// What a filter and the reverb cost in the silence after a sound: each is fed a second of a loud
// saw and then a minute of silence, and the same 4096-frame block is timed loud (within the
// sound) and silent (at the end of the minute, when every state has decayed towards zero). The
// two rows of a kernel should be close: values decaying into the subnormal range would make the
// silent rows many times slower on most processors.
//
//   build/bench/plexa_tail_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "effects/ReverbModel.h"
#include "filters/FltBiquadRBJKernel.h"
#include "filters/FltMoog1Kernel.h"

namespace {

constexpr uint32_t kFrames = 4096;
constexpr float kRate = 48000.0f;
constexpr uint32_t kLoudBlocks = 12;     // about a second
constexpr uint32_t kSilentBlocks = 704;  // about a minute

// A saw at 110 Hz, full scale, interleaved stereo.
std::vector<float> loudBlock() {
  std::vector<float> in(2 * kFrames);
  for (uint32_t k = 0; k < kFrames; ++k) {
    const float v = float(2.0 * double(k % 436) / 436.0 - 1.0);
    in[2 * k] = in[2 * k + 1] = v;
  }
  return in;
}

// The kernels with one process call on interleaved stereo blocks.
struct Ladder {
  FltMoog1Kernel k;
  Ladder() {
    k.reset();
    k.setFreq(0.3f);
    k.setQ(0.9f);
  }
  void run(const float* in, float* out) { k.processBlock(in, out, kFrames, 2, OutputScale{}); }
};

struct Biquad {
  FltBiquadRBJKernel k;
  Biquad() {
    k.init(kRate);
    k.setFreq(0.3f);
    k.setQ(0.9f);
  }
  void run(const float* in, float* out) { k.processBlock(in, out, kFrames, 2, OutputScale{}); }
};

struct Reverb {
  ReverbModel m;
  Reverb() {
    m.setRoomSize(0.89f);
    m.setDamp(0.85f);
    m.setWet(0.3f);
    m.setDry(0.8f);
    m.setWidth(0.8f);
    m.mute();
  }
  void run(const float* in, float* out) {
    m.processReplacing(in, in + 1, out, out + 1, int32_t(kFrames), 2);
  }
};

// Times the kernel's block loud (silent = false) or after the minute of silence.
template <class K>
void tail(benchmark::State& state, bool silent) {
  K kernel;
  const std::vector<float> loud = loudBlock();
  const std::vector<float> quiet(2 * kFrames, 0.0f);
  std::vector<float> out(2 * kFrames);
  for (uint32_t b = 0; b < kLoudBlocks; ++b) kernel.run(loud.data(), out.data());
  if (silent)
    for (uint32_t b = 0; b < kSilentBlocks; ++b) kernel.run(quiet.data(), out.data());
  const float* in = silent ? quiet.data() : loud.data();
  for (auto _ : state) {
    kernel.run(in, out.data());
    benchmark::DoNotOptimize(out[2 * kFrames - 1]);
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("FltMoog1Kernel/loud", tail<Ladder>, false);
  benchmark::RegisterBenchmark("FltMoog1Kernel/silent", tail<Ladder>, true);
  benchmark::RegisterBenchmark("FltBiquadRBJKernel/loud", tail<Biquad>, false);
  benchmark::RegisterBenchmark("FltBiquadRBJKernel/silent", tail<Biquad>, true);
  benchmark::RegisterBenchmark("ReverbModel/loud", tail<Reverb>, false);
  benchmark::RegisterBenchmark("ReverbModel/silent", tail<Reverb>, true);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
