// The plain evaluation: the library-wide switch that turns every fast path off, so that what is
// left is the evaluation rules as they are written, sample by sample and block by block. Off, the
// default, the fast paths run (remembered plans, runs of frames, planned and threaded blocks,
// side-by-side groups, the classes' direct block paths, tables and caches of values, the fast
// sine), each giving the plain evaluation's bits; on, it is the reference they are checked
// against. Set from the environment (PLEXA_PLAIN) when the library starts, and by
// SyPlainEvaluation between renders; read everywhere, on any render thread.
#pragma once

#include <atomic>

inline std::atomic<bool> gSyPlainEvaluation{false};

inline bool syPlainEvaluation() { return gSyPlainEvaluation.load(std::memory_order_relaxed); }
