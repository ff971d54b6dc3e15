// Standard error pointed at /dev/null for as long as the object lives. RtAudio and RtMidi write
// to stderr before they throw when an interface is missing (no ALSA sequencer in a container):
// while the live code probes for devices, their noise goes nowhere.
#pragma once

#include <fcntl.h>
#include <unistd.h>

namespace plexa::live {

class MutedStderr {
 public:
  MutedStderr() : saved_(dup(STDERR_FILENO)) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, STDERR_FILENO);
      close(null);
    }
  }
  ~MutedStderr() {
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
    }
  }
  MutedStderr(const MutedStderr&) = delete;
  MutedStderr& operator=(const MutedStderr&) = delete;

 private:
  int saved_;
};

}  // namespace plexa::live
