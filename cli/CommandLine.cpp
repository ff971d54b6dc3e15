/*
 * Turns the arguments of the program into a filled CommandLine or an error text, and builds the
 * help from the same table of options, so a changed limit shows in the parser, its messages and
 * the help alike. parseCommandLine reads the options before the command and picks the command;
 * render, play, graph and plot go on to parseCommandWithOptions, which finds each option's row,
 * has takeOption read and check the value, and lets the row's setter store it. What depends on
 * several options is settled after the last argument, since options may come in any order. A false
 * return comes with the error text set, and may leave the CommandLine partly filled.
 */
#include "CommandLine.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>

#include "Limits.h"

namespace plexa::cli {

namespace {

// The commands that take options from the table below, as a set.
enum : unsigned { kRender = 1, kPlay = 2, kGraph = 4, kPlot = 8 };

// How an option's value is read and checked. Where a message names the range, "{range}" in it
// stands for "LO to HI" (also in the help text).
struct Check {
  // Setting: PORT=VALUE, both sides non-empty (a missing value reads as an empty one)
  enum class Kind { Flag, Text, Count, Number, Choice, Setting } kind = Kind::Flag;
  // The range takes in both ends, for a Count and a Number alike.
  double lo = 0;
  double hi = 0;
  bool whole = false;          // Number: whole values only
  // Count, Number and Setting must have this text, as it is what a refused value is answered with.
  // A Choice builds its message from the list, and a Flag or Text is not refused for its value.
  const char* needs = nullptr;  // the error after the option's name, before ", not 'VALUE'"
  const char* const* choices = nullptr;  // Choice: the values, ending with nullptr
  // The word skips the number checks and leaves Value::number at 0, so the option's setter has to
  // look at the text first.
  const char* word = nullptr;  // Number: a word taken instead of a number
  const char* missing = "needs a value";  // the error after the option's name when no value follows
};

// For options with no upper limit. A check that ends here must not use "{range}" in its texts:
// spelling the range out casts the limit to int64_t, which is undefined for infinity.
constexpr double kNoEnd = std::numeric_limits<double>::infinity();
constexpr Check kFlag{};
constexpr Check kText{Check::Kind::Text};
constexpr Check kPictureFile{Check::Kind::Text, 0, 0, false, nullptr, nullptr, nullptr, "needs a file name"};
constexpr Check kSeconds{Check::Kind::Number, 0, kNoEnd, false, "needs a number of seconds (0 or more)"};
const char* const kFormats[] = {"float", "pcm16", "pcm24", nullptr};

// Takes the range from the runtime's own limit, so the parser and the help follow when that limit
// changes.
constexpr Check count(runtime::Limit limit, const char* needs) {
  return {Check::Kind::Count, double(limit.lo), double(limit.hi), true, needs};
}

// The value an option was given: its text, and for a Count or Number the number it reads as.
struct Value {
  // Filled for every kind but Flag, so a setter can still tell a special word from a number.
  std::string text;
  double number = 0;
  int64_t count = 0;  // Count: exact, also beyond what a double holds
};

// Where an option's value goes: a field of the render's or the play's request, stored as the
// field's type takes it (a flag sets a bool; a text, a count or a number fills the rest).
template <class Request> Request& requestOf(CommandLine& c);
// The request type appears only in the return type, so it can't be deduced: callers name it, and
// that picks the render or the play half of the CommandLine.
template <> lua::RenderRequest& requestOf(CommandLine& c) { return c.render; }
template <> lua::PlayRequest& requestOf(CommandLine& c) { return c.play; }

// Request and T are both deduced from the member pointer, so a table row names just the field. The
// if constexpr chain compiles the one assignment that fits T; with plain ifs, the text would also
// have to be assignable to a bool, which doesn't compile.
template <class Request, class T>
void storeInto(T Request::*field, CommandLine& c, const Value& v) {
  T& f = requestOf<Request>(c).*field;
  // A flag can only switch its field on; giving it twice changes nothing.
  if constexpr (std::is_same_v<T, bool>) f = true;
  else if constexpr (std::is_same_v<T, std::string>) f = v.text;
  else if constexpr (std::is_same_v<T, std::optional<int64_t>>) f = v.count;
  else if constexpr (std::is_same_v<T, std::optional<int>>) f = int(v.count);
  else f = v.number;
}

// Makes one plain function per field, with the signature Option::set asks for. The field is a
// template argument because a function pointer can't carry it as data.
template <auto Field>
void store(CommandLine& c, const Value& v) {
  storeInto(Field, c, v);
}

// Every option of render and play, in the order the help lists them. An option without a label
// is not listed on a line of its own (--frames shares --seconds' line; --verbose is listed with
// the options before the command).
struct Option {
  // Compared whole with the argument, so "--seconds 2" is understood and "--seconds=2" is not.
  const char* name;   // as messages name it
  const char* alias;  // another spelling, or nullptr
  // A set of the commands above. One spelling may have a row for each command, as --rate does: 1
  // to 1000000 for render, the device's limits for play.
  unsigned commands;
  Check check;
  // Called only once the value has passed the check, so setters don't test it again. Lambdas in
  // the table must capture nothing, or they don't convert to this pointer.
  void (*set)(CommandLine&, const Value&);
  const char* label;  // the help's left column
  // May be nullptr only where the label is too, as helpText skips those rows before it reads this.
  const char* help;   // the help's right column, its lines apart by '\n'
};

// Lookup takes the first row that fits, so two rows with the same spelling must not share a
// command, or the later one is never reached. A new row with a label shows up in the help without
// further work.
const Option kOptions[] = {
    // render
    {"-o", "--output", kRender, kText, store<&lua::RenderRequest::file>,
     "-o FILE | - | null",
     "where to write (default: the patch's name with .wav;\n"
     ".wav .flac .aif/.aiff; - writes raw float32 stereo to\n"
     "standard output; null renders and writes nothing)"},
    {"--seconds", nullptr, kRender, kSeconds, store<&lua::RenderRequest::seconds>,
     "--seconds S | --frames N",
     "how much (default 10 seconds at the module's mix rate;\n"
     "a patch with events: to the last one and its tail)"},
    {"--frames", nullptr, kRender,
     {Check::Kind::Count, 0, kNoEnd, true, "needs a whole number of frames (0 or more)"},
     store<&lua::RenderRequest::frames>,
     nullptr, nullptr},
    {"--force", nullptr, kRender, kFlag, store<&lua::RenderRequest::force>,
     "--force", "render more than 24 hours of audio"},
    {"--block", nullptr, kRender, kFlag, store<&lua::RenderRequest::block>,
     "--block", "render in block mode"},
    {"--block-size", nullptr, kRender, count(runtime::kBlockFrames, "needs a whole number of frames from {range}"),
     store<&lua::RenderRequest::blockSize>,
     "--block-size N",
     "block mode in blocks of N frames ({range}; default\n"
     "4096): smaller blocks read control inputs more often"},
    {"--threads", nullptr, kRender, count(runtime::kRenderThreads, "needs a whole number of threads from {range}"),
     store<&lua::RenderRequest::threads>,
     "--threads N",
     "render block mode on N threads ({range}; default 1):\n"
     "the same bits as on one, sooner on a patch of many voices"},
    {"--plain", nullptr, kRender, kFlag, store<&lua::RenderRequest::plain>,
     "--plain",
     "render by the plain evaluation, every fast path off:\n"
     "slow, and the bits every render must have (also:\n"
     "environment variable PLEXA_PLAIN=1)"},
    {"--format", nullptr, kRender, {Check::Kind::Choice, 0, 0, false, nullptr, kFormats},
     store<&lua::RenderRequest::format>,
     "--format float|pcm16|pcm24", "sample encoding of the file"},
    {"--rate", nullptr, kRender,
     {Check::Kind::Number, 1, 1000000, true, "needs a whole sample rate in Hz ({range})"},
     store<&lua::RenderRequest::rate>,
     "--rate HZ", "the file's sample rate (default the mix rate)"},
    {"--midi", nullptr, kRender, kText, store<&lua::RenderRequest::midi>,
     "--midi FILE.mid",
     "play a Standard MIDI File through the patch's MIDI\n"
     "bindings (plexa.midi.on, inst:midi), at its tempo map"},
    {"--save", nullptr, kRender, kText, store<&lua::RenderRequest::save>,
     "--save FILE.lua", "also write the patch as a script that rebuilds it"},
    {"--plot", nullptr, kRender, kText, store<&lua::RenderRequest::plot>,
     "--plot FILE.png|FILE.svg",
     "also draw the render: waveform of each channel,\n"
     "spectrogram, peak and RMS"},
    // play
    {"--seconds", nullptr, kPlay, kSeconds, store<&lua::PlayRequest::seconds>,
     "--seconds S",
     "how long (default: the events and their tail; a patch\n"
     "without events plays until Ctrl-C)"},
    {"--block", nullptr, kPlay, kFlag, store<&lua::PlayRequest::block>,
     "--block", "render in block mode, in blocks of one buffer"},
    {"--threads", nullptr, kPlay, count(runtime::kRenderThreads, "needs a whole number from {range}"),
     store<&lua::PlayRequest::threads>,
     "--threads N", "render the blocks on N threads ({range}; default 1)"},
    {"--device", nullptr, kPlay, kText, store<&lua::PlayRequest::device>,
     "--device NAME",
     "the output whose name contains NAME (default: the\n"
     "default output of the first interface that has one)"},
    {"--buffer", nullptr, kPlay, count(runtime::kDeviceBuffer, "needs a whole number from {range}"),
     store<&lua::PlayRequest::buffer>,
     "--buffer FRAMES", "frames per device buffer (default 256; JACK uses its own)"},
    {"--rate", nullptr, kPlay,
     {Check::Kind::Number, double(runtime::kDeviceRate.lo), double(runtime::kDeviceRate.hi), true,
      "needs a whole sample rate in Hz ({range})"},
     store<&lua::PlayRequest::rate>,
     "--rate HZ", "the device's rate; must be the patch's mix rate"},
    {"--mixrate", nullptr, kPlay,
     {Check::Kind::Number, double(runtime::kDeviceRate.lo), double(runtime::kDeviceRate.hi), true,
      "needs 'device' or a whole sample rate in Hz ({range})", nullptr, "device"},
     [](CommandLine& c, const Value& v) {
       // The cast to int64_t keeps the text whole: 48000 is stored as "48000", where
       // std::to_string of the double would give "48000.000000".
       c.play.mixrate = v.text == "device" ? v.text : std::to_string(int64_t(v.number));
     },
     "--mixrate HZ|device",
     "the modules' rate, whatever plexa.mixrate the patch\n"
     "sets; device: the device's own rate (a patch that\n"
     "sets no rate plays at the device's rate anyway)"},
    {"--latency", nullptr, kPlay, count(runtime::kPlayLatency, "needs a whole number from {range}"),
     store<&lua::PlayRequest::latency>,
     "--latency N", "buffers the render may work ahead ({range}, default 4)"},
    {"--midi-in", nullptr, kPlay, kText, store<&lua::PlayRequest::midiIn>,
     "--midi-in NAME",
     "with MIDI bindings: the MIDI input whose name contains\n"
     "NAME (default: the first there is)"},
    {"--watch", nullptr, kPlay, kFlag, store<&lua::PlayRequest::watch>,
     "--watch",
     "rebuild the patch whenever its script is saved and\n"
     "crossfade to it; a version with an error is reported\n"
     "and the old patch plays on (plays until Ctrl-C or\n"
     "--seconds)"},
    {"--fade", nullptr, kPlay,
     {Check::Kind::Number, 0, 10000, false, "needs a number of milliseconds from {range}"},
     store<&lua::PlayRequest::fade>,
     "--fade MS",
     "with --watch: the crossfade in milliseconds\n"
     "({range}, default 50; 0 switches at once)"},
    // graph and plot: their options are shown in their usage lines
    {"-o", "--output", kGraph | kPlot, kPictureFile, [](CommandLine& c, const Value& v) { c.picture = v.text; },
     nullptr, nullptr},
    {"--set", nullptr, kPlot,
     {Check::Kind::Setting, 0, 0, false,
      "needs PORT=VALUE (a number, a setting in units or a named value, such as --set freq=0.25, "
      "--set freq=1000Hz or --set type=highpass)"},
     [](CommandLine& c, const Value& v) {
       // The check has made sure there is a '=' with text on both sides. Only the first one
       // splits: "freq=1000Hz" becomes ("freq", "1000Hz"). Each --set adds a pair, in the order
       // given.
       const size_t eq = v.text.find('=');
       c.settings.emplace_back(v.text.substr(0, eq), v.text.substr(eq + 1));
     },
     nullptr, nullptr},
    // both
    {"--verbose", "-v", kRender | kPlay, kFlag,
     [](CommandLine& c, const Value&) { c.verbose = true; },
     nullptr, nullptr},
};

// The command texts of the help, in its order; each command's options follow its text.
struct CommandHelp {
  unsigned command;  // kRender or kPlay: the options listed after the text; 0: none
  const char* text;
};

// The text is cut into pieces wherever a command's options have to be inserted. The pieces are
// printed as they stand: "{range}" is replaced in the options' help, not here.
const CommandHelp kCommandHelp[] = {
    {0,
     "plexa - a modular synthesizer you script in Lua\n"
     "\n"
     "plexa loads the plexa plugin (libplexa.so) and runs Lua 5.4 scripts that create modules\n"
     "(oscillators, filters, effects, an output), wire them into a patch and render it to audio.\n"
     "\n"
     "Usage:\n"
     "  plexa run SCRIPT.lua [ARGS...]      run a script; it sees its arguments in `arg`, and those\n"
     "                                       of the form name=value in plexa.args\n"},
    {kRender,
     "  plexa render PATCH.lua [OPTIONS] [-- name=value ...]\n"
     "                                      render the output module a patch script returns; the\n"
     "                                       pairs after -- reach the patch as plexa.args (numbers\n"
     "                                       as numbers), so one patch renders many variants\n"},
    {0,
     "  plexa graph PATCH.lua [-o FILE] [-- name=value ...]\n"
     "                                       draw the patch: modules with their ports, wires with\n"
     "                                       their levels (FILE .svg, .png or .dot; default the\n"
     "                                       patch's name with .svg)\n"
     "  plexa plot CLASS [--set PORT=VALUE ...] [-o FILE]\n"
     "                                       measure a module at these settings and draw it:\n"
     "                                       filters, EQ and phaser as magnitude and phase, shapers\n"
     "                                       and the compressor as a transfer curve, oscillators as\n"
     "                                       one period (FILE .png or .svg; default CLASS.png);\n"
     "                                       VALUE a number or in units: freq=1000Hz, type=highpass\n"},
    {kPlay,
     "  plexa play PATCH.lua [OPTIONS] [-- name=value ...]\n"
     "                                      play the patch in real time on an audio device (JACK,\n"
     "                                       ALSA or PulseAudio); stops at the end of its events and\n"
     "                                       their tail, after --seconds, or on Ctrl-C\n"},
    {0,
     "  plexa devices                       list the audio outputs and MIDI inputs\n"
     "  plexa classes                       list the classes, each with its base\n"
     "  plexa describe CLASS                the reference page of a class: methods, constants, and\n"
     "                                       for a module its ports with their meaning and units\n"
     "  plexa --help | --version\n"
     "\n"
     "Options before the command:\n"
     "  --plugin PATH    load this plugin (also: environment variable PLEXA_PLUGIN; default:\n"
     "                   libplexa.so beside the plexa executable, or in ../lib/plexa from it)\n"
     "  --verbose, -v    also show the plugin's debugging lines (those starting with xxx)\n"
     "\n"
     "Example patch (save as tone.lua, then: plexa render tone.lua --seconds 2 -- pitch=220):\n"
     "  plexa.mixrate(48000)                            -- the rate of every module made after it\n"
     "  local osc = plexa.new(\"SyModuleOscSinePure\")\n"
     "  osc:init()\n"
     "  plexa.input(osc, \"pitch\"):setResetValue(plexa.args.pitch or 440)   -- in Hz\n"
     "  local out = plexa.new(\"SyModuleOutFloatArray\")\n"
     "  out:init()\n"
     "  plexa.input(out, \"smp\"):connect(osc, 0)        -- the sine's output 0 into the output\n"
     "  out:setLevel(0.5)\n"
     "  out:reset()\n"
     "  return out\n"
     "\n"
     "Messages, warnings and progress go to standard error. Exit status: 0 success, 1 script or\n"
     "render error, 2 bad usage (including a plugin that cannot be loaded).\n"
     "See the guide (docs/guide.md; installed under share/doc/plexa) for patches, rendering,\n"
     "saving patches and the port reference.\n"},
};

// What follows "--": name=value pairs for the patch, in plexa.args (and in arg, as given).
bool takePairs(int argc, char** argv, int first, CommandLine* out, std::string* error) {
  // Each argument is kept twice, split in pairs and whole in args. The first one that doesn't
  // split ends the reading, with those before it already stored.
  for (int i = first; i < argc; ++i) {
    std::pair<std::string, std::string> pair;
    if (!splitPair(argv[i], &pair)) {
      *error = std::string("after --, arguments are name=value pairs (a Lua name, '=', a value), not '") +
               argv[i] + "'";
      return false;
    }
    out->pairs.push_back(pair);
    out->args.emplace_back(argv[i]);
  }
  return true;
}

// Reads the whole text as a finite number, or leaves *out alone. The empty text is refused first
// because strtod would read nothing, leave end at the terminating zero and so pass it as 0.
bool parseNumber(const std::string& text, double* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtod reports a value out of range through errno but doesn't clear it on success, so an old
  // error would otherwise refuse a good number.
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  // The test of *end refuses trailing text such as "12x"; the test for finite refuses "inf" and
  // "nan", which strtod reads without an error.
  if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// Reads a decimal integer exactly, without going through a double. A leading sign is refused,
// "1.5" and "1e3" fail on the text left over, and a value beyond long long fails on errno. Base 10
// makes "010" ten, not eight.
bool parseCount(const std::string& text, int64_t* out) {
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return false;
  *out = v;
  return true;
}

// "{range}" in a text, spelt out as "LO to HI".
std::string withRange(const char* text, const Check& check) {
  std::string s = text;
  const size_t at = s.find("{range}");
  // Replaces the first "{range}" only; 7 is its length. With the limits 1 and 1000000, "Hz
  // ({range})" becomes "Hz (1 to 1000000)". The limits are cast just in this case, so a text
  // without the mark may have an infinite one.
  if (at != std::string::npos)
    s.replace(at, 7, std::to_string(int64_t(check.lo)) + " to " + std::to_string(int64_t(check.hi)));
  return s;
}

// An option of another command counts as unknown: --plain is found for render and gives nullptr
// for play. The pointer leads into the constant table, so it stays valid.
const Option* findOption(unsigned command, const std::string& a) {
  for (const Option& o : kOptions)
    if ((o.commands & command) != 0 && (a == o.name || (o.alias != nullptr && a == o.alias))) return &o;
  return nullptr;
}

// Reads the option at argv[*i] (and its value after it), checks it and sets it.
bool takeOption(const Option& o, int argc, char** argv, int* i, CommandLine* out, std::string* error) {
  const Check& c = o.check;
  Value v;
  if (c.kind != Check::Kind::Flag) {
    if (*i + 1 < argc) {
      // The next argument is the value whatever it looks like, which lets "-o -" through;
      // "--seconds --block" then fails as a number. *i is left on the value, and the caller's loop
      // steps past it.
      v.text = argv[++*i];
    } else if (c.kind != Check::Kind::Setting) {
      *error = std::string(o.name) + " " + c.missing;
      return false;
    }
  }
  bool ok = true;
  switch (c.kind) {
    case Check::Kind::Flag:
    case Check::Kind::Text: break;
    case Check::Kind::Count:
      // The limits are compared as doubles because --frames has an infinite upper one. The count
      // itself stays exact in v.count.
      ok = parseCount(v.text, &v.count) && double(v.count) >= c.lo && double(v.count) <= c.hi;
      v.number = double(v.count);
      break;
    case Check::Kind::Number:
      // Leaves with ok still true and the number at 0; for --mixrate the setter then stores the
      // text "device".
      if (c.word != nullptr && v.text == c.word) break;
      // A whole number is recognised by its value, not its spelling: "48000.0" and "4.8e4" pass,
      // "44100.5" does not.
      ok = parseNumber(v.text, &v.number) && v.number >= c.lo && v.number <= c.hi &&
           (!c.whole || v.number == std::floor(v.number));
      break;
    case Check::Kind::Setting: {
      const size_t eq = v.text.find('=');
      // Both sides need text. In "freq=" the '=' is at 4 and the size is 5, so eq + 1 equals the
      // size and it is refused; "=0.25" is refused because eq is 0.
      ok = eq != std::string::npos && eq != 0 && eq + 1 != v.text.size();
      break;
    }
    case Check::Kind::Choice:
      ok = false;
      for (const char* const* k = c.choices; *k != nullptr; ++k) ok = ok || v.text == *k;
      break;
  }
  if (!ok) {
    if (c.kind == Check::Kind::Choice) {
      *error = std::string(o.name) + " is one of ";
      // Lists the values with commas between them: "--format is one of float, pcm16, pcm24, not
      // 'mp3'".
      for (const char* const* k = c.choices; *k != nullptr; ++k) *error += std::string(k == c.choices ? "" : ", ") + *k;
    } else {
      *error = std::string(o.name) + " " + withRange(c.needs, c);
    }
    *error += ", not '" + v.text + "'";
    return false;
  }
  // Reached only with a good value, so a refused option leaves its field as it was.
  o.set(*out, v);
  return true;
}

// What a command with options takes besides them, and says when it is missing.
struct CommandUse {
  unsigned command;
  const char* name;
  const char* operand;  // what it takes one of
  // Where this is false, as for plot, "--" gets no special treatment and is reported as an unknown
  // option.
  bool pairs;           // name=value pairs after --
  const char* missing;  // the error without its operand
};

// Every command handed to parseCommandWithOptions needs a row here, because the search there runs
// until it finds one.
const CommandUse kCommandUses[] = {
    {kRender, "render", "patch", true, "render needs a patch script: plexa render PATCH.lua"},
    {kPlay, "play", "patch", true, "play needs a patch script: plexa play PATCH.lua"},
    {kGraph, "graph", "patch", true, "graph needs a patch script: plexa graph PATCH.lua [-o FILE.svg]"},
    {kPlot, "plot", "class", false, "plot needs a class: plexa plot CLASS [--set PORT=VALUE ...] [-o FILE.png]"},
};

// render PATCH.lua [OPTIONS] [-- name=value ...], and play, graph and plot likewise: the options
// from the table.
bool parseCommandWithOptions(unsigned command, int argc, char** argv, int i, CommandLine* out, std::string* error) {
  const CommandUse* use = kCommandUses;
  while (use->command != command) ++use;
  const std::string name = use->name;
  // Remembers that -o was given. The default name can't be filled in at once, since the patch it
  // is made from may follow the options.
  bool haveFile = false;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (const Option* o = findOption(command, a)) {
      if (!takeOption(*o, argc, argv, &i, out, error)) return false;
      // Compares the row's name, not the argument, so --output counts as well.
      haveFile = haveFile || std::strcmp(o->name, "-o") == 0;
    } else if (use->pairs && a == "--") {
      if (!takePairs(argc, argv, i + 1, out, error)) return false;
      // takePairs has read everything up to the end, so nothing is left for this loop.
      break;
    } else if (a.size() > 1 && a[0] == '-') {
      *error = "unknown option '" + a + "' for " + name;
      return false;
    } else if (out->script.empty()) {
      // The first argument that is no option is the patch or class, wherever it stands among the
      // options. A lone "-" gets here too, as the test for options asks for more than one
      // character.
      out->script = a;
    } else {
      // Needed only as the target of splitPair, which is used here as a test: "render tone.lua
      // pitch=220" gets the hint about "--" instead of a complaint about a second patch.
      std::pair<std::string, std::string> pair;
      *error = command == kRender && splitPair(a, &pair)
                   ? "name=value pairs for the patch go after --: plexa render PATCH.lua -- " + a
                   : name + " takes one " + use->operand + ", got a second one: '" + a + "'";
      return false;
    }
  }
  // Tested before the defaults below, which are built from this name.
  if (out->script.empty()) {
    *error = use->missing;
    return false;
  }
  if (command == kRender) {
    if (out->render.seconds && out->render.frames) {
      *error = "give --seconds or --frames, not both";
      return false;
    }
    if (!haveFile) out->render.file = defaultOutputFor(out->script);
  } else if (command == kPlay && out->play.fade && !out->play.watch) {
    *error = "--fade is the crossfade of --watch: add --watch, or leave --fade out";
    return false;
  } else if (out->picture.empty() && (command == kGraph || command == kPlot)) {
    // A plot keeps the class name whole and adds ".png"; a graph of "songs/tone.lua" becomes
    // "tone.svg".
    out->picture = command == kPlot ? out->script + ".png" : defaultOutputFor(out->script, ".svg");
  }
  return true;
}

}  // namespace

// Splits at the first '=', so "a=b=c" gives ("a", "b=c"), and "a=" gives an empty value. The name
// must start with a letter or '_' and go on with letters, digits or '_': "x2=1" splits, "2x=1"
// does not. On false, *out is untouched, so callers can use this as a plain test.
bool splitPair(const std::string& text, std::pair<std::string, std::string>* out) {
  const size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  for (size_t k = 0; k < eq; ++k) {
    // The cast matters for bytes above 127: where char is signed they are negative, and
    // std::isalpha and std::isdigit are undefined for those.
    const unsigned char c = static_cast<unsigned char>(text[k]);
    const bool ok = c == '_' || std::isalpha(c) || (k > 0 && std::isdigit(c));
    if (!ok) return false;
  }
  *out = {text.substr(0, eq), text.substr(eq + 1)};
  return true;
}

std::string helpText() {
  // Options in two columns: the label from column 6, its help from column 39.
  constexpr size_t kIndent = 6;
  constexpr size_t kHelpColumn = 39;
  std::string text;
  for (const CommandHelp& command : kCommandHelp) {
    text += command.text;
    for (const Option& o : kOptions) {
      // A text with command 0 shares no bit with any row, so no options follow it.
      if ((o.commands & command.command) == 0 || o.label == nullptr) continue;
      std::string line = std::string(kIndent, ' ') + o.label;
      // Pads the label to the help column, but leaves at least one space after a label too long
      // for it. "--seconds S | --frames N" takes 6 + 24 = 30 characters and gets 9 spaces.
      line.resize(std::max(line.size() + 1, kHelpColumn), ' ');
      const std::string help = withRange(o.help, o.check);
      for (size_t start = 0; start < help.size();) {
        // find gives npos, the largest size_t, when no line break is left; the minimum turns that
        // into the end of the text, and start = end + 1 then ends the loop.
        const size_t end = std::min(help.find('\n', start), help.size());
        text += line + help.substr(start, end - start) + "\n";
        // The label stands on the first line only; the lines after it start with blanks of the
        // same width.
        line.assign(kHelpColumn, ' ');
        start = end + 1;
      }
    }
  }
  return text;
}

// Drops the directories, so the file lands in the current directory and not beside the patch.
// "songs/tone.lua" with ".svg" gives "tone.svg"; a path ending in '/' has no name left and gives
// "out.svg".
std::string defaultOutputFor(const std::string& patch, const std::string& extension) {
  std::string name = patch;
  const size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  // The size must be above 4 so that a file called just ".lua" keeps its name and isn't cut to
  // nothing.
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".lua") == 0) name.resize(name.size() - 4);
  if (name.empty()) name = "out";
  return name + extension;
}

// Starts at 1, as argv[0] is the program. The options in this loop count only before the command,
// except that --verbose is also taken by run, render and play.
bool parseCommandLine(int argc, char** argv, CommandLine* out, std::string* error) {
  int i = 1;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    // Help and version end the parsing at once, so whatever follows them isn't checked.
    if (a == "--help" || a == "-h") {
      out->command = Command::Help;
      return true;
    }
    if (a == "--version") {
      out->command = Command::Version;
      return true;
    }
    if (a == "--plugin") {
      if (i + 1 >= argc) {
        *error = "--plugin needs a path";
        return false;
      }
      out->plugin = argv[++i];
      continue;
    }
    if (a.rfind("--plugin=", 0) == 0) {
      // 9 is the length of "--plugin=". If the plugin is given more than once, in either spelling,
      // the last one counts.
      out->plugin = a.substr(9);
      continue;
    }
    if (a == "--verbose" || a == "-v") {
      out->verbose = true;
      continue;
    }
    if (a.size() > 1 && a[0] == '-') {
      *error = "unknown option '" + a + "'";
      return false;
    }
    // The first argument that is no option is the command; i stays on it.
    break;
  }
  if (i >= argc) {
    *error = "no command given";
    return false;
  }
  const std::string command = argv[i++];
  if (command == "help") {
    out->command = Command::Help;
    return true;
  }
  if (command == "run") {
    out->command = Command::Run;
    // Between run and the script only these two spellings are taken. From the script on, every
    // argument belongs to the script, even one that looks like an option of plexa.
    for (; i < argc && (std::strcmp(argv[i], "--verbose") == 0 || std::strcmp(argv[i], "-v") == 0); ++i)
      out->verbose = true;
    if (i >= argc) {
      *error = "run needs a script: plexa run SCRIPT.lua [ARGS...]";
      return false;
    }
    out->script = argv[i++];
    for (; i < argc; ++i) {
      out->args.emplace_back(argv[i]);
      std::pair<std::string, std::string> pair;
      // An argument that doesn't split is no error here, unlike after "--": "pitch=220" reaches
      // both args and pairs, "--pitch=220" only args, since a name can't start with '-'.
      if (splitPair(argv[i], &pair)) out->pairs.push_back(pair);
    }
    return true;
  }
  if (command == "render") {
    out->command = Command::Render;
    return parseCommandWithOptions(kRender, argc, argv, i, out, error);
  }
  if (command == "graph" || command == "plot") {
    out->command = command == "graph" ? Command::Graph : Command::Plot;
    return parseCommandWithOptions(command == "graph" ? kGraph : kPlot, argc, argv, i, out, error);
  }
  if (command == "play") {
    out->command = Command::Play;
    return parseCommandWithOptions(kPlay, argc, argv, i, out, error);
  }
  if (command == "devices") {
    out->command = Command::Devices;
    // i is already past the command, so anything left is refused, options included.
    if (i < argc) {
      *error = "devices takes no arguments";
      return false;
    }
    return true;
  }
  if (command == "classes") {
    out->command = Command::Classes;
    if (i < argc) {
      *error = "classes takes no arguments";
      return false;
    }
    return true;
  }
  if (command == "describe") {
    out->command = Command::Describe;
    // One test for both mistakes: no name leaves i equal to argc, and two names leave i + 2.
    if (i + 1 != argc) {
      *error = "describe needs exactly one class name: plexa describe CLASS";
      return false;
    }
    // The class name travels in script, the field that holds the patch for the other commands and
    // the class for plot.
    out->script = argv[i];
    return true;
  }
  *error = "unknown command '" + command + "'";
  return false;
}

}  // namespace plexa::cli
