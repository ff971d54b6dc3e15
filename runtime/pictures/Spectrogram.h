// The spectrogram of a render, built while it renders: Hann-windowed FFTs of both channels
// (windows half overlapping, or one per column where columns are narrower than that), their power
// averaged over the column and the channels, and mapped onto rows spaced by the logarithm of the
// frequency. A column of the spectrogram is two pixels wide: half the work, and still far finer
// than a window at any length worth a picture. Only the finished columns' rows and one window of history are kept, so memory depends
// on the picture's size alone.
//
// A row shows the loudest level of the spectrum within its band of frequencies, read from the FFT
// bins with a parabola through each local maximum (the Hann main lobe is close to a parabola in
// dB), so a pure tone lights the row that holds its frequency, even where rows are narrower than
// the bins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pictures/ColumnGrid.h"

namespace plexa::pictures {

class Spectrogram {
 public:
  static constexpr int kChannels = 2;

  // `width` is in pixels; the spectrogram has half as many columns.
  Spectrogram(uint64_t totalFrames, int width, int rows, double mixRate);
  ~Spectrogram();
  Spectrogram(const Spectrogram&) = delete;
  Spectrogram& operator=(const Spectrogram&) = delete;

  // The next frames of the render, interleaved stereo.
  void add(const float* interleaved, size_t frames);
  // The windows that reach past the last frame, completed with silence.
  void finish();

  const ColumnGrid& grid() const { return grid_; }
  int rows() const { return rows_; }
  double minHz() const { return minHz_; }
  double maxHz() const { return maxHz_; }
  int windowFrames() const { return window_; }
  // Level in dB relative to a full-scale sine, row 0 at the top (the highest frequencies).
  float level(int column, int row) const { return levels_[size_t(column) * size_t(rows_) + size_t(row)]; }
  float loudest() const { return loudest_; }

 private:
  void nextWindow();
  void analyse(uint64_t windowEnd);
  void finishColumn();

  ColumnGrid grid_;
  int rows_;
  double mixRate_;
  int window_;  // frames per FFT window, a power of two
  double minHz_, maxHz_;
  // Per row: its band's edges as fractional bins, and the whole bins inside it.
  struct RowBand {
    double loBin, hiBin;
    size_t first, end;
  };
  std::vector<RowBand> bands_;
  std::vector<double> boundaries_;  // rows_ + 1 band edges in bins, from the top (highest) down

  // The window being waited for: its column, its place among the column's windows, its centre.
  int column_ = 0;
  int k_ = 0;
  int windowsInColumn_ = 1;
  uint64_t centre_ = 0;
  bool done_ = false;

  std::vector<float> ring_[kChannels];  // the last window_ frames
  uint64_t seen_ = 0;
  std::vector<float> hann_;
  double hannSum_ = 0;
  float* fftIn_ = nullptr;
  void* fftOut_ = nullptr;  // fftwf_complex[window_ / 2 + 1]
  void* plan_ = nullptr;
  std::vector<double> power_;  // summed over the column's windows and the channels
  std::vector<double> decibels_;
  std::vector<float> levels_;
  float loudest_ = -1000;
};

}  // namespace plexa::pictures
