// A render that Ctrl-C or a TERM ends, by plexa render or by a script's plexa.render: the process
// ends with the signal's status, and the temporary file the audio was going to leaves with it,
// as it does when a render fails. The patch sends the signal itself from an event, 0.2 s later
// (from a shell of its own, since os.execute ignores Ctrl-C while it waits), and then spins in
// that event: the partial file is there when the signal comes.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "CliRunner.h"

namespace plexa::clitest {
namespace {

const char kSignalsItself[] = R"(
local out = plexa.new('SyModuleOutFloatArray'); out:init()
local pid = io.open("/proc/self/stat"):read("n")
plexa.at(0.5, function()
  os.execute(string.format("(sleep 0.2; kill -%s %d) &", os.getenv("SIGNAL"), pid))
  while true do end
end)
)";

TEST_F(CliTest, AnInterruptedRenderLeavesNoPartialFile) {
  const std::string patch = write("patch.lua", std::string(kSignalsItself) + "return out\n");
  const std::string script = write("script.lua", std::string(kSignalsItself) + "plexa.render(out, {file = arg[1]})\n");
  const std::string out = path("out.wav");
  for (const auto& [name, number] : {std::pair<std::string, int>{"INT", SIGINT}, {"TERM", SIGTERM}}) {
    for (const auto& args : {std::vector<std::string>{"render", patch, "-o", out},
                             std::vector<std::string>{"run", script, out}}) {
      const CliResult r = runPlexa(args, {{"SIGNAL", name}});
      EXPECT_EQ(r.status, 128 + number) << args[0] << " " << name << "\n" << r.err;
      for (const auto& entry : std::filesystem::directory_iterator(dir_))
        EXPECT_EQ(entry.path().extension(), ".lua") << args[0] << " " << name << " left " << entry.path();
    }
  }
}

}  // namespace
}  // namespace plexa::clitest
