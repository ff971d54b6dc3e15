/*
 * Starts a program with its output streams on pipes, gathers both until they close, then collects
 * the exit status. The fixture builds on this: its folder is made before each test, scripts are
 * written there and handed to the command, and the folder is deleted afterwards.
 */
#include "CliRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace plexa::clitest {

CliResult runPlexa(const std::vector<std::string>& args, const Env& env) { return runProgram(PLEXA_EXE, args, env); }

CliResult runProgram(const std::string& program, const std::vector<std::string>& args, const Env& env) {
  int outPipe[2];
  int errPipe[2];
  // Without pipes nothing is started, and the status stays -1.
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(outPipe[1], STDOUT_FILENO);
    dup2(errPipe[1], STDERR_FILENO);
    // The child keeps only the duplicates on its standard streams.
    close(outPipe[0]);
    close(outPipe[1]);
    close(errPipe[0]);
    close(errPipe[1]);
    const int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, STDIN_FILENO);
    setenv("PLEXA_PLUGIN", PLEXA_TEST_PLUGIN, 1);
    // Applied after the default plugin, so a caller's PLEXA_PLUGIN wins; an empty value removes
    // the variable.
    for (const auto& [k, v] : env) {
      if (v.empty()) unsetenv(k.c_str());
      else setenv(k.c_str(), v.c_str(), 1);
    }
    std::vector<char*> argv;
    std::string exe = program;
    argv.push_back(exe.data());
    // execv() takes pointers to mutable characters, so they point into a copy that is not resized
    // afterwards.
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    // Reached only when execv() fails; _exit() skips the exit handlers and stream buffers
    // inherited from the test process.
    _exit(127);
  }
  // While the parent held a write end, read() would never report the end of the output.
  close(outPipe[1]);
  close(errPipe[1]);
  CliResult r;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&r.out, &r.err};
  int open = 2;
  while (open > 0) {
    // Both pipes are watched together: reading one to its end first could block a child that has
    // filled the other.
    if (poll(fds, 2, -1) < 0) break;
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || (fds[k].revents & (POLLIN | POLLHUP)) == 0) continue;
      char buf[65536];
      const ssize_t n = read(fds[k].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[k]->append(buf, size_t(n));
      } else {
        close(fds[k].fd);
        // poll() skips negative descriptors, so the other pipe is still served.
        fds[k].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by signal 11 gives 139.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

// A final newline adds no empty line: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  // The search resumes past each match, so "aa" is found twice in "aaaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

void CliTest::SetUp() {
  std::string pattern = ::testing::TempDir() + "plexa-cli-XXXXXX";
  // mkdtemp() replaces the X's in place, so `pattern` then holds the folder's real name.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  dir_ = pattern;
}

void CliTest::TearDown() {
  std::error_code ec;
  // With an error code, a failed removal does not throw out of the test.
  std::filesystem::remove_all(dir_, ec);
}

std::string CliTest::write(const std::string& name, const std::string& content) {
  const std::string p = path(name);
  // The temporary stream closes at the end of this statement, so the content is written out before
  // a child reads it.
  std::ofstream(p, std::ios::binary) << content;
  return p;
}

CliResult CliTest::run(const std::string& script, const std::vector<std::string>& args, const Env& env,
                       const std::string& name) {
  std::vector<std::string> all = {"run", write(name, script)};
  all.insert(all.end(), args.begin(), args.end());
  return runPlexa(all, env);
}

}  // namespace plexa::clitest
