// What the jittered filters share: the per-sample jitter value drawn from the library's one random
// source, and the lowest cutoff they limit their jittered frequency to.
#pragma once

#include "dsp/Rand15.h"

// rand15 / 32768 - 1, in [-1, 0): a jitter only ever lowers the quantity it disturbs. The 15-bit
// range of the shared generator sets the step, so no other generator may stand in for it.
inline float syFltJitterOf(int32_t draw) { return float(double(draw) / 32768.0 - 1.0); }
inline float syFltJitter() { return syFltJitterOf(rand15()); }
// The same value in double, without the round trip through float: (draw - 32768) / 32768 has at
// most 15 significant bits, so the float holds it exactly and the product here is exact too.
inline double syFltJitterValue(int32_t draw) { return double(draw - 32768) * (1.0 / 32768.0); }

// The number of distinct jitter values: a quantity that depends only on held inputs and one draw
// takes at most this many values, so a filter can keep it in a table indexed by the draw.
inline constexpr int32_t kSyFltJitterValues = 32768;

// The lowest normalised cutoff, 0.0005 as a 32-bit float: it keeps sin w0 away from 0.
inline constexpr float kSyFltMinFreq = 0.0005f;
