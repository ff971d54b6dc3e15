// Notices when a patch script is saved, for `plexa play --watch`. Editors save in different
// ways: in place (truncate, write, close), or by writing a new file and renaming it over the
// old one, which leaves the name without a file for a moment. So the watch listens to the
// script's directory (inotify: a close after writing, a rename onto the name, a creation or
// removal) and also compares the file's signature (device, inode, size, modification and change
// times), which catches what inotify cannot see, such as a save to the target of a symbolic
// link. A change is answered once the file has stayed as it is for a settle time, so a save in
// several steps is one change. poll() never blocks: the render thread calls it between buffers.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <string>

namespace plexa::live {

class SaveWatch {
 public:
  using Clock = std::chrono::steady_clock;

  enum class Change {
    None,      // nothing new
    Saved,     // a new version is there and has settled
    Vanished,  // the file has been gone for the settle time (answered once until it is back)
  };

  // Starts watching; the file as it is now counts as the version loaded.
  explicit SaveWatch(std::string path, Clock::duration settle = std::chrono::milliseconds(60));
  ~SaveWatch();
  SaveWatch(const SaveWatch&) = delete;
  SaveWatch& operator=(const SaveWatch&) = delete;

  Change poll(Clock::time_point now);

 private:
  struct Signature {
    bool present = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    bool operator==(const Signature& o) const;
  };

  Signature current() const;
  bool drainEvents();

  std::string path_;
  std::string name_;  // the file's name within its directory, as inotify reports it
  Clock::duration settle_;
  int inotify_ = -1;
  Signature loaded_;         // the version last answered (or the one at the start)
  Signature seen_;           // the version at the last poll
  bool dirty_ = false;       // something happened since the version loaded
  bool reportedGone_ = false;
  Clock::time_point quietSince_{};
};

}  // namespace plexa::live
