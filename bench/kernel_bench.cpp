// The kernels the benchmark patches spend their time in, each fed a signal as in its patch (the
// module benchmarks run at the defaults with nothing wired in, where a filter sees only zeros):
// one 4096-frame block an iteration, the settings of B2 to B4.
//
//   build/bench/plexa_kernel_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "effects/DlySimpleKernel.h"
#include "effects/ReverbModel.h"
#include "filters/Flt303Kernel.h"
#include "filters/FltBiquadRBJKernel.h"
#include "filters/FltMoog1Kernel.h"
#include "sources/OscSawDSFBLITKernel.h"
#include "sources/OscSinePureKernel.h"

namespace {

constexpr uint32_t kFrames = 4096;
constexpr float kRate = 48000.0f;

// A saw at 110 Hz, half scale, `channels` interleaved channels.
std::vector<float> sawBlock(uint32_t channels) {
  std::vector<float> in(channels * kFrames);
  for (uint32_t k = 0; k < kFrames; ++k)
    for (uint32_t ch = 0; ch < channels; ++ch)
      in[channels * k + ch] = float(double(k % 436) / 436.0 - 0.5);
  return in;
}

// Times block after block of `run(in, out)` on the saw.
template <class Run>
void timeBlocks(benchmark::State& state, uint32_t channels, Run run) {
  const std::vector<float> in = sawBlock(channels);
  std::vector<float> out(channels * kFrames);
  for (auto _ : state) {
    run(in.data(), out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}

// The ladder of B2 (cutoff 0.05, resonance 0.5), mono.
void Ladder(benchmark::State& state) {
  FltMoog1Kernel k;
  k.reset();
  k.setFreq(0.05f);
  k.setQ(0.5f);
  timeBlocks(state, 1, [&](const float* in, float* out) {
    k.processBlock(in, out, kFrames, 1, OutputScale{});
  });
}

// The ladder on a stereo signal.
void LadderStereo(benchmark::State& state) {
  FltMoog1Kernel k;
  k.reset();
  k.setFreq(0.05f);
  k.setQ(0.5f);
  timeBlocks(state, 2, [&](const float* in, float* out) {
    k.processBlock(in, out, kFrames, 2, OutputScale{});
  });
}

// range(0) ladders of B4 (cutoff 0.06, resonance 0.5), mono, side by side in one loop, each on its
// own stream as the block plan runs them; range(1) picks the vectors (0 the best the processor
// has, 1 SSE2, 2 AVX2). Items are ladder frames.
void LaddersSideBySide(benchmark::State& state) {
  const uint32_t count = uint32_t(state.range(0));
  const auto vectors = FltMoog1Kernel::Vectors(state.range(1));
  std::vector<FltMoog1Kernel> kernels(count);
  std::vector<uint32_t> streams(count);
  const std::vector<float> in = sawBlock(1);
  std::vector<float> out(count * kFrames);
  std::vector<FltMoog1Kernel::Lane> lanes;
  for (uint32_t l = 0; l < count; ++l) {
    kernels[l].reset();
    kernels[l].setFreq(0.06f);
    kernels[l].setQ(0.5f);
    streams[l] = 1u + 7919u * l;
    lanes.push_back({&kernels[l], in.data(), out.data() + l * kFrames, OutputScale{}, &streams[l]});
  }
  for (auto _ : state) {
    FltMoog1Kernel::processBlocks(lanes.data(), count, kFrames, 1, vectors);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kFrames * count);
}

// The band-limited saw at a pitch of B2 (110 Hz) or B4 (55 Hz x 2^(7/12)).
void DSFSaw(benchmark::State& state, float hz) {
  OscSawDSFBLITKernel k;
  k.reset();
  k.setVolume(0.5f);
  k.setFrequency(hz, kRate);
  const std::vector<float> sync(1, 0.0f);
  std::vector<float> syncOut(kFrames);
  timeBlocks(state, 1, [&](const float*, float* out) {
    k.processBlock(sync.data(), 0, OscKernel::SyncTest{}, out, OutputScale{}, syncOut.data(),
                   OutputScale{}, kFrames);
  });
}

// The sine of B1 (440 Hz, volume 0.5): its free-running block, and the same frames one step at a
// time as per-sample evaluation takes them.
void Sine(benchmark::State& state) {
  OscSinePureKernel k;
  k.reset();
  k.setVolume(0.5f);
  k.setFrequency(440.0f, kRate);
  timeBlocks(state, 1, [&](const float*, float* out) {
    k.processFreeRunning(out, OutputScale{}, kFrames);
  });
}

void SineSteps(benchmark::State& state) {
  OscSinePureKernel k;
  k.reset();
  k.setVolume(0.5f);
  k.setFrequency(440.0f, kRate);
  timeBlocks(state, 1, [&](const float*, float* out) {
    bool wrapped;
    for (uint32_t f = 0; f < kFrames; ++f) out[f] = float(k.process(false, 1, wrapped));
  });
}

// The bass-line filter, mono, one trigger at the start.
void TB303(benchmark::State& state) {
  Flt303Kernel k;
  k.init(kRate);
  k.setFreq(0.3f);
  k.setQ(0.8f);
  k.setEnvMod(0.5f);
  k.setEnvDecay(0.3f);
  k.setTrigger(1.0f);
  timeBlocks(state, 1, [&](const float* in, float* out) {
    k.processBlock(in, out, kFrames, 1, OutputScale{});
  });
}

// The biquad low-pass of B3.
void Biquad(benchmark::State& state) {
  FltBiquadRBJKernel k;
  k.init(kRate);
  k.setType(0.0f);
  k.setFreq(2000.0f / 12000.0f);
  k.setQ(0.7f);
  timeBlocks(state, 1, [&](const float* in, float* out) {
    k.processBlock(in, out, kFrames, 1, OutputScale{});
  });
}

// The delay of B3: 250 ms, feedback and amount 0.5.
void Delay(benchmark::State& state) {
  DlySimpleKernel k;
  k.setRate(kRate);
  k.setMillisec(250.0f);
  k.setFeedback(0.5f);
  k.setAmount(0.5f);
  k.clear();
  timeBlocks(state, 1, [&](const float* in, float* out) {
    k.processBlock(in, out, kFrames, 1, OutputScale{});
  });
}

// The reverb of B3 and B4, stereo in and out.
void Reverb(benchmark::State& state) {
  auto* m = new ReverbModel;
  m->setRoomSize(0.89f);
  m->setDamp(0.85f);
  m->setWet(0.3f);
  m->setDry(0.8f);
  m->setWidth(0.8f);
  m->mute();
  timeBlocks(state, 2, [&](const float* in, float* out) {
    m->processReplacing(in, in + 1, out, out + 1, int32_t(kFrames), 2);
  });
  delete m;
}

}  // namespace

BENCHMARK(Ladder);
BENCHMARK(LadderStereo);
BENCHMARK(LaddersSideBySide)->ArgsProduct({{4, 8, 16, 32}, {0, 1, 2}});
BENCHMARK_CAPTURE(DSFSaw, b2, 110.0f);
BENCHMARK_CAPTURE(DSFSaw, b4, 82.40689f);
BENCHMARK(Sine);
BENCHMARK(SineSteps);
BENCHMARK(TB303);
BENCHMARK(Biquad);
BENCHMARK(Delay);
BENCHMARK(Reverb);

BENCHMARK_MAIN();
