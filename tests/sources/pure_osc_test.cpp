// The seven pure oscillators: their ports, their waveforms to the bit, and block evaluation.
#include <cmath>
#include <cstring>
#include <iterator>

#include "OscTest.h"

namespace {

#include "PureOscReference.inc"

using PureOscTest = OscTest;

bool isSine(const char* name) { return std::strcmp(name, "SyModuleOscSinePure") == 0; }

TEST_F(PureOscTest, InitDeclaresThePortsOfEachClass) {
  struct Row { const char* name; int32_t mode; float min, max, reset; };
  constexpr int32_t BE = SYPORT_MODE_BE, SE = SYPORT_MODE_SE;
  const Row volume = {"volume", BE, -4, 4, 1}, pitch = {"pitch", BE, 5, 2000, 440};
  const Row phase = {"phase", BE, 0, 1, 0}, width = {"pulsewidth", BE, 0, 1, 0.5f};
  const Row sync = {"sync", SE, 0, 1, 0};
  const struct { const char* cls; std::vector<Row> inputs; } cases[] = {
      {"SyModuleOscSinePure", {volume, pitch, phase, {"sync", BE, 0, 1, 0}}},
      {"SyModuleOscPulsePure", {volume, pitch, phase, width, sync}},
      {"SyModuleOscPulsePureOversample", {volume, pitch, phase, width, sync}},
      {"SyModuleOscTriPure", {volume, pitch, phase, sync}},
      {"SyModuleOscTriPureOversample", {volume, pitch, phase, sync}},
      {"SyModuleOscSawPure", {volume, {"pitch", BE, 0, 2000, 440}, phase, sync}},
      {"SyModuleOscSawPureOversample", {volume, pitch, phase, sync}},
  };
  for (const auto& c : cases) {
    SyModuleOsc* m = osc(c.cls);
    ASSERT_EQ(m->numInputs, c.inputs.size()) << c.cls;
    for (uint32_t i = 0; i < m->numInputs; ++i) {
      const SyInput* in = m->inputs[i];
      const Row& r = c.inputs[i];
      EXPECT_STREQ(in->name->chars(), r.name) << c.cls << " " << i;
      EXPECT_EQ(in->mode, r.mode) << c.cls << " " << r.name;
      EXPECT_EQ(in->minResetValue, r.min) << c.cls << " " << r.name;
      EXPECT_EQ(in->maxResetValue, r.max) << c.cls << " " << r.name;
      EXPECT_EQ(in->resetValue, r.reset) << c.cls << " " << r.name;
      EXPECT_EQ(in->numChannels, 1u) << c.cls << " " << r.name;
    }
    ASSERT_EQ(m->numOutputs, 2u) << c.cls;
    EXPECT_STREQ(m->outputs[0]->name->chars(), "smp");
    EXPECT_STREQ(m->outputs[1]->name->chars(), "sync");
    EXPECT_EQ(m->outputs[0]->mode, SE);
    EXPECT_EQ(m->outputs[1]->mode, SE);
  }
}

TEST_F(PureOscTest, TheSineStartsAtZeroAndStepsByTwoPiTimes440Over8000) {
  // python3: float32(math.sin(440 / 8000 * 6.283185307179586)) = 0.33873793482780457
  SyModuleOsc* m = osc("SyModuleOscSinePure");
  EXPECT_EQ(step(m), 0.0f);
  EXPECT_EQ(step(m), 0.33873793482780457f);
}

TEST_F(PureOscTest, ThePhaseInputShiftsTheSawByCyclesAndTheSineByRadians) {
  // Saw: a quarter cycle, -0.5 at the cycle start. Sine: 0.25 radian,
  // float32(math.sin(0.25)) = 0.247403964 (python3).
  SyModuleOsc* saw = osc("SyModuleOscSawPure");
  set(saw, "phase", 0.25f);
  EXPECT_EQ(step(saw), -0.5f);
  SyModuleOsc* sine = osc("SyModuleOscSinePure");
  set(sine, "phase", 0.25f);
  EXPECT_EQ(step(sine), 0.247403964f);
}

// 1000 Hz at 8000: inc = 1/8, eight samples a cycle, every phase exact in binary.
TEST_F(PureOscTest, OneCycleOfEachShapeAtAnEighthPerStep) {
  // Oversampled: the mean over x0 + j/128, j = 0 ... 15, that is x0 + 7.5/128 for the saw and
  // the triangle's rising half, and the same mirrored on its falling half.
  const struct { const char* name; float smp[8]; } cases[] = {
      {"SyModuleOscPulsePure", {1, 1, 1, 1, -1, -1, -1, -1}},
      {"SyModuleOscPulsePureOversample", {1, 1, 1, 1, -1, -1, -1, -1}},
      {"SyModuleOscSawPure", {-1, -0.75f, -0.5f, -0.25f, 0, 0.25f, 0.5f, 0.75f}},
      {"SyModuleOscSawPureOversample",
       {-0.8828125f, -0.6328125f, -0.3828125f, -0.1328125f, 0.1171875f, 0.3671875f, 0.6171875f,
        0.8671875f}},
      {"SyModuleOscTriPure", {-1, -0.5f, 0, 0.5f, 1, 0.5f, 0, -0.5f}},
      {"SyModuleOscTriPureOversample",
       {-0.765625f, -0.265625f, 0.234375f, 0.734375f, 0.765625f, 0.265625f, -0.234375f,
        -0.734375f}},
  };
  for (const auto& c : cases) {
    SyModuleOsc* m = osc(c.name);
    set(m, "pitch", 1000.0f);
    for (int cycle = 0; cycle < 2; ++cycle)
      for (int k = 0; k < 8; ++k) EXPECT_EQ(step(m), c.smp[k]) << c.name << " " << k;
  }
}

TEST_F(PureOscTest, PulseWidthIsTheHighFractionOfTheCycle) {
  const struct { float width; float smp[8]; } cases[] = {
      {0.0f, {-1, -1, -1, -1, -1, -1, -1, -1}},
      {0.5f, {1, 1, 1, 1, -1, -1, -1, -1}},
      {1.0f, {1, 1, 1, 1, 1, 1, 1, 1}},
  };
  for (const char* name : {"SyModuleOscPulsePure", "SyModuleOscPulsePureOversample"}) {
    for (const auto& c : cases) {
      SyModuleOsc* m = osc(name);
      set(m, "pitch", 1000.0f);
      set(m, "pulsewidth", c.width);
      for (int k = 0; k < 16; ++k)
        EXPECT_EQ(step(m), c.smp[k % 8]) << name << " " << c.width << " " << k;
    }
  }
}

TEST_F(PureOscTest, AnEdgeAfterTheFourthSubStepAveragesToMinusOneHalf) {
  // Sub-steps at j/128: 0 ... 3/128 lie below the width 0.03, 4/128 = 0.03125 and on above it.
  const struct { float volume; float smp; } cases[] = {{1.0f, -0.5f}, {2.0f, -1.0f}, {-1.0f, 0.5f}};
  for (const auto& c : cases) {
    SyModuleOsc* m = osc("SyModuleOscPulsePureOversample");
    set(m, "pitch", 1000.0f);
    set(m, "pulsewidth", 0.03f);
    set(m, "volume", c.volume);
    EXPECT_EQ(step(m), c.smp) << c.volume;
  }
}

struct Reference {
  const char* name;
  const float* smp;
  const int* wraps;
  size_t numWraps;
};

#define REFERENCE(Kind) \
  Reference { "SyModuleOsc" #Kind, k##Kind##Smp, k##Kind##Wraps, std::size(k##Kind##Wraps) }

const Reference kReferences[] = {
    REFERENCE(SinePure), REFERENCE(PulsePure), REFERENCE(PulsePureOversample), REFERENCE(TriPure),
    REFERENCE(TriPureOversample), REFERENCE(SawPure), REFERENCE(SawPureOversample),
};

// Sets the inputs and the smp output's level and offset that the reference runs use.
void setReferenceInputs(SyModule* m) {
  set(m, "volume", 0.75f);
  set(m, "phase", 0.1f);
  if (std::strstr(m->kroClassName(), "Pulse") != nullptr) set(m, "pulsewidth", 0.05f);
  m->outputs[0]->setLevel(0.9f);
  m->outputs[0]->setOffset(0.01f);
}

TEST_F(PureOscTest, TwoHundredSamplesMatchTheReferenceToTheBit) {
  for (const Reference& r : kReferences) {
    SyModuleOsc* m = osc(r.name);
    setReferenceInputs(m);
    size_t nextWrap = 0;
    for (int k = 0; k < 200; ++k) {
      ASSERT_EQ(step(m), r.smp[k]) << r.name << " " << k;
      const bool wraps = nextWrap < r.numWraps && r.wraps[nextWrap] == k;
      if (wraps) ++nextWrap;
      ASSERT_EQ(syncOut(m), wraps ? 1.0f : 0.0f) << r.name << " " << k;
    }
  }
}

TEST_F(PureOscTest, VolumeMinusOneInvertsAndVolumeZeroLeavesTheOffset) {
  for (const Reference& r : kReferences) {
    SyModuleOsc* up = osc(r.name);
    SyModuleOsc* down = osc(r.name);
    SyModuleOsc* silent = osc(r.name);
    for (SyModuleOsc* m : {up, down, silent}) {
      setReferenceInputs(m);
      m->outputs[0]->setLevel(1.0f);
      m->outputs[0]->setOffset(0.0f);
    }
    set(down, "volume", -0.75f);
    set(silent, "volume", 0.0f);
    silent->outputs[0]->setOffset(0.25f);
    for (int k = 0; k < 40; ++k) {
      ASSERT_EQ(step(down), -step(up)) << r.name << " " << k;
      ASSERT_EQ(step(silent), 0.25f) << r.name << " " << k;
    }
  }
}

TEST_F(PureOscTest, OutputLevelAndOffsetApplyToBothOutputs) {
  SyModuleOsc* m = osc("SyModuleOscSawPure");
  set(m, "pitch", 1000.0f);
  m->outputs[0]->setLevel(2.0f);
  m->outputs[0]->setOffset(0.5f);
  m->outputs[1]->setLevel(-3.0f);
  m->outputs[1]->setOffset(0.25f);
  EXPECT_EQ(step(m), -1.5f);       // -1 x 2 + 0.5
  EXPECT_EQ(syncOut(m), 0.25f);    // no wrap: 0 x -3 + 0.25
  set(m, "pitch", -1000.0f);
  EXPECT_EQ(step(m), -1.0f);       // -0.75 x 2 + 0.5; back to phase 0, no wrap
  EXPECT_EQ(step(m), -1.5f);
  EXPECT_EQ(syncOut(m), -2.75f);   // wrapped below 0: 1 x -3 + 0.25
}

TEST_F(PureOscTest, BlockEvaluationOfTheSixPerSampleClassesEqualsPerSample) {
  // Their block compute is doCalc per frame: with a sync pattern (held and single pulses) the
  // two evaluations agree to the bit, the sync output included.
  std::vector<float> sync(49, 0.0f);
  sync[7] = sync[13] = sync[14] = sync[15] = 1.0f;
  constexpr int kFrames = 200;
  for (const Reference& r : kReferences) {
    if (isSine(r.name)) continue;
    SyModuleOsc* perSample = osc(r.name);
    setReferenceInputs(perSample);
    drive(perSample, "sync", sync);
    perSample->reset();
    SyModuleOsc* block = osc(r.name);
    setReferenceInputs(block);
    drive(block, "sync", sync);
    block->reset();

    block->calcBlock(tick++, kFrames);
    for (int k = 0; k < kFrames; ++k) {
      ASSERT_EQ(step(perSample), block->outputs[0]->buffer[k]) << r.name << " " << k;
      ASSERT_EQ(syncOut(perSample), block->outputs[1]->buffer[k]) << r.name << " " << k;
    }
  }
}

// The six per-sample classes and the band-limited saw have a block loop of their own; the module's
// force flag makes block evaluation run doCalc frame by frame instead. Both must leave the same buffers, port values and
// phase, block after block, whatever the sync input does and whatever the ports are set to; where
// the ports rule the loop out (a control read per frame, a second channel) the module falls back.
TEST_F(PureOscTest, TheBlockLoopsLeaveWhatFrameByFrameComputeLeaves) {
  struct Setting {
    const char* what;
    int32_t zeroCrossing;
    float pitch;
    int32_t syncMode;          // SE, or BE: one sync value per block
    bool volumeFrameByFrame;  // the volume made sample-exact and driven by a sequence
    uint32_t smpChannels;
  };
  const Setting settings[] = {
      {"pulses", 0, 440.0f, SYPORT_MODE_SE, false, 1},
      {"zero crossings", 1, 440.0f, SYPORT_MODE_SE, false, 1},
      {"backwards", 0, -1330.0f, SYPORT_MODE_SE, false, 1},
      {"block-rate sync", 0, 440.0f, SYPORT_MODE_BE, false, 1},
      {"volume per frame", 0, 440.0f, SYPORT_MODE_SE, true, 1},
      {"stereo smp", 0, 440.0f, SYPORT_MODE_SE, false, 2},
  };
  // Held and single pulses, sign changes, a negative zero.
  const std::vector<float> sync = {0, 0, 0.5f, 0, -1, -1, 0, 1, 1, 1, -0.0f, 0, -0.25f, 0, 0, 0,
                                   0, 0, 0, 0.75f, 0, 0, 0, 0, -1, 0, 0};
  const std::vector<float> volume = {0.75f, -0.5f, 1.25f, 0.0f, 2.0f};
  const uint32_t blocks[] = {1, 37, 0, 200, 64, 5};
  const char* const classes[] = {
      "SyModuleOscPulsePure",        "SyModuleOscPulsePureOversample", "SyModuleOscSawPure",
      "SyModuleOscSawPureOversample", "SyModuleOscTriPure",             "SyModuleOscTriPureOversample",
      "SyModuleOscSawDSFBLIT",
  };
  for (const char* name : classes) {
    for (const Setting& s : settings) {
      SyModuleOsc* pair[2];
      for (int forced = 0; forced < 2; ++forced) {
        SyModuleOsc* m = osc(name);
        setReferenceInputs(m);
        set(m, "pitch", s.pitch);
        m->setEnableSyncZeroX(s.zeroCrossing);
        input(m, "sync")->setMode(s.syncMode);
        drive(m, "sync", sync);
        if (s.volumeFrameByFrame) {
          input(m, "volume")->setMode(SYPORT_MODE_SE);
          drive(m, "volume", volume);
        }
        m->outputs[0]->setNumChannels(int32_t(s.smpChannels));
        m->outputs[1]->setLevel(0.5f);
        m->outputs[1]->setOffset(-0.125f);
        m->reset();
        m->setEnableForceSampleExactMode(forced);
        pair[forced] = m;
      }
      SyModuleOsc* loop = pair[0];
      SyModuleOsc* frames = pair[1];
      const std::string where = std::string(name) + " " + s.what;
      for (uint32_t n : blocks) {
        loop->calcBlock(tick++, int32_t(n));
        frames->calcBlock(tick++, int32_t(n));
        for (uint32_t o = 0; o < 2; ++o) {
          const uint32_t count = n * loop->outputs[o]->numChannels;
          for (uint32_t k = 0; k < count; ++k)
            ASSERT_EQ(loop->outputs[o]->buffer[k], frames->outputs[o]->buffer[k])
                << where << " block " << n << " output " << o << " " << k;
          for (uint32_t ch = 0; ch < 2; ++ch)
            ASSERT_EQ(loop->outputs[o]->value[ch], frames->outputs[o]->value[ch])
                << where << " block " << n << " output " << o;
        }
        for (uint32_t i = 0; i < loop->numInputs; ++i)
          ASSERT_EQ(loop->inputs[i]->value[0], frames->inputs[i]->value[0])
              << where << " block " << n << " input " << i;
      }
      // The phases agree too: the per-sample steps that follow give the same samples.
      for (int k = 0; k < 30; ++k) {
        ASSERT_EQ(step(loop), step(frames)) << where << " " << k;
        ASSERT_EQ(syncOut(loop), syncOut(frames)) << where << " " << k;
      }
    }
  }
}

TEST_F(PureOscTest, TheSinesBlockComputeRunsOneUnwrappedPhaseThroughTheBlock) {
  SyModuleOsc* m = osc("SyModuleOscSinePure");
  setReferenceInputs(m);
  m->calcBlock(tick++, 200);
  for (int k = 0; k < 200; ++k) ASSERT_EQ(m->outputs[0]->buffer[k], kSinePureBlockSmp[k]) << k;
  // The same sine as per sample, up to where the roundings of the two phases part.
  for (int k = 0; k < 200; ++k) ASSERT_NEAR(m->outputs[0]->buffer[k], kSinePureSmp[k], 1e-6) << k;

  // The phase carries over: two blocks of 100 continue the sine.
  SyModuleOsc* halves = osc("SyModuleOscSinePure");
  setReferenceInputs(halves);
  halves->calcBlock(tick++, 100);
  EXPECT_NEAR(halves->outputs[0]->buffer[99], kSinePureSmp[99], 1e-6);
  halves->calcBlock(tick++, 100);
  for (int k = 0; k < 100; ++k)
    ASSERT_NEAR(halves->outputs[0]->buffer[k], kSinePureSmp[100 + k], 1e-6) << k;
}

TEST_F(PureOscTest, TheSinesBlockComputeIgnoresSyncUnlessForcedSampleExact) {
  for (int32_t forced = 0; forced < 2; ++forced) {
    SyModuleOsc* m = osc("SyModuleOscSinePure");
    setReferenceInputs(m);
    drive(m, "sync", {1.0f});
    m->outputs[1]->setOffset(0.5f);
    m->reset();
    m->setEnableForceSampleExactMode(forced);
    m->calcBlock(tick++, 64);
    for (int k = 0; k < 64; ++k) {
      // Forced: doCalc per frame, which restarts at every frame: sin(0.1) x 0.75 throughout.
      const float expected = forced != 0 ? kSinePureSmp[0] : kSinePureBlockSmp[k];
      ASSERT_EQ(m->outputs[0]->buffer[k], expected) << forced << " " << k;
      ASSERT_EQ(m->outputs[1]->buffer[k], forced != 0 ? 1.5f : 0.0f) << forced << " " << k;
    }
    // Unforced, the sync output is left as reset left it: its offset as value.
    EXPECT_EQ(syncOut(m), forced != 0 ? 1.5f : 0.5f);
  }
}

TEST_F(PureOscTest, ResetReturnsThePhaseToZero) {
  for (const Reference& r : kReferences) {
    SyModuleOsc* m = osc(r.name);
    setReferenceInputs(m);
    run(m, 37);
    m->reset();
    for (int k = 0; k < 10; ++k) ASSERT_EQ(step(m), r.smp[k]) << r.name << " " << k;
  }
}

}  // namespace
