/*
 * Holds values in one calloc block and tracks ownership through each value itself. Setting moves
 * ownership into the element, getting lends the content out, and releasing or reallocating unsets
 * the whole capacity. Access stops at numElements, which the caller must raise after allocation.
 */
#include "builtins/HostValueArray.h"

#include <cstdlib>

namespace plexa::runtime {

HostValueArray::HostValueArray() {
  maxElements = 0;
  numElements = 0;
  elements = nullptr;
}

HostValueArray::~HostValueArray() { releaseElements(); }

void HostValueArray::releaseElements() {
  if (elements != nullptr) {
    // Every allocated element, not just the counted ones: whatever was stored is released.
    for (uint32_t k = 0; k < maxElements; ++k) elements[k].unset();
    std::free(elements);
  }
  elements = nullptr;
  maxElements = 0;
  numElements = 0;
}

uint32_t HostValueArray::kroArrayAlloc(uint32_t count, uint32_t, uint32_t, uint32_t) {
  // The old contents go first, so a failed allocation leaves the array empty.
  releaseElements();
  if (count == 0) return 1;
  // Zeroed memory is a row of void values that own nothing.
  void* memory = std::calloc(count, sizeof(KRO_Value));
  if (memory == nullptr) return 0;
  elements = static_cast<KRO_Value*>(memory);
  maxElements = count;
  return 1;
}

void HostValueArray::kroArraySet(void*, uint32_t index, KRO_Value* value) {
  // An element set to itself must return early, or the unset below would release what is about to
  // be stored. A value refused here is left untouched, ownership included.
  if (value == nullptr || index >= numElements || value == &elements[index]) return;
  elements[index].unset();
  elements[index] = value;  // moves the ownership in
}

void HostValueArray::kroArrayGet(void*, uint32_t index, KRO_Value* result) {
  if (result == nullptr) return;
  if (index >= numElements) {
    result->initVoid();
    return;
  }
  // The 0 passed below marks objects and strings as borrowed; the element remains their owner if
  // it was before.
  const KRO_Value& e = elements[index];
  switch (e.type) {
    case KRO_Value::INT: result->initInt(e.value.i); break;
    case KRO_Value::FLOAT: result->initFloat(e.value.f); break;
    case KRO_Value::OBJECT: result->initObject(e.value.o, 0); break;
    case KRO_Value::STRING: result->initString(e.value.s, 0); break;
    default: result->initVoid(); break;
  }
}

}  // namespace plexa::runtime
