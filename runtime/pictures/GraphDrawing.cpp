/*
 * Turns DOT text into a picture file, either by saving the text or by piping it through the dot
 * program. drawGraph() opens a temporary PictureFile and commits it once the content is complete.
 * For SVG and PNG, runDot() hands that file to the child as its standard output, so the picture
 * never passes through this process. Any failure returns before the commit, and the file's
 * destructor removes the temporary.
 */
#include "pictures/GraphDrawing.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pictures/PictureFile.h"

extern char** environ;

namespace plexa::pictures {

namespace {

bool writeAll(int fd, const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    // A pipe may take fewer bytes than offered, so the loop goes on from where the last write
    // stopped; an interrupted write is retried.
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= size_t(n);
  }
  return true;
}

// dot -T<format>, reading the text on its standard input and writing into `out`.
bool runDot(const std::string& dot, const char* format, FILE* out, std::string* error) {
  // The child writes to the descriptor directly, so bytes still buffered here would land after its
  // output.
  std::fflush(out);
  int in[2];
  if (::pipe(in) != 0) {
    *error = std::string("cannot start graphviz: ") + std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fileno(out), STDOUT_FILENO);
  // The child must not hold the write end of its own input, or it would never see the end of the
  // text.
  posix_spawn_file_actions_addclose(&actions, in[1]);
  const std::string type = std::string("-T") + format;
  char* argv[] = {const_cast<char*>("dot"), const_cast<char*>(type.c_str()), nullptr};
  pid_t pid = 0;
  // Searches PATH, and returns the error number instead of setting errno.
  const int spawned = posix_spawnp(&pid, "dot", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  if (spawned != 0) {
    ::close(in[1]);
    *error = std::string("cannot run graphviz's dot program (") + std::strerror(spawned) +
             "): install graphviz, or write the diagram as .dot";
    return false;
  }
  // The write end is closed right after sending and before the wait: dot reads until end of input,
  // so the opposite order would leave both processes waiting.
  const bool sent = writeAll(in[1], dot);
  ::close(in[1]);
  int status = 0;
  // Waits even when sending failed, so the child does not remain as a zombie.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal has no exit code, so WIFEXITED is tested before the code is read.
  if (!sent || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    *error = "graphviz's dot could not lay out or draw the diagram";
    return false;
  }
  return true;
}

}  // namespace

bool drawGraph(const std::string& dot, const std::string& path, std::string* error) {
  PictureFormat format;
  if (!pictureFormatFromPath(path, true, &format)) {
    *error = "cannot tell the picture format of '" + path + "' from its name (use .svg, .png or .dot)";
    return false;
  }
  PictureFile file;
  if (!file.open(path, error)) return false;
  bool ok = true;
  if (format == PictureFormat::Dot) {
    ok = std::fwrite(dot.data(), 1, dot.size(), file.stream()) == dot.size();
    if (!ok) *error = "cannot write the picture to '" + path + "'";
  } else {
    ok = runDot(dot, format == PictureFormat::Svg ? "svg" : "png", file.stream(), error);
  }
  // commit() reports its own error; after an earlier failure *error already holds the reason.
  if (ok) ok = file.commit(error);
  return ok;
}

}  // namespace plexa::pictures
