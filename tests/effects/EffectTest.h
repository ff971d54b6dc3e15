// What the effect tests share: the module fixture, and the checksum the reference script computes
// over rendered values.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "support/ModuleFixture.h"

// FNV-1a over the bytes of each value's bits, low byte first (as make_reference.py does).
inline uint32_t fnv(const std::vector<float>& values) {
  uint32_t h = 2166136261u;
  for (float v : values) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    for (int shift = 0; shift < 32; shift += 8) {
      h ^= (b >> shift) & 0xffu;
      h *= 16777619u;
    }
  }
  return h;
}

inline bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

using EffectTest = ModuleFixture;
