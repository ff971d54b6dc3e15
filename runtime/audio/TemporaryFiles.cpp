#include "audio/TemporaryFiles.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace plexa::audio {

namespace {

// More renders at once than this in one process (each holds one file) is no use anyone has; a
// file beyond them is still removed when its render fails, only not by a signal.
constexpr int kSlots = 32;

struct Slot {
  std::atomic<bool> taken{false};
  std::atomic<bool> holds{false};  // name is a file of ours (or about to be: mkstemp is filling it in)
  char name[PATH_MAX];
};

Slot gSlots[kSlots];

}  // namespace

int TemporaryFiles::make(std::string* pattern) {
  if (pattern->size() < PATH_MAX) {
    for (Slot& slot : gSlots) {
      bool expected = false;
      if (!slot.taken.compare_exchange_strong(expected, true)) continue;
      std::memcpy(slot.name, pattern->c_str(), pattern->size() + 1);
      // Held before the file exists: a signal between mkstemp's creating it and returning finds it.
      slot.holds.store(true);
      const int fd = ::mkstemp(slot.name);
      if (fd < 0) {
        slot.holds.store(false);
        slot.taken.store(false);
        return -1;
      }
      *pattern = slot.name;
      return fd;
    }
  }
  return ::mkstemp(pattern->data());
}

void TemporaryFiles::forget(const std::string& name) {
  for (Slot& slot : gSlots) {
    if (slot.holds.load() && name == slot.name) {
      slot.holds.store(false);
      slot.taken.store(false);
      return;
    }
  }
}

void TemporaryFiles::removeAll() {
  for (Slot& slot : gSlots)
    if (slot.holds.load()) ::unlink(slot.name);
}

}  // namespace plexa::audio
