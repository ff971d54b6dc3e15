// The compressor: its ports, the RMS window and detector to the bit, a whole attack, hold and
// release to the bit, the limits of its parameters, the side-chain edges and its state machine.
#include <cmath>

#include "EffectTest.h"
#include "effects/SyModuleDRCCompressor.h"
#include "EffectReference.inc"

namespace {

constexpr const char* kCompressor = "SyModuleDRCCompressor";

class CompressorTest : public EffectTest {
 protected:
  // A compressor at 48 kHz on a constant smp, its side chain played from `ctl`.
  SyModuleDRCCompressor* compressor(std::vector<float> ctl, float smp = 0.8f) {
    auto* m = make<SyModuleDRCCompressor>(kCompressor);
    m->setMixRate(48000.0f);
    set(m, "smp", smp);
    side = drive(m, "smpctl", std::move(ctl));
    return m;
  }
  static float env(const SyModule* m) { return m->outputs[1]->value[0]; }
  static float gain(const SyModule* m) { return m->outputs[2]->value[0]; }

  TestFeed* side = nullptr;
};

// The side chain of the reference run: 150 steps at 1, then 150 at 0.
std::vector<float> burst() {
  std::vector<float> v(300, 0.0f);
  for (int t = 0; t < 150; ++t) v[t] = 1.0f;
  return v;
}

TEST_F(CompressorTest, InitDeclaresSevenInputsAndThreeOutputs) {
  struct Row { const char* name; int32_t mode; float min, max, reset; };
  constexpr int32_t BE = SYPORT_MODE_BE, SE = SYPORT_MODE_SE;
  const Row rows[] = {
      {"smp", SE, -1, 1, 0},           {"smpctl", SE, -1, 1, 0},
      {"threshold", BE, 0.001f, 1, 0.5f}, {"ratio", BE, 1, 100, 4},
      {"attackspd", BE, 0.1f, 500, 2}, {"releasespd", BE, 0.1f, 500, 2},
      {"amount", BE, 0, 1, 1},
  };
  SyModule* m = make(kCompressor);
  ASSERT_EQ(m->numInputs, 7u);
  for (uint32_t i = 0; i < 7; ++i) {
    const SyInput* in = m->inputs[i];
    EXPECT_STREQ(in->name->chars(), rows[i].name);
    EXPECT_EQ(in->mode, rows[i].mode) << rows[i].name;
    EXPECT_EQ(in->minResetValue, rows[i].min) << rows[i].name;
    EXPECT_EQ(in->maxResetValue, rows[i].max) << rows[i].name;
    EXPECT_EQ(in->resetValue, rows[i].reset) << rows[i].name;
    EXPECT_EQ(in->numChannels, 1u) << rows[i].name;
  }
  const char* outputs[] = {"smp", "env", "gain"};
  ASSERT_EQ(m->numOutputs, 3u);
  for (uint32_t o = 0; o < 3; ++o) {
    EXPECT_STREQ(m->outputs[o]->name->chars(), outputs[o]);
    EXPECT_EQ(m->outputs[o]->mode, SE);
    EXPECT_EQ(m->outputs[o]->numChannels, 1u);
  }
}

TEST_F(CompressorTest, TheWindowIsAHalfSineScaledToSumTo32) {
  // kRmsWindow from make_reference.py: the angle and the sum in binary32, each sine and the
  // scale factor rounded.
  make(kCompressor);  // init builds it
  double sum = 0.0;
  for (int k = 0; k < 32; ++k) {
    EXPECT_EQ(DRCCompressorKernel::rmsWindow[k], kRmsWindow[k]) << k;
    sum += DRCCompressorKernel::rmsWindow[k];
    EXPECT_LE(DRCCompressorKernel::rmsWindow[k], DRCCompressorKernel::rmsWindow[16]) << k;
  }
  EXPECT_NEAR(sum, 32.0, 1e-5);
}

TEST_F(CompressorTest, ASideChainJumpingToOneFirstExceedsHalfOnTheTwelfthStep) {
  // kRmsAfterAJump from make_reference.py: the newest value has weight 0, so the first step
  // reads 0; the twelfth, 0.534757, is the first above 0.5 and fixes damp.
  const float* rms = kRmsAfterAJump;
  auto* m = compressor({1.0f});
  for (int t = 0; t < 11; ++t) {
    step(m);
    EXPECT_EQ(env(m), rms[t]) << t;
    EXPECT_EQ(m->kernel.state, DRCCompressorKernel::kIdle) << t;
  }
  testing::internal::CaptureStdout();
  step(m);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "xxx comp rmsSmp=0.534757 ratio=4.000000 damp=0.233751\n");
  EXPECT_EQ(env(m), rms[11]);
  EXPECT_EQ(m->kernel.state, DRCCompressorKernel::kAttack);
  EXPECT_EQ(m->kernel.damp, kDampAfterAJump);
  EXPECT_EQ(gain(m), 1.0f);  // the attack's first step is still at unity
  for (int t = 12; t < 14; ++t) {
    step(m);
    EXPECT_EQ(env(m), rms[t]) << t;
  }
  // A constant side chain settles at its magnitude.
  for (int t = 14; t < 40; ++t) step(m);
  EXPECT_EQ(env(m), 1.0f);
}

// Attack over 96 steps (2 ms at 48 kHz), hold, the rms decaying once the side chain stops, the
// release over 96 steps, idle again; amount 0.75 and an smp output level 0.9 offset 0.01.
TEST_F(CompressorTest, AttackHoldAndReleaseToTheBit) {
  // kCompressorPicks and kCompressorChecksum from make_reference.py.
  auto* m = compressor(burst());
  set(m, "amount", 0.75f);
  m->outputs[0]->setLevel(0.9f);
  m->outputs[0]->setOffset(0.01f);
  std::vector<float> all;
  std::vector<int32_t> states;
  testing::internal::CaptureStdout();  // the attack's console line
  for (int t = 0; t < 300; ++t) {
    step(m);
    all.insert(all.end(), {smp(m), env(m), gain(m)});
    states.push_back(m->kernel.state);
  }
  testing::internal::GetCapturedStdout();
  for (const CompressorPick& p : kCompressorPicks) {
    EXPECT_EQ(all[3 * p.step], p.smp) << p.step;
    EXPECT_EQ(all[3 * p.step + 1], p.env) << p.step;
    EXPECT_EQ(all[3 * p.step + 2], p.gain) << p.step;
    EXPECT_EQ(states[p.step], p.state) << p.step;
  }
  EXPECT_EQ(fnv(all), kCompressorChecksum);
}

TEST_F(CompressorTest, BlockEvaluationEqualsPerSampleEvaluation) {
  // The block loop over the buffers gives what the steps one by one give.
  std::vector<float> perSample, blocks;
  testing::internal::CaptureStdout();
  auto* a = compressor(burst());
  auto* b = compressor(burst());
  for (SyModule* m : {static_cast<SyModule*>(a), static_cast<SyModule*>(b)}) {
    set(m, "amount", 0.75f);
    m->outputs[0]->setLevel(0.9f);
  }
  for (int t = 0; t < 320; ++t) {
    step(a);
    for (uint32_t o = 0; o < 3; ++o) perSample.push_back(a->outputs[o]->value[0]);
  }
  for (int done = 0; done < 320; done += 64) {
    b->calcBlock(tick++, 64);
    for (int f = 0; f < 64; ++f)
      for (uint32_t o = 0; o < 3; ++o) blocks.push_back(b->outputs[o]->buffer[f]);
  }
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(perSample, blocks);
}

TEST_F(CompressorTest, AnUnconnectedSideChainNeverCompresses) {
  auto* m = make<SyModuleDRCCompressor>(kCompressor);
  drive(m, "smp", {0.9f, -1.0f, 0.25f, 3.0f});
  for (int t = 0; t < 200; ++t) {
    const float in = std::vector<float>{0.9f, -1.0f, 0.25f, 3.0f}[t % 4];
    ASSERT_EQ(step(m), in) << t;
    ASSERT_EQ(env(m), 0.0f);
    ASSERT_EQ(gain(m), 1.0f);
    ASSERT_EQ(m->kernel.state, DRCCompressorKernel::kIdle);
  }
}

TEST_F(CompressorTest, AmountZeroPassesTheSignalWhileEnvAndGainStillReport) {
  auto* m = compressor({1.0f});
  set(m, "amount", 0.0f);
  testing::internal::CaptureStdout();
  for (int t = 0; t < 200; ++t) ASSERT_EQ(step(m), 0.8f) << t;
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(env(m), 1.0f);
  EXPECT_EQ(gain(m), 0x1.deb8ecp-3f);
}

TEST_F(CompressorTest, EveryChannelOfSmpIsCompressedAlike) {
  // Channel 1 of a stereo smp comes out as a mono compressor's channel 0 fed the same values.
  auto* stereo = compressor(burst());
  driveStereo(stereo, "smp", {0.8f, 0.3f}, {-0.6f, 0.7f});
  stereo->outputs[0]->setNumChannels(2);
  auto* mono = compressor(burst());
  drive(mono, "smp", {-0.6f, 0.7f});
  testing::internal::CaptureStdout();
  for (int t = 0; t < 300; ++t) {
    step(stereo);
    step(mono);
    ASSERT_EQ(stereo->outputs[0]->value[1], smp(mono)) << t;
  }
  testing::internal::GetCapturedStdout();
}

TEST_F(CompressorTest, TheSideChainAveragesItsChannels) {
  // 0.4 and -0.4 average to 0 and never trigger; no channels at all give 0 x (1 / 0), a NaN
  // level that never exceeds the threshold either.
  auto* m = make<SyModuleDRCCompressor>(kCompressor);
  set(m, "smp", 0.5f);
  driveStereo(m, "smpctl", {0.4f}, {-0.4f});
  auto* none = make<SyModuleDRCCompressor>(kCompressor);
  set(none, "smp", 0.5f);
  input(none, "smpctl")->setNumChannels(0);
  for (int t = 0; t < 100; ++t) {
    EXPECT_EQ(step(m), 0.5f);
    EXPECT_EQ(env(m), 0.0f);
    EXPECT_EQ(step(none), 0.5f);
    EXPECT_TRUE(std::isnan(env(none)));
    EXPECT_EQ(gain(none), 1.0f);
    EXPECT_EQ(none->kernel.state, DRCCompressorKernel::kIdle);
  }
}

TEST_F(CompressorTest, ParametersBeyondTheirLimitsActAsTheLimits) {
  // The side chain 1.5 for 200 steps then 0, so that every limit changes the outcome.
  std::vector<float> ctl(400, 0.0f);
  for (int t = 0; t < 200; ++t) ctl[t] = 1.5f;
  const struct { const char* name; float beyond, limit; } cases[] = {
      {"threshold", 0.001f, 0.01f}, {"threshold", 5.0f, 1.0f},  {"ratio", 0.5f, 1.0f},
      {"ratio", 1000.0f, 100.0f},   {"attackspd", 1000.0f, 500.0f}, {"attackspd", 0.01f, 0.1f},
      {"releasespd", 1000.0f, 500.0f}, {"releasespd", 0.0f, 0.1f}, {"amount", 2.0f, 1.0f},
      {"amount", -1.0f, 0.0f},
  };
  testing::internal::CaptureStdout();
  for (const auto& c : cases) {
    auto* beyond = compressor(ctl);
    auto* limit = compressor(ctl);
    set(beyond, c.name, c.beyond);
    set(limit, c.name, c.limit);
    bool compressed = false;
    for (int t = 0; t < 400; ++t) {
      step(beyond);
      step(limit);
      ASSERT_EQ(smp(beyond), smp(limit)) << c.name << " " << c.beyond << " at " << t;
      ASSERT_EQ(gain(beyond), gain(limit)) << c.name << " " << c.beyond << " at " << t;
      compressed = compressed || gain(limit) < 1.0f;
    }
    EXPECT_TRUE(compressed) << c.name << " " << c.beyond;
  }
  testing::internal::GetCapturedStdout();
}

TEST_F(CompressorTest, ARiseDuringAReleaseWaitsForTheReleaseToEnd) {
  // Two compressors on the reference burst; in one the side chain comes back at full level as
  // soon as the release has begun. The release runs to its end all the same; the next step
  // starts a new attack.
  auto* calm = compressor(burst());
  auto* rising = compressor(burst());
  testing::internal::CaptureStdout();
  while (rising->kernel.state != DRCCompressorKernel::kRelease) {
    step(calm);
    step(rising);
  }
  TestFeed* s = side;  // rising's side chain
  s->play({1.0f});
  while (rising->kernel.state == DRCCompressorKernel::kRelease) {
    step(calm);
    step(rising);
    ASSERT_EQ(gain(rising), gain(calm));
  }
  EXPECT_EQ(calm->kernel.state, DRCCompressorKernel::kIdle);
  EXPECT_EQ(rising->kernel.state, DRCCompressorKernel::kIdle);
  step(rising);
  const std::string line = testing::internal::GetCapturedStdout();
  EXPECT_EQ(rising->kernel.state, DRCCompressorKernel::kAttack);
  EXPECT_EQ(rising->kernel.damp, float(1.0 / ((double(env(rising)) / 0.5) * 4.0)));
  EXPECT_NE(line.rfind("xxx comp rmsSmp=1.000000 ratio=4.000000 damp=0.125000\n"),
            std::string::npos);
}

TEST_F(CompressorTest, ResetEndsTheRunButKeepsTheHistoryAndTheGainFactor) {
  auto* m = compressor({1.0f});
  testing::internal::CaptureStdout();
  for (int t = 0; t < 40; ++t) step(m);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(m->kernel.state, DRCCompressorKernel::kAttack);
  const std::vector<float> history(m->kernel.history, m->kernel.history + 32);
  const int32_t index = m->kernel.historyIndex;
  const float damp = m->kernel.damp;
  m->reset();
  EXPECT_EQ(m->kernel.state, DRCCompressorKernel::kIdle);
  EXPECT_EQ(m->kernel.progress, 0.0f);
  EXPECT_EQ(std::vector<float>(m->kernel.history, m->kernel.history + 32), history);
  EXPECT_EQ(m->kernel.historyIndex, index);
  EXPECT_EQ(m->kernel.damp, damp);
}

TEST_F(CompressorTest, ANaNSpeedEndsItsRunInsteadOfHoldingItForEver) {
  // A NaN attack or release speed makes a NaN step; the run counts as over, so the gain stays a
  // number and the compressor comes back to unity once the side chain is quiet.
  auto* m = compressor(burst());
  set(m, "attackspd", NAN);
  set(m, "releasespd", NAN);
  testing::internal::CaptureStdout();
  for (int t = 0; t < 600; ++t) {
    step(m);
    ASSERT_FALSE(std::isnan(gain(m))) << t;
    ASSERT_FALSE(std::isnan(smp(m))) << t;
  }
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(m->kernel.state, DRCCompressorKernel::kIdle);
  EXPECT_EQ(gain(m), 1.0f);
}

}  // namespace
