// The ends of what a render takes: every way its length is decided (seconds, frames, its events,
// a MIDI file's notes) held to a day unless forced, lengths and rates beyond any use named in the
// error, and the arithmetic of time (bent ramps, beats) exact at its extremes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "CliRunner.h"

namespace plexa::clitest {
namespace {

// A MIDI file of one note 1e6 s in (1 s a tick: 1 tick per quarter at 1,000,000 us per quarter).
std::string lateMidiFile() {
  std::string track = std::string("\x00\xff\x51\x03\x0f\x42\x40", 7);  // tempo 1,000,000 us
  track += std::string("\xbd\x84\x40", 3);                           // 1,000,000 ticks later
  track += std::string("\x90\x3c\x40", 3);                           // note on
  track += std::string("\x01\x80\x3c\x00", 4);                       // a tick later: note off
  track += std::string("\x00\xff\x2f\x00", 4);                       // end of track
  std::string file = std::string("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x01", 14) + "MTrk";
  const size_t n = track.size();
  file += char(n >> 24);
  file += char(n >> 16 & 0xff);
  file += char(n >> 8 & 0xff);
  file += char(n & 0xff);
  return file + track;
}

// Whether a render left anything (its file, a partial one) beside the scripts and the MIDI file.
bool renderedAnything(const std::string& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().extension() != ".lua" && entry.path().extension() != ".mid") return true;
  return false;
}

// 1e6 s at 8000 Hz (the output module's default rate) with a 2 s tail, or exactly 1e6 s: refused
// before anything is written, by plexa render and by a script's plexa.render alike, and each
// passes once forced (shown by the error that comes next: the folder to write into is missing).
TEST_F(CliTest, EveryLengthOfARenderIsHeldToADayUnlessForced) {
  const std::string day = "more than 24 hours; add --force (opts.force = true) to render that much";
  write("late.mid", lateMidiFile());
  const std::string events = write("events.lua", R"(
local out = plexa.new('SyModuleOutFloatArray'); out:init()
plexa.at(1e6, function() end)
return out
)");
  const std::string quiet = write("quiet.lua", "local out = plexa.new('SyModuleOutFloatArray'); out:init(); return out\n");
  const std::string out = path("out.wav");
  const std::string missing = path("no/such/folder/out.wav");
  struct Case {
    std::vector<std::string> args;
    std::string length;  // as the message names it
  };
  const Case cases[] = {
      {{"render", events, "-o", out},
       "1e+06 s (to the last event and the 2 s tail): 8000016000 frames at 8000 Hz are 11 days 13.8 hours"},
      {{"render", quiet, "-o", out, "--midi", path("late.mid")},
       "1e+06 s (to the last event and the 2 s tail): 8000024000 frames at 8000 Hz are 11 days 13.8 hours"},
      {{"render", quiet, "-o", out, "--seconds", "1e6"}, "1e+06 s: 8000000000 frames at 8000 Hz"},
      {{"render", quiet, "-o", out, "--frames", "8000000000"}, "8000000000 frames: 8000000000 frames at 8000 Hz"},
  };
  for (const Case& c : cases) {
    const CliResult r = runPlexa(c.args);
    EXPECT_EQ(r.status, 1) << c.args[3] << "\n" << r.err;
    EXPECT_NE(r.err.find("plexa: plexa.render: " + c.length), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(day), std::string::npos) << r.err;
    EXPECT_FALSE(renderedAnything(dir_)) << "something was written for " << c.args[3];

    std::vector<std::string> forced = c.args;
    forced[3] = missing;
    forced.push_back("--force");
    const CliResult f = runPlexa(forced);
    EXPECT_EQ(f.status, 1) << f.err;
    EXPECT_NE(f.err.find("cannot write " + missing), std::string::npos) << f.err;
  }

  const CliResult script = run(R"(
local out = plexa.new('SyModuleOutFloatArray'); out:init()
print(pcall(plexa.render, out, {file = "null", seconds = 1e6}))
plexa.at(1e6, function() end)
print(pcall(plexa.render, out, {file = "null"}))
print(pcall(plexa.render, out, {file = arg[1], force = true}))
)", {missing});
  EXPECT_EQ(script.status, 0) << script.err;
  const std::string at = "false\t" + path("script.lua") + ":";
  EXPECT_EQ(script.out, at + "3: plexa.render: 1e+06 s: 8000000000 frames at 8000 Hz are 11 days 13.8 "
                        "hours of audio (64.0 GB as float stereo), " + day + "\n"
                        + at + "5: plexa.render: 1e+06 s (to the last event and the 2 s tail): 8000016000 "
                        "frames at 8000 Hz are 11 days 13.8 hours of audio (64.0 GB as float stereo), " + day + "\n"
                        + at + "6: plexa.render: cannot write " + missing + ": No such file or directory\n");
}

// A bend below 1e-16 once gave 0/0 (and 1e-15 was 13 % off the line); beats past 2^63 / 60
// wrapped around as integers; a rate or an event beyond any number of frames ended in an
// internal error or in "nil is far too long". Expected values: halfway along 80 frames, a bend c
// is at expm1(c / 2) / expm1(c) of the way (worked out with Python's math.expm1), as a float.
TEST_F(CliTest, NumbersAtTheirEndsStayExactOrAreNamed) {
  const CliResult r = run(R"(
local out = plexa.new("SyModuleOutFloatArray"); out:init()
local smp = plexa.input(out, "smp")
plexa.controlperiod(1)
for _, c in ipairs({1e-15, -1e-15, 1e-17, 1e-300, 5e-324, 1e-8, 0.5, -0.5}) do
  plexa.ramp(smp, 1, 0.01, c)
  plexa.at(41 / 8000, function() print(string.format("%.9f", smp:getResetValue())) end)
  plexa.render(out, {file = "null", seconds = 0.02})
  smp:setResetValue(0)
end
print(string.format("%.17g %.17g %.17g", plexa.beats(math.maxinteger), plexa.beats(1 << 62), plexa.beats(3)))
print(pcall(plexa.render, out, {file = "null", frames = 1, rate = 1e300}))
plexa.at(1e300, function() end)
print(pcall(plexa.render, out, {file = "null"}))
print(pcall(plexa.render, out, {file = "null", frames = 1e300}))
)");
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string at = "false\t" + path("script.lua") + ":";
  EXPECT_EQ(r.out,
            "0.500000000\n0.500000000\n0.500000000\n0.500000000\n0.500000000\n0.500000000\n"
            "0.437823504\n0.562176526\n"
            "4.6116860184273879e+18 2.305843009213694e+18 1.5\n"
            + at + "12: plexa.render: opts.rate must be a whole sample rate in Hz from 1 to 2147483647, "
            "got 1e+300\n"
            + at + "14: plexa.render: 1e+300 s (to the last event and the 2 s tail) is far too long to "
            "render\n"
            + at + "15: plexa.render: 1e+300 frames is far too long to render\n")
      << r.err;
}

}  // namespace
}  // namespace plexa::clitest
