// Small helpers shared by the runtime's tests.
#pragma once

#include <string>

#include "ReferenceHost.h"
#include "abi/KRO_String.h"

namespace plexa::runtime::test {

// A host string holding `text`, created through the host as the plugin would.
inline KRO_String* newString(ReferenceHost& host, const char* text, uint32_t classId = KRO_CLASS_STRING) {
  auto* s = static_cast<KRO_String*>(host.hostNewObject(classId));
  if (s != nullptr) s->copy(text);
  return s;
}

// The text of a string up to its terminating zero.
inline std::string textOf(const KRO_String* s) {
  if (s == nullptr || s->buffer == nullptr || s->length == 0) return {};
  return std::string(s->buffer);
}

}  // namespace plexa::runtime::test
