/*
 * Draws a one-line progress bar on standard error, redrawn in place by a leading carriage return
 * until finish ends the line. Both update and finish go through draw, and active_, decided at
 * construction, silences them all.
 */
#include "audio/Progress.h"

#include <unistd.h>

#include <cstdio>

namespace plexa::audio {

// lastDraw_ copies start_, so start_ must stay declared before it in the class.
Progress::Progress(uint64_t total, double rate, bool enabled)
    : total_(total), rate_(rate), active_(enabled && isatty(2) == 1),
      start_(std::chrono::steady_clock::now()), lastDraw_(start_) {}

void Progress::update(uint64_t done) {
  if (!active_) return;
  const auto now = std::chrono::steady_clock::now();
  // A few redraws a second are plenty; drawing is not free.
  if (now - lastDraw_ < std::chrono::milliseconds(100) && done < total_) return;
  lastDraw_ = now;
  draw(done);
}

// Clearing active_ makes a second finish, or a late update, do nothing.
void Progress::finish() {
  if (!active_) return;
  draw(total_);
  std::fputc('\n', stderr);
  active_ = false;
}

void Progress::draw(uint64_t done) {
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  // A total of 0 counts as complete, which avoids dividing by zero.
  const double fraction = total_ > 0 ? double(done) / double(total_) : 1.0;
  constexpr int kWidth = 30;
  char bar[kWidth + 1];
  const int filled = int(fraction * kWidth);
  for (int k = 0; k < kWidth; ++k) bar[k] = k < filled ? '#' : '.';
  bar[kWidth] = 0;
  const double audioSeconds = rate_ > 0 ? double(done) / rate_ : 0.0;
  const double speed = elapsed > 0 ? audioSeconds / elapsed : 0.0;
  std::fprintf(stderr, "\r[%s] %3d%%  %6.1f s  %7.1fx real time", bar, int(fraction * 100.0), elapsed, speed);
  std::fflush(stderr);
}

}  // namespace plexa::audio
