// The host's boxes: one integer or floating-point value after the object header (Integer 4, Long
// 5, Float 10, Double 11). Each box reads itself as any number and writes itself as text, so a
// value boxed by a typecast comes back unchanged when it is scanned again.
#pragma once

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <type_traits>

#include "builtins/BuiltinClass.h"
#include "builtins/HostString.h"
#include "abi/KRO_Helpers.h"
#include "dsp/Numeric.h"

namespace plexa::runtime {

// Double to 64-bit integer toward zero, defined for NaN (0) and saturating beyond the range.
inline int64_t truncateToInt64(double x) {
  if (!(x == x)) return 0;
  if (x >= 9223372036854775807.0) return INT64_MAX;
  if (x <= -9223372036854775808.0) return INT64_MIN;
  return int64_t(x);
}

template <class Box, uint32_t Id, const char* Name>
class HostBox : public BuiltinClass<HostBox<Box, Id, Name>, Box, Id> {
 public:
  static constexpr const char* kName = Name;
  using Value = decltype(Box::value);
  static constexpr bool kIsFloat = std::is_floating_point_v<Value>;

  HostBox() { this->value = Value(0); }

  uint32_t kroScanI(int32_t* out) override {
    if constexpr (kIsFloat) {
      *out = kroTruncate(double(this->value));
    } else {
      // A Long beyond the 32-bit range saturates rather than wrapping.
      const int64_t v = int64_t(this->value);
      *out = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
    }
    return 1;
  }
  uint32_t kroScanI64(int64_t* out) override {
    if constexpr (kIsFloat)
      *out = truncateToInt64(double(this->value));
    else
      *out = int64_t(this->value);
    return 1;
  }
  uint32_t kroScanF32(float* out) override {
    *out = float(this->value);
    return 1;
  }
  uint32_t kroScanF64(double* out) override {
    *out = double(this->value);
    return 1;
  }

  uint32_t kroToString(KRO_String* string) const override {
    if (string == nullptr) return 0;
    char text[40];
    if constexpr (std::is_same_v<Value, float>)
      std::snprintf(text, sizeof text, "%g", double(this->value));
    else if constexpr (std::is_same_v<Value, double>)
      std::snprintf(text, sizeof text, "%.17g", this->value);  // enough digits to read it back
    else
      std::snprintf(text, sizeof text, "%" PRId64, int64_t(this->value));
    return string->copy(text);
  }
};

inline constexpr char kIntegerName[] = "Integer";
inline constexpr char kLongName[] = "Long";
inline constexpr char kFloatName[] = "Float";
inline constexpr char kDoubleName[] = "Double";

using HostInteger = HostBox<KRO_Integer, KRO_CLASS_INTEGER, kIntegerName>;
using HostLong = HostBox<KRO_Long, KRO_CLASS_LONG, kLongName>;
using HostFloat = HostBox<KRO_Float, KRO_CLASS_FLOAT, kFloatName>;
using HostDouble = HostBox<KRO_Double, KRO_CLASS_DOUBLE, kDoubleName>;

}  // namespace plexa::runtime
