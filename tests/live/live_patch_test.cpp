// The patches of `plexa play --watch` against scripts that would hold the render thread for good:
// a version whose top level never ends, an event that never returns (also when the script
// catches the error that stops it, in a loop or in a coroutine), a FIFO saved in the script's
// place, and Ctrl-C in the middle of any of them. No device: the patches are built and pulled
// here as the play does between two buffers, against the real plugin.
#include "lua/LuaLivePatch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "PluginLoader.h"
#include "ReferenceHost.h"
#include "lua/ScriptInterrupt.h"

namespace {

using plexa::lua::LuaLivePatch;
using plexa::lua::ScriptInterrupt;
using Clock = std::chrono::steady_clock;

constexpr char kTone[] = R"(
plexa.mixrate(48000)
local osc = plexa.module("SyModuleOscSinePure", {pitch = 330, volume = 0.5})
local out = plexa.module("SyModuleOutFloatArray")
plexa.chain(osc, out)
)";

// Seconds a stopped build or buffer may take beyond the bound: the hook looks every thousand
// instructions, and a loaded machine is slow.
constexpr double kSlack = 3;

class LivePatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/plexa-livepatch-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    path_ = dir_ + "/patch.lua";
    const auto loaded = loader_.load(PLEXA_PLUGIN_PATH, &host_);
    ASSERT_TRUE(loaded) << loaded.message;
  }
  void TearDown() override {
    ::unlink(path_.c_str());
    ::rmdir(dir_.c_str());
    loader_.unload();
  }

  void save(const std::string& text) { std::ofstream(path_) << text; }

  // Builds the script as a rebuild does (bounded), timed.
  std::unique_ptr<LuaLivePatch> start(bool bounded, std::string* error, double* seconds) {
    const auto begin = Clock::now();
    auto patch = LuaLivePatch::start(host_, {}, {path_, {}, {}}, {}, bounded, error);
    *seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    return patch;
  }

  plexa::runtime::ReferenceHost host_;
  plexa::runtime::PluginLoader loader_;
  std::string dir_, path_;
};

TEST_F(LivePatchTest, AVersionThatDoesNotFinishBuildingIsStoppedAndRefused) {
  const char* const kLoops[] = {
      "while true do end",
      "while true do pcall(function() while true do end end) end",
      "while true do coroutine.resume(coroutine.create(function() while true do end end)) end",
      "local function again() return pcall(again) end while true do again() end",
  };
  for (const char* loop : kLoops) {
    save(std::string(kTone) + loop + "\n");
    std::string error;
    double seconds = 0;
    EXPECT_EQ(start(true, &error, &seconds), nullptr) << loop;
    EXPECT_LT(seconds, LuaLivePatch::kStallSeconds + kSlack) << loop;
    EXPECT_NE(error.find(path_ + ":6: the new version did not finish building within 2 s"), std::string::npos)
        << loop << "\n" << error;
  }
  // A version that builds in time is the patch it returns.
  save(std::string(kTone) + "return out\n");
  std::string error;
  double seconds = 0;
  EXPECT_NE(start(true, &error, &seconds), nullptr) << error;
}

TEST_F(LivePatchTest, ABufferThatDoesNotFinishStopsThatPatch) {
  save(std::string(kTone) + "plexa.at(0.01, function() while true do pcall(function() while true do end end) end end)\n"
       "return out\n");
  std::string error;
  double seconds = 0;
  auto patch = start(true, &error, &seconds);
  ASSERT_NE(patch, nullptr) << error;
  std::vector<float> buffer(2 * 256);
  EXPECT_TRUE(patch->pull(buffer.data(), 256, &error)) << error;  // frames 0 ... 255: before the event
  const auto begin = Clock::now();
  bool failed = false;
  for (int k = 0; k < 4 && !failed; ++k) failed = !patch->pull(buffer.data(), 256, &error);
  EXPECT_TRUE(failed);
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - begin).count(), LuaLivePatch::kStallSeconds + kSlack);
  EXPECT_EQ(error, path_ + ":6: one buffer of the render took more than 2 s");
  EXPECT_TRUE(patch->ended());
  EXPECT_TRUE(patch->pull(buffer.data(), 256, &error));  // silent from now on
  EXPECT_EQ(buffer[0], 0.0f);
}

TEST_F(LivePatchTest, AScriptThatIsNoRegularFileIsRefusedWithoutWaiting) {
  ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
  // Should the open wait on the FIFO after all, a writer comes along later and lets it go on.
  std::atomic<bool> done{false};
  std::thread writer([this, &done] {
    for (int k = 0; k < 30 && !done; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  });
  std::string error;
  double seconds = 0;
  EXPECT_EQ(start(true, &error, &seconds), nullptr);
  done = true;
  writer.join();
  EXPECT_LT(seconds, 1.0);
  EXPECT_EQ(error, "cannot open " + path_ + ": not a regular file (a script is read from a file saved there)");
  ::unlink(path_.c_str());
  ASSERT_EQ(::mkdir(path_.c_str(), 0700), 0);
  EXPECT_EQ(start(false, &error, &seconds), nullptr);
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  ::rmdir(path_.c_str());
}

// The stop is for the rest of the process: it is asked for in a child of its own.
TEST_F(LivePatchTest, CtrlCStopsTheLuaOfAPlayWhereverItIs) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  save(std::string(kTone) + "while true do pcall(function() while true do end end) end\n");
  EXPECT_EXIT(
      {
        std::thread ctrlC([] {
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
          ScriptInterrupt::requestStop();
        });
        std::string error;
        double seconds = 0;
        const bool stopped = start(false, &error, &seconds) == nullptr && error == ScriptInterrupt::kStopped;
        ctrlC.join();
        std::_Exit(stopped ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
