// The side-by-side ladders' loops (FltMoog1Kernel::processBlocks): one per instruction set and
// number of vectors, from one source (FltMoog1Batch.inc). They take long to compile, so they are
// compiled in four files, which a parallel build takes at once: SSE2 and AVX2, each with the
// loops of 1 to 4 vectors and of 5 to 8 vectors.
#pragma once

#include <cstdint>

#include "filters/FltMoog1Kernel.h"

namespace fltmoog1 {

using Batch = void (*)(const FltMoog1Kernel::Lane* lanes, uint32_t count, uint32_t channels,
                       uint32_t numFrames);

// The loop of that many vectors (1 ... FltMoog1Kernel::kMaxVectors) of the set.
Batch batch(bool avx2, uint32_t vectors);

// The four files' loops: of vectors first ... first + 3.
Batch sse2Batch(uint32_t vectors);
Batch sse2WideBatch(uint32_t vectors);
Batch avx2Batch(uint32_t vectors);
Batch avx2WideBatch(uint32_t vectors);

}  // namespace fltmoog1
