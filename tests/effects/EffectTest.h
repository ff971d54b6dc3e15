// What the effect tests share: the oscillator tests' host fixture and helpers, a stereo source
// that plays two lists of values, modules by class name, per-sample and block renders, and the
// checksum the reference script computes over rendered values.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "sources/OscTest.h"

// One stereo output that plays `left` and `right`, one frame per doCalc, in a loop.
class StereoSequence : public plexa::ScriptClass<StereoSequence, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<StereoSequence>);

  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;

  std::vector<float> left, right;
  size_t next = 0;
};

// FNV-1a over the bytes of each value's bits, low byte first (as make_reference.py does).
inline uint32_t fnv(const std::vector<float>& values) {
  uint32_t h = 2166136261u;
  for (float v : values) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    for (int shift = 0; shift < 32; shift += 8) {
      h ^= (b >> shift) & 0xffu;
      h *= 16777619u;
    }
  }
  return h;
}

inline bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class EffectTest : public OscTest {
 protected:
  void SetUp() override {
    OscTest::SetUp();
    plexa::registerClass(plexa::entry<StereoSequence>(plexa::kFlagModule));
  }

  // A new module of that class, initialised and reset (reset fills the unconnected inputs'
  // buffers with their reset values, which block evaluation reads).
  template <class M = SyModule>
  M* module(const char* className) { return make<M>(className); }

  // A stereo source wired into the named input of m, which becomes stereo.
  StereoSequence* driveStereo(SyModule* m, const char* inputName, std::vector<float> left,
                              std::vector<float> right) {
    auto* s = static_cast<StereoSequence*>(host.hostNewObject(StereoSequence::sClassId));
    created.push_back(s);
    s->left = std::move(left);
    s->right = std::move(right);
    s->initOnce();
    s->reset();
    input(m, inputName)->setNumChannels(2);
    input(m, inputName)->connect(s, 0);
    return s;
  }

  // n frames of output o, per sample: every channel the output carries, interleaved.
  std::vector<float> renderSamples(SyModule* m, int n, uint32_t o = 0) {
    std::vector<float> out;
    const SyOutput* port = m->outputs[o];
    for (int k = 0; k < n; ++k) {
      m->calc(tick++, 1);
      for (uint32_t ch = 0; ch < port->numChannels; ++ch) out.push_back(port->value[ch]);
    }
    return out;
  }

  // The same through block evaluation, in blocks of `block` frames.
  std::vector<float> renderBlocks(SyModule* m, int n, int block, uint32_t o = 0) {
    std::vector<float> out;
    const SyOutput* port = m->outputs[o];
    for (int done = 0; done < n; done += block) {
      const int frames = n - done < block ? n - done : block;
      m->calcBlock(tick++, frames);
      out.insert(out.end(), port->buffer, port->buffer + frames * port->numChannels);
    }
    return out;
  }
};
