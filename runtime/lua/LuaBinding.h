// The Lua 5.4 binding of the reference host. It knows no plugin class: classes, methods (own and
// inherited), parameter and result types and constants all come from the plugin's meta-data
// (ClassCatalog), and every call goes through the wrapper address the class publishes, with an
// array of argument cells built from the type codes. Scripts hold handles (pointer + serial);
// every call checks the serial is still alive in the host's registry, so an object deleted
// meanwhile, or a new one at the same address, is refused with a clear error.
//
// The `plexa` table offers new, classes, isa, const, floatarray, string, buffer, record, delete;
// a Lua prelude (prelude.lua, built into the binary) adds the conveniences that name plugin
// classes (mixrate, clearer errors for a refused connect, render, describe).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lua/ClassCatalog.h"
#include "lua/ScriptInterrupt.h"
#include "lua/ScriptObjects.h"

struct lua_State;

namespace plexa::runtime {
class ReferenceHost;
}
namespace plexa::audio {
class RenderSink;
}

namespace plexa::lua {

// What `plexa render` asks of plexa.render (see the prelude).
struct RenderRequest {
  std::string file;  // a path, "-" for raw float32 on the audio stream, "null" for nothing
  std::optional<double> seconds;
  std::optional<int64_t> frames;
  bool block = false;
  std::optional<int> blockSize;  // frames per block in block mode (1 ... 4096)
  std::optional<int> threads;    // render threads for block mode (1 ... 64)
  bool plain = false;            // the plain evaluation, every fast path off
  std::string format;            // empty: the container's default
  std::optional<double> rate;
  std::string save;              // if not empty: the patch is also saved as a script there
  bool force = false;            // more than 24 hours of audio
  std::string midi;              // if not empty: a MIDI file played through the patch's bindings
  std::string plot;              // if not empty: a picture of the render there (.png or .svg)
};

// What `plexa play` asks of plexa._playcommand (see live.lua).
struct PlayRequest {
  std::optional<double> seconds;
  bool block = false;
  std::string device;            // empty: the default output
  static constexpr int kDefaultBuffer = 256;   // as the prelude's play takes it
  static constexpr int kDefaultLatency = 4;
  std::optional<int> buffer;     // frames per device buffer
  std::optional<double> rate;    // the device's rate (default the patch's mix rate)
  // --mixrate: the modules' rate whatever plexa.mixrate the patch asks for, in Hz, or "device"
  // for the device's own (empty: the patch's plexa.mixrate, or the device's where it sets none)
  std::string mixrate;
  std::optional<int> latency;    // buffers the render works ahead
  std::optional<int> threads;    // render threads for block mode (1 ... 64)
  std::string midiIn;            // part of the MIDI input's name (empty: the first there is)
  bool watch = false;            // rebuild the patch whenever its script is saved
  std::optional<double> fade;    // milliseconds of crossfade from the old patch to the new one
};

// One chunk of a live patch's render (see LuaBinding::stepLive): interleaved stereo frames
// owned by the render, valid until the next step.
struct LiveChunk {
  const float* frames = nullptr;  // null: the render has ended
  size_t count = 0;
};

class LuaBinding {
 public:
  enum class Status { Ok, ScriptError, CannotOpen };

  struct Options {
    FILE* scriptOut = stdout;  // where print and io.write go
    int audioFd = -1;          // where raw audio ("-") goes
    // Called before the host writes a message of its own to standard error (a warning, the
    // render summary), so that what the plugin printed before comes first.
    std::function<void()> beforeMessage;
  };

  LuaBinding(runtime::ReferenceHost& host, Options options);
  // Deletes what the script still owns, then closes the Lua state.
  ~LuaBinding();
  LuaBinding(const LuaBinding&) = delete;
  LuaBinding& operator=(const LuaBinding&) = delete;

  // Runs a script; it sees `arg` (arg[0] the path) and its arguments as `...`. On failure
  // *error holds the message, naming the script's file and line.
  Status runScript(const std::string& path, const std::vector<std::string>& args, std::string* error);
  // Runs a patch script, which returns its output module, and renders it as plexa.render does.
  Status renderPatch(const std::string& path, const std::vector<std::string>& args, const RenderRequest& request,
                     std::string* error);
  // Runs a patch script and draws the patch it returns into `picture` (.svg, .png or .dot).
  Status graphPatch(const std::string& path, const std::vector<std::string>& args, const std::string& picture,
                    std::string* error);
  // Measures a module of the class at these port settings and draws what it does into `picture`.
  Status plotClass(const std::string& className, const std::vector<std::pair<std::string, std::string>>& settings,
                   const std::string& picture, std::string* error);
  // Runs a patch script and plays its output module in real time on an audio device.
  Status playPatch(const std::string& path, const std::vector<std::string>& args, const PlayRequest& request,
                   std::string* error);
  // For `plexa play --watch`, which plays a patch in a binding of its own: runs the patch script
  // and prepares its render without a device; *mixRate is the patch's rate. The script must be a
  // regular file (a FIFO saved in its place would block the play): anything else CannotOpen.
  Status startLive(const std::string& path, const std::vector<std::string>& args, const PlayRequest& request,
                   double* mixRate, std::string* error);
  // Renders the next chunk of that patch: up to one device buffer of frames.
  Status stepLive(LiveChunk* chunk, std::string* error);
  // What ends a play's Lua that runs on (attached by playPatch and startLive; see ScriptInterrupt).
  ScriptInterrupt& interrupt() { return interrupt_; }
  // The reference page of a class, and the list of classes with their bases, on scriptOut.
  Status describe(const std::string& className, std::string* error);
  Status listClasses(std::string* error);

  // The NAME=VALUE arguments the script sees as plexa.args: a value Lua reads as a number
  // becomes that number, any other stays a string.
  void setArgs(const std::vector<std::pair<std::string, std::string>>& pairs);

  // Deletes every object the script still owns. The Lua state stays usable for nothing else.
  void finish();

  // --- for the Lua functions of the binding ------------------------------------------------------
  runtime::ReferenceHost& host() { return host_; }
  const ClassCatalog& catalog() const { return catalog_; }
  ScriptObjects& objects() { return objects_; }
  const Options& options() const { return options_; }
  // The prelude's replacement for a method, registered with plexa._hook: a reference into the
  // Lua registry, or LUA_NOREF.
  int hook(uint32_t classId, const std::string& method) const;
  void setHook(uint32_t classId, const std::string& method, int ref) { hooks_[{classId, method}] = ref; }
  // Whether the plugin may keep the object arguments of a method beyond the call: every method
  // may, but those the prelude names with plexa._nokeep (used only during the call, or kept
  // where the plugin lets go by itself).
  bool keepsArguments(uint32_t classId, const std::string& method) const {
    // Looked up by a view: asked at every call, also of calcStereoFloatArray in a render's loop,
    // where a copy of a long name would be an allocation per chunk.
    return noKeep_.count(std::pair<uint32_t, std::string_view>(classId, method)) == 0;
  }
  void setNoKeep(uint32_t classId, const std::string& method) { noKeep_.insert({classId, method}); }
  // The host string that stands for a Lua string in parameter `slot` of a method that does not
  // keep its arguments (a name lookup, say): one per slot, made on first use and reused by every
  // later call, owned by the script like its other objects. Null when the host has no string.
  KRO_String* scratchString(size_t slot);
  // The render sinks scripts opened and Lua has not finalised yet. A script can keep a sink's
  // finaliser from ever running (through the debug library); whatever is left is deleted with
  // the binding, so no sink outlives it.
  void adoptSink(audio::RenderSink* sink) { sinks_.insert(sink); }
  void releaseSink(audio::RenderSink* sink) { sinks_.erase(sink); }

 private:
  void install();
  // Calls plexa[function] with the nargs values on the stack; its nresults results stay there.
  Status callPlexa(const char* function, int nargs, std::string* error, int nresults = 0);
  Status preparePlay(const PlayRequest& request, std::string* error);
  Status loadAndRun(const std::string& path, const std::vector<std::string>& args, int nresults,
                    std::string* error, bool regularFileOnly = false);
  // Loads a regular file as luaL_loadfile does, opened without ever waiting; LUA_ERRFILE otherwise.
  int loadRegularFile(const std::string& path);

  runtime::ReferenceHost& host_;
  Options options_;
  ClassCatalog catalog_;
  ScriptObjects objects_;
  std::map<std::pair<uint32_t, std::string>, int> hooks_;
  // (class, method) pairs, found by (class, view of a name) without building a key.
  struct MethodKeyLess {
    using is_transparent = void;
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
      return std::pair<uint32_t, std::string_view>(a.first, a.second) <
             std::pair<uint32_t, std::string_view>(b.first, b.second);
    }
  };
  std::set<std::pair<uint32_t, std::string>, MethodKeyLess> noKeep_;
  std::set<audio::RenderSink*> sinks_;
  std::vector<KRO_String*> scratch_;
  ScriptInterrupt interrupt_;
  lua_State* L_ = nullptr;
};

}  // namespace plexa::lua
