// The number strings (36 for an integer, 37 for a float): strings that come with a buffer of room
// for one formatted number, because the plugin formats into the existing buffer without growing
// it. They count as strings (class 12) in the is-a matrix.
#pragma once

#include "builtins/HostString.h"

namespace plexa::runtime {

template <uint32_t Id, const char* Name>
class HostNumberString : public BuiltinClass<HostNumberString<Id, Name>, HostString, Id> {
 public:
  static constexpr const char* kName = Name;
  // "%i" of any int and "%g" of any float fit with room to spare.
  static constexpr uint32_t kRoom = 32;

  HostNumberString() {
    this->alloc(kRoom);
    this->empty();
  }
};

inline constexpr char kIntegerStringName[] = "IntegerString";
inline constexpr char kFloatStringName[] = "FloatString";

using HostIntegerString = HostNumberString<KRO_CLASS_INTSTRING, kIntegerStringName>;
using HostFloatString = HostNumberString<KRO_CLASS_FLOATSTRING, kFloatStringName>;

}  // namespace plexa::runtime
