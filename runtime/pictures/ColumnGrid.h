// How a render of a known length is cut into the picture's columns: column c holds frames
// [start(c), start(c + 1)), as even as whole frames allow. A render shorter than the picture is
// wide gets one column per frame.
#pragma once

#include <algorithm>
#include <cstdint>

namespace plexa::pictures {

struct ColumnGrid {
  ColumnGrid(uint64_t totalFrames, int width)
      : total(totalFrames), columns(int(std::min<uint64_t>(uint64_t(std::max(width, 1)), totalFrames))) {}

  // ceil(c × total / columns); 128-bit so that no length overflows.
  uint64_t start(int c) const {
    return uint64_t((unsigned __int128)uint64_t(c) * total / uint64_t(columns) +
                    ((unsigned __int128)uint64_t(c) * total % uint64_t(columns) != 0 ? 1 : 0));
  }
  uint64_t length(int c) const { return start(c + 1) - start(c); }

  uint64_t total;
  int columns;  // 0 for an empty render
};

}  // namespace plexa::pictures
