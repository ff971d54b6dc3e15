// plexa render --midi with files large and dense: what a message costs, many messages at one
// tick, and the files refused before they are read whole.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "../support/MidiFileBytes.h"
#include "CliRunner.h"

namespace plexa::clitest {
namespace {

using test::midiFile;
using test::runningNotes;
using test::writeBytes;

// Counts the file's messages as they play and prints the count and the most the Lua heap held
// (in KB) once all have played.
std::string countingPatch(size_t messages, const std::string& build = "") {
  return "local out = plexa.new('SyModuleOutFloatArray')\nout:init()\n" + build +
         "local seen, most = 0, 0\n"
         "local function count()\n"
         "  seen = seen + 1\n"
         "  if seen % 1000 == 0 then most = math.max(most, collectgarbage('count')) end\n"
         "  if seen == " + std::to_string(messages) + " then print(seen, most) end\n"
         "end\n"
         "plexa.midi.on('note', count)\n"
         "plexa.midi.on('noteoff', count)\n"
         "return out\n";
}

// The file's messages wait in a compact list and in the schedule one at a time: the Lua heap
// holds no table, closure or event per message (a Lua event each took about 1 KB).
TEST_F(CliTest, AMidiFileCostsTheLuaHeapNothingPerMessage) {
  const size_t n = 200000;
  writeBytes(path("dense.mid"), midiFile(0, 32000, {runningNotes(n, 1, 1)}));
  const std::string patch = write("patch.lua", countingPatch(n));
  const CliResult r = runPlexa({"render", patch, "--midi", path("dense.mid"), "-o", "null"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream s(r.out);
  size_t seen = 0;
  double kilobytes = 0;
  ASSERT_TRUE(s >> seen >> kilobytes) << r.out;
  EXPECT_EQ(seen, n);
  // Everything the heap holds, the prelude included, in under 16 bytes a message.
  EXPECT_LT(kilobytes * 1024 / double(n), 16.0) << kilobytes << " KB";
}

// However many messages share a tick, they all play: the cap on events at one frame is for an
// event that keeps scheduling itself, and the file has its own bound (midi_file_test.cpp). Each
// note also restarts an envelope, whose earlier ramps' steps then all fall due at one later frame.
TEST_F(CliTest, AHundredThousandAndOneMessagesAtOneTickAllPlay) {
  const size_t n = 100001;
  writeBytes(path("chord.mid"), midiFile(0, 480, {runningNotes(n, 0, 1)}));
  const std::string patch = write("patch.lua", countingPatch(n, R"(
local synth = plexa.instrument{voices = 3, build = function()
  local saw = plexa.module("SyModuleOscSawDSFBLIT", {volume = 0})
  local amp = plexa.envelope{attack = 0.01, decay = 0.05, sustain = 0.6, release = 0.02, target = {saw, "volume"}}
  return {output = saw, pitch = {saw, "pitch"}, gate = amp}
end}
synth:into(out)
synth:midi(1)
)"));
  const CliResult r = runPlexa({"render", patch, "--midi", path("chord.mid"), "-o", "null"}, {{"PLEXA_PLUGIN", ""}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\t')), std::to_string(n)) << r.out;
}

// What is no MIDI file is refused from its first bytes, never read whole: /dev/zero was read
// until memory ran out.
TEST_F(CliTest, ADeviceThatIsNoMidiFileIsRefusedAtOnce) {
  const std::string patch = write("patch.lua", countingPatch(1));
  const CliResult r = runPlexa({"render", patch, "--midi", "/dev/zero", "-o", "null"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("--midi: /dev/zero: not a Standard MIDI File (no MThd header)"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace plexa::clitest
