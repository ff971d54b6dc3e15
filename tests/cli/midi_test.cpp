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

}  // namespace
}  // namespace plexa::clitest
