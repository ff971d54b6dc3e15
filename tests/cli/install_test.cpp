// cmake --install into a fresh prefix gives a plexa that finds its plugin with no option or
// environment variable, the examples and the guide; the installed plexa renders the demo to the
// same bits as the one in the build folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "CliRunner.h"

namespace plexa::clitest {
namespace {

std::string bytesOf(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(CliTest, AnInstalledPlexaFindsItsPluginAndRendersTheDemo) {
  const std::string prefix = path("prefix");
  const CliResult install = runProgram(CMAKE_COMMAND, {"--install", PLEXA_BUILD_DIR, "--prefix", prefix});
  ASSERT_EQ(install.status, 0) << install.out << install.err;
  for (const char* file : {"bin/plexa", "lib/plexa/libplexa.so", "share/plexa/examples/demo.lua",
                           "share/plexa/examples/samples/pluck.wav", "share/doc/plexa/guide.md",
                           "share/doc/plexa/README.md"})
    EXPECT_TRUE(std::filesystem::exists(prefix + "/" + file)) << file;

  const Env noPlugin = {{"PLEXA_PLUGIN", ""}};
  const std::vector<std::string> render = {"render", prefix + "/share/plexa/examples/demo.lua", "--seconds", "0.5",
                                           "-o"};
  auto withOutput = [&](const std::string& file) {
    std::vector<std::string> args = render;
    args.push_back(file);
    return args;
  };
  const CliResult installed = runProgram(prefix + "/bin/plexa", withOutput(path("installed.wav")), noPlugin);
  ASSERT_EQ(installed.status, 0) << installed.err;
  EXPECT_NE(installed.err.find("rendered 22050 frames"), std::string::npos) << installed.err;
  const CliResult built = runPlexa(withOutput(path("built.wav")), noPlugin);
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(bytesOf(path("installed.wav")), bytesOf(path("built.wav")));

  // Without its plugin the installed plexa says where it looked.
  std::filesystem::remove(prefix + "/lib/plexa/libplexa.so");
  const CliResult missing = runProgram(prefix + "/bin/plexa", {"classes"}, noPlugin);
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find(prefix + "/lib/plexa/libplexa.so"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace plexa::clitest
