#include "builtins/HostString.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace plexa::runtime {

namespace {

bool onlySpaceFrom(const char* p) {
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
  return *p == 0;
}

// Reads the whole text as a decimal integer. `inRange` is false when the number does not fit
// into 64 bits; the value is then the saturated one strtoll gives.
bool scanInteger(std::string_view text, long long* value, bool* inRange) {
  const std::string copy(text);
  char* end = nullptr;
  errno = 0;
  *value = std::strtoll(copy.c_str(), &end, 10);
  *inRange = errno != ERANGE;
  if (end == copy.c_str() || !onlySpaceFrom(end)) {
    *value = 0;
    return false;
  }
  return true;
}

// Reads the whole text as a floating-point number; `inRange` as for integers.
bool scanDouble(std::string_view text, double* value, bool* inRange) {
  const std::string copy(text);
  char* end = nullptr;
  errno = 0;
  *value = std::strtod(copy.c_str(), &end);
  *inRange = errno != ERANGE;
  if (end == copy.c_str() || !onlySpaceFrom(end)) {
    *value = 0.0;
    return false;
  }
  return true;
}

}  // namespace

std::string_view HostString::text() const {
  if (buffer == nullptr || length == 0) return {};
  return std::string_view(buffer, strnlen(buffer, length));
}

uint32_t HostString::kroCopy(KRO_Object* other) {
  if (!kroIsA(other, KRO_CLASS_STRING)) return 0;
  if (other == this) return 1;
  return copy(static_cast<KRO_String*>(other));
}

uint32_t HostString::kroEquals(KRO_Object* other) {
  if (other == this) return 1;
  if (!kroIsA(other, KRO_CLASS_STRING)) return 0;
  const auto* s = static_cast<const KRO_String*>(other);
  const std::string_view theirs =
      (s->buffer == nullptr || s->length == 0) ? std::string_view()
                                               : std::string_view(s->buffer, strnlen(s->buffer, s->length));
  return text() == theirs ? 1 : 0;
}

uint32_t HostString::kroScanI(int32_t* value) {
  long long v = 0;
  bool inRange = true;
  const bool ok = scanInteger(text(), &v, &inRange);
  if (v > INT32_MAX) {
    *value = INT32_MAX;
    return 0;
  }
  if (v < INT32_MIN) {
    *value = INT32_MIN;
    return 0;
  }
  *value = int32_t(v);
  return ok && inRange ? 1 : 0;
}

uint32_t HostString::kroScanI64(int64_t* value) {
  long long v = 0;
  bool inRange = true;
  const bool ok = scanInteger(text(), &v, &inRange);
  *value = int64_t(v);
  return ok && inRange ? 1 : 0;
}

uint32_t HostString::kroScanF32(float* value) {
  double v = 0.0;
  bool inRange = true;
  const bool ok = scanDouble(text(), &v, &inRange);
  *value = float(v);
  // A finite number that becomes infinite as a 32-bit float is out of range too.
  if (std::isfinite(v) && !std::isfinite(*value)) inRange = false;
  return ok && inRange ? 1 : 0;
}

uint32_t HostString::kroScanF64(double* value) {
  bool inRange = true;
  const bool ok = scanDouble(text(), value, &inRange);
  return ok && inRange ? 1 : 0;
}

uint32_t HostString::kroToString(KRO_String* string) const {
  if (string == nullptr) return 0;
  if (string == this) return 1;
  return string->copy(this);
}

}  // namespace plexa::runtime
