// A progress bar for long renders on a terminal: bar, percentage, elapsed time and speed as a
// multiple of real time. Silent when standard error is not a terminal.
#pragma once

#include <chrono>
#include <cstdint>

namespace plexa::audio {

class Progress {
 public:
  // `total` frames of audio at `rate` Hz; shown only when `enabled` and stderr is a terminal.
  Progress(uint64_t total, double rate, bool enabled);
  void update(uint64_t done);
  void finish();

 private:
  void draw(uint64_t done);

  uint64_t total_;
  double rate_;
  bool active_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDraw_;
};

}  // namespace plexa::audio
