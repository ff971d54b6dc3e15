// What the filter tests share: the oscillator tests' host and sequence module, a filter made by
// class name, renders per sample and per block, and a bitwise comparison with a reference table.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graph/SyModule.h"
#include "sources/OscTest.h"

// A stream that keeps bytes: 16-bit values low byte first.
class ByteStream : public KRO_Object {
 public:
  uint32_t kroIsStream() override { return 1; }
  void kroStreamWriteI8(uint8_t v) override { bytes.push_back(v); }
  void kroStreamWriteI16(uint16_t v) override {
    bytes.push_back(uint8_t(v & 0xFF));
    bytes.push_back(uint8_t(v >> 8));
  }
  uint8_t kroStreamReadI8() override { return pos < bytes.size() ? bytes[pos++] : 0; }
  uint16_t kroStreamReadI16() override {
    const uint16_t lo = kroStreamReadI8();
    return uint16_t(lo | (kroStreamReadI8() << 8));
  }
  std::vector<uint8_t> bytes;
  size_t pos = 0;
};

// The three jittered filters, in registration order.
inline const char* const kFilterClasses[] = {"SyModuleFlt303", "SyModuleFltBiquadRBJ",
                                             "SyModuleFltMoog1"};

class FilterTest : public OscTest {
 protected:
  // A new module of that class, initialised and reset.
  template <class T = SyModule>
  T* make(const char* className) {
    KRO_Object* templ = plexa::findTemplate(className);
    EXPECT_NE(templ, nullptr) << className;
    if (templ == nullptr) return nullptr;
    auto* m = static_cast<T*>(templ->kroNewObject());
    created.push_back(m);
    m->initOnce();
    m->reset();
    return m;
  }

  // The output level and offset of the reference tables.
  static void referenceOutput(SyModule* m) {
    m->outputs[0]->level = 0.9f;
    m->outputs[0]->offset = 0.01f;
  }

  // One block of n frames with a fresh tick; the smp output's buffer.
  std::vector<float> renderBlock(SyModule* m, int n) {
    m->calcBlock(tick++, n);
    const float* b = m->outputs[0]->buffer;
    return std::vector<float>(b, b + n);
  }

  // Writes the inputs' values directly and runs one compute step: the way to give the two
  // channels of smp different signals without a stereo source.
  static void stepStereo(SyModule* m, float left, float right) {
    m->inputs[0]->value[0] = left;
    m->inputs[0]->value[1] = right;
    m->doCalc(1);
  }

  static void expectSame(const std::vector<float>& got, const float* expected, size_t n,
                         const char* what) {
    ASSERT_EQ(got.size(), n) << what;
    for (size_t k = 0; k < n; ++k) EXPECT_EQ(got[k], expected[k]) << what << " sample " << k;
  }
};
