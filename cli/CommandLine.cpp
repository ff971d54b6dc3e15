#include "CommandLine.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace plexa::cli {

const char kHelpText[] =
    "plexa - a modular synthesizer you script in Lua\n"
    "\n"
    "plexa loads the plexa plugin (libplexa.so) and runs Lua 5.4 scripts that create modules\n"
    "(oscillators, filters, effects, an output), wire them into a patch and render it to audio.\n"
    "\n"
    "Usage:\n"
    "  plexa run SCRIPT.lua [ARGS...]      run a script; it sees its arguments in `arg`, and those\n"
    "                                       of the form name=value in plexa.args\n"
    "  plexa render PATCH.lua [OPTIONS] [-- name=value ...]\n"
    "                                      render the output module a patch script returns; the\n"
    "                                       pairs after -- reach the patch as plexa.args (numbers\n"
    "                                       as numbers), so one patch renders many variants\n"
    "      -o FILE | - | null               where to write (default: the patch's name with .wav;\n"
    "                                       .wav .flac .aif/.aiff; - writes raw float32 stereo to\n"
    "                                       standard output; null renders and writes nothing)\n"
    "      --seconds S | --frames N         how much (default 10 seconds at the module's mix rate;\n"
    "                                       a patch with events: to the last one and its tail)\n"
    "      --force                          render more than 24 hours of audio\n"
    "      --block                          render in block mode\n"
    "      --block-size N                   block mode in blocks of N frames (1 to 4096; default\n"
    "                                       4096): smaller blocks read control inputs more often\n"
    "      --threads N                      render block mode on N threads (1 to 64; default 1):\n"
    "                                       the same bits as on one, sooner on a patch of many voices\n"
    "      --plain                          render by the plain evaluation, every fast path off:\n"
    "                                       slow, and the bits every render must have (also:\n"
    "                                       environment variable PLEXA_PLAIN=1)\n"
    "      --format float|pcm16|pcm24       sample encoding of the file\n"
    "      --rate HZ                        the file's sample rate (default the mix rate)\n"
    "      --midi FILE.mid                  play a Standard MIDI File through the patch's MIDI\n"
    "                                       bindings (plexa.midi.on, inst:midi), at its tempo map\n"
    "      --save FILE.lua                  also write the patch as a script that rebuilds it\n"
    "      --plot FILE.png|FILE.svg         also draw the render: waveform of each channel,\n"
    "                                       spectrogram, peak and RMS\n"
    "  plexa graph PATCH.lua [-o FILE] [-- name=value ...]\n"
    "                                       draw the patch: modules with their ports, wires with\n"
    "                                       their levels (FILE .svg, .png or .dot; default the\n"
    "                                       patch's name with .svg)\n"
    "  plexa plot CLASS [--set PORT=VALUE ...] [-o FILE]\n"
    "                                       measure a module at these settings and draw it:\n"
    "                                       filters, EQ and phaser as magnitude and phase, shapers\n"
    "                                       and the compressor as a transfer curve, oscillators as\n"
    "                                       one period (FILE .png or .svg; default CLASS.png);\n"
    "                                       VALUE a number or in units: freq=1000Hz, type=highpass\n"
    "  plexa play PATCH.lua [OPTIONS] [-- name=value ...]\n"
    "                                      play the patch in real time on an audio device (JACK,\n"
    "                                       ALSA or PulseAudio); stops at the end of its events and\n"
    "                                       their tail, after --seconds, or on Ctrl-C\n"
    "      --seconds S                      how long (default: the events and their tail; a patch\n"
    "                                       without events plays until Ctrl-C)\n"
    "      --block                          render in block mode, in blocks of one buffer\n"
    "      --threads N                      render the blocks on N threads (1 to 64; default 1)\n"
    "      --device NAME                    the output whose name contains NAME (default: the\n"
    "                                       default output of the first interface that has one)\n"
    "      --buffer FRAMES                  frames per device buffer (default 256; JACK uses its own)\n"
    "      --rate HZ                        the device's rate; must be the patch's mix rate\n"
    "      --mixrate HZ|device              the modules' rate, whatever plexa.mixrate the patch\n"
    "                                       sets; device: the device's own rate (a patch that\n"
    "                                       sets no rate plays at the device's rate anyway)\n"
    "      --latency N                      buffers the render may work ahead (1 to 64, default 4)\n"
    "      --midi-in NAME                   with MIDI bindings: the MIDI input whose name contains\n"
    "                                       NAME (default: the first there is)\n"
    "      --watch                          rebuild the patch whenever its script is saved and\n"
    "                                       crossfade to it; a version with an error is reported\n"
    "                                       and the old patch plays on (plays until Ctrl-C or\n"
    "                                       --seconds)\n"
    "      --fade MS                        with --watch: the crossfade in milliseconds (0 to\n"
    "                                       10000, default 50; 0 switches at once)\n"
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
    "saving patches and the port reference.\n";

namespace {

// What follows "--": name=value pairs for the patch, in plexa.args (and in arg, as given).
bool takePairs(int argc, char** argv, int first, CommandLine* out, std::string* error) {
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

bool parseNumber(const std::string& text, double* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

bool parseCount(const std::string& text, int64_t* out) {
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return false;
  *out = v;
  return true;
}

bool parseRender(int argc, char** argv, int i, CommandLine* out, std::string* error) {
  lua::RenderRequest& r = out->render;
  bool haveFile = false;
  auto value = [&](const char* option, std::string* v) {
    if (i + 1 >= argc) {
      *error = std::string(option) + " needs a value";
      return false;
    }
    *v = argv[++i];
    return true;
  };
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    std::string v;
    if (a == "-o" || a == "--output") {
      if (!value("-o", &v)) return false;
      r.file = v;
      haveFile = true;
    } else if (a == "--seconds") {
      double s = 0;
      if (!value("--seconds", &v)) return false;
      if (!parseNumber(v, &s) || s < 0) {
        *error = "--seconds needs a number of seconds (0 or more), not '" + v + "'";
        return false;
      }
      r.seconds = s;
    } else if (a == "--frames") {
      int64_t n = 0;
      if (!value("--frames", &v)) return false;
      if (!parseCount(v, &n)) {
        *error = "--frames needs a whole number of frames (0 or more), not '" + v + "'";
        return false;
      }
      r.frames = n;
    } else if (a == "--plot") {
      if (!value("--plot", &v)) return false;
      r.plot = v;
    } else if (a == "--block") {
      r.block = true;
    } else if (a == "--force") {
      r.force = true;
    } else if (a == "--plain") {
      r.plain = true;
    } else if (a == "--block-size") {
      int64_t n = 0;
      if (!value("--block-size", &v)) return false;
      if (!parseCount(v, &n) || n < 1 || n > 4096) {
        *error = "--block-size needs a whole number of frames from 1 to 4096, not '" + v + "'";
        return false;
      }
      r.blockSize = int(n);
    } else if (a == "--threads") {
      int64_t n = 0;
      if (!value("--threads", &v)) return false;
      if (!parseCount(v, &n) || n < 1 || n > 64) {
        *error = "--threads needs a whole number of threads from 1 to 64, not '" + v + "'";
        return false;
      }
      r.threads = int(n);
    } else if (a == "--save") {
      if (!value("--save", &v)) return false;
      r.save = v;
    } else if (a == "--midi") {
      if (!value("--midi", &v)) return false;
      r.midi = v;
    } else if (a == "--verbose" || a == "-v") {
      out->verbose = true;
    } else if (a == "--") {
      if (!takePairs(argc, argv, i + 1, out, error)) return false;
      break;
    } else if (a == "--format") {
      if (!value("--format", &v)) return false;
      if (v != "float" && v != "pcm16" && v != "pcm24") {
        *error = "--format is one of float, pcm16, pcm24, not '" + v + "'";
        return false;
      }
      r.format = v;
    } else if (a == "--rate") {
      double hz = 0;
      if (!value("--rate", &v)) return false;
      if (!parseNumber(v, &hz) || hz < 1 || hz > 1000000 || hz != std::floor(hz)) {
        *error = "--rate needs a whole sample rate in Hz (1 to 1000000), not '" + v + "'";
        return false;
      }
      r.rate = hz;
    } else if (a.size() > 1 && a[0] == '-') {
      *error = "unknown option '" + a + "' for render";
      return false;
    } else if (out->script.empty()) {
      out->script = a;
    } else {
      std::pair<std::string, std::string> pair;
      *error = splitPair(a, &pair) ? "name=value pairs for the patch go after --: plexa render PATCH.lua -- " + a
                                   : "render takes one patch, got a second one: '" + a + "'";
      return false;
    }
  }
  if (out->script.empty()) {
    *error = "render needs a patch script: plexa render PATCH.lua";
    return false;
  }
  if (r.seconds && r.frames) {
    *error = "give --seconds or --frames, not both";
    return false;
  }
  if (!haveFile) r.file = defaultOutputFor(out->script);
  return true;
}

// graph PATCH.lua [-o FILE] and plot CLASS [--set port=value ...] [-o FILE]
bool parsePicture(int argc, char** argv, int i, CommandLine* out, std::string* error) {
  const bool plot = out->command == Command::Plot;
  const char* name = plot ? "plot" : "graph";
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-o" || a == "--output") {
      if (i + 1 >= argc) {
        *error = "-o needs a file name";
        return false;
      }
      out->picture = argv[++i];
    } else if (plot && a == "--set") {
      const std::string v = i + 1 < argc ? argv[++i] : "";
      const size_t eq = v.find('=');
      if (eq == std::string::npos || eq == 0 || eq + 1 == v.size()) {
        *error = "--set needs PORT=VALUE (a number, a setting in units or a named value, such as --set freq=0.25, "
                 "--set freq=1000Hz or --set type=highpass), not '" + v + "'";
        return false;
      }
      out->settings.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    } else if (!plot && a == "--") {
      if (!takePairs(argc, argv, i + 1, out, error)) return false;
      break;
    } else if (a.size() > 1 && a[0] == '-') {
      *error = "unknown option '" + a + "' for " + name;
      return false;
    } else if (out->script.empty()) {
      out->script = a;
    } else {
      *error = std::string(name) + " takes one " + (plot ? "class" : "patch") + ", got a second one: '" + a + "'";
      return false;
    }
  }
  if (out->script.empty()) {
    *error = plot ? "plot needs a class: plexa plot CLASS [--set PORT=VALUE ...] [-o FILE.png]"
                  : "graph needs a patch script: plexa graph PATCH.lua [-o FILE.svg]";
    return false;
  }
  if (out->picture.empty()) out->picture = plot ? out->script + ".png" : defaultOutputFor(out->script, ".svg");
  return true;
}

bool parsePlay(int argc, char** argv, int i, CommandLine* out, std::string* error) {
  lua::PlayRequest& r = out->play;
  auto value = [&](const char* option, std::string* v) {
    if (i + 1 >= argc) {
      *error = std::string(option) + " needs a value";
      return false;
    }
    *v = argv[++i];
    return true;
  };
  auto count = [&](const char* option, int64_t lo, int64_t hi, std::optional<int>* into) {
    std::string v;
    int64_t n = 0;
    if (!value(option, &v)) return false;
    if (!parseCount(v, &n) || n < lo || n > hi) {
      *error = std::string(option) + " needs a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
               ", not '" + v + "'";
      return false;
    }
    *into = int(n);
    return true;
  };
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    std::string v;
    if (a == "--seconds") {
      double s = 0;
      if (!value("--seconds", &v)) return false;
      if (!parseNumber(v, &s) || s < 0) {
        *error = "--seconds needs a number of seconds (0 or more), not '" + v + "'";
        return false;
      }
      r.seconds = s;
    } else if (a == "--block") {
      r.block = true;
    } else if (a == "--device") {
      if (!value("--device", &v)) return false;
      r.device = v;
    } else if (a == "--buffer") {
      if (!count("--buffer", 16, 8192, &r.buffer)) return false;
    } else if (a == "--midi-in") {
      if (!value("--midi-in", &v)) return false;
      r.midiIn = v;
    } else if (a == "--latency") {
      if (!count("--latency", 1, 64, &r.latency)) return false;
    } else if (a == "--threads") {
      if (!count("--threads", 1, 64, &r.threads)) return false;
    } else if (a == "--watch") {
      r.watch = true;
    } else if (a == "--fade") {
      double ms = 0;
      if (!value("--fade", &v)) return false;
      if (!parseNumber(v, &ms) || ms < 0 || ms > 10000) {
        *error = "--fade needs a number of milliseconds from 0 to 10000, not '" + v + "'";
        return false;
      }
      r.fade = ms;
    } else if (a == "--rate") {
      double hz = 0;
      if (!value("--rate", &v)) return false;
      if (!parseNumber(v, &hz) || hz < 1000 || hz > 768000 || hz != std::floor(hz)) {
        *error = "--rate needs a whole sample rate in Hz (1000 to 768000), not '" + v + "'";
        return false;
      }
      r.rate = hz;
    } else if (a == "--mixrate") {
      double hz = 0;
      if (!value("--mixrate", &v)) return false;
      if (v != "device" && (!parseNumber(v, &hz) || hz < 1000 || hz > 768000 || hz != std::floor(hz))) {
        *error = "--mixrate needs 'device' or a whole sample rate in Hz (1000 to 768000), not '" + v + "'";
        return false;
      }
      r.mixrate = v == "device" ? v : std::to_string(int64_t(hz));
    } else if (a == "--verbose" || a == "-v") {
      out->verbose = true;
    } else if (a == "--") {
      if (!takePairs(argc, argv, i + 1, out, error)) return false;
      break;
    } else if (a.size() > 1 && a[0] == '-') {
      *error = "unknown option '" + a + "' for play";
      return false;
    } else if (out->script.empty()) {
      out->script = a;
    } else {
      *error = "play takes one patch, got a second one: '" + a + "'";
      return false;
    }
  }
  if (out->script.empty()) {
    *error = "play needs a patch script: plexa play PATCH.lua";
    return false;
  }
  if (r.fade && !r.watch) {
    *error = "--fade is the crossfade of --watch: add --watch, or leave --fade out";
    return false;
  }
  return true;
}

}  // namespace

bool splitPair(const std::string& text, std::pair<std::string, std::string>* out) {
  const size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  for (size_t k = 0; k < eq; ++k) {
    const unsigned char c = static_cast<unsigned char>(text[k]);
    const bool ok = c == '_' || std::isalpha(c) || (k > 0 && std::isdigit(c));
    if (!ok) return false;
  }
  *out = {text.substr(0, eq), text.substr(eq + 1)};
  return true;
}

std::string defaultOutputFor(const std::string& patch, const std::string& extension) {
  std::string name = patch;
  const size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".lua") == 0) name.resize(name.size() - 4);
  if (name.empty()) name = "out";
  return name + extension;
}

bool parseCommandLine(int argc, char** argv, CommandLine* out, std::string* error) {
  int i = 1;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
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
      if (splitPair(argv[i], &pair)) out->pairs.push_back(pair);
    }
    return true;
  }
  if (command == "render") {
    out->command = Command::Render;
    return parseRender(argc, argv, i, out, error);
  }
  if (command == "graph" || command == "plot") {
    out->command = command == "graph" ? Command::Graph : Command::Plot;
    return parsePicture(argc, argv, i, out, error);
  }
  if (command == "play") {
    out->command = Command::Play;
    return parsePlay(argc, argv, i, out, error);
  }
  if (command == "devices") {
    out->command = Command::Devices;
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
    if (i + 1 != argc) {
      *error = "describe needs exactly one class name: plexa describe CLASS";
      return false;
    }
    out->script = argv[i];
    return true;
  }
  *error = "unknown command '" + command + "'";
  return false;
}

}  // namespace plexa::cli
