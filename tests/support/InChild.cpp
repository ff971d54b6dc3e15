/*
 * The child writes its floats as raw bytes into a pipe; the parent reads to end of file, reaps the
 * child, then rebuilds the floats.
 */
#include "support/InChild.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

std::vector<float> inChild(const std::function<std::vector<float>()>& render) {
  int fds[2];
  if (pipe(fds) != 0) {
    ADD_FAILURE() << "pipe failed";
    return {};
  }
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const std::vector<float> v = render();
    const char* p = reinterpret_cast<const char*>(v.data());
    size_t left = v.size() * sizeof(float);
    while (left > 0) {
      const ssize_t n = write(fds[1], p, left);
      if (n <= 0) _exit(1);
      p += n;
      left -= size_t(n);
    }
    _exit(0);  // no destructors, no leak report: the parent owns all of it
  }
  // The parent's own write end must close, or its reads would never see end of file.
  close(fds[1]);
  std::vector<char> bytes;
  char chunk[65536];
  // Drained before waitpid: a child with more output than the pipe holds blocks in write, so
  // waiting first would hang both.
  for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's render failed";
  std::vector<float> v(bytes.size() / sizeof(float));
  std::memcpy(v.data(), bytes.data(), v.size() * sizeof(float));
  return v;
}

long firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
  // Compared as bits, 0.0f and -0.0f differ, while NaNs of one pattern agree.
  for (size_t k = 0; k < std::min(a.size(), b.size()); ++k)
    if (std::memcmp(&a[k], &b[k], sizeof(float)) != 0) return long(k);
  return a.size() == b.size() ? -1 : long(std::min(a.size(), b.size()));
}
