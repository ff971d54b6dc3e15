// What the files of the side-by-side ladders' loops include before FltMoog1BatchSet.inc: outside
// any target of an instruction set, so that the library's inline functions keep the baseline.
#pragma once

#include <immintrin.h>

#include <array>
#include <cstdint>
#include <utility>

#include "dsp/Numeric.h"
#include "dsp/Rand15.h"
#include "dsp/SyFltJitter.h"
#include "filters/FltMoog1Batches.h"
#include "filters/FltMoog1Tuning.h"
