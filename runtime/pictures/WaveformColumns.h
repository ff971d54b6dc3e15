// The waveform of a render, one pixel column at a time: the smallest and largest sample and the
// sum of squares of every channel in each column. Memory depends on the picture's width only, so
// a ten-minute render is kept and drawn as cheaply as a one-second one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pictures/ColumnGrid.h"

namespace plexa::pictures {

class WaveformColumns {
 public:
  static constexpr int kChannels = 2;

  struct Column {
    float min = 0, max = 0;
    double sumSquares = 0;
  };

  WaveformColumns(uint64_t totalFrames, int width);

  // The next frames of the render, interleaved stereo.
  void add(const float* interleaved, size_t frames);

  const ColumnGrid& grid() const { return grid_; }
  const Column& column(int channel, int c) const { return columns_[size_t(channel) * size_t(grid_.columns) + size_t(c)]; }
  // The RMS of a column; 0 for a column no frame reached.
  double rms(int channel, int c) const;

 private:
  ColumnGrid grid_;
  std::vector<Column> columns_;  // channel-major
  uint64_t seen_ = 0;
  int current_ = 0;
  uint64_t currentEnd_ = 0;
  bool fresh_ = true;  // no frame has reached the current column yet
};

}  // namespace plexa::pictures
