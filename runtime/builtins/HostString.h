// The host's string (class 12). The plugin carries the string operations themselves; the host's
// class adds the virtual ones the plugin calls on a host string: copy and compare with another
// string, read the text as a number (the whole text must be one, as strtol/strtod read it), and
// write itself into another string.
#pragma once

#include <string_view>

#include "builtins/BuiltinClass.h"
#include "abi/KRO_String.h"

namespace plexa::runtime {

class HostString : public BuiltinClass<HostString, KRO_String, KRO_CLASS_STRING> {
 public:
  static constexpr const char* kName = "String";

  // The text without its terminating zero; empty when the string holds none.
  std::string_view text() const;

  // This text becomes a copy of the other string's text; 0 (and nothing changes) when the other
  // object is not a string.
  uint32_t kroCopy(KRO_Object* other) override;
  // Nonzero when the other object is a string with the same text. A string without text equals
  // the empty text.
  uint32_t kroEquals(KRO_Object* other) override;

  // Each scan stores the number the whole text spells (surrounding white space allowed) and
  // answers 1. A text that is no number stores 0 and answers 0; a number beyond the target's
  // range stores the nearest representable value and answers 0.
  uint32_t kroScanI(int32_t* value) override;
  uint32_t kroScanI64(int64_t* value) override;
  uint32_t kroScanF32(float* value) override;
  uint32_t kroScanF64(double* value) override;

  uint32_t kroToString(KRO_String* string) const override;
};

// String arrays store their elements side by side and the plugin strides through them as
// KRO_Strings, so the host's string must add nothing to the layout.
static_assert(sizeof(HostString) == sizeof(KRO_String));

}  // namespace plexa::runtime
