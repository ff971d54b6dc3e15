// The command itself: help, version, usage errors, choosing and loading the plugin, and keeping
// the plugin's diagnostics apart from what scripts print.
#include <gtest/gtest.h>

#include "CliRunner.h"

namespace plexa::clitest {
namespace {

// Both spellings must give the full help on standard output with status 0.
TEST(Command, HelpExplainsWhatItIsAndHowToStart) {
  for (const char* flag : {"--help", "-h"}) {
    const CliResult r = runPlexa({flag});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("modular synthesizer"), std::string::npos);
    for (const char* command : {"plexa run SCRIPT.lua", "plexa render PATCH.lua", "plexa classes", "plexa describe CLASS"})
      EXPECT_NE(r.out.find(command), std::string::npos) << command;
    EXPECT_NE(r.out.find("Example"), std::string::npos);
  }
}

TEST(Command, VersionIsOneLine) {
  const CliResult r = runPlexa({"--version"});
  EXPECT_EQ(r.status, 0);
  // rfind from position 0 can match only at the very start, so this checks a prefix.
  EXPECT_EQ(r.out.rfind("plexa ", 0), 0u);
  EXPECT_EQ(lines(r.out).size(), 1u);
}

TEST(Command, BadUsageExitsWithStatusTwo) {
  // In order: no command, an unknown command, a command without its script, an option without its
  // value, an unknown option before a valid command, a missing class name and an argument too
  // many.
  const std::vector<std::vector<std::string>> cases = {
      {}, {"frobnicate"}, {"run"}, {"--plugin"}, {"--bogus", "run", "x.lua"}, {"describe"}, {"classes", "extra"}};
  for (const auto& args : cases) {
    const CliResult r = runPlexa(args);
    EXPECT_EQ(r.status, 2) << (args.empty() ? "(none)" : args[0]);
    EXPECT_NE(r.err.find("plexa --help"), std::string::npos) << r.err;
  }
}

TEST_F(CliTest, AMissingPluginIsOneClearLineAndStatusTwo) {
  // The script is valid, so the plugin is the one thing that can fail.
  write("s.lua", "print('hi')\n");
  for (const bool viaOption : {true, false}) {
    const std::string missing = path("no-such-plugin.so");
    const CliResult r = viaOption ? runPlexa({"--plugin", missing, "run", path("s.lua")})
                                  : runPlexa({"run", path("s.lua")}, {{"PLEXA_PLUGIN", missing}});
    EXPECT_EQ(r.status, 2);
    // Empty output shows that the script never ran: it would have printed "hi".
    EXPECT_EQ(r.out, "");
    ASSERT_EQ(lines(r.err).size(), 1u) << r.err;
    EXPECT_EQ(r.err.rfind("plexa: cannot load plugin " + missing, 0), 0u) << r.err;
  }
}

TEST_F(CliTest, ALibraryThatIsNoPluginIsRefused) {
  write("s.lua", "print('hi')\n");
  // The stub is a library that loads but lacks an entry point, which gives a different message
  // from a file that is not there.
  const CliResult r = runPlexa({"--plugin", STUB_PLUGIN, "run", path("s.lua")});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("missing entry point"), std::string::npos) << r.err;
}

// Without --plugin or PLEXA_PLUGIN, plexa finds libplexa.so beside itself.
TEST_F(CliTest, TheDefaultPluginLiesBesideTheExecutable) {
  // An empty PLEXA_PLUGIN counts as not set. CliTestSource exists only in the tests' plugin, so
  // printing false for it shows that the default library was loaded.
  const CliResult r = run(R"(
local test = false
for _, name in ipairs(plexa.classes()) do test = test or name == "CliTestSource" end
print(plexa.classes()[1], test)
)",
                          {}, {{"PLEXA_PLUGIN", ""}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "SyConnection\tfalse\n");
}

// The plugin's own lines go to standard error; standard output carries only what the script prints.
TEST_F(CliTest, PluginDiagnosticsGoToStandardError) {
  // The second init() is deliberate: it makes the plugin print its "already initialised" line
  // without failing the script. The exact comparison of standard output below would catch that
  // line if it went there.
  const CliResult r = run(R"(
local out = plexa.new("SyModuleOutFloatArray")
out:init()
out:init()
print("script says hi")
io.write("and writes\n")
)");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "script says hi\nand writes\n");
  EXPECT_NE(r.err.find("[---] SyModule::init: module already initialised"), std::string::npos) << r.err;
}


// The test never writes x.lua, so each message about --fade must come before the script is opened.
// The values -1 and 20000 lie on either side of the range 0 to 10000, and "-1" must be read as the
// value of --fade, not as another option.
TEST(Command, TheFadeOfPlayWatchIsCheckedBeforeAnythingPlays) {
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"play", "x.lua", "--fade", "50"}, "--fade is the crossfade of --watch"},
      {{"play", "x.lua", "--watch", "--fade", "-1"}, "--fade needs a number of milliseconds from 0 to 10000, not '-1'"},
      {{"play", "x.lua", "--watch", "--fade", "20000"}, "from 0 to 10000, not '20000'"},
      {{"play", "x.lua", "--watch", "--fade", "soft"}, "not 'soft'"},
      {{"play", "x.lua", "--watch", "--fade"}, "--fade needs a value"},
  };
  for (const auto& c : cases) {
    const CliResult r = runPlexa(c.args);
    EXPECT_EQ(r.status, 2) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

// The first version of a watched patch must build: before it, there is no patch to keep playing
// (and no mix rate to open the device at).
TEST_F(CliTest, AWatchedPatchThatFailsAtTheStartEndsThePlay) {
  // The first script fails to compile; the second runs but returns something that is not a patch.
  const struct {
    const char* script;
    const char* says;
  } cases[] = {
      {"local x = = 1\n", "broken.lua:1: unexpected symbol near '='"},
      {"return 42\n", "broken.lua must return its SyModuleOutFloatArray (it returned 42)"},
  };
  for (const auto& c : cases) {
    const std::string script = write("broken.lua", c.script);
    // --seconds bounds the play should the script be accepted by mistake. Status 1 marks a failing
    // script, unlike the 2 of bad usage.
    const CliResult r = runPlexa({"play", "--watch", script, "--seconds", "1"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace plexa::clitest
