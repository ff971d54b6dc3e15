// The host's value array (24): capacity, element count and KRO_Values side by side. The plugin
// writes elements directly (an owned inner array, a constant); deleting the array releases every
// element that owns its object. Reading an element hands out its content without ownership;
// writing one releases the old element and takes the new value over (its ownership moves in).
#pragma once

#include "builtins/BuiltinClass.h"
#include "abi/KRO_Helpers.h"

namespace plexa::runtime {

class HostValueArray : public BuiltinClass<HostValueArray, KRO_ValueArray, KRO_CLASS_VALUEARRAY> {
 public:
  static constexpr const char* kName = "ValueArray";

  HostValueArray();
  ~HostValueArray() override;

  // Makes `count` void elements and sets the capacity, element count 0 (the caller sets it).
  // Answers 1 on success (also for 0 elements), 0 when the memory cannot be had.
  uint32_t kroArrayAlloc(uint32_t count, uint32_t a, uint32_t b, uint32_t c) override;
  uint32_t kroArrayGetNumElements() override { return numElements; }
  uint32_t kroArrayGetMaxElements() override { return maxElements; }
  uint32_t kroArrayGetWidth() override { return numElements; }
  uint32_t kroArrayGetHeight() override { return 1; }
  uint32_t kroArrayGetElementType() override { return KRO_TYPE_VALUE; }
  uint32_t kroArrayGetElementByteSize() override { return uint32_t(sizeof(KRO_Value)); }
  void* kroArrayGetPointer() override { return elements; }

  void kroArraySet(void* context, uint32_t index, KRO_Value* value) override;
  void kroArrayGet(void* context, uint32_t index, KRO_Value* result) override;

 private:
  void releaseElements();
};

}  // namespace plexa::runtime
