// The side-by-side ladders' loops with AVX2, of 1 to 4 vectors (FltMoog1Batches.h).
#define PLEXA_BATCH_NAME avx2Batch
#define PLEXA_BATCH_WIDTH 4
#define PLEXA_BATCH_FIRST 1
#include "filters/FltMoog1BatchSet.inc"
