// What libplexa_live.so offers the host: the sound card and MIDI in (RtAudio, RtMidi, ALSA) and
// their Lua functions. Loaded by `plexa play`, `plexa devices` and the first call of one of its
// Lua functions.
#pragma once

#include <functional>
#include <string>

extern "C" {
#include <lua.h>
}

#include "lua/LuaBinding.h"
#include "lua/LuaLivePatch.h"

namespace plexa::modules {

struct LiveModule {
  static constexpr char kFile[] = "libplexa_live.so";
  static constexpr char kEntry[] = "plexa_live_module";
  static constexpr char kWhat[] = "the sound card and MIDI files and inputs";
  // The Lua functions it adds to the plexa table. Each is in the table from the start and loads
  // the module when first called (a name missing here is absent until then).
  static constexpr const char* kFunctions[] = {"_livesink", "_midiin", "_midifile", "_devicerate"};

  // Adds the functions (and their metatables) to the table on top of the stack.
  void (*install)(lua_State* L, lua::LuaBinding* binding);
  // Every audio output device and MIDI input, one a line; *anyOutput: whether there was an output.
  std::string (*listDevices)(bool* anyOutput);
  // From a signal handler: the live output's next write answers false.
  void (*requestStop)();
  // plexa play --watch: plays the script and rebuilds it whenever it is saved (LuaLiveReload).
  lua::LuaBinding::Status (*playWatched)(runtime::ReferenceHost& host, const lua::LuaBinding::Options& options,
                                         std::function<void()> reportObjects, const lua::LuaLivePatch::Script& script,
                                         const lua::PlayRequest& request, std::string* error);
};

}  // namespace plexa::modules
