// The ranges a render's settings are held to, written once. The plexa command checks its options
// against them, and the Lua and Python bindings publish them to their language (plexa._limits,
// _plexa.LIMITS) so that the scripts' checks read the same bounds instead of restating them.
#pragma once

#include <cstdint>

namespace plexa::runtime {

struct Limit {
  const char* name;  // the key the bindings publish it under
  int64_t lo;
  int64_t hi;
};

// Render threads for block mode: more than 64 gains nothing on any machine plexa runs on.
inline constexpr Limit kRenderThreads{"threads", 1, 64};
// Frames per block in block mode: the output module computes at most 4096 frames a call.
inline constexpr Limit kBlockFrames{"blocksize", 1, 4096};
// A sound file's rate: its header holds it in 32 bits.
inline constexpr Limit kFileRate{"filerate", 1, 2147483647};

// An audio device's buffer in frames, and its rate in Hz; the buffers a play's render may work
// ahead of the device.
inline constexpr Limit kDeviceBuffer{"buffer", 16, 8192};
inline constexpr Limit kDeviceRate{"devicerate", 1000, 768000};
inline constexpr Limit kPlayLatency{"latency", 1, 64};

inline constexpr Limit kLimits[] = {kRenderThreads, kBlockFrames, kFileRate, kDeviceBuffer, kDeviceRate, kPlayLatency};

}  // namespace plexa::runtime
