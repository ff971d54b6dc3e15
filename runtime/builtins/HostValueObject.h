// The host's value object (class 14): one KRO_Value after the header, the way a script hands a
// value of any type to an array or hash setter. Unlike the plugin's helper class it releases an
// owned value when it is deleted, so a value object never leaks what it was given.
#pragma once

#include "builtins/BuiltinClass.h"
#include "abi/KRO_Helpers.h"

namespace plexa::runtime {

class HostValueObject : public BuiltinClass<HostValueObject, KRO_ValueObject, KRO_CLASS_VALUEOBJECT> {
 public:
  static constexpr const char* kName = "ValueObject";

  HostValueObject() { value.initVoid(); }
  ~HostValueObject() override { value.unset(); }
};

}  // namespace plexa::runtime
