// The side-by-side ladders' loops with AVX2, of 1 to 4 vectors (FltMoog1Batches.h),
// compiled for that set; they run only where the processor has it (FltMoog1Kernel::hasAvx2).
#include "filters/FltMoog1BatchSet.h"

namespace fltmoog1 {
namespace {
constexpr uint32_t kWidth = 4;
constexpr uint32_t kFirstVectors = 1;
}  // namespace
}  // namespace fltmoog1

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#include "filters/FltMoog1BatchSet.inc"
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

fltmoog1::Batch fltmoog1::avx2Batch(uint32_t vectors) { return kBatches[vectors - kFirstVectors]; }
