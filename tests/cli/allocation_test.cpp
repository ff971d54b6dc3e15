// A render allocates nothing while it runs: the number of allocations a plexa process makes
// (counted by a preloaded malloc, tests/support/count_allocations.c) does not depend on how long
// it renders, per sample or in blocks (also on render threads). What a render needs it allocates before the first frame
// (the patch, the chunk's float array, the file) or after the last. Events are left out: the
// functions a script schedules are Lua code, which allocates as it likes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "CliRunner.h"

namespace plexa::clitest {
namespace {

// The count the preloaded counter reports, or -1 without its line.
long long allocations(const CliResult& r) {
  const std::string key = "allocations: ";
  const size_t at = r.err.rfind(key);
  return at == std::string::npos ? -1 : std::atoll(r.err.c_str() + at + key.size());
}

TEST_F(CliTest, ARenderAllocatesNothingPerChunkOfFrames) {
  // The sanitizers' runtime is first in the process; the counter goes in front of it.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const Env env = {{"LD_PRELOAD", PLEXA_COUNT_ALLOCATIONS},
                   {"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0"},
                   {"PLEXA_PLUGIN", ""},
                   {"VOICES", "4"}};
  const std::string source = PLEXA_SOURCE_DIR;
  for (const char* patch : {"bench/b1_sine.lua", "bench/b3_chain.lua", "bench/b4_poly.lua", "examples/demo.lua"}) {
    // Per sample, in blocks, and in blocks on render threads (started before the render).
    for (const int mode : {0, 1, 4}) {
      const bool block = mode != 0;
      long long counts[2] = {};
      // 1 chunk of 16384 frames, then 12: an allocation per chunk would add 11.
      const char* frames[2] = {"16384", "196608"};
      for (int k = 0; k < 2; ++k) {
        std::vector<std::string> args = {"render", source + "/" + patch, "-o", "null", "--frames", frames[k]};
        if (block) args.push_back("--block");
        if (mode > 1) args.insert(args.end(), {"--threads", std::to_string(mode)});
        const CliResult r = runPlexa(args, env);
        ASSERT_EQ(r.status, 0) << patch << ": " << r.err;
        counts[k] = allocations(r);
        ASSERT_GT(counts[k], 0) << patch << ": the counter reported nothing: " << r.err;
      }
      EXPECT_EQ(counts[0], counts[1]) << patch << (block ? " in blocks" : " per sample")
                                      << (mode > 1 ? " on threads" : "");
    }
  }
}

}  // namespace
}  // namespace plexa::clitest
