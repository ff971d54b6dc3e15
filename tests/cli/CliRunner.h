// Runs the plexa command in a child process and captures what it writes to standard output and
// standard error, and its exit status; plus a scratch folder per test for scripts and renders.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace plexa::clitest {

struct CliResult {
  int status = -1;  // the exit status; 128 + signal when killed by one
  std::string out;
  std::string err;
};

using Env = std::vector<std::pair<std::string, std::string>>;

// Runs `plexa` with these arguments (and extra environment variables); the plugin is the test
// plugin unless the arguments name one or `env` sets PLEXA_PLUGIN.
CliResult runPlexa(const std::vector<std::string>& args, const Env& env = {});
// The same for another program (an installed plexa, cmake).
CliResult runProgram(const std::string& program, const std::vector<std::string>& args, const Env& env = {});

// The lines of a text.
std::vector<std::string> lines(const std::string& text);
// How many times `part` stands in `text`, not overlapping.
size_t count(const std::string& text, const std::string& part);

// A fixture with its own scratch folder.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a file into the scratch folder and answers its path.
  std::string write(const std::string& name, const std::string& content);
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  // Writes `script` as name and runs `plexa run` on it with the arguments.
  CliResult run(const std::string& script, const std::vector<std::string>& args = {}, const Env& env = {},
                const std::string& name = "script.lua");

  std::string dir_;
};

}  // namespace plexa::clitest
