// cmake --install into a fresh prefix gives a plexa that finds its plugin with no option or
// environment variable, the examples and the guide; the installed plexa renders the demo to the
// same bits as the one in the build folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "CliRunner.h"

namespace plexa::clitest {
namespace {

TEST_F(CliTest, AnInstalledPlexaFindsItsPluginAndRendersTheDemo) {
  const std::string prefix = path("prefix");
  const CliResult install = runProgram(CMAKE_COMMAND, {"--install", PLEXA_BUILD_DIR, "--prefix", prefix});
  ASSERT_EQ(install.status, 0) << install.out << install.err;
  for (const char* file : {"bin/plexa", "lib/plexa/libplexa.so", "share/plexa/examples/demo.lua",
                           "share/plexa/examples/samples/pluck.wav", "share/doc/plexa/guide.md",
                           "share/doc/plexa/README.md"})
    EXPECT_TRUE(std::filesystem::exists(prefix + "/" + file)) << file;

  const Env noPlugin = {{"PLEXA_PLUGIN", ""}};
  // Raw frames on standard output: a WAV header holds the time it was written.
  const std::vector<std::string> render = {"render", prefix + "/share/plexa/examples/demo.lua", "--seconds", "0.5",
                                           "-o", "-"};
  const CliResult installed = runProgram(prefix + "/bin/plexa", render, noPlugin);
  ASSERT_EQ(installed.status, 0) << installed.err;
  EXPECT_NE(installed.err.find("rendered 22050 frames"), std::string::npos) << installed.err;
  const CliResult built = runPlexa(render, noPlugin);
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(installed.out.size(), 22050u * 2 * sizeof(float));
  EXPECT_TRUE(installed.out == built.out) << "the installed plexa renders other bits";

  // Without its plugin the installed plexa says where it looked.
  std::filesystem::remove(prefix + "/lib/plexa/libplexa.so");
  const CliResult missing = runProgram(prefix + "/bin/plexa", {"classes"}, noPlugin);
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find(prefix + "/lib/plexa/libplexa.so"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace plexa::clitest
