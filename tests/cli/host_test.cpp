// What the host adds around the plugin: warnings told once on standard error, the plugin's
// debugging lines held back unless --verbose (and nothing of the plugin's lost or blocking, however
// much it prints), plexa.args from the command line, and block mode in blocks of a chosen size.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstring>

#include "CliRunner.h"

namespace plexa::clitest {
namespace {

// Runs plexa on small Lua patches and judges each run by its exit status and by what it wrote to
// standard output and standard error. A test writes its patch with write() and hands the path and
// options to runPlexa, or gives the script text straight to run. Audio is checked by rendering to
// "-" and reading standard output as raw interleaved stereo floats. Command lines that are refused
// end with status 2, errors raised inside a script with status 1. Tests that pass kRealPlugin set
// PLEXA_PLUGIN to empty; the block-size test does not, and its patch creates CliTestCounter and
// CliTestSource.
const Env kRealPlugin = {{"PLEXA_PLUGIN", ""}};

// Writes a mono float WAV of a sine.
void writeSine(const std::string& file, int rate, double hz, int frames) {
  // Zeroed first, since libsndfile reads rate, channels and format from here when it opens a file
  // for writing.
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
  // A fatal assertion in a helper leaves the helper alone; the calling test carries on and then
  // fails on the file it cannot load.
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  std::vector<float> s(static_cast<size_t>(frames));
  // The phase is computed in double from k itself rather than added up step by step, so no error
  // builds up over the file. The peak of 0.5 stays well inside full scale.
  for (int k = 0; k < frames; ++k) s[size_t(k)] = float(0.5 * std::sin(2 * M_PI * hz * k / rate));
  sf_writef_float(f, s.data(), frames);
  sf_close(f);
}

// The output module alone, its input held at plexa.args.value (0 by default).
const std::string kConstant = R"(
if plexa.args.rate then plexa.mixrate(plexa.args.rate) end
local out = plexa.new("SyModuleOutFloatArray")
out:init()
if plexa.args.own then out:setMixRate(plexa.args.own) end
plexa.input(out, "smp"):setResetValue(plexa.args.value or 0)
return out
)";

TEST_F(CliTest, EachWarningAppearsWhenItShouldAndOnlyOnce) {
  const std::string patch = write("constant.lua", kConstant);
  const std::string kRate = "because no mix rate was set: call plexa.mixrate(48000)";
  const std::string kClip = "samples beyond -1 .. 1 were clipped";
  const std::string kSilent = "is silent from start to end";
  struct Case {
    std::vector<std::string> options;  // after "render PATCH -o FILE --frames 10"
    std::vector<std::string> pairs;
    std::vector<std::string> expected;  // the warnings it gives; every other must stay away
  };
  const std::vector<Case> cases = {
      {{}, {"value=0.5"}, {kRate}},
      {{}, {"value=0.5", "rate=48000"}, {}},
      {{}, {"value=0.5", "own=8000"}, {}},  // a rate the script set itself, though the default's
      {{}, {"value=0", "rate=48000"}, {kSilent + " (every sample is 0): nothing is wired"}},
      {{"--format", "pcm16"}, {"value=1.5", "rate=48000"}, {"20 samples beyond -1 .. 1 were clipped in"}},
      {{"--format", "pcm24"}, {"value=1", "rate=48000"}, {}},  // full scale still fits
      // A float file keeps what lies beyond full scale, which players clip: its peak is named.
      // 20 log10(1.5) = 3.52, 20 log10(5) = 13.98.
      {{"--format", "float"}, {"value=1.5", "rate=48000"}, {"w.wav peaks at +3.5 dBFS (1.5), beyond full scale"}},
      {{}, {"value=5", "rate=48000"}, {"w.wav peaks at +14.0 dBFS (5), beyond full scale"}},
      {{}, {"value=1", "rate=48000"}, {}},  // full scale itself is no more than a player holds
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"render", patch, "-o", path("w.wav"), "--frames", "10"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("--");
    args.insert(args.end(), c.pairs.begin(), c.pairs.end());
    const CliResult r = runPlexa(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string label = c.pairs[0] + (c.pairs.size() > 1 ? " " + c.pairs[1] : "");
    EXPECT_EQ(count(r.err, "plexa: warning: "), c.expected.size()) << label << "\n" << r.err;
    for (const std::string& w : c.expected) EXPECT_NE(r.err.find(w), std::string::npos) << label << "\n" << r.err;
  }

  // Three renders in one script: each warning once.
  const CliResult thrice = run(R"(
local out = plexa.new("SyModuleOutFloatArray")
out:init()
for _ = 1, 3 do plexa.render(out, {file = "null", frames = 5}) end
)");
  ASSERT_EQ(thrice.status, 0) << thrice.err;
  EXPECT_EQ(count(thrice.err, kRate), 1u) << thrice.err;
  EXPECT_EQ(count(thrice.err, kSilent), 1u) << thrice.err;
}

// A 1000 Hz sine written at 44.1 kHz, loaded for a module at 48 kHz: converted, it keeps its
// length in seconds (22050 frames become 24000) and its pitch (48 samples a cycle); played
// unconverted it would sound 48000 / 44100 times too high, and the host says so.
TEST_F(CliTest, SamplesAreConvertedToTheRateTheyArePlayedAt) {
  writeSine(path("sine.wav"), 44100, 1000.0, 22050);
  // The float array is indexed from 0 with left and right interleaved, so frame f has its left
  // sample at 2 * f. With n upward crossings there are n - 1 whole cycles between the first and
  // the last, and dividing by that distance in frames and multiplying by the rate gives Hz.
  const std::string script = R"(
plexa.mixrate(48000)
local player = plexa.new("SyModuleExtSample")
player:init()
local fa, rate
if arg[1] == "into" then fa, rate = plexa.loadsamples(arg[2], {into = player})
elseif arg[1] == "rate" then fa, rate = plexa.loadsamples(arg[2], {rate = 48000})
else fa, rate = plexa.loadsamples(arg[2]); player:setSamples(fa) end
-- The frequency from the upward zero crossings of the left channel, between the first and the
-- last, each placed between its two samples by linear interpolation.
local first, last, n = nil, nil, 0
for f = 1, #fa // 2 - 1 do
  local a, b = fa[2 * (f - 1)], fa[2 * f]
  if a < 0 and b >= 0 then
    local t = f - 1 + a / (a - b)
    first = first or t
    last = t
    n = n + 1
  end
end
print(rate, #fa // 2, string.format("%.3f", (n - 1) / (last - first) * rate))
)";
  // Both ways of asking for conversion must agree: "into" takes the rate from the player module,
  // "rate" names it outright.
  for (const char* how : {"into", "rate"}) {
    const CliResult r = run(script, {how, path("sine.wav")}, kRealPlugin);
    ASSERT_EQ(r.status, 0) << how << ": " << r.err;
    const auto fields = lines(r.out);
    ASSERT_EQ(fields.size(), 1u) << r.out;
    double rate = 0, hz = 0;
    int frames = 0;
    // The script prints one line of three fields separated by tabs; a result other than 3 means
    // that one of them was not a number.
    ASSERT_EQ(std::sscanf(fields[0].c_str(), "%lf\t%d\t%lf", &rate, &frames, &hz), 3) << r.out;
    EXPECT_EQ(rate, 48000) << how;
    EXPECT_EQ(frames, 24000) << how;
    // The crossings are interpolated and resampling is not exact, so the pitch gets a small
    // tolerance while rate and length must match exactly.
    EXPECT_NEAR(hz, 1000.0, 0.05) << how;
    EXPECT_EQ(r.err.find("plexa: warning"), std::string::npos) << how << ": " << r.err;
  }
  // Any word other than "into" and "rate" reaches the script's last branch, which loads without
  // options and calls setSamples. The script measures against the file's own 44100 Hz, so it still
  // reports 1000 Hz; the wrong speed shows in the warning alone, as 48000 / 44100 = 1.088.
  const CliResult unconverted = run(script, {"plain", path("sine.wav")}, kRealPlugin);
  ASSERT_EQ(unconverted.status, 0) << unconverted.err;
  EXPECT_NE(unconverted.out.find("44100\t22050\t1000.0"), std::string::npos) << unconverted.out;
  EXPECT_NE(unconverted.err.find("holds 44100 Hz samples but the SyModuleExtSample plays them at its mix rate of "
                                 "48000 Hz, 1.088 times too fast: load it with plexa.loadsamples(path, {into = "
                                 "module})"),
            std::string::npos)
      << unconverted.err;

  // The file itself is good, so the error can come only from the rate of 10.
  const CliResult bad = run("plexa.loadsamples(arg[1], {rate = 10})\n", {path("sine.wav")}, kRealPlugin);
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("script.lua:1: plexa.loadsamples: opts.rate must be a sample rate in Hz"), std::string::npos)
      << bad.err;
}

// The reverb prints "xxx SyModuleRevFreeverb::reset" on every reset; a second init a "[---]" line.
const std::string kReverbPatch = R"(
plexa.mixrate(48000)
local rev = plexa.new("SyModuleRevFreeverb")
rev:init()
rev:init()
local out = plexa.new("SyModuleOutFloatArray")
out:init()
plexa.input(out, "smp"):connect(rev, 0)
out:reset()
print("built")
return out
)";

TEST_F(CliTest, DebuggingLinesAreHeldBackUnlessVerboseAndStandardOutputCarriesOnlyAudio) {
  const std::string patch = write("reverb.lua", kReverbPatch);
  for (const bool verbose : {false, true}) {
    std::vector<std::string> args = {"render", patch, "-o", "-", "--frames", "1000"};
    // Placed before the subcommand here; the runs after the loop give the option after it.
    if (verbose) args.insert(args.begin(), "--verbose");
    const CliResult r = runPlexa(args, kRealPlugin);
    ASSERT_EQ(r.status, 0) << r.err;
    // Stereo floats make this 8000 bytes. One stray line of text on standard output would change
    // the size.
    EXPECT_EQ(r.out.size(), 1000u * 2 * sizeof(float)) << "raw frames and nothing else";
    // The line about the second init is expected in both passes, while the reset line below
    // depends on --verbose.
    EXPECT_EQ(count(r.err, "[---] SyModule::init"), 1u) << r.err;
    EXPECT_EQ(count(r.err, "xxx SyModuleRevFreeverb::reset"), verbose ? 1u : 0u) << r.err;
    EXPECT_NE(r.err.find("built"), std::string::npos) << "the script's print goes to stderr beside the audio";
  }
  // --verbose is also an option of run and of render itself.
  const CliResult run = runPlexa({"run", "--verbose", patch}, kRealPlugin);
  EXPECT_NE(run.err.find("xxx SyModuleRevFreeverb::reset"), std::string::npos) << run.err;
  const CliResult render = runPlexa({"render", patch, "-o", "null", "--frames", "1", "-v"}, kRealPlugin);
  EXPECT_NE(render.err.find("xxx SyModuleRevFreeverb::reset"), std::string::npos) << render.err;
}

// Far more than a pipe holds, in one call into the plugin and at the very end of the run: every
// line arrives, in order, and nothing blocks.
TEST_F(CliTest, NothingThePluginPrintsIsLostOrBlocks) {
  // The first init prints no such line and each of the 30000 repeats prints one, so the count is
  // exact. At 20 or more bytes a line that is over 600000 bytes, far above the usual 64 KiB of a
  // Linux pipe.
  const CliResult r = run(R"(
local out = plexa.new("SyModuleOutFloatArray")
out:init()
for _ = 1, 30000 do out:init() end
io.stderr:write("script done\n")
)");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(count(r.err, "[---] SyModule::init"), 30000u);
  EXPECT_EQ(r.out, "");
}

TEST_F(CliTest, ArgumentsReachTheScriptAsPlexaArgs) {
  // The names are sorted because pairs has no fixed order. math.type gives nil for a string, so
  // type names those, while numbers show whether they arrived as integer or float.
  const std::string script = write("args.lua", R"(
local names = {}
for name in pairs(plexa.args) do names[#names + 1] = name end
table.sort(names)
for _, name in ipairs(names) do
  local v = plexa.args[name]
  print(name, v, math.type(v) or type(v))
end
print(#arg, arg[1])
local out = plexa.new("SyModuleOutFloatArray")
out:init()
out:setMixRate(48000)
return out
)");
  // Covers the conversions: 0x10 becomes the integer 16, 1+2 is not evaluated and stays a string,
  // and an empty value is an empty string. Pitch is given twice and the later 220 wins.
  const CliResult r = runPlexa({"render", script, "-o", "null", "--frames", "1", "--", "pitch=440", "cutoff=0.25",
                                "name=lead", "hex=0x10", "empty=", "pitch=220", "sum=1+2"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The 7 counts the raw arguments in arg, both pitches included, and arg[1] is still the
  // unconverted text.
  EXPECT_EQ(r.out,
            "cutoff\t0.25\tfloat\nempty\t\tstring\nhex\t16\tinteger\nname\tlead\tstring\npitch\t220\tinteger\n"
            "sum\t1+2\tstring\n7\tpitch=440\n");

  // Under run no -- is needed and a word without "=" is accepted: it stays in arg and adds no
  // entry to plexa.args.
  const CliResult plain = runPlexa({"run", script, "first", "level=0.5"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.out, "level\t0.5\tfloat\n2\tfirst\n");

  const CliResult noDashes = runPlexa({"render", script, "-o", "null", "pitch=440"});
  EXPECT_EQ(noDashes.status, 2);
  EXPECT_NE(noDashes.err.find("name=value pairs for the patch go after --: plexa render PATCH.lua -- pitch=440"),
            std::string::npos)
      << noDashes.err;

  // In turn: no "=", an empty name, a name starting with a digit, and a name with a hyphen. The
  // valid ok=1 before each shows that one bad pair is enough to refuse the command.
  for (const char* bad : {"440", "=3", "2x=1", "a-b=1"}) {
    const CliResult r2 = runPlexa({"render", script, "-o", "null", "--", "ok=1", bad});
    EXPECT_EQ(r2.status, 2) << bad;
    EXPECT_NE(r2.err.find(std::string("after --, arguments are name=value pairs (a Lua name, '=', a value), not '") +
                          bad + "'"),
              std::string::npos)
        << r2.err;
  }
}

// A counter into a source whose input reads once per block: frame f carries the counter's value
// at the first frame of its block, (start + 1) / 65536 with start = f - f mod N.
const std::string kBlockPatch = R"(
local counter = plexa.new("CliTestCounter")
counter:init()
plexa.input(counter, "step"):setResetValue(1 / 65536)
local hold = plexa.new("CliTestSource")
hold:init()
plexa.input(hold, "value"):setMode(plexa.const.SYPORT_MODE_BE)
plexa.connect(counter, "out", hold, "value")
local out = plexa.new("SyModuleOutFloatArray")
out:init()
out:setMixRate(48000)
plexa.connect(hold, "out", out, "smp")
out:reset()
if plexa.args.size then
  plexa.render(out, {file = "-", frames = plexa.args.frames, blocksize = plexa.args.size})
  return nil
end
return out
)";

TEST_F(CliTest, BlockModeInBlocksOfTheChosenSize) {
  const std::string patch = write("blocks.lua", kBlockPatch);
  struct Case {
    std::vector<std::string> options;
    int size;
  };
  // The last case puts --block after --block-size 100 and expects 100, so the plain option must
  // not bring back the default size.
  const std::vector<Case> cases = {
      {{"--block-size", "1"}, 1},      {{"--block-size", "64"}, 64},
      {{"--block-size", "4096"}, 4096}, {{"--block"}, 4096},  // the default: the output module's own blocks
      {{"--block-size", "100", "--block"}, 100},
  };
  // Not a multiple of 64 or 4096, so those renders end in a shorter block: 5000 = 4096 + 904.
  const int frames = 5000;
  for (const Case& c : cases) {
    std::vector<std::string> args = {"render", patch, "-o", "-", "--frames", std::to_string(frames)};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CliResult r = runPlexa(args);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.out.size(), size_t(frames) * 2 * sizeof(float));
    std::vector<float> got(size_t(frames) * 2);
    std::memcpy(got.data(), r.out.data(), r.out.size());
    int bad = 0;
    // Stops after three wrong frames, as one misplaced block boundary would otherwise report
    // thousands.
    for (int f = 0; f < frames && bad < 3; ++f) {
      // With blocks of 64, frame 130 belongs to the block starting at 128 and must hold 129 /
      // 65536. Such values are exact in float, being small integers over a power of two, so plain
      // equality is right.
      const float expected = float((f - f % c.size + 1) / 65536.0);
      if (got[2 * size_t(f)] != expected || got[2 * size_t(f) + 1] != expected) {
        ADD_FAILURE() << c.options[0] << " " << c.size << ": frame " << f << " is " << got[2 * size_t(f)]
                      << ", expected " << expected;
        ++bad;
      }
    }
  }
  // From a script, opts.blocksize does the same.
  const CliResult s = runPlexa({"run", patch, "size=64", "frames=130"});
  ASSERT_EQ(s.status, 0) << s.err;
  ASSERT_EQ(s.out.size(), 130u * 2 * sizeof(float));
  float f129 = 0;
  std::memcpy(&f129, s.out.data() + 129 * 2 * sizeof(float), sizeof f129);
  EXPECT_EQ(f129, float(129.0 / 65536.0));

  // Zero and 4097 lie just outside the accepted range.
  for (const char* bad : {"0", "4097", "big", "-1"}) {
    const CliResult r = runPlexa({"render", patch, "-o", "null", "--block-size", bad});
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_NE(r.err.find("--block-size needs a whole number of frames from 1 to 4096"), std::string::npos) << r.err;
  }
  // The same limit reached through opts.blocksize is a script error, hence status 1 where the
  // option gives 2.
  const CliResult tooBig = runPlexa({"run", patch, "size=5000", "frames=1"});
  EXPECT_EQ(tooBig.status, 1);
  EXPECT_NE(tooBig.err.find("opts.blocksize must be a whole number of frames from 1 to 4096, got 5000"),
            std::string::npos)
      << tooBig.err;
}

// Voices of a saw through a jittered ladder, summed: something for several threads to share.
constexpr const char* kVoicesPatch = R"(
plexa.mixrate(48000)
local mix = plexa.new("SyModuleMix4")
mix:init()
local out = plexa.new("SyModuleOutFloatArray")
out:init()
plexa.input(out, "smp"):connect(mix, 0)
for k = 1, 6 do
  local saw = plexa.new("SyModuleOscSawDSFBLIT")
  saw:init()
  plexa.input(saw, "pitch"):setResetValue(110 * k)
  local ladder = plexa.new("SyModuleFltMoog1")
  ladder:init()
  plexa.input(ladder, "smp"):connect(saw, 0)
  plexa.input(mix, "smp1"):connect(ladder, 0):setLevel(0.2)
end
out:reset()
if plexa.args.threads then
  plexa.render(out, {file = "-", frames = 9000, block = true, threads = plexa.args.threads})
  return nil
end
return out
)";

// The render without --threads is the reference, and the others must match it bit for bit, so the
// order in which voices are summed may not depend on the thread count.
TEST_F(CliTest, RenderThreadsGiveTheSameBytes) {
  const std::string patch = write("voices.lua", kVoicesPatch);
  auto real = [](const std::vector<std::string>& args) { return runPlexa(args, {{"PLEXA_PLUGIN", ""}}); };
  const CliResult serial = real({"render", patch, "-o", "-", "--frames", "9000", "--block"});
  ASSERT_EQ(serial.status, 0) << serial.err;
  ASSERT_EQ(serial.out.size(), 9000u * 2 * sizeof(float));
  for (const char* n : {"1", "4"}) {
    const CliResult r = real({"render", patch, "-o", "-", "--frames", "9000", "--block", "--threads", n});
    ASSERT_EQ(r.status, 0) << r.err;
    // Compared inside EXPECT_TRUE so that a mismatch does not print 72000 bytes of audio.
    EXPECT_TRUE(r.out == serial.out) << "--threads " << n;
  }
  // The script must ask for the same 9000 frames and block mode as the reference, or the bytes
  // could not be compared.
  const CliResult script = real({"run", patch, "threads=3"});
  ASSERT_EQ(script.status, 0) << script.err;
  EXPECT_TRUE(script.out == serial.out) << "opts.threads";

  // Per sample, threads would change nothing: the user hears so.
  const CliResult perSample = real({"render", patch, "-o", "null", "--frames", "10", "--threads", "2"});
  EXPECT_EQ(perSample.status, 0) << perSample.err;
  EXPECT_NE(perSample.err.find("helps block-mode renders only"), std::string::npos) << perSample.err;

  // Zero and 65 are the nearest values outside 1 to 64; the others are not a number and a negative
  // one.
  for (const char* bad : {"0", "65", "two", "-3"}) {
    const CliResult r = real({"render", patch, "-o", "null", "--threads", bad});
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_NE(r.err.find("--threads needs a whole number of threads from 1 to 64"), std::string::npos) << r.err;
  }
  // plexa play takes the same count (checked before any device is opened).
  const CliResult play = real({"play", patch, "--threads", "65"});
  EXPECT_EQ(play.status, 2);
  EXPECT_NE(play.err.find("--threads needs a whole number from 1 to 64, not '65'"), std::string::npos) << play.err;
  const CliResult tooMany = real({"run", patch, "threads=100"});
  EXPECT_EQ(tooMany.status, 1);
  EXPECT_NE(tooMany.err.find("opts.threads must be a whole number of threads from 1 to 64, got 100"),
            std::string::npos) << tooMany.err;
}

// The plain evaluation (every fast path off) gives the bytes of the fast one, per sample and in
// blocks on threads, whichever way it is asked for; opts.plain holds for its own render only.
constexpr const char* kPlainScript = R"(
local patch = dofile(plexa.args.patch)
local fast = plexa.floatarray(2 * 64)
local plain = plexa.new("SyPlainEvaluation")
local was = plain:getEnabled()
local ok, err = pcall(plexa.render, patch, {file = "null", frames = 64, plain = "yes"})
print(ok, err)
plexa.render(patch, {file = "null", frames = 64, plain = true})
print("before", was, "after", plain:getEnabled())
plain:setEnabled(1)
plexa.render(patch, {file = "null", frames = 64, plain = false})
print("env on, fast render, then", plain:getEnabled())
)";

TEST_F(CliTest, ThePlainEvaluationGivesTheSameBytes) {
  const std::string patch = write("voices.lua", kVoicesPatch);
  auto real = [](const std::vector<std::string>& args, Env env = {}) {
    env.push_back({"PLEXA_PLUGIN", ""});
    return runPlexa(args, env);
  };
  for (const bool block : {false, true}) {
    std::vector<std::string> args = {"render", patch, "-o", "-", "--frames", "9000"};
    if (block) args.insert(args.end(), {"--block", "--threads", "4"});
    const CliResult fast = real(args);
    ASSERT_EQ(fast.status, 0) << fast.err;
    const CliResult byEnvironment = real(args, {{"PLEXA_PLAIN", "1"}});
    ASSERT_EQ(byEnvironment.status, 0) << byEnvironment.err;
    EXPECT_TRUE(byEnvironment.out == fast.out) << "PLEXA_PLAIN=1, block " << block;
    args.push_back("--plain");
    const CliResult byOption = real(args);
    ASSERT_EQ(byOption.status, 0) << byOption.err;
    EXPECT_TRUE(byOption.out == fast.out) << "--plain, block " << block;
  }
  const CliResult script = real({"run", write("plain.lua", kPlainScript), "patch=" + patch});
  ASSERT_EQ(script.status, 0) << script.err;
  EXPECT_NE(script.out.find("opts.plain is true (the plain evaluation) or false, got"), std::string::npos)
      << script.out;
  EXPECT_NE(script.out.find("before\t0\tafter\t0"), std::string::npos) << script.out;
  EXPECT_NE(script.out.find("env on, fast render, then\t1"), std::string::npos) << script.out;

  const CliResult odd = real({"render", patch, "-o", "null", "--frames", "10"}, {{"PLEXA_PLAIN", "yes"}});
  EXPECT_EQ(odd.status, 0) << odd.err;
  EXPECT_NE(odd.err.find("PLEXA_PLAIN is \"yes\", neither 1 (plain) nor 0 (fast)"), std::string::npos) << odd.err;
}

}  // namespace
}  // namespace plexa::clitest
