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
  for (const char* file : {"bin/plexa", "lib/plexa/libplexa.so", "lib/plexa/libplexa_live.so",
                           "lib/plexa/libplexa_pictures.so", "share/plexa/examples/demo.lua",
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

// Playing and pictures live in modules beside the plugin, opened on first use: an installed plexa
// finds them there; without them it still runs and renders, and what needs one says which file is
// missing and where it looked.
TEST_F(CliTest, TheHostModulesAreOpenedOnlyByWhatNeedsThem) {
  const std::string prefix = path("prefix");
  const CliResult install = runProgram(CMAKE_COMMAND, {"--install", PLEXA_BUILD_DIR, "--prefix", prefix});
  ASSERT_EQ(install.status, 0) << install.out << install.err;
  const std::string plexa = prefix + "/bin/plexa";
  const Env noPlugin = {{"PLEXA_PLUGIN", ""}};
  const std::string picture = path("lowpass.png");
  const std::vector<std::string> plot = {"plot", "SyModuleFltBiquadRBJ", "--set", "freq=0.25", "-o", picture};
  const CliResult drawn = runProgram(plexa, plot, noPlugin);
  ASSERT_EQ(drawn.status, 0) << drawn.err;
  EXPECT_TRUE(std::filesystem::exists(picture));
  // Also when started through PATH, or through a symbolic link somewhere else.
  const std::string link = path("plexa-link");
  std::filesystem::create_symlink(plexa, link);
  const std::string plotArgs = " plot SyModuleFltBiquadRBJ --set freq=0.25 -o " + path("again.png");
  const CliResult viaPath = runProgram("/bin/sh", {"-c", "PATH=" + prefix + "/bin:$PATH exec plexa" + plotArgs}, noPlugin);
  EXPECT_EQ(viaPath.status, 0) << viaPath.err;
  const CliResult viaLink = runProgram(link, {"plot", "SyModuleFltBiquadRBJ", "--set", "freq=0.25", "-o", path("again.png")},
                                       noPlugin);
  EXPECT_EQ(viaLink.status, 0) << viaLink.err;

  for (const char* module : {"libplexa_live.so", "libplexa_pictures.so"})
    std::filesystem::remove(prefix + "/lib/plexa/" + module);
  const std::string patch = prefix + "/share/plexa/examples/demo.lua";
  const CliResult rendered = runProgram(plexa, {"render", patch, "--seconds", "0.1", "-o", "null"}, noPlugin);
  EXPECT_EQ(rendered.status, 0) << rendered.err;
  const std::string script = write("hello.lua", "print(plexa.classname(plexa.new('SyModuleOscSinePure')))\n");
  const CliResult ran = runProgram(plexa, {"run", script}, noPlugin);
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out, "SyModuleOscSinePure\n");

  const std::string where = "not found in " + prefix + "/bin nor in " + prefix + "/bin/../lib/plexa";
  const struct {
    std::vector<std::string> args;
    std::string file;
  } kNeedsAModule[] = {
      {plot, "libplexa_pictures.so"},
      {{"render", patch, "--seconds", "0.1", "-o", "null", "--plot", path("render.png")}, "libplexa_pictures.so"},
      {{"graph", patch, "-o", path("patch.svg")}, "libplexa_pictures.so"},
      {{"devices"}, "libplexa_live.so"},
      {{"play", patch}, "libplexa_live.so"},
  };
  for (const auto& c : kNeedsAModule) {
    const CliResult r = runProgram(plexa, c.args, noPlugin);
    EXPECT_EQ(r.status, 1) << c.args[0] << ": " << r.err;
    EXPECT_NE(r.err.find("cannot load " + c.file), std::string::npos) << c.args[0] << ": " << r.err;
    EXPECT_NE(r.err.find(where), std::string::npos) << c.args[0] << ": " << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(path("render.png")));
  EXPECT_FALSE(std::filesystem::exists(path("patch.svg")));
}

}  // namespace
}  // namespace plexa::clitest
