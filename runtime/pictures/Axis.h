// One axis of a picture: how a value maps to a pixel coordinate (linearly or by its logarithm)
// and where its labelled ticks go. Pixel coordinates are cairo's: x grows to the right, y down,
// so a value axis drawn upwards has `to` above `from`.
#pragma once

#include <string>
#include <vector>

namespace plexa::pictures {

class Axis {
 public:
  static Axis linear(double min, double max, double from, double to);
  static Axis logarithmic(double min, double max, double from, double to);

  double pixel(double value) const;
  double value(double pixel) const;
  double min() const { return min_; }
  double max() const { return max_; }
  bool isLog() const { return log_; }
  double from() const { return from_; }
  double to() const { return to_; }

  // Round values to label: steps of 1, 2 or 5 times a power of ten giving about `count` ticks
  // on a linear axis; 1, 2 and 5 times each power of ten on a logarithmic one.
  std::vector<double> ticks(int count) const;

 private:
  Axis(double min, double max, double from, double to, bool log) : min_(min), max_(max), from_(from), to_(to), log_(log) {}
  double min_, max_, from_, to_;
  bool log_;
};

// "50", "500", "1k", "2.5k", "20k": a frequency in Hz for a tick label.
std::string hertzLabel(double hz);
// "0", "0.5", "-12", "120": a number for a tick label, without trailing zeros.
std::string numberLabel(double v);
// The C notes (C0 16.35 Hz, C1, ... ) within [lo, hi]: frequency and name.
struct Note {
  double hz;
  std::string name;
};
std::vector<Note> octaveNotes(double lo, double hi);

}  // namespace plexa::pictures
