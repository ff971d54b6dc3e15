// The host's integer (19) and float (20) arrays in the layout the plugin reads directly: a word
// left alone, capacity, element count, the 32-bit elements. kroArrayAlloc makes room for `count`
// zeroed elements and sets the capacity; the element count is the caller's to set (the plugin
// sets it to the capacity), so it starts at 0 and a reader never passes the allocated elements.
#pragma once

#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "builtins/BuiltinClass.h"
#include "abi/KRO_Helpers.h"
#include "dsp/Numeric.h"

namespace plexa::runtime {

template <class T, uint32_t Id, const char* Name>
class HostScalarArray : public BuiltinClass<HostScalarArray<T, Id, Name>, KRO_ScalarArray<T>, Id> {
 public:
  static constexpr const char* kName = Name;
  static constexpr uint32_t kElementType = std::is_same_v<T, float> ? KRO_TYPE_FLOAT : KRO_TYPE_INT;

  HostScalarArray() {
    this->word = 0;
    this->maxElements = 0;
    this->numElements = 0;
    this->elements = nullptr;
  }
  ~HostScalarArray() override { std::free(this->elements); }

  // Allocates `count` elements and sets the capacity to match, element count 0. Answers 1 on
  // success (also for 0 elements), 0 when the memory cannot be had: the array is then empty.
  uint32_t kroArrayAlloc(uint32_t count, uint32_t, uint32_t, uint32_t) override {
    std::free(this->elements);
    this->elements = nullptr;
    this->maxElements = 0;
    this->numElements = 0;
    if (count == 0) return 1;
    this->elements = static_cast<T*>(std::calloc(count, sizeof(T)));
    if (this->elements == nullptr) return 0;
    this->maxElements = count;
    return 1;
  }

  // Keeps the first elements, zeroes new ones; the element count shrinks with the capacity.
  uint32_t kroArrayRealloc(uint32_t count, uint32_t a, uint32_t b, uint32_t c) override {
    if (this->elements == nullptr || count == 0) return kroArrayAlloc(count, a, b, c);
    T* grown = static_cast<T*>(std::realloc(this->elements, size_t(count) * sizeof(T)));
    if (grown == nullptr) return 0;
    if (count > this->maxElements)
      std::memset(grown + this->maxElements, 0, size_t(count - this->maxElements) * sizeof(T));
    this->elements = grown;
    this->maxElements = count;
    if (this->numElements > count) this->numElements = count;
    return 1;
  }

  uint32_t kroArrayGetNumElements() override { return this->numElements; }
  uint32_t kroArrayGetMaxElements() override { return this->maxElements; }
  uint32_t kroArrayGetWidth() override { return this->numElements; }
  uint32_t kroArrayGetHeight() override { return 1; }
  uint32_t kroArrayGetElementType() override { return kElementType; }
  uint32_t kroArrayGetElementByteSize() override { return uint32_t(sizeof(T)); }
  void* kroArrayGetPointer() override { return this->elements; }

  // Elements beyond the element count are neither read nor written: a read answers void.
  void kroArraySet(void*, uint32_t index, KRO_Value* value) override {
    if (value == nullptr || index >= this->numElements) return;
    this->elements[index] = convert(*value);
  }
  void kroArrayGet(void*, uint32_t index, KRO_Value* result) override {
    if (result == nullptr) return;
    if (index >= this->numElements) {
      result->initVoid();
      return;
    }
    if constexpr (std::is_same_v<T, float>)
      result->initFloat(this->elements[index]);
    else
      result->initInt(this->elements[index]);
  }

 private:
  // The value read as an element; an object or string is asked to scan itself (it is not
  // released: the caller keeps what it passed).
  static T convert(const KRO_Value& v) {
    if constexpr (std::is_same_v<T, float>) {
      if (v.type == KRO_Value::FLOAT) return v.value.f;
      if (v.type == KRO_Value::INT) return float(v.value.i);
      float f = 0.0f;
      if (v.type >= KRO_Value::OBJECT && v.value.o != nullptr) v.value.o->kroScanF32(&f);
      return f;
    } else {
      if (v.type == KRO_Value::INT) return v.value.i;
      if (v.type == KRO_Value::FLOAT) return kroTruncate(double(v.value.f));
      int32_t i = 0;
      if (v.type >= KRO_Value::OBJECT && v.value.o != nullptr) v.value.o->kroScanI(&i);
      return i;
    }
  }
};

inline constexpr char kIntArrayName[] = "IntArray";
inline constexpr char kFloatArrayName[] = "FloatArray";

using HostIntArray = HostScalarArray<int32_t, KRO_CLASS_INTARRAY, kIntArrayName>;
using HostFloatArray = HostScalarArray<float, KRO_CLASS_FLOATARRAY, kFloatArrayName>;

}  // namespace plexa::runtime
