// The library's one random source: a linear congruential generator whose draws every module
// shares, so that all of them advance one common sequence. Its 15-bit range is part of the sound:
// the filters scale their jitter by it, so no platform generator may stand in for it.
//
// Modules rendered side by side on several threads must still take the very draws the serial
// order gives them. Since the generator is linear, its state n draws ahead is one multiply-add
// away, whose factors take O(log n) steps to find: each module is handed its own stretch of the
// sequence (a stream), and the shared state jumps over all of them at the end.
#pragma once

#include <cstdint>

// The next draw, uniform in 0 ... 32767. The state starts at 1 when the library is loaded and is
// never reseeded. On a thread that has a stream of its own, the draw comes from that stream.
int32_t rand15();

// One step of a stream the caller holds: the state moves on and its draw is answered. What
// rand15() does to the shared state, for loops that step many streams side by side.
inline constexpr uint32_t kRand15Mul = 214013u;
inline constexpr uint32_t kRand15Add = 2531011u;
inline int32_t rand15Next(uint32_t& state) {
  // Unsigned arithmetic: the product wraps modulo 2^32 as the generator requires.
  state = state * kRand15Mul + kRand15Add;
  // Bits 16 ... 30: the low bits of such a generator have short periods.
  return int32_t((state >> 16) & 0x7FFFu);
}

// The next n draws into out, in order: the same values as n calls of rand15() (from this thread's stream, if it has one), for a block loop
// that takes its draws ahead of its arithmetic.
void rand15Fill(int32_t* out, uint32_t n);

// The same from a stream the caller holds (`state` moves on by n draws): for a loop that runs
// several modules' blocks side by side, each on its own stretch of the sequence.
void rand15FillFrom(uint32_t& state, int32_t* out, uint32_t n);

// The shared state, and setting it.
uint32_t rand15State();
void setRand15State(uint32_t state);

// The state n draws after `state`: the same as n calls of rand15 from it.
uint32_t rand15Skip(uint32_t state, uint64_t n);
// The same jump as a multiply-add, state -> mul x state + add, for loops that make it often.
void rand15SkipFactors(uint64_t n, uint32_t& mul, uint32_t& add);

// Points this thread's draws at `stream` (a state the caller keeps), or back at the shared state
// with null.
void setRand15Stream(uint32_t* stream);

// The same for a stream that takes `perFrame` draws, then leaves out the next `others` draws of
// the sequence, and so on: a module's share of frames in which other modules draw between its
// draws, each frame in turn (graph/SampleRun). perFrame is at least 1.
void setRand15StridedStream(uint32_t* stream, uint32_t perFrame, uint64_t others);
