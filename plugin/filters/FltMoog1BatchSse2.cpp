// The side-by-side ladders' loops with SSE2, of 1 to 4 vectors (FltMoog1Batches.h).
#define PLEXA_BATCH_NAME sse2Batch
#define PLEXA_BATCH_WIDTH 2
#define PLEXA_BATCH_FIRST 1
#include "filters/FltMoog1BatchSet.inc"
