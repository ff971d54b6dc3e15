// The fixture of every module test: a stand-in host with the plugin's classes and the tests'
// own source module (TestFeed), modules made by class name (initialised, at a mix rate, reset), sources wired
// into inputs by name, and renders one sample at a time or in blocks. Everything it creates is
// deleted after the test, newest first.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graph/SyModule.h"
#include "abi/KRO_String.h"
#include "script/Registry.h"
#include "support/ByteStream.h"
#include "support/PortHelpers.h"
#include "support/TestFeed.h"
#include "support/StandInHost.h"

class ModuleFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    KRO_Init(&host);
    plexa::registerClass(plexa::entry<TestFeed>(plexa::kFlagModule));
  }
  void TearDown() override {
    for (auto it = created.rbegin(); it != created.rend(); ++it) host.hostDeleteObject(*it);
    created.clear();
    KRO_Exit(&host);
  }

  // A new module of that class at this mix rate, initialised and reset (reset fills the
  // unconnected inputs' buffers with their reset values, which block evaluation reads).
  template <class T = SyModule>
  T* make(const char* className, float mixRate = 8000.0f) {
    KRO_Object* templ = plexa::findTemplate(className);
    EXPECT_NE(templ, nullptr) << className;
    if (templ == nullptr) return nullptr;
    return prepare(static_cast<T*>(templ->kroNewObject()), mixRate);
  }

  // The same by type.
  template <class T>
  T* make(float mixRate = 8000.0f) {
    return prepare(static_cast<T*>(host.hostNewObject(T::sClassId)), mixRate);
  }

  // A host string holding `s`, deleted by the fixture.
  KRO_String* text(const char* s) {
    auto* str = static_cast<KRO_String*>(host.hostNewObject(KRO_CLASS_STRING));
    str->copy(s);
    created.push_back(str);
    return str;
  }

  // A class whose record is its version alone (1): it saves those two bytes, reads them back, and
  // refuses a record of another version.
  static void expectRecordIsItsVersion(SyModule* m) {
    ByteStream s;
    EXPECT_EQ(m->saveStream(&s), 1);
    EXPECT_EQ(s.bytes.size(), 2u);
    EXPECT_EQ(m->readStream(&s), 1);
    ByteStream zero;
    zero.kroStreamWriteI16(0);
    EXPECT_EQ(m->readStream(&zero), 0);
  }

  // Forgets an object the test deleted itself.
  void forget(KRO_Object* o) { std::erase(created, o); }

  // A feed with an output of `channels` channels in `mode`, playing nothing yet.
  TestFeed* source(uint32_t channels = 1, int32_t mode = SYPORT_MODE_SE) {
    auto* s = static_cast<TestFeed*>(host.hostNewObject(TestFeed::sClassId));
    created.push_back(s);
    s->channels = channels;
    s->mode = mode;
    s->initOnce();
    s->reset();
    return s;
  }

  // A mono source playing `values`, wired into the named input of m.
  TestFeed* drive(SyModule* m, const char* inputName, std::vector<float> values) {
    TestFeed* s = source();
    s->play(values);
    input(m, inputName)->connect(s, 0);
    return s;
  }

  // A stereo source playing `left` and `right`, wired into the named input of m, which becomes
  // stereo.
  TestFeed* driveStereo(SyModule* m, const char* inputName, std::vector<float> left,
                            std::vector<float> right) {
    TestFeed* s = source(2);
    s->play(left, right);
    input(m, inputName)->setNumChannels(2);
    input(m, inputName)->connect(s, 0);
    return s;
  }

  // A source of `channels` channels in `mode` playing `frames`, wired into the named input of m,
  // which takes that many channels too.
  TestFeed* feed(SyModule* m, const char* inputName, const std::vector<TestFeed::Frame>& frames,
                     uint32_t channels = 1, int32_t mode = SYPORT_MODE_SE) {
    TestFeed* s = source(channels, mode);
    std::vector<float> l, r;
    for (const TestFeed::Frame& f : frames) {
      l.push_back(f.left);
      r.push_back(f.right);
    }
    s->play(l, r);
    input(m, inputName)->setNumChannels(int32_t(channels));
    input(m, inputName)->connect(s, 0);
    return s;
  }

  // One per-sample evaluation with a fresh tick; channel `ch` of output 0.
  float step(SyModule* m, int32_t steps = 1, uint32_t ch = 0) {
    m->calc(tick++, steps);
    return m->outputs[0]->value[ch];
  }

  // Channel 0 of output 0 as the last evaluation left it.
  static float smp(const SyModule* m) { return m->outputs[0]->value[0]; }

  // n per-sample evaluations; channel 0 of output 0 after each.
  std::vector<float> run(SyModule* m, int n) {
    std::vector<float> out;
    for (int k = 0; k < n; ++k) out.push_back(step(m));
    return out;
  }

  // n per-sample evaluations; every channel of output o, interleaved.
  std::vector<float> renderSamples(SyModule* m, int n, uint32_t o = 0) {
    std::vector<float> out;
    const SyOutput* port = m->outputs[o];
    for (int k = 0; k < n; ++k) {
      m->calc(tick++, 1);
      for (uint32_t ch = 0; ch < port->numChannels; ++ch) out.push_back(port->value[ch]);
    }
    return out;
  }

  // n frames through block evaluation, in blocks of `block` frames (the last one shorter), each
  // with a fresh tick; every channel of output o, interleaved.
  std::vector<float> renderBlocks(SyModule* m, int n, int block, uint32_t o = 0) {
    std::vector<float> out;
    const SyOutput* port = m->outputs[o];
    for (int done = 0; done < n; done += block) {
      const int frames = n - done < block ? n - done : block;
      m->calcBlock(tick++, frames);
      out.insert(out.end(), port->buffer, port->buffer + size_t(frames) * port->numChannels);
    }
    return out;
  }

  StandInHost host;
  std::vector<KRO_Object*> created;
  int32_t tick = 1;

 private:
  template <class T>
  T* prepare(T* m, float mixRate) {
    EXPECT_NE(m, nullptr);
    if (m == nullptr) return nullptr;
    created.push_back(m);
    m->initOnce();
    m->setMixRate(mixRate);
    m->reset();
    return m;
  }
};
