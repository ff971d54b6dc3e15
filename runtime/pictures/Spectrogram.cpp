/*
 * Turns a stream of stereo frames into columns of levels in dB, one window at a time. nextWindow
 * chooses the window to wait for, add fills the rings until its last frame is in, and analyse adds
 * its power to power_. After a column's last window, finishColumn turns that sum into levels and
 * clears it. finish runs the same steps without waiting for frames, so the levels and loudest_ are
 * complete after it.
 */
#include "pictures/Spectrogram.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace plexa::pictures {

namespace {

constexpr float kFloor = -240;  // dB, for silence

// About 50 ms at any mix rate, as a power of two: 2048 frames at 44100 and 48000 Hz.
int windowFor(double mixRate) {
  // Doubles while the size stays within 75 ms: at 48000 Hz the limit is 3600, so 2048 passes and
  // 4096 doesn't. The ring's index mask relies on a power of two.
  int n = 64;
  while (n < 16384 && n * 2 <= mixRate / 20 * 1.5) n *= 2;
  return n;
}

}  // namespace

Spectrogram::Spectrogram(uint64_t totalFrames, int width, int rows, double mixRate)
    : grid_(totalFrames, std::max(width / 2, 1)), rows_(std::max(rows, 1)), mixRate_(mixRate), window_(windowFor(mixRate)) {
  maxHz_ = mixRate_ / 2;
  minHz_ = std::max(20.0, mixRate_ / window_);
  const double binHz = mixRate_ / window_;
  const size_t bins = size_t(window_ / 2 + 1);
  const double span = std::log(maxHz_ / minHz_);
  // Equal steps of r divide the frequency by a constant factor. At 48000 Hz the edges fall from
  // bin 1024 to about bin 1.
  for (int r = 0; r <= rows_; ++r) boundaries_.push_back(maxHz_ * std::exp(-span * r / rows_) / binHz);
  for (int r = 0; r < rows_; ++r) {
    RowBand b{boundaries_[size_t(r) + 1], boundaries_[size_t(r)], 0, 0};
    // The range is half open and can be empty: a band from 3.2 to 3.7 gives 4 and 4, one from 3.2
    // to 5.1 holds bins 4 and 5.
    b.first = std::min(bins, size_t(std::ceil(b.loBin)));
    b.end = std::min(bins, size_t(std::floor(b.hiBin)) + 1);
    bands_.push_back(b);
  }
  for (auto& r : ring_) r.assign(size_t(window_), 0.0f);
  hann_.resize(size_t(window_));
  for (int i = 0; i < window_; ++i) {
    hann_[size_t(i)] = float(0.5 - 0.5 * std::cos(2 * M_PI * (i + 0.5) / window_));
    hannSum_ += hann_[size_t(i)];
  }
  fftIn_ = fftwf_alloc_real(size_t(window_));
  auto* out = fftwf_alloc_complex(bins);
  fftOut_ = out;
  std::fill(fftIn_, fftIn_ + window_, 0.0f);
  // The plan is tied to these two buffers, so analyse refills them for each transform.
  plan_ = fftwf_plan_dft_r2c_1d(window_, fftIn_, out, FFTW_ESTIMATE);
  power_.assign(bins, 0.0);
  decibels_.assign(power_.size(), 0.0);
  levels_.assign(size_t(grid_.columns) * size_t(rows_), kFloor);
  column_ = 0;
  // nextWindow starts by adding one, which makes the first window number 0.
  k_ = -1;
  if (grid_.columns == 0) done_ = true;
  else nextWindow();
}

Spectrogram::~Spectrogram() {
  if (plan_ != nullptr) fftwf_destroy_plan(static_cast<fftwf_plan>(plan_));
  fftwf_free(fftIn_);
  fftwf_free(fftOut_);
}

// Windows per column: as many as half-overlapping windows fit, at least one; centred evenly.
void Spectrogram::nextWindow() {
  ++k_;
  if (k_ >= windowsInColumn_ && k_ > 0) {
    finishColumn();
    ++column_;
    k_ = 0;
    if (column_ >= grid_.columns) {
      done_ = true;
      return;
    }
  }
  const uint64_t start = grid_.start(column_);
  const uint64_t length = grid_.length(column_);
  const uint64_t hop = uint64_t(window_ / 2);
  // Rounds length / hop. With a window of 2048, a column of 5000 frames gets 5 windows, centred
  // 500, 1500, 2500, 3500 and 4500 frames in; one of 100 frames gets a single window centred at
  // 50.
  windowsInColumn_ = int(std::clamp<uint64_t>((length + hop / 2) / hop, 1, 1u << 20));
  centre_ = start + (uint64_t(2 * k_ + 1) * length) / uint64_t(2 * windowsInColumn_);
}

void Spectrogram::add(const float* interleaved, size_t frames) {
  const uint64_t mask = uint64_t(window_ - 1);
  while (frames > 0) {
    if (done_) {
      seen_ += frames;
      return;
    }
    const uint64_t end = centre_ + uint64_t(window_ / 2);
    if (seen_ >= end) {
      analyse(end);
      nextWindow();
      continue;
    }
    // Copying stops at the window's end, so its oldest frames are not overwritten before analyse
    // reads them.
    const size_t run = size_t(std::min<uint64_t>(frames, end - seen_));
    for (size_t f = 0; f < run; ++f) {
      const size_t slot = size_t((seen_ + f) & mask);
      ring_[0][slot] = interleaved[2 * f];
      ring_[1][slot] = interleaved[2 * f + 1];
    }
    seen_ += run;
    interleaved += 2 * run;
    frames -= run;
  }
  while (!done_ && seen_ >= centre_ + uint64_t(window_ / 2)) {
    analyse(centre_ + uint64_t(window_ / 2));
    nextWindow();
  }
}

void Spectrogram::finish() {
  while (!done_) {
    analyse(centre_ + uint64_t(window_ / 2));
    nextWindow();
  }
}

// One window ending at frame `windowEnd` (exclusive); frames before the start or not yet seen
// (past the end of the render) are silence.
void Spectrogram::analyse(uint64_t windowEnd) {
  const uint64_t mask = uint64_t(window_ - 1);
  auto* out = static_cast<fftwf_complex*>(fftOut_);
  // Signed, because early windows begin before frame 0: a centre at 500 with 2048 frames gives
  // -524.
  const int64_t first = int64_t(windowEnd) - window_;
  const bool whole = first >= 0 && windowEnd <= seen_;
  for (int ch = 0; ch < kChannels; ++ch) {
    const float* ring = ring_[ch].data();
    if (whole) {
      for (int i = 0; i < window_; ++i) fftIn_[i] = ring[size_t(uint64_t(first + i) & mask)] * hann_[size_t(i)];
    } else {
      for (int i = 0; i < window_; ++i) {
        const int64_t frame = first + i;
        // The slot of an absent frame holds zeros or an older frame, which must not enter the
        // window.
        const bool present = frame >= 0 && uint64_t(frame) < seen_;
        fftIn_[i] = present ? ring[size_t(uint64_t(frame) & mask)] * hann_[size_t(i)] : 0.0f;
      }
    }
    fftwf_execute(static_cast<fftwf_plan>(plan_));
    for (size_t k = 0; k < power_.size(); ++k)
      power_[k] += double(out[k][0]) * double(out[k][0]) + double(out[k][1]) * double(out[k][1]);
  }
}

void Spectrogram::finishColumn() {
  // A full-scale sine of amplitude 1 peaks at |X| = hannSum / 2 (one of its two halves).
  const double fullScale = hannSum_ / 2 * (hannSum_ / 2);
  // Averages over windows and channels: a full-scale sine gives about 0 dB in both channels, about
  // -3 dB if the other is silent.
  const double norm = 1.0 / (double(windowsInColumn_) * kChannels * fullScale);
  const size_t bins = power_.size();
  for (size_t k = 0; k < bins; ++k) {
    const double p = power_[k] * norm;
    decibels_[k] = p > 1e-24 ? 10 * std::log10(p) : kFloor;
    power_[k] = 0;
  }
  float* rows = &levels_[size_t(column_) * size_t(rows_)];
  // The spectrum between bins: a parabola through the nearest three.
  auto at = [&](double b) {
    // Kept off both ends so that k - 1 and k + 1 exist.
    const size_t k = std::clamp<size_t>(size_t(std::lround(b)), 1, bins - 2);
    const double d = b - double(k);
    const double a = decibels_[k - 1], c = decibels_[k], e = decibels_[k + 1];
    return c + 0.5 * d * (e - a) + 0.5 * d * d * (a - 2 * c + e);
  };
  for (int r = 0; r < rows_; ++r) {
    const RowBand& band = bands_[size_t(r)];
    double best = std::max(at(band.loBin), at(band.hiBin));
    for (size_t k = band.first; k < band.end; ++k) best = std::max(best, decibels_[k]);
    rows[r] = float(best);
  }
  // Each local maximum's vertex lifts the row it falls in.
  const double lowest = boundaries_.back(), highest = boundaries_.front();
  for (size_t k = 1; k + 1 < bins; ++k) {
    const double a = decibels_[k - 1], c = decibels_[k], e = decibels_[k + 1];
    if (!(c >= a && c >= e) || c <= kFloor) continue;
    const double curve = a - 2 * c + e;
    // Offset of the parabola's vertex from bin k: levels -6, 0, -2 give curve -8, d = 0.25 and a
    // vertex at 0.25 dB.
    const double d = curve < 0 ? std::clamp(0.5 * (a - e) / curve, -0.5, 0.5) : 0.0;
    const double b = double(k) + d;
    if (b < lowest || b > highest) continue;
    // boundaries_ falls from the top row down: the row is the last edge at or above b.
    const auto it = std::upper_bound(boundaries_.begin(), boundaries_.end(), b, std::greater<double>());
    // With edges 8, 4, 2, 1 and b = 3, the first edge below b has index 2, so the row is 1. The
    // clamp handles b on the lowest edge.
    const int r = std::clamp(int(it - boundaries_.begin()) - 1, 0, rows_ - 1);
    rows[r] = std::max(rows[r], float(c - 0.25 * (a - e) * d));
  }
  for (int r = 0; r < rows_; ++r) loudest_ = std::max(loudest_, rows[r]);
}

}  // namespace plexa::pictures
