// The library's one random source: a linear congruential generator whose draws every module
// shares, so that all of them advance one common sequence. Its 15-bit range is part of the sound:
// the filters scale their jitter by it, so no platform generator may stand in for it.
#pragma once

#include <cstdint>

// The next draw, uniform in 0 ... 32767. The state starts at 1 when the library is loaded and is
// never reseeded.
int32_t rand15();

// The next n draws into out, in order: the same values as n calls of rand15(), for a block loop
// that takes its draws ahead of its arithmetic.
void rand15Fill(int32_t* out, uint32_t n);
