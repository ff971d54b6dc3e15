// The side-by-side ladders' loops with AVX2, of 5 to 8 vectors (FltMoog1Batches.h).
#define PLEXA_BATCH_NAME avx2WideBatch
#define PLEXA_BATCH_WIDTH 4
#define PLEXA_BATCH_FIRST 5
#include "filters/FltMoog1BatchSet.inc"
