/*
 * Manages one calloc block of string objects built in place. Allocation constructs every slot up
 * to maxElements, and teardown destroys the same range before freeing the block. Element access is
 * bounded by numElements instead, which stays 0 until the caller raises it, so a set right after
 * allocation is ignored.
 */
#include "builtins/HostStringArray.h"

#include <cstdio>
#include <cstdlib>

namespace plexa::runtime {

HostStringArray::HostStringArray() {
  maxElements = 0;
  numElements = 0;
  elements = nullptr;
}

HostStringArray::~HostStringArray() { destroyElements(); }

void HostStringArray::destroyElements() {
  if (elements != nullptr) {
    // Runs to the capacity, not the element count, because every slot holds a constructed string.
    for (uint32_t k = 0; k < maxElements; ++k) elements[k].~KRO_String();
    std::free(elements);
  }
  elements = nullptr;
  maxElements = 0;
  numElements = 0;
}

uint32_t HostStringArray::kroArrayAlloc(uint32_t count, uint32_t, uint32_t, uint32_t) {
  destroyElements();
  if (count == 0) return 1;
  void* memory = std::calloc(count, sizeof(KRO_String));
  if (memory == nullptr) return 0;
  elements = static_cast<KRO_String*>(memory);
  for (uint32_t k = 0; k < count; ++k) new (static_cast<void*>(elements + k)) HostString();
  maxElements = count;
  return 1;
}

void HostStringArray::kroArraySet(void*, uint32_t index, KRO_Value* value) {
  if (value == nullptr || index >= numElements) return;
  KRO_String& element = elements[index];
  // Skips copying an element onto itself.
  if (value->type >= KRO_Value::OBJECT && value->value.s == &element) return;
  // Ample room: "-2147483648" takes 12 bytes with its zero, "-1.17549e-38" takes 13.
  char text[40];
  switch (value->type) {
    case KRO_Value::INT:
      std::snprintf(text, sizeof text, "%i", value->value.i);
      element.copy(text);
      break;
    case KRO_Value::FLOAT:
      std::snprintf(text, sizeof text, "%g", double(value->value.f));
      element.copy(text);
      break;
    case KRO_Value::OBJECT:
    case KRO_Value::STRING:
      if (kroIsA(value->value.o, KRO_CLASS_STRING)) element.copy(value->value.s);
      break;
    default:
      break;
  }
}

void HostStringArray::kroArrayGet(void*, uint32_t index, KRO_Value* result) {
  if (result == nullptr) return;
  // The string handed out lives in the block, so the next kroArrayAlloc destroys it.
  if (index >= numElements)
    result->initVoid();
  else
    result->initString(&elements[index], 0);
}

}  // namespace plexa::runtime
