// What the plugin writes to standard output, passed on to standard error line by line.
//
// The plugin prints its diagnostics with printf, so to file descriptor 1, which must stay clean
// for audio (render -o -). PluginOutput points descriptor 1 at a pipe and a thread of its own
// reads it: "[---]" and "[~~~]" lines (refused operations, missing overrides) and anything else
// go to standard error; the two debugging lines that start with "xxx" are held back unless
// verbose. The thread reads whatever the plugin writes, however much, so a chatty plugin never
// blocks on a full pipe.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace plexa::runtime {

class PluginOutput {
 public:
  PluginOutput() = default;
  ~PluginOutput();
  PluginOutput(const PluginOutput&) = delete;
  PluginOutput& operator=(const PluginOutput&) = delete;

  // From now on descriptor 1 is the pipe. On failure answers false and says why.
  bool start(bool verbose, std::string* error);
  // Returns once everything written to descriptor 1 so far (stdout's buffer included) has been
  // passed on, so that a message the host writes next comes after it.
  void sync();
  // Points descriptor 1 at standard error again, passes on what is left (a last line without its
  // newline too) and ends the thread.
  void stop();

  // Whether a line of the plugin's is shown: everything but "xxx" lines, unless verbose.
  static bool shown(const std::string& line, bool verbose);

 private:
  void pump();
  void forward(const char* data, size_t n);
  void flushLine();

  bool verbose_ = false;
  int readFd_ = -1;
  int wakeFd_[2] = {-1, -1};  // written by stop(): the thread drains the pipe and ends
  std::thread thread_;
  std::atomic<bool> busy_{false};
  std::string line_;
};

}  // namespace plexa::runtime
