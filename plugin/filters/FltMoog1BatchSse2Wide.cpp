// The side-by-side ladders' loops with SSE2, of 5 to 8 vectors (FltMoog1Batches.h).
#define PLEXA_BATCH_NAME sse2WideBatch
#define PLEXA_BATCH_WIDTH 2
#define PLEXA_BATCH_FIRST 5
#include "filters/FltMoog1BatchSet.inc"
