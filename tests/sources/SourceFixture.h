// What the tests of the band-limited saw, the random sources and the external sample player share:
// a host with the plugin's classes, modules made by class, inputs set by name, per-sample and block
// renders, and a small byte stream for the stream records.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graph/SyModule.h"
#include "support/PortHelpers.h"
#include "script/Registry.h"
#include "support/StandInHost.h"


// A stream over a byte vector, little-endian, with a read position: only the four operations the
// module records use.
class ByteStream : public KRO_Object {
 public:
  void kroStreamWriteI8(uint8_t v) override { bytes.push_back(v); }
  void kroStreamWriteI16(uint16_t v) override {
    bytes.push_back(uint8_t(v & 0xFF));
    bytes.push_back(uint8_t(v >> 8));
  }
  uint8_t kroStreamReadI8() override { return pos < bytes.size() ? bytes[pos++] : 0; }
  uint16_t kroStreamReadI16() override {
    const uint16_t lo = kroStreamReadI8();
    const uint16_t hi = kroStreamReadI8();
    return uint16_t(lo | (hi << 8));
  }

  std::vector<uint8_t> bytes;
  size_t pos = 0;
};

class SourceFixture : public ::testing::Test {
 protected:
  void SetUp() override { KRO_Init(&host); }
  void TearDown() override {
    for (auto it = created.rbegin(); it != created.rend(); ++it) host.hostDeleteObject(*it);
    created.clear();
    KRO_Exit(&host);
  }

  // A new module of class T, initialised and reset, deleted by the fixture.
  template <class T>
  T* module(float mixRate = 8000.0f) {
    auto* m = static_cast<T*>(host.hostNewObject(T::sClassId));
    EXPECT_NE(m, nullptr);
    created.push_back(m);
    m->initOnce();
    m->setMixRate(mixRate);
    m->reset();
    return m;
  }

  KRO_String* text(const char* s) {
    auto* str = static_cast<KRO_String*>(host.hostNewObject(KRO_CLASS_STRING));
    str->copy(s);
    created.push_back(str);
    return str;
  }

  // Forgets an object the test deleted itself.
  void forget(KRO_Object* o) { std::erase(created, o); }

  // One per-sample evaluation with a fresh tick; channel `ch` of output 0.
  float step(SyModule* m, int32_t steps = 1, uint32_t ch = 0) {
    m->calc(tick++, steps);
    return m->outputs[0]->value[ch];
  }

  // n per-sample evaluations; every channel of output 0, interleaved.
  std::vector<float> render(SyModule* m, int n) {
    std::vector<float> out;
    const SyOutput* o = m->outputs[0];
    for (int k = 0; k < n; ++k) {
      m->calc(tick++, 1);
      for (uint32_t ch = 0; ch < o->numChannels; ++ch) out.push_back(o->value[ch]);
    }
    return out;
  }

  // One block evaluation of n frames; output 0's buffer, interleaved.
  std::vector<float> renderBlock(SyModule* m, int n) {
    m->calcBlock(tick++, n);
    const SyOutput* o = m->outputs[0];
    return std::vector<float>(o->buffer, o->buffer + size_t(n) * o->numChannels);
  }

  StandInHost host;
  std::vector<KRO_Object*> created;
  int32_t tick = 1;
};
