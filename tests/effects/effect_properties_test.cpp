// Properties of both effect classes: silence in gives silence (or the documented constant) out,
// extreme parameter values give no NaN or infinity, and a reset returns them to a fresh module's
// behaviour, apart from the state each one keeps across a reset by design (the reverb's lowpass
// memories, the compressor's side-chain history).
#include <cmath>

#include "EffectTest.h"
#include "effects/SyModuleDRCCompressor.h"
#include "effects/SyModuleRevFreeverb.h"

namespace {

using EffectProperties = EffectTest;

// Full-scale test signal: a deterministic ramp of exact values in -1 ... 1 with sign changes.
std::vector<float> loud(int n, int seed) {
  std::vector<float> v;
  for (int t = 0; t < n; ++t) v.push_back(float((t * (29 + seed)) % 129 - 64) / 64.0f);
  return v;
}

const char* const kParameters[2][6] = {
    {"roomsize", "damp", "wet", "dry", "width", "mode"},
    {"threshold", "ratio", "attackspd", "releasespd", "amount", nullptr},
};

TEST_F(EffectProperties, SilenceInGivesSilenceOut) {
  // At the defaults and with every parameter at either end of its range. The compressor's gain
  // output reports unity.
  const float reverbEnds[] = {0.0f, 1.0f};
  const float compressorEnds[] = {-1e30f, 0.0f, 1e30f};
  testing::internal::CaptureStdout();
  for (int cls = 0; cls < 2; ++cls) {
    const auto& ends = cls == 0 ? std::vector<float>(std::begin(reverbEnds), std::end(reverbEnds))
                                : std::vector<float>(std::begin(compressorEnds),
                                                     std::end(compressorEnds));
    for (int p = -1; p < 6; ++p) {
      if (p >= 0 && kParameters[cls][p] == nullptr) continue;
      for (float end : ends) {
        SyModule* m = make(cls == 0 ? "SyModuleRevFreeverb" : "SyModuleDRCCompressor");
        if (p >= 0) set(m, kParameters[cls][p], end);
        if (cls == 0) {
          m->outputs[0]->setNumChannels(2);
          driveStereo(m, "smp", {0.0f}, {0.0f});
        } else {
          drive(m, "smpctl", {0.0f});
        }
        for (int t = 0; t < 3000; ++t) {
          m->calc(tick++, 1);
          const char* what = p >= 0 ? kParameters[cls][p] : "defaults";
          ASSERT_EQ(m->outputs[0]->value[0], 0.0f) << what << " " << end << " at " << t;
          if (cls == 0) {
            ASSERT_EQ(m->outputs[0]->value[1], 0.0f) << what << " " << end << " at " << t;
          } else {
            ASSERT_EQ(m->outputs[1]->value[0], 0.0f) << what << " " << end;
            ASSERT_EQ(m->outputs[2]->value[0], 1.0f) << what << " " << end;
          }
        }
      }
    }
  }
  testing::internal::GetCapturedStdout();
}

TEST_F(EffectProperties, ExtremeParametersGiveFiniteOutputs) {
  // The reverb takes its parameters unlimited, so its extremes are its declared range's ends, in
  // every combination of roomsize, damp and mode with full wet, dry and width; the compressor
  // limits its own, so it gets values far beyond them. Input and side chain play full scale.
  testing::internal::CaptureStdout();
  for (int combo = 0; combo < 8; ++combo) {
    SyModule* m = make("SyModuleRevFreeverb");
    m->outputs[0]->setNumChannels(2);
    set(m, "roomsize", float(combo & 1));
    set(m, "damp", float((combo >> 1) & 1));
    set(m, "mode", 0.0f);
    set(m, "wet", 1.0f);
    set(m, "dry", 1.0f);
    set(m, "width", float(combo & 1));
    driveStereo(m, "smp", loud(4000, 1), loud(4000, 2));
    std::vector<float> out = renderBlocks(m, 6000, 1000);
    set(m, "mode", float((combo >> 2) & 1));  // freeze what has built up
    const std::vector<float> frozen = renderSamples(m, 6000);
    out.insert(out.end(), frozen.begin(), frozen.end());
    for (size_t k = 0; k < out.size(); ++k) ASSERT_TRUE(std::isfinite(out[k])) << combo << " " << k;
  }
  const float extremes[] = {-1e30f, -1.0f, 0.0f, 1e-30f, 1e30f};
  for (int p = 0; p < 5; ++p) {
    for (float x : extremes) {
      for (float rate : {1000.0f, 192000.0f}) {
        SyModule* m = make("SyModuleDRCCompressor");
        m->setMixRate(rate);
        set(m, kParameters[1][p], x);
        drive(m, "smp", loud(500, 3));
        drive(m, "smpctl", loud(700, 4));
        for (int t = 0; t < 3000; ++t) {
          m->calc(tick++, 1);
          for (uint32_t o = 0; o < 3; ++o)
            ASSERT_TRUE(std::isfinite(m->outputs[o]->value[0]))
                << kParameters[1][p] << " " << x << " output " << o << " at " << t;
        }
      }
    }
  }
  testing::internal::GetCapturedStdout();
}

TEST_F(EffectProperties, AResetReverbRendersAsAFreshOneOnceItsLowpassMemoriesAreQuiet) {
  // Reset clears the sample memory (the filters' positions in it no longer matter once it is all
  // zeros) but keeps each comb's lowpass memory, whose residue would leak into the new tail.
  constexpr int kFrames = 2500;
  testing::internal::CaptureStdout();
  auto* used = make<SyModuleRevFreeverb>("SyModuleRevFreeverb");
  auto* fresh = make<SyModuleRevFreeverb>("SyModuleRevFreeverb");
  for (SyModule* m : {static_cast<SyModule*>(used), static_cast<SyModule*>(fresh)}) {
    m->outputs[0]->setNumChannels(2);
    driveStereo(m, "smp", loud(kFrames, 5), loud(kFrames, 6));
  }
  renderSamples(used, 1777);
  used->reset();
  EXPECT_NE(used->model->combLeft[0].filterState, 0.0f);  // kept across the reset
  for (ReverbComb* combs : {used->model->combLeft, used->model->combRight})
    for (int i = 0; i < ReverbModel::kNumCombs; ++i) combs[i].filterState = 0.0f;
  EXPECT_EQ(renderBlocks(used, kFrames, 500), renderBlocks(fresh, kFrames, 500));
  testing::internal::GetCapturedStdout();
}

TEST_F(EffectProperties, AResetCompressorRendersAsAFreshOneOnceItsSideChainWasQuiet) {
  // Reset ends any run but keeps the side-chain history; after 32 quiet steps that history is all
  // zeros, as a fresh module's, and what follows the reset is the same.
  std::vector<float> ctl(400, 0.0f);
  for (int t = 0; t < 120; ++t) ctl[t] = 1.0f;  // an attack, and 32 quiet steps into its hold
  testing::internal::CaptureStdout();
  SyModule* used = make("SyModuleDRCCompressor");
  SyModule* fresh = make("SyModuleDRCCompressor");
  TestFeed* usedSide = drive(used, "smpctl", ctl);
  drive(fresh, "smpctl", ctl);
  for (SyModule* m : {used, fresh}) {
    m->setMixRate(48000.0f);
    drive(m, "smp", loud(300, 7));
  }
  for (int t = 0; t < 152; ++t) step(used);
  ASSERT_NE(static_cast<SyModuleDRCCompressor*>(used)->kernel.state, DRCCompressorKernel::kIdle);
  used->reset();  // also restarts its sources
  ASSERT_EQ(usedSide->next, 0u);
  for (int t = 0; t < 400; ++t) {
    step(used);
    step(fresh);
    for (uint32_t o = 0; o < 3; ++o)
      ASSERT_EQ(used->outputs[o]->value[0], fresh->outputs[o]->value[0]) << o << " at " << t;
  }
  testing::internal::GetCapturedStdout();
}

}  // namespace
