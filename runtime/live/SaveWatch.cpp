/*
 * Notices when a script file has been saved and has come to rest. inotify events on its directory
 * and a comparison of stat signatures both mark it dirty, and poll() reports only once neither has
 * shown anything new for the settle time. seen_ holds the state last polled, loaded_ the state at
 * construction or at the last reported save.
 */
#include "live/SaveWatch.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace plexa::live {

bool SaveWatch::Signature::operator==(const Signature& o) const {
  if (present != o.present) return false;
  if (!present) return true;
  return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
         modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
         changed.tv_nsec == o.changed.tv_nsec;
}

SaveWatch::SaveWatch(std::string path, Clock::duration settle) : path_(std::move(path)), settle_(settle) {
  // The directory is watched because a save by rename puts a new inode under the name, which a
  // watch on the old file would miss. "/a.lua" splits into "/" and "a.lua"; a bare name uses ".".
  const size_t slash = path_.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path_.substr(0, slash);
  name_ = slash == std::string::npos ? path_ : path_.substr(slash + 1);
  inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // Without inotify (no watches left, say) the signature alone still notices saves.
  if (inotify_ >= 0 &&
      inotify_add_watch(inotify_, dir.c_str(),
                        IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_ATTRIB) < 0) {
    close(inotify_);
    inotify_ = -1;
  }
  // Taken after the watch is in place, so a save in between still leaves an event for poll().
  loaded_ = seen_ = current();
}

SaveWatch::~SaveWatch() {
  if (inotify_ >= 0) close(inotify_);
}

SaveWatch::Signature SaveWatch::current() const {
  Signature s;
  struct stat st;
  if (stat(path_.c_str(), &st) != 0) return s;
  s.present = true;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.size = st.st_size;
  s.modified = st.st_mtim;
  s.changed = st.st_ctim;
  return s;
}

// Reads every waiting event; answers whether one was about the script's name.
bool SaveWatch::drainEvents() {
  if (inotify_ < 0) return false;
  bool ours = false;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = read(inotify_, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      if (e->len > 0 && name_ == e->name) ours = true;
      if (e->mask & IN_Q_OVERFLOW) ours = true;  // events were lost: look again
      at += ssize_t(sizeof(inotify_event)) + ssize_t(e->len);
    }
  }
  return ours;
}

SaveWatch::Change SaveWatch::poll(Clock::time_point now) {
  const bool event = drainEvents();
  const Signature s = current();
  // With a settle time of 100 ms, changes seen at 0 and 60 ms each restart the wait, and a poll at
  // 160 ms reports the save.
  if (event || !(s == seen_)) {
    // Still moving: wait until it has been quiet for the settle time.
    dirty_ = dirty_ || event || !(s == loaded_);
    seen_ = s;
    quietSince_ = now;
    return Change::None;
  }
  if (!dirty_ || now - quietSince_ < settle_) return Change::None;
  if (!s.present) {
    if (reportedGone_) return Change::None;
    // dirty_ stays set, so the absence is reported once and a file that comes back is reported as
    // saved when it settles.
    reportedGone_ = true;
    return Change::Vanished;
  }
  dirty_ = false;
  reportedGone_ = false;
  loaded_ = s;
  return Change::Saved;
}

}  // namespace plexa::live
