// plexa render and plexa.render end to end: files read back with libsndfile and checked sample
// by sample, exact frame counts, raw output on standard output, loadsamples, describe and
// classes, the examples, and the error paths.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "CliRunner.h"

namespace plexa::clitest {
namespace {

// A counter feeding the output module: frame f (from 0) of a render from a fresh patch carries
// (f + 1) x step on both channels. step = 1/65536 keeps every value exact in float32.
const std::string kCounterPatch = R"(
local mode = os.getenv("PATCH_BLOCK")
local counter = plexa.new("CliTestCounter")
counter:init()
plexa.input(counter, "step"):setResetValue(1 / 65536)
local out = plexa.new("SyModuleOutFloatArray")
out:init()
if mode then out:setEnableBlockMode(tonumber(mode)) end
out:setMixRate(tonumber(os.getenv("PATCH_RATE") or "8000"))
plexa.connect(counter, "out", out, "smp")
out:init()                 -- a second init: the plugin prints a "[---]" line on its standard output
print("patch ready")       -- and so does the script
return out
)";

// Samples are interleaved: channel ch of frame f is samples[channels * f + ch], so in the stereo
// files checked below the left sample of frame 299 is samples[598].
struct Audio {
  SF_INFO info{};
  std::vector<float> samples;
};

// Reads a whole file into memory. The checks in here are non-fatal because GoogleTest's ASSERT
// macros only work in functions returning void; when the file does not open, the caller gets an
// Audio with no samples and the failure is already recorded.
Audio readAudio(const std::string& path) {
  Audio a;
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &a.info);
  EXPECT_NE(f, nullptr) << path << ": " << sf_strerror(nullptr);
  if (f == nullptr) return a;
  // info.frames counts sample groups, one value per channel, so 20000 stereo frames need 40000
  // floats. The buffer must have its full size before the read, which writes straight into it.
  a.samples.resize(size_t(a.info.frames) * size_t(a.info.channels));
  // The readf call takes and returns frames, not single floats. For integer formats libsndfile
  // scales to the range -1 to 1, which lets the PCM and FLAC files be compared with the same
  // fractions as the float ones.
  EXPECT_EQ(sf_readf_float(f, a.samples.data(), a.info.frames), a.info.frames);
  sf_close(f);
  return a;
}

class RenderTest : public CliTest {
 protected:
  // Writes the counter patch afresh for each call and puts its path before the options. What
  // varies inside the patch travels through env: PATCH_BLOCK picks the evaluation mode and
  // PATCH_RATE the mix rate, 8000 when unset.
  CliResult render(const std::vector<std::string>& options, const Env& env = {}) {
    std::vector<std::string> args = {"render", write("patch.lua", kCounterPatch)};
    args.insert(args.end(), options.begin(), options.end());
    return runPlexa(args, env);
  }
};

// Crosses the 16384-frame chunks and the 4096-frame blocks, in both evaluation modes.
TEST_F(RenderTest, AFloatFileHoldsEveryFrameSampleBySample) {
  // Both values reach setEnableBlockMode, since the string "0" is true in Lua; only an unset
  // PATCH_BLOCK skips the call. Each mode gets its own file name, so the second pass cannot read
  // back what the first one wrote.
  for (const char* block : {"0", "1"}) {
    const std::string file = path(std::string("counter") + block + ".wav");
    // 20000 is 16384 + 3616: one whole chunk and a partial one, or four blocks of 4096 and a
    // partial fifth. A counter that restarted, skipped or repeated a frame at one of these borders
    // would show in the values after it.
    const CliResult r = render({"-o", file, "--frames", "20000"}, {{"PATCH_BLOCK", block}});
    ASSERT_EQ(r.status, 0) << r.err;
    const Audio a = readAudio(file);
    // The frame and channel counts are fatal checks because the loop below indexes up to
    // samples[39999] without looking at the size.
    ASSERT_EQ(a.info.frames, 20000);
    ASSERT_EQ(a.info.channels, 2);
    EXPECT_EQ(a.info.samplerate, 8000);
    EXPECT_EQ(a.info.format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);
    // Limits the output when a render is wrong throughout. The count is tested once per frame, so
    // with both channels wrong it goes 2, 4, 6 and the loop ends after six messages.
    int bad = 0;
    for (size_t f = 0; f < 20000 && bad < 5; ++f)
      for (size_t ch = 0; ch < 2; ++ch)
        if (a.samples[2 * f + ch] != float(double(f + 1) / 65536.0)) {
          ADD_FAILURE() << "block " << block << " frame " << f << " ch " << ch << ": " << a.samples[2 * f + ch];
          ++bad;
        }
    // Peak is the last frame, 20000/65536 = 0.30517578125; RMS by python3,
    // sqrt(sum((k/65536)**2 for k in range(1, 20001)) / 20000) = 0.1761999266905568.
    EXPECT_NE(r.err.find("left   peak 0.305176"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("rms 0.176200"), std::string::npos) << r.err;
  }
}

TEST_F(RenderTest, ExactlyTheRequestedFramesAreWritten) {
  // The rate is a string because it is handed to the patch as an environment variable; frames has
  // libsndfile's own count type, to compare directly with info.frames.
  struct Case {
    std::vector<std::string> options;
    std::string rate;
    sf_count_t frames;
  };
  const std::vector<Case> cases = {
      {{}, "8000", 80000},                            // 10 seconds by default
      {{"--seconds", "0.5"}, "8000", 4000},
      {{"--seconds", "0.0001"}, "8000", 1},           // 0.8 frames rounds to 1
      {{"--seconds", "0.00005"}, "8000", 0},          // 0.4 rounds to 0
      {{"--seconds", "1.00007"}, "44100", 44103},     // 44103.087
      {{"--frames", "16384"}, "8000", 16384},         // one whole chunk
      {{"--frames", "16385"}, "8000", 16385},         // and one frame more
      {{"--frames", "0"}, "8000", 0},
  };
  for (const Case& c : cases) {
    // The cases share one file name, so each render must replace the one before: the 80000 frames
    // of the first case must not linger behind the 4000 of the second.
    const std::string file = path("n.wav");
    std::vector<std::string> options = {"-o", file};
    options.insert(options.end(), c.options.begin(), c.options.end());
    const CliResult r = render(options, {{"PATCH_RATE", c.rate}});
    ASSERT_EQ(r.status, 0) << r.err;
    const Audio a = readAudio(file);
    // options[1] is the value given to --seconds or --frames, enough to tell which case failed;
    // the default case has no options to index.
    EXPECT_EQ(a.info.frames, c.frames) << (c.options.empty() ? "default" : c.options[1]);
    EXPECT_EQ(a.info.samplerate, std::stoi(c.rate));
  }
}

TEST_F(RenderTest, RawOutputIsByteIdenticalToTheFileSamplesWhateverThePluginPrints) {
  const std::string file = path("same.wav");
  // Both renders need the same options, --block included, since the comparison below is of bits
  // and not of nearly equal values.
  ASSERT_EQ(render({"-o", file, "--frames", "5000", "--block"}).status, 0);
  const CliResult raw = render({"-o", "-", "--frames", "5000", "--block"});
  ASSERT_EQ(raw.status, 0) << raw.err;
  const Audio a = readAudio(file);
  // The raw stream has no header: 5000 frames x 2 channels x 4 bytes is 40000 bytes. The size
  // check is fatal because memcmp then reads that many bytes from both buffers.
  ASSERT_EQ(raw.out.size(), a.samples.size() * sizeof(float));
  EXPECT_EQ(std::memcmp(raw.out.data(), a.samples.data(), raw.out.size()), 0);
  // What would have spoiled the audio went to standard error.
  EXPECT_NE(raw.err.find("[---] SyModule::init"), std::string::npos) << raw.err;
  EXPECT_NE(raw.err.find("patch ready"), std::string::npos) << raw.err;
}

TEST_F(RenderTest, NullRendersAndWritesNothing) {
  const CliResult r = render({"-o", "null", "--frames", "100"});
  ASSERT_EQ(r.status, 0) << r.err;
  // An exact match, unlike the searches elsewhere: with no audio on standard output the script's
  // own print stays there, while the plugin's "[---]" line still must not appear in it.
  EXPECT_EQ(r.out, "patch ready\n");
  EXPECT_NE(r.err.find("rendered 100 frames"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(path("null")));
}

TEST_F(RenderTest, TheDefaultFileIsThePatchNameWithWav) {
  write("patch.lua", kCounterPatch);
  const std::string cwd = std::filesystem::current_path();
  // The default output name is relative, so the child process has to start in the test's folder.
  // This calls runPlexa with a bare "patch.lua" because the render helper passes the path that
  // write returns.
  std::filesystem::current_path(dir_);
  const CliResult r = runPlexa({"render", "patch.lua", "--frames", "10"});
  // Restored before the first assertion: an ASSERT that returned early would otherwise leave the
  // tests after it running in this folder.
  std::filesystem::current_path(cwd);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readAudio(path("patch.wav")).info.frames, 10);
}

TEST_F(RenderTest, FormatsAndTheFilesRate) {
  struct Case {
    const char* file;
    std::vector<std::string> options;
    // major is the container and minor the sample encoding, the two parts that libsndfile packs
    // into one format word and that the masks below separate. The c.flac case passes no options,
    // so it pins both the container taken from the extension and the 24-bit default.
    int major, minor, rate;
  };
  const std::vector<Case> cases = {
      {"a.wav", {"--format", "pcm16"}, SF_FORMAT_WAV, SF_FORMAT_PCM_16, 8000},
      {"b.wav", {"--format", "pcm24", "--rate", "44100"}, SF_FORMAT_WAV, SF_FORMAT_PCM_24, 44100},
      {"c.flac", {}, SF_FORMAT_FLAC, SF_FORMAT_PCM_24, 8000},
      {"d.aiff", {"--format", "float"}, SF_FORMAT_AIFF, SF_FORMAT_FLOAT, 8000},
  };
  for (const Case& c : cases) {
    std::vector<std::string> options = {"-o", path(c.file), "--frames", "300"};
    options.insert(options.end(), c.options.begin(), c.options.end());
    const CliResult r = render(options);
    ASSERT_EQ(r.status, 0) << c.file << ": " << r.err;
    const Audio a = readAudio(path(c.file));
    EXPECT_EQ(a.info.format & SF_FORMAT_TYPEMASK, c.major) << c.file;
    EXPECT_EQ(a.info.format & SF_FORMAT_SUBMASK, c.minor) << c.file;
    EXPECT_EQ(a.info.samplerate, c.rate) << c.file;
    EXPECT_EQ(a.info.frames, 300) << "--rate changes the file's rate, not the frame count: " << c.file;
    // 300/65536 x 2^15 = 150 quantisation steps: exact in PCM too.
    EXPECT_EQ(a.samples[2 * 299], float(300.0 / 65536.0)) << c.file;
  }
}

TEST_F(RenderTest, ErrorsAndTheirStatuses) {
  struct Case {
    std::vector<std::string> args;  // after "render PATCH"
    // Status 2 goes with a command line that cannot be understood, status 1 with a well-formed
    // request that then fails, such as an output that cannot be written or a format the container
    // does not hold.
    int status;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{"-o", "/nonexistent-folder/x.wav"}, 1, "cannot write /nonexistent-folder/x.wav"},
      {{"-o", "x.mp3"}, 1, "cannot tell the audio format of 'x.mp3'"},
      {{"-o", "x.flac", "--format", "float"}, 1, "FLAC holds integer samples only"},
      {{"--frames", "-3"}, 2, "--frames needs a whole number of frames"},
      {{"--seconds", "soon"}, 2, "--seconds needs a number of seconds"},
      {{"--seconds", "1", "--frames", "8"}, 2, "give --seconds or --frames, not both"},
      {{"--format", "mp3"}, 2, "--format is one of float, pcm16, pcm24"},
      {{"--rate", "0"}, 2, "--rate needs a whole sample rate"},
      {{"--loud"}, 2, "unknown option '--loud' for render"},
      {{"-o"}, 2, "-o needs a value"},
  };
  for (const Case& c : cases) {
    const CliResult r = render(c.args);
    EXPECT_EQ(r.status, c.status) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // A plugin that cannot be loaded also ends in status 2, and the message has to be a single line,
  // with no further errors following from it.
  const CliResult missing = render({"-o", "null"}, {{"PLEXA_PLUGIN", path("none.so")}});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(lines(missing.err).size(), 1u) << missing.err;
  EXPECT_NE(missing.err.find("cannot load plugin"), std::string::npos);

  // The script itself runs without error, so this is status 1; the message quotes the returned
  // value to show what came back in place of the module.
  const CliResult noModule = runPlexa({"render", write("nothing.lua", "return 42\n"), "-o", "null"});
  EXPECT_EQ(noModule.status, 1);
  EXPECT_NE(noModule.err.find("must return its SyModuleOutFloatArray (it returned 42)"), std::string::npos)
      << noModule.err;
}

// plexa.render from a script answers the statistics; opts.block sets the mode, else the script's
// choice stands.
TEST_F(CliTest, RenderFromAScriptAnswersPeakAndRms) {
  // The input holds a constant -0.5 on one channel, which must reach both outputs. Peak is a
  // magnitude, hence 0.5 without the sign, and the RMS of a constant is that same magnitude.
  const CliResult r = run(R"(
local out = plexa.new("SyModuleOutFloatArray")
out:init()
local smp = plexa.input(out, "smp")
smp:setNumChannels(1)
smp:setResetValue(-0.5)
local s = plexa.render(out, {file = "null", frames = 10, block = true})
print(s.frames, s.peak[1], s.peak[2], s.rms[1], s.rms[2], out:getEnableBlockMode())
s = plexa.render(out, {file = "null", seconds = 0.001})
print(s.frames, s.rate, out:getEnableBlockMode())
)");
  ASSERT_EQ(r.status, 0) << r.err;
  // The second render gives no block option, so the 1 left by the first call must still be there.
  // Its 0.001 seconds at 8000 Hz make 8 frames.
  EXPECT_EQ(r.out, "10\t0.5\t0.5\t0.5\t0.5\t1\n8\t8000\t1\n");
}

TEST_F(CliTest, LoadSamplesReadsStereoFramesAndDuplicatesMono) {
  // A mono file of three samples, written here with libsndfile.
  SF_INFO info{};
  info.samplerate = 22050;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  // For writing, libsndfile needs the rate, channels and format filled in before the open.
  SNDFILE* f = sf_open(path("mono.wav").c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr);
  // These are sums of powers of two, exact in float, so Lua prints them back in the short form
  // compared below.
  const float mono[] = {0.25f, -0.5f, 0.75f};
  sf_writef_float(f, mono, 3);
  // Closing completes the file; it has to happen before the script, a separate process, reads it.
  sf_close(f);
  const CliResult r = run(R"(
local fa, rate = plexa.loadsamples(arg[1])
local t = {}
for i = 0, #fa - 1 do t[#t + 1] = fa[i] end
print(rate, #fa, table.concat(t, " "))
)",
                          {path("mono.wav")});
  ASSERT_EQ(r.status, 0) << r.err;
  // The array's length counts floats, not frames: three mono samples, each doubled to left and
  // right, give 6. It is indexed from 0, unlike the Lua table that collects the text.
  EXPECT_EQ(r.out, "22050\t6\t0.25 0.25 -0.5 -0.5 0.75 0.75\n");

  // A failed load raises a Lua error, so the message carries the script's name and line and the
  // run ends with status 1.
  const CliResult missing = run("plexa.loadsamples('no-such-file.wav')\n");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("script.lua:1: plexa.loadsamples: cannot read no-such-file.wav"), std::string::npos)
      << missing.err;
}

TEST(Describe, APageWithMethodsTypesConstantsAndPorts) {
  const CliResult r = runPlexa({"describe", "CliTestSource"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The parts are searched for one by one, so their order on the page is free, but the spacing
  // inside each port line is part of what is checked.
  for (const char* part : {"CliTestSource", "is a: CliTestSource > SyModule > KRO_Object", "getUiLayoutStyle() -> int",
                           "getInputByName(String) -> object", "from SyModule", "CLITESTSOURCE_ANSWER", "= 42",
                           "input  0 'value'    SE  range -1000 .. 1000  reset 0  channels 1",
                           "output 0 'out'      SE  channels 1"})
    EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
  EXPECT_EQ(r.out.find("connect("), std::string::npos) << "a module has no connect of its own";

  const CliResult input = runPlexa({"describe", "SyInput"});
  ASSERT_EQ(input.status, 0) << input.err;
  EXPECT_NE(input.out.find("connect(object, int) -> object"), std::string::npos) << input.out;
  EXPECT_NE(input.out.find("setLevel(float) -> void"), std::string::npos);
  EXPECT_NE(input.out.find("SYINPUT_CLAMP_TANH"), std::string::npos);
  EXPECT_NE(input.out.find("SYPORT_MODE_BE"), std::string::npos) << "inherited constants are listed too";
  EXPECT_EQ(input.out.find("Ports after init"), std::string::npos) << "an input is no module";

  const CliResult unknown = runPlexa({"describe", "SyInpt"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("unknown class 'SyInpt'; did you mean 'SyInput'?"), std::string::npos) << unknown.err;
}

TEST(Classes, EachClassWithItsBaseInRegistrationOrder) {
  const CliResult r = runPlexa({"classes"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto l = lines(r.out);
  ASSERT_EQ(l.size(), 9u) << r.out;
  // rfind with position 0 can only match at the start, so this is a prefix test. The second
  // Classes test adds a space after the name, which also rules out a longer name beginning the
  // same way.
  EXPECT_EQ(l[0].rfind("SyConnection", 0), 0u);
  EXPECT_NE(l[0].find("base KRO_Object"), std::string::npos);
  EXPECT_NE(l[1].find("base SyPort"), std::string::npos) << l[1];
  EXPECT_NE(l[7].find("base CliTestSource"), std::string::npos) << l[7];
}

// The real plugin: the 35 classes of its first release in name order, from SyConnection to
// SyPort, so that none of them moves, then each class added since once, after them, each with its
// base (the class list itself is checked in tests/host/registration_test.cpp).
TEST(Classes, ThePluginsAddedClassesComeAfterItsThirtyFive) {
  const CliResult r = runPlexa({"classes"}, {{"PLEXA_PLUGIN", ""}});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto l = lines(r.out);
  // Fatal, and strictly greater: l[34] is read below, and at least one added class must exist for
  // the last loop to check anything.
  ASSERT_GT(l.size(), 35u) << r.out;
  EXPECT_EQ(l[0].rfind("SyConnection ", 0), 0u) << l[0];
  EXPECT_EQ(l[34].rfind("SyPort ", 0), 0u) << l[34];
  // Compares whole lines, which begin with the class name. Being strict, it also rejects two
  // identical neighbours among the first 35.
  for (size_t k = 1; k < 35; ++k) EXPECT_LT(l[k - 1], l[k]);
  std::set<std::string> names;
  for (const std::string& line : l) names.insert(line.substr(0, line.find(' ')));
  // A set drops repeats, so equal sizes mean that no name occurs twice, neither among the added
  // classes nor between them and the first 35.
  EXPECT_EQ(names.size(), l.size()) << r.out;
  for (size_t k = 35; k < l.size(); ++k)
    EXPECT_TRUE(l[k].find("base SyModule") != std::string::npos || l[k].find("base KRO_Object") != std::string::npos)
        << l[k];
}

// The examples run with the real plugin: patches render (briefly, to nowhere), scripts run.
TEST_F(CliTest, TheExamplesRun) {
  const std::string dir = std::string(PLEXA_SOURCE_DIR) + "/examples";
  // Counts the scripts found, so that an empty examples folder fails the test at the end instead
  // of passing with nothing run.
  int seen = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().extension() != ".lua") continue;
    ++seen;
    const std::string file = e.path().string();
    // A patch returns its output module and says how to render it in its opening comment; a
    // script does its work and returns nothing.
    std::ifstream in(file);
    bool patch = false;
    // Looks only at the unbroken run of lines starting with "--" at the top; the first other line,
    // even a blank one, ends the search, so a later mention of the command does not make a script
    // a patch.
    for (std::string line; std::getline(in, line) && line.rfind("--", 0) == 0;)
      patch = patch || line.find("plexa render") != std::string::npos;
    const CliResult r = patch ? runPlexa({"render", file, "-o", "null", "--seconds", "0.5"}, {{"PLEXA_PLUGIN", ""}})
                              : runPlexa({"run", file}, {{"PLEXA_PLUGIN", ""}});
    EXPECT_EQ(r.status, 0) << file << "\n" << r.err;
  }
  EXPECT_GE(seen, 1);
}

}  // namespace
}  // namespace plexa::clitest
