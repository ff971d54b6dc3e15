// The side-by-side ladders' loops with SSE2, of 1 to 4 vectors (FltMoog1Batches.h).
#include "filters/FltMoog1BatchSet.h"

namespace fltmoog1 {
namespace {
constexpr uint32_t kWidth = 2;
constexpr uint32_t kFirstVectors = 1;
}  // namespace
}  // namespace fltmoog1

#include "filters/FltMoog1BatchSet.inc"

fltmoog1::Batch fltmoog1::sse2Batch(uint32_t vectors) { return kBatches[vectors - kFirstVectors]; }
