/*
 * Maps values to pixels and back through the fraction t of the way along the axis, and picks tick
 * values and their label text. The two ends must differ, and a logarithmic axis needs both above
 * zero, because the mappings divide by the span or by the logarithm of the ends' ratio. Either end
 * may be the larger.
 */
#include "pictures/Axis.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace plexa::pictures {

Axis Axis::linear(double min, double max, double from, double to) { return Axis(min, max, from, to, false); }

Axis Axis::logarithmic(double min, double max, double from, double to) { return Axis(min, max, from, to, true); }

double Axis::pixel(double v) const {
  const double t = log_ ? std::log(v / min_) / std::log(max_ / min_) : (v - min_) / (max_ - min_);
  return from_ + t * (to_ - from_);
}

double Axis::value(double p) const {
  const double t = (p - from_) / (to_ - from_);
  return log_ ? min_ * std::pow(max_ / min_, t) : min_ + t * (max_ - min_);
}

std::vector<double> Axis::ticks(int count) const {
  std::vector<double> out;
  const double lo = std::fmin(min_, max_);
  const double hi = std::fmax(min_, max_);
  if (!(hi > lo)) return out;
  if (log_) {
    // For 20 to 20000, e runs from 1 to 5 and the range test drops 10 and everything past 20000.
    for (int e = int(std::floor(std::log10(lo))); e <= int(std::ceil(std::log10(hi))); ++e)
      for (double m : {1.0, 2.0, 5.0}) {
        const double v = m * std::pow(10.0, e);
        if (v >= lo * (1 - 1e-9) && v <= hi * (1 + 1e-9)) out.push_back(v);
      }
    return out;
  }
  // From 0 to 100 with count 8, raw is 12.5 and magnitude 10, so the step becomes 20, giving six
  // ticks.
  const double raw = (hi - lo) / std::fmax(1, count);
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  double step = magnitude;
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * magnitude >= raw) {
      step = m * magnitude;
      break;
    }
  // The slack keeps ticks at both ends despite rounding; a sum landing almost on zero becomes 0.0,
  // so its label is plain "0".
  for (double v = std::ceil(lo / step - 1e-9) * step; v <= hi + step * 1e-9; v += step)
    out.push_back(std::fabs(v) < step * 1e-9 ? 0.0 : v);
  return out;
}

std::string numberLabel(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

std::string hertzLabel(double hz) {
  if (hz >= 1000) return numberLabel(hz / 1000) + "k";
  return numberLabel(hz);
}

std::vector<Note> octaveNotes(double lo, double hi) {
  std::vector<Note> out;
  for (int octave = 0; octave <= 10; ++octave) {
    // C of that octave: MIDI note 12 (octave + 1), with A4 (note 69) at 440 Hz.
    const double hz = 440.0 * std::pow(2.0, (12.0 * (octave + 1) - 69.0) / 12.0);
    // Octave 4 gives 440 × 2^(-9/12), about 261.63 Hz.
    if (hz < lo || hz > hi) continue;
    // Appended rather than "C" + std::to_string(...): GCC 12 at -O3 warns falsely (-Wrestrict)
    // about the insert at the front that operator+ makes of a literal and a temporary.
    std::string label = "C";
    label += std::to_string(octave);
    out.push_back({hz, std::move(label)});
  }
  return out;
}

}  // namespace plexa::pictures
