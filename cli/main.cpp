// The plexa command: loads the plugin into the reference host and runs Lua scripts against it.
//
// The plugin writes its diagnostics to standard output, which must stay clean for audio
// (render -o -). So before the plugin is loaded, file descriptor 1 is pointed at a pipe that
// PluginOutput reads and passes on to standard error, and the original standard output is kept
// aside: for audio, and otherwise for what scripts print.
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>

#include "CommandLine.h"
#include "PluginOutput.h"
#include "PluginLoader.h"
#include "ReferenceHost.h"
#include "StopSignals.h"
#include "lua/LuaBinding.h"
#include "lua/ScriptInterrupt.h"
#include "modules/HostModule.h"
#include "modules/LiveModule.h"
#include "modules/PictureModule.h"

namespace {

using plexa::cli::Command;
using plexa::cli::CommandLine;
using Status = plexa::lua::LuaBinding::Status;

constexpr int kExitOk = 0;
constexpr int kExitScript = 1;
constexpr int kExitUsage = 2;

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// --plugin, else PLEXA_PLUGIN, else libplexa.so beside the executable (the build folder), else in
// ../lib/plexa from it (an installed plexa: bin/plexa and lib/plexa/libplexa.so).
std::string pluginPath(const CommandLine& cl) {
  if (cl.plugin) return *cl.plugin;
  if (const char* env = std::getenv("PLEXA_PLUGIN"); env != nullptr && *env != '\0') return env;
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "libplexa.so";
  std::string dir(self, size_t(n));
  dir = dir.substr(0, dir.find_last_of('/'));
  if (exists(dir + "/libplexa.so")) return dir + "/libplexa.so";
  const std::string installed = dir.substr(0, dir.find_last_of('/')) + "/" PLEXA_INSTALLED_PLUGIN_DIR "/libplexa.so";
  return installed;
}

int usage(const std::string& message) {
  std::fprintf(stderr, "plexa: %s\nTry 'plexa --help'.\n", message.c_str());
  return kExitUsage;
}

// describe and plot name a class (and plot its ports) on the command line: naming a wrong one is
// bad usage, not a script error.
bool usageError(const CommandLine& cl, const std::string& error) {
  if (cl.command != Command::Describe && cl.command != Command::Plot) return false;
  return error.find("unknown class") != std::string::npos || error.find("has no input") != std::string::npos ||
         error.find("cannot plot") != std::string::npos;
}

int exitFor(Status s, const std::string& error, const CommandLine& cl, plexa::runtime::PluginOutput& plugin) {
  plugin.sync();  // the plugin's lines before the message they may explain
  switch (s) {
    case Status::Ok: return kExitOk;
    case Status::CannotOpen:
      std::fprintf(stderr, "plexa: %s\n", error.c_str());
      return kExitUsage;
    case Status::ScriptError:
      std::fprintf(stderr, "plexa: %s\n", error.c_str());
      return usageError(cl, error) ? kExitUsage : kExitScript;
  }
  return kExitScript;
}

int runCommand(const CommandLine& cl, FILE* scriptOut, int audioFd, plexa::runtime::PluginOutput& plugin) {
  plexa::runtime::ReferenceHost host;
  plexa::runtime::PluginLoader loader;
  const auto loaded = loader.load(pluginPath(cl), &host);
  if (!loaded) {
    std::fprintf(stderr, "plexa: %s\n", loaded.message.c_str());
    return kExitUsage;
  }
  host.setClassNotes(loader.classNotes());
  // What the plugin and the host hold before the script runs: the script must leave exactly that.
  const auto* counter = static_cast<const uint32_t*>(loader.symbol("object_counter"));
  const uint32_t counterAtStart = counter != nullptr ? *counter : 0;
  const size_t liveAtStart = host.objects().liveCount();

  // PLEXA_OBJECT_REPORT: what the plugin and the host hold, at the end (and with play --watch
  // after every switch of patch, once the old one is deleted).
  const char* report = std::getenv("PLEXA_OBJECT_REPORT");
  const bool reporting = report != nullptr && *report != '\0';
  auto objectReport = [&](const char* when) {
    plugin.sync();
    std::fprintf(stderr, "plexa: objects%s: plugin object_counter %u -> %u, host live objects %zu -> %zu\n", when,
                 counterAtStart, counter != nullptr ? *counter : 0, liveAtStart, host.objects().liveCount());
  };
  std::function<void()> reportObjects;
  if (reporting) reportObjects = [&] { objectReport(" while playing"); };

  int code = kExitOk;
  {
    plexa::lua::LuaBinding::Options options;
    options.scriptOut = scriptOut;
    options.audioFd = audioFd;
    options.beforeMessage = [&plugin] { plugin.sync(); };
    plexa::lua::LuaBinding binding(host, options);
    binding.setArgs(cl.pairs);
    std::string error;
    Status s = Status::Ok;
    switch (cl.command) {
      case Command::Run: s = binding.runScript(cl.script, cl.args, &error); break;
      case Command::Render: s = binding.renderPatch(cl.script, cl.args, cl.render, &error); break;
      case Command::Play:
        if (cl.play.watch) {
          // Each version of the script gets a binding of its own; this one stays unused. The live
          // module was opened before the command started.
          const auto* live = plexa::modules::loadedModule<plexa::modules::LiveModule>();
          s = live->playWatched(host, options, reportObjects, {cl.script, cl.args, cl.pairs}, cl.play, &error);
        } else {
          s = binding.playPatch(cl.script, cl.args, cl.play, &error);
        }
        break;
      case Command::Classes: s = binding.listClasses(&error); break;
      case Command::Describe: s = binding.describe(cl.script, &error); break;
      case Command::Graph: s = binding.graphPatch(cl.script, cl.args, cl.picture, &error); break;
      case Command::Plot: s = binding.plotClass(cl.script, cl.settings, cl.picture, &error); break;
      default: break;
    }
    code = exitFor(s, error, cl, plugin);
    binding.finish();
  }
  if (const auto* pictures = plexa::modules::loadedModule<plexa::modules::PictureModule>()) pictures->releaseStaticData();
  std::fflush(scriptOut);
  std::fflush(stdout);

  if (reporting) objectReport("");
  loader.unload();
  return code;
}

}  // namespace

namespace {

// What Ctrl-C calls during a play: set once the live module is open, before the handlers are.
void (*requestStop)() = nullptr;

// Ctrl-C (or a TERM) ends a play cleanly: the render loop and the patch's Lua stop, the stream
// is closed. Only flags are set here, from the signal handler.
void stopPlay() {
  requestStop();
  plexa::lua::ScriptInterrupt::requestStop();
}

int plexaMain(int argc, char** argv) {
  CommandLine cl;
  std::string error;
  if (!plexa::cli::parseCommandLine(argc, argv, &cl, &error)) return usage(error);
  if (cl.command == Command::Help) {
    std::fputs(plexa::cli::helpText().c_str(), stdout);
    return kExitOk;
  }
  if (cl.command == Command::Version) {
    std::printf("plexa %s, sound version %d\n", PLEXA_VERSION, PLEXA_SOUND_VERSION);
    return kExitOk;
  }

  // The sound card is reached through the live module, which only these two commands load up front.
  const plexa::modules::LiveModule* live = nullptr;
  if (cl.command == Command::Devices || cl.command == Command::Play) {
    live = plexa::modules::loadModule<plexa::modules::LiveModule>(&error);
    if (live == nullptr) {
      std::fprintf(stderr, "plexa: %s\n", error.c_str());
      return kExitScript;
    }
  }
  if (cl.command == Command::Devices) {
    bool any = false;
    const std::string list = live->listDevices(&any);
    std::fputs(list.c_str(), stdout);
    if (!any) {
      std::fprintf(stderr, "plexa: no audio output device found (looked for JACK, ALSA and PulseAudio outputs)\n");
      return kExitScript;
    }
    return kExitOk;
  }
  if (cl.command == Command::Play) requestStop = live->requestStop;
  plexa::cli::StopSignals::install(cl.command == Command::Play ? &stopPlay : nullptr);

  // A reader that goes away (plexa render -o - | head) makes the write fail, a render error,
  // instead of killing the process.
  std::signal(SIGPIPE, SIG_IGN);

  // Keep the real standard output aside; from here on fd 1 (the plugin's printf) is the pipe
  // that PluginOutput passes on to stderr.
  std::fflush(stdout);
  const int original = dup(STDOUT_FILENO);
  plexa::runtime::PluginOutput plugin;
  std::string setUpError;
  if (original < 0 || !plugin.start(cl.verbose, &setUpError)) {
    std::fprintf(stderr, "plexa: %s\n", original < 0 ? "cannot set up the output streams" : setUpError.c_str());
    return kExitScript;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  // Scripts print to the real standard output, unless it carries the audio.
  const bool audioOnStdout = cl.command == Command::Render && cl.render.file == "-";
  FILE* scriptOut = audioOnStdout ? stderr : fdopen(dup(original), "w");
  if (scriptOut == nullptr) scriptOut = stderr;
  if (scriptOut != stderr) std::setvbuf(scriptOut, nullptr, _IOLBF, 0);

  const int code = runCommand(cl, scriptOut, original, plugin);
  plugin.stop();
  if (scriptOut != stderr) std::fclose(scriptOut);
  close(original);
  return code;
}

}  // namespace

// No exception leaves the program: one that no part of it handled is a clear error, not an abort.
int main(int argc, char** argv) {
  try {
    const int code = plexaMain(argc, argv);
    // A play that Ctrl-C stopped has closed its device and said so: now it ends as interrupted.
    std::fflush(stdout);
    std::fflush(stderr);
    plexa::cli::StopSignals::endWithTheSignal();
    return code;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "plexa: internal error: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "plexa: internal error: an unknown exception\n");
  }
  return kExitScript;
}
