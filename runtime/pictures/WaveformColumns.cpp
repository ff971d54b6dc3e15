/*
 * Cuts each incoming chunk at column borders and folds the pieces into the current column's min,
 * max and sum of squares, for both channels before moving on. Frames past the last column are
 * dropped.
 */
#include "pictures/WaveformColumns.h"

#include <algorithm>
#include <cmath>

namespace plexa::pictures {

WaveformColumns::WaveformColumns(uint64_t totalFrames, int width)
    : grid_(totalFrames, width), columns_(size_t(kChannels) * size_t(grid_.columns)) {
  currentEnd_ = grid_.columns > 0 ? grid_.start(1) : 0;
}

void WaveformColumns::add(const float* interleaved, size_t frames) {
  while (frames > 0 && current_ < grid_.columns) {
    const size_t run = size_t(std::min<uint64_t>(frames, currentEnd_ - seen_));
    for (int ch = 0; ch < kChannels; ++ch) {
      Column& col = columns_[size_t(ch) * size_t(grid_.columns) + size_t(current_)];
      // The first sample seeds both ends; starting from the stored zeros would give samples
      // between 0.2 and 0.5 a minimum of 0.
      float lo = fresh_ ? interleaved[ch] : col.min;
      float hi = fresh_ ? interleaved[ch] : col.max;
      double squares = col.sumSquares;
      for (size_t f = 0; f < run; ++f) {
        const float x = interleaved[f * kChannels + size_t(ch)];
        lo = std::min(lo, x);
        hi = std::max(hi, x);
        squares += double(x) * double(x);
      }
      col.min = lo;
      col.max = hi;
      col.sumSquares = squares;
    }
    fresh_ = false;
    interleaved += run * kChannels;
    frames -= run;
    seen_ += run;
    if (seen_ == currentEnd_) {
      ++current_;
      fresh_ = true;
      if (current_ < grid_.columns) currentEnd_ = grid_.start(current_ + 1);
    }
  }
}

// Divides by the column's full length, so frames that never arrived count as silence.
double WaveformColumns::rms(int channel, int c) const {
  const uint64_t n = grid_.length(c);
  return n > 0 ? std::sqrt(column(channel, c).sumSquares / double(n)) : 0.0;
}

}  // namespace plexa::pictures
