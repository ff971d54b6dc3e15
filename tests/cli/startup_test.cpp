// What keeps the start of every command cheap: the command itself links none of the libraries of
// its modules, and the parts of the prelude that few commands use wait for their first use.
#include <gtest/gtest.h>

#include "CliRunner.h"

namespace plexa::clitest {
namespace {

// What makes start-up cheap: the plexa command itself needs none of the libraries of playing and
// drawing, each of which the dynamic loader would map and relocate at every start.
TEST_F(CliTest, ThePlexaCommandLinksNoneOfTheLibrariesOfItsModules) {
  const CliResult r = runProgram("/usr/bin/readelf", {"--dynamic", PLEXA_EXE});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_NE(r.out.find("(NEEDED)"), std::string::npos) << r.out;
  ASSERT_NE(r.out.find("liblua5.4"), std::string::npos) << r.out;
  for (const char* library : {"cairo", "png", "fftw", "fontconfig", "rtaudio", "rtmidi", "asound", "jack", "pulse"})
    EXPECT_EQ(r.out.find(std::string("[lib") + library), std::string::npos) << library << " in\n" << r.out;
}

// The parts of the prelude that only describing, plotting and drawing use run on the first lookup
// of a name they set, and then answer as if they had run at start-up.
TEST_F(CliTest, ThePortReferenceAndThePicturePartsRunOnFirstUse) {
  const CliResult r = run(R"(
    print(rawget(plexa, "choices"), rawget(plexa, "_portreference"), rawget(plexa, "plot"), rawget(plexa, "graph"))
    print(plexa.choices.SyModuleFltBiquadRBJ.type.highpass)
    print(rawget(plexa, "choices") ~= nil, rawget(plexa, "_portreference") ~= nil, rawget(plexa, "plot"))
    print(type(plexa._plotcommand), type(plexa.plot), type(plexa.graph), plexa.nosuchname)
    print(tostring(plexa.describe("SyModuleFltBiquadRBJ")):find("What the ports do:", 1, true) ~= nil)
  )", {}, {{"PLEXA_PLUGIN", ""}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "nil\tnil\tnil\tnil\n"
            "1\n"
            "true\ttrue\tnil\n"
            "function\tfunction\tfunction\tnil\n"
            "true\n");
}

}  // namespace
}  // namespace plexa::clitest
