// SaveWatch against the ways editors save: in place, by rename, with the file gone for a while;
// and what is not a save. The clock is the test's own, so the settle time is exact.
#include "live/SaveWatch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using plexa::live::SaveWatch;
using Change = SaveWatch::Change;
using namespace std::chrono_literals;

// Changes a real file in a temporary directory and polls SaveWatch with time points counted from
// t0_, so no test sleeps. Each watch is built before the change it has to notice. The settle time
// runs from the poll that first sees a change, not from the write itself, and the outcome is
// reported once. TearDown removes the two known file names because rmdir needs an empty directory;
// a test that leaves another file must delete it itself.
class SaveWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, since mkdtemp replaces the X's in place.
    char dir[] = "/tmp/plexa-savewatch-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    path_ = dir_ + "/patch.lua";
    write(path_, "return 1\n");
  }
  void TearDown() override {
    std::remove(path_.c_str());
    std::remove((dir_ + "/other.lua").c_str());
    rmdir(dir_.c_str());
  }
  static void write(const std::string& path, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is on file before the
    // next poll.
    std::ofstream(path, std::ios::trunc) << text;
  }

  std::string dir_, path_;
  SaveWatch::Clock::time_point t0_ = SaveWatch::Clock::now();
};

TEST_F(SaveWatchTest, ASaveIsAnsweredOnceItHasSettled) {
  const struct {
    const char* how;
    void (*save)(const std::string& dir, const std::string& path);
  } saves[] = {
      // The same size within the same tick of the file system's clock: only inotify tells.
      {"in place", [](const std::string&, const std::string& path) { write(path, "return 2\n"); }},
      {"by rename", [](const std::string& dir, const std::string& path) {
         write(dir + "/.patch.lua.new", "return 22\n");
         std::rename((dir + "/.patch.lua.new").c_str(), path.c_str());
       }},
  };
  for (const auto& s : saves) {
    SaveWatch watch(path_, 50ms);
    EXPECT_EQ(watch.poll(t0_), Change::None) << s.how;
    s.save(dir_, path_);
    // Seen at 10 ms, the save is due at 60: the poll at 40 is still early, the one at 61 answers.
    EXPECT_EQ(watch.poll(t0_ + 10ms), Change::None) << s.how << ": noticed, not yet settled";
    EXPECT_EQ(watch.poll(t0_ + 40ms), Change::None) << s.how;
    EXPECT_EQ(watch.poll(t0_ + 61ms), Change::Saved) << s.how;
    EXPECT_EQ(watch.poll(t0_ + 200ms), Change::None) << s.how << ": answered once";
  }
}

TEST_F(SaveWatchTest, ASaveThatGoesOnRestartsTheSettleTime) {
  SaveWatch watch(path_, 50ms);
  write(path_, "return 2\n");
  EXPECT_EQ(watch.poll(t0_ + 10ms), Change::None);
  // Seen at 55 ms, just before the first deadline of 60, this write moves the deadline to 105.
  // Hence nothing at 100 and Saved at 106.
  write(path_, "return 2 + 1\n");
  EXPECT_EQ(watch.poll(t0_ + 55ms), Change::None);
  EXPECT_EQ(watch.poll(t0_ + 100ms), Change::None);
  EXPECT_EQ(watch.poll(t0_ + 106ms), Change::Saved);
}

TEST_F(SaveWatchTest, AFileThatIsGoneIsToldOnceAndItsReturnIsASave) {
  SaveWatch watch(path_, 50ms);
  ASSERT_EQ(std::remove(path_.c_str()), 0);
  EXPECT_EQ(watch.poll(t0_ + 10ms), Change::None);
  EXPECT_EQ(watch.poll(t0_ + 70ms), Change::Vanished);
  EXPECT_EQ(watch.poll(t0_ + 500ms), Change::None);
  write(path_, "return 3\n");
  EXPECT_EQ(watch.poll(t0_ + 510ms), Change::None);
  EXPECT_EQ(watch.poll(t0_ + 570ms), Change::Saved);
}

TEST_F(SaveWatchTest, OtherFilesAndReadingAreNoSave) {
  SaveWatch watch(path_, 50ms);
  write(dir_ + "/other.lua", "return 4\n");
  std::ifstream(path_).get();
  EXPECT_EQ(watch.poll(t0_ + 10ms), Change::None);
  // 90 ms after the previous poll, well past the settle time, so a change wrongly noticed there
  // would show up here.
  EXPECT_EQ(watch.poll(t0_ + 100ms), Change::None);
}

}  // namespace
