// Test-only script classes built with the same mechanism as the plugin's.
#pragma once

#include "script/Registry.h"

// Shaped like the pass-through module's table: two int setters, plus a String-taking method and
// results of every kind.
class TestGadget : public plexa::ScriptClass<TestGadget, KRO_Object> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<TestGadget>);

  void setNumInputs(int32_t n) { numInputs = n; ++calls; }
  void setNumOutputs(int32_t n) { numOutputs = n; ++calls; }
  int32_t nameLength(KRO_String* name) { ++calls; return int32_t(name->length); }
  float half(float x) { ++calls; return x * 0.5f; }
  KRO_Object* self() { return this; }
  uint32_t count() const { return uint32_t(calls); }

  int32_t numInputs = 0;
  int32_t numOutputs = 0;
  int calls = 0;
};

// An object whose array access records the index it was asked for.
class IndexRecorder : public KRO_Object {
 public:
  void kroArrayGet(void*, uint32_t index, KRO_Value* result) override {
    lastIndex = index;
    result->initInt(int32_t(index));
  }
  void kroArraySet(void*, uint32_t index, KRO_Value*) override { lastIndex = index; }
  uint32_t lastIndex = 0xFFFFFFFFu;
};

// A small family for registration: a child and a grandchild of TestGadget.
class TestGadgetChild : public plexa::ScriptClass<TestGadgetChild, TestGadget> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<TestGadgetChild>);

  void poke() {}
};
class TestGadgetGrandChild : public plexa::ScriptClass<TestGadgetGrandChild, TestGadgetChild> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<TestGadgetGrandChild>);
};
