#include "PluginOutput.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace plexa::runtime {

namespace {

void writeAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;  // standard error is gone: nothing left to tell anyone
    p += w;
    n -= size_t(w);
  }
}

}  // namespace

bool PluginOutput::shown(const std::string& line, bool verbose) { return verbose || line.rfind("xxx", 0) != 0; }

PluginOutput::~PluginOutput() { stop(); }

bool PluginOutput::start(bool verbose, std::string* error) {
  verbose_ = verbose;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0 || pipe2(wakeFd_, O_CLOEXEC) != 0) {
    *error = std::string("cannot set up the plugin's output: ") + std::strerror(errno);
    return false;
  }
  std::fflush(stdout);
  if (dup2(fds[1], STDOUT_FILENO) < 0) {
    *error = std::string("cannot set up the plugin's output: ") + std::strerror(errno);
    return false;
  }
  close(fds[1]);
  readFd_ = fds[0];
  thread_ = std::thread([this] { pump(); });
  return true;
}

void PluginOutput::pump() {
  char buf[4096];
  bool stopping = false;
  for (;;) {
    pollfd fds[2] = {{readFd_, POLLIN, 0}, {wakeFd_[0], POLLIN, 0}};
    // Once told to stop, read on only while data is waiting: a child process that inherited the
    // pipe must not keep plexa from ending.
    const int ready = poll(fds, stopping ? 1 : 2, stopping ? 0 : -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    if (!stopping && (fds[1].revents & POLLIN) != 0) {
      stopping = true;
      continue;
    }
    if ((fds[0].revents & (POLLIN | POLLHUP)) == 0) continue;
    busy_ = true;
    const ssize_t n = read(readFd_, buf, sizeof buf);
    if (n > 0) forward(buf, size_t(n));
    busy_ = false;
    if (n == 0 || (n < 0 && errno != EINTR)) break;
  }
  flushLine();
}

void PluginOutput::forward(const char* data, size_t n) {
  for (size_t k = 0; k < n; ++k) {
    line_.push_back(data[k]);
    if (data[k] == '\n') flushLine();
  }
}

void PluginOutput::flushLine() {
  if (line_.empty()) return;
  if (shown(line_, verbose_)) writeAll(STDERR_FILENO, line_.data(), line_.size());
  line_.clear();
}

void PluginOutput::sync() {
  if (readFd_ < 0) return;
  std::fflush(stdout);
  // busy_ is set before each read, so data counted neither in the pipe nor as busy has been
  // passed on.
  for (int waited = 0; waited < 5000; ++waited) {
    int pending = 0;
    if (ioctl(readFd_, FIONREAD, &pending) != 0) return;
    if (pending == 0 && !busy_) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void PluginOutput::stop() {
  if (readFd_ < 0) return;
  std::fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);  // closes plexa's own end of the pipe
  writeAll(wakeFd_[1], "x", 1);
  thread_.join();
  close(readFd_);
  close(wakeFd_[0]);
  close(wakeFd_[1]);
  readFd_ = -1;
}

}  // namespace plexa::runtime
