// The filters' and effects' own block computes against the frame-by-frame one: two modules alike, one forced
// to the frame-by-frame compute, render the same blocks, then per-sample steps. Their outputs,
// and the values every port holds after each block, must agree to the bit, mono and stereo,
// with parameters per block and fed frame by frame. The jittered filters run at zero cutoff and
// resonance, where their limits absorb every draw of the shared random source, so that the two
// modules' alternating draws cannot tell them apart.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "support/ModuleFixture.h"

namespace {

struct BlockCase {
  const char* cls;
  std::vector<std::pair<const char*, float>> settings;
  const char* fed;  // a parameter wired to a feed of changing frames, or null
};

const std::vector<BlockCase> kCases = {
    {"SyModuleWSTanh", {{"drive", 2.5f}}, nullptr},
    {"SyModuleWSTanhAsym", {{"drive", 1.5f}}, nullptr},
    {"SyModuleWSTanhAsym", {}, "drive"},
    {"SyModuleWSSmoothStep", {{"drive", 1.5f}}, nullptr},
    {"SyModuleWSSin", {{"drive", 1.25f}}, nullptr},
    {"SyModuleWSHardClip", {{"drive", 3.0f}}, "drive"},
    {"SyModuleWSHardBounce", {{"drive", 4.0f}, {"damping", 0.7f}}, nullptr},
    {"SyModuleWSHardBounce", {{"drive", 4.0f}}, "damping"},
    {"SyModuleWSRingModulator", {{"amount", 0.6f}}, "smp2"},
    {"SyModuleFltBiquadRBJ", {{"type", 1.0f}, {"dbgain", 6.0f}, {"freq", 0.0f}, {"q", 0.0f}}, nullptr},
    {"SyModuleFltBiquadRBJ", {{"type", 5.0f}, {"freq", 0.0f}, {"q", 0.0f}}, "dbgain"},
    {"SyModuleFltMoog1", {{"type", 1.0f}, {"freq", 0.0f}, {"q", 0.0f}}, nullptr},
    {"SyModuleFltMoog1", {{"freq", 0.0f}, {"q", 0.0f}}, "type"},
    {"SyModuleFlt303", {{"freq", 0.0f}, {"q", 0.0f}, {"trigger", 1.0f}}, nullptr},
    {"SyModuleFlt303", {{"freq", 0.0f}, {"q", 0.0f}}, "trigger"},
    {"SyModuleFltPhaser6St", {{"rate", 200.0f}, {"feedback", 0.6f}, {"depth", 0.8f}}, nullptr},
    {"SyModuleFltPhaser6St", {{"depth", 0.8f}}, "feedback"},
    {"SyModuleEQ3", {{"gainlo", 1.5f}, {"gainmid", 0.5f}, {"gainhi", 2.0f}}, nullptr},
    {"SyModuleEQ3", {{"freqhi", 3000.0f}}, "gainhi"},
    {"SyModuleDlySimple", {{"millisec", 1.0f}, {"feedback", 0.5f}, {"speed", 0.75f}, {"dampen", 0.3f}}, nullptr},
    {"SyModuleDlySimple", {{"millisec", 1.0f}, {"feedback", 0.5f}}, "timeshift"},
    {"SyModuleDlyModulate", {{"millisec", 2.0f}, {"depth", 0.5f}, {"speed", 300.0f}, {"modamount", 0.7f}}, nullptr},
    {"SyModuleDlyModulate", {{"millisec", 2.0f}, {"depth", 0.5f}}, "modfbkamount"},
    {"SyModuleDRCCompressor", {{"threshold", 0.2f}, {"amount", 0.75f}}, "smpctl"},
    {"SyModuleDRCCompressor", {{"threshold", 0.2f}}, "ratio"},
    {"SyModuleRevFreeverb", {{"wet", 0.5f}, {"roomsize", 0.7f}}, nullptr},
    {"SyModuleRevFreeverb", {{"wet", 0.5f}}, "damp"},
};

const std::vector<TestFeed::Frame> kFrames = {
    {0.5f, -0.25f}, {-0.75f, 0.125f}, {0.3f, 0.9f},  {1.0f, -1.0f}, {0.0f, 0.6f},
    {-0.4f, -0.8f}, {0.2f, 0.1f},     {0.95f, 0.0f}, {-0.1f, 0.7f},
};

// Frames for a fed parameter, changing each frame and once below zero (a falling trigger).
const std::vector<TestFeed::Frame> kParameterFrames = {
    {0.1f, 0.1f}, {0.9f, 0.9f}, {2.5f, 2.5f}, {-0.6f, -0.6f}, {1.7f, 1.7f}, {0.3f, 0.3f}, {1.2f, 1.2f},
};

uint32_t bits(float x) {
  uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

class BlockPathTest : public ModuleFixture {
 protected:
  SyModule* build(const BlockCase& c, uint32_t channels) {
    SyModule* m = make(c.cls);
    for (const auto& [name, value] : c.settings) set(m, name, value);
    feed(m, "smp", kFrames, channels);
    if (c.fed != nullptr) feed(m, c.fed, kParameterFrames, std::string(c.fed) == "smp2" ? channels : 1);
    m->outputs[0]->setNumChannels(int32_t(channels));
    m->outputs[0]->setLevel(0.9f);
    m->outputs[0]->setOffset(0.01f);
    // Smoothing makes the next per-sample step start from the value the block left behind.
    input(m, "smp")->setInterpol(0.5f);
    return m;
  }

  static void expectSamePorts(SyModule* a, SyModule* b, const std::string& what) {
    for (uint32_t i = 0; i < a->numInputs; ++i)
      for (uint32_t ch = 0; ch < 2; ++ch)
        EXPECT_EQ(bits(a->inputs[i]->value[ch]), bits(b->inputs[i]->value[ch]))
            << what << " input " << i << " channel " << ch;
    for (uint32_t o = 0; o < a->numOutputs; ++o)
      for (uint32_t ch = 0; ch < 2; ++ch)
        EXPECT_EQ(bits(a->outputs[o]->value[ch]), bits(b->outputs[o]->value[ch]))
            << what << " output " << o << " channel " << ch;
  }
};

TEST_F(BlockPathTest, OwnBlockComputesAgreeWithTheFrameByFrameOne) {
  for (const BlockCase& c : kCases) {
    for (uint32_t channels : {1u, 2u}) {
      const std::string what = std::string(c.cls) + (c.fed ? std::string(" fed ") + c.fed : "") +
                               " channels " + std::to_string(channels);
      SyModule* own = build(c, channels);
      SyModule* frames = build(c, channels);
      frames->setEnableForceSampleExactMode(1);
      for (int32_t n : {5, 16, 1, 7}) {
        own->calcBlock(tick++, n);
        frames->calcBlock(tick++, n);
        for (uint32_t o = 0; o < own->numOutputs; ++o)
          for (uint32_t k = 0; k < uint32_t(n) * own->outputs[o]->numChannels; ++k)
            EXPECT_EQ(bits(own->outputs[o]->buffer[k]), bits(frames->outputs[o]->buffer[k]))
                << what << " block " << n << " output " << o << " sample " << k;
        expectSamePorts(own, frames, what + " after block " + std::to_string(n));
        own->calc(tick++, 1);
        frames->calc(tick++, 1);
        expectSamePorts(own, frames, what + " after a step");
      }
    }
  }
}

}  // namespace
