#include "sources/OscKernel.h"

#include "dsp/Numeric.h"

namespace {

// Above the last interval a pitch holds that interval's end, or nearly: the index stays at 126
// and the fraction just below 1, so entry 127 is read and nothing beyond it.
constexpr float kMaxNote = 126.9999f;

float lookupNonNegative(const float* table, float x) {
  if (x >= 127.0f) x = kMaxNote;
  // NaN truncates to 0 and stays within the table.
  const int32_t i = kroTruncate(x);
  const float f = float(double(x) - double(i));
  return float(double(table[i]) * (1.0 - double(f)) + double(f) * double(table[i + 1]));
}

}  // namespace

float OscKernel::freqTableLookup(const float* table, float x) {
  if (x >= 0.0f) return lookupNonNegative(table, x);
  // Negative notes (and NaN) mirror the positive ones: a negative frequency runs backwards.
  const float y = float(-double(x));
  return -lookupNonNegative(table, y);
}
