// The audio writer never leaves a file that lies: frames go to a temporary file beside the target
// and only a finished file takes the target's name; a WAV announced beyond the 32-bit sizes is
// RF64, an AIFF that large is refused before anything is written.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/AudioFile.h"

namespace {

namespace fs = std::filesystem;
using plexa::audio::AudioWriter;
using plexa::audio::Container;
using plexa::audio::Encoding;

class AudioWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/plexa-writer-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
  }
  std::string contentOf(const std::string& name) const {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string dir;
  const std::vector<float> frames = {0.5f, -0.5f, 0.25f, -0.25f};
};

TEST_F(AudioWriterTest, TheTargetAppearsOnlyWhenTheFileIsFinished) {
  std::ofstream(dir + "/out.wav") << "an older file";
  std::string error;
  {
    AudioWriter w;
    ASSERT_TRUE(w.open(dir + "/out.wav", Container::Wav, Encoding::Float, 8000, 2, 2, &error)) << error;
    ASSERT_TRUE(w.write(frames.data(), 2, &error)) << error;
    EXPECT_EQ(contentOf("out.wav"), "an older file");  // still the old one while writing
    EXPECT_EQ(entries().size(), 2u);
    // Destroyed without close, as when the render fails: the old file stays, nothing is left.
  }
  EXPECT_EQ(contentOf("out.wav"), "an older file");
  EXPECT_EQ(entries(), std::vector<std::string>{"out.wav"});

  AudioWriter w;
  ASSERT_TRUE(w.open(dir + "/out.wav", Container::Wav, Encoding::Float, 8000, 2, 2, &error)) << error;
  ASSERT_TRUE(w.write(frames.data(), 2, &error)) << error;
  ASSERT_TRUE(w.close(&error)) << error;
  EXPECT_EQ(entries(), std::vector<std::string>{"out.wav"});
  SF_INFO info{};
  SNDFILE* f = sf_open((dir + "/out.wav").c_str(), SFM_READ, &info);
  ASSERT_NE(f, nullptr);
  std::vector<float> back(4);
  EXPECT_EQ(sf_readf_float(f, back.data(), 2), 2);
  sf_close(f);
  EXPECT_EQ(back, frames);
  EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAV);
}

TEST_F(AudioWriterTest, AFileThatCannotBeOpenedLeavesNothing) {
  std::string error;
  AudioWriter w;
  // FLAC cannot hold this rate: libsndfile refuses it only once the file exists.
  EXPECT_FALSE(w.open(dir + "/out.flac", Container::Flac, Encoding::Pcm16, 700000, 2, 2, &error));
  EXPECT_NE(error.find("out.flac"), std::string::npos) << error;
  EXPECT_TRUE(entries().empty());
}

// 4 GiB of data is 2^32 / 8 stereo float frames: just beyond, the sizes would wrap.
TEST_F(AudioWriterTest, BeyondFourGibibytesAWavIsRf64AndAnAiffIsRefused) {
  const uint64_t beyond = (uint64_t(1) << 32) / 8 + 1;
  std::string error;
  {
    AudioWriter w;
    ASSERT_TRUE(w.open(dir + "/big.wav", Container::Wav, Encoding::Float, 8000, 2, beyond, &error)) << error;
    ASSERT_TRUE(w.write(frames.data(), 2, &error)) << error;
    ASSERT_TRUE(w.close(&error)) << error;
    EXPECT_EQ(contentOf("big.wav").substr(0, 4), "RF64");
  }
  {
    AudioWriter w;
    ASSERT_TRUE(w.open(dir + "/small.wav", Container::Wav, Encoding::Float, 8000, 2, beyond / 2, &error)) << error;
    ASSERT_TRUE(w.close(&error)) << error;
    EXPECT_EQ(contentOf("small.wav").substr(0, 4), "RIFF");
  }
  AudioWriter w;
  EXPECT_FALSE(w.open(dir + "/big.aiff", Container::Aiff, Encoding::Float, 8000, 2, beyond, &error));
  EXPECT_NE(error.find("4 GiB"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(dir + "/big.aiff"));
}

}  // namespace
