// The host's string array (21): capacity, element count and the strings themselves side by side,
// the layout in which the plugin fills the elements (it lends them its table texts). Reading an
// element hands out the element itself, not owned; writing one copies the text into it.
#pragma once

#include "builtins/BuiltinClass.h"
#include "builtins/HostString.h"
#include "abi/KRO_Helpers.h"

namespace plexa::runtime {

class HostStringArray : public BuiltinClass<HostStringArray, KRO_StringArray, KRO_CLASS_STRINGARRAY> {
 public:
  static constexpr const char* kName = "StringArray";

  HostStringArray();
  ~HostStringArray() override;

  // Makes `count` empty strings and sets the capacity, element count 0 (the caller sets it).
  // Answers 1 on success (also for 0 elements), 0 when the memory cannot be had.
  uint32_t kroArrayAlloc(uint32_t count, uint32_t a, uint32_t b, uint32_t c) override;
  uint32_t kroArrayGetNumElements() override { return numElements; }
  uint32_t kroArrayGetMaxElements() override { return maxElements; }
  uint32_t kroArrayGetWidth() override { return numElements; }
  uint32_t kroArrayGetHeight() override { return 1; }
  uint32_t kroArrayGetElementType() override { return KRO_TYPE_OBJECT; }
  uint32_t kroArrayGetElementByteSize() override { return uint32_t(sizeof(KRO_String)); }
  void* kroArrayGetPointer() override { return elements; }

  // A string (or a number, written as text) becomes the element's text; other values are ignored.
  void kroArraySet(void* context, uint32_t index, KRO_Value* value) override;
  // The element itself as a string value that does not own it; void beyond the element count.
  void kroArrayGet(void* context, uint32_t index, KRO_Value* result) override;

 private:
  void destroyElements();
};

}  // namespace plexa::runtime
