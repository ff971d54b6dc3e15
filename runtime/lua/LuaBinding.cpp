#include "lua/LuaBinding.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <type_traits>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "ReferenceHost.h"
#include "audio/RenderSink.h"
#include "builtins/HostScalarArray.h"
#include "lua/LuaSupport.h"
#include "plexa_prelude.h"

namespace plexa::lua {

namespace {

// The fields of an options table for the prelude's commands: an option left unset (no value,
// false, an empty text) is not in the table.
template <typename Number>
void setOption(lua_State* L, const char* name, const std::optional<Number>& v) {
  if (!v) return;
  if constexpr (std::is_floating_point_v<Number>) lua_pushnumber(L, *v);
  else lua_pushinteger(L, lua_Integer(*v));
  lua_setfield(L, -2, name);
}

void setOption(lua_State* L, const char* name, bool v) {
  if (!v) return;
  lua_pushboolean(L, 1);
  lua_setfield(L, -2, name);
}

void setOption(lua_State* L, const char* name, const std::string& v) {
  if (v.empty()) return;
  lua_pushstring(L, v.c_str());
  lua_setfield(L, -2, name);
}

// print and io.write go to the script's output stream, which is not always standard output.
int scriptPrint(lua_State* L) {
  FILE* out = binding(L)->options().scriptOut;
  const int n = lua_gettop(L);
  for (int i = 1; i <= n; ++i) {
    size_t len = 0;
    const char* s = luaL_tolstring(L, i, &len);
    if (i > 1) std::fputc('\t', out);
    std::fwrite(s, 1, len, out);
    lua_pop(L, 1);
  }
  std::fputc('\n', out);
  std::fflush(out);
  return 0;
}

int keepOpen(lua_State* L) {
  auto* p = static_cast<luaL_Stream*>(luaL_checkudata(L, 1, LUA_FILEHANDLE));
  p->closef = &keepOpen;
  luaL_pushfail(L);
  lua_pushliteral(L, "cannot close standard file");
  return 2;
}

// plexa._message(text): text on standard error, after whatever the plugin printed before it.
int plexaMessage(lua_State* L) {
  size_t len = 0;
  const char* text = luaL_checklstring(L, 1, &len);
  LuaBinding* b = binding(L);
  if (b->options().beforeMessage) b->options().beforeMessage();
  std::fwrite(text, 1, len, stderr);
  std::fflush(stderr);
  return 0;
}

}  // namespace

// --- LuaBinding ------------------------------------------------------------------------------------

LuaBinding::LuaBinding(runtime::ReferenceHost& host, Options options)
    : host_(host), options_(options), catalog_(host), objects_(host) {
  install();
}

LuaBinding::~LuaBinding() {
  finish();
  interrupt_.disarm();  // what closing the state runs (to-be-closed variables) runs to its end
  if (L_ != nullptr) lua_close(L_);
  // Closing the state finalised every sink it could; these were kept from their finaliser.
  for (audio::RenderSink* sink : sinks_) delete sink;
}

void LuaBinding::finish() {
  objects_.deleteAll();
  scratch_.clear();  // deleted with the script's other objects
}

KRO_String* LuaBinding::scratchString(size_t slot) {
  if (slot >= scratch_.size()) scratch_.resize(slot + 1, nullptr);
  if (scratch_[slot] == nullptr) {
    auto* s = static_cast<KRO_String*>(host_.hostNewObject(KRO_CLASS_STRING));
    if (s == nullptr) return nullptr;
    objects_.adopt(s);
    scratch_[slot] = s;
  }
  return scratch_[slot];
}

int LuaBinding::hook(uint32_t classId, const std::string& method) const {
  const auto it = hooks_.find({classId, method});
  return it == hooks_.end() ? LUA_NOREF : it->second;
}

namespace {

// debug.setmetatable, refused for userdata: every full userdata of a script is the binding's (a
// handle, a render sink) or the standard library's (a file), and each of them is only what its
// own metatable says it is. Light userdata share one metatable, and the one a script can reach is
// the binding's own pointer (an upvalue of its functions): given a file's metatable, it would pass
// the io library's check for a file, whose methods would then write into the binding.
int guardedSetMetatable(lua_State* L) {
  if (lua_type(L, 1) == LUA_TUSERDATA || lua_type(L, 1) == LUA_TLIGHTUSERDATA)
    raise(L, "debug.setmetatable: the metatable of a userdata cannot be changed");
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

// debug.setupvalue, refused for C functions: their upvalues are the binding's own state.
int guardedSetUpvalue(lua_State* L) {
  if (lua_iscfunction(L, 1)) raise(L, "debug.setupvalue: the upvalues of a C function cannot be changed");
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

// debug.getregistry, refused: the registry is the binding's own state (its caches, its hooks, the
// prelude's lazy parts) and the libraries' (the metatable a file must have, for one), all of it
// trusted as it was left.
int refusedGetRegistry(lua_State* L) {
  raise(L, "debug.getregistry: the registry holds the host's own state and is not open to scripts");
}

void guardDebug(lua_State* L) {
  if (lua_getglobal(L, "debug") != LUA_TTABLE) {
    lua_pop(L, 1);
    return;
  }
  const struct {
    const char* name;
    lua_CFunction guard;
  } kGuarded[] = {{"setmetatable", guardedSetMetatable}, {"setupvalue", guardedSetUpvalue}};
  for (const auto& g : kGuarded) {
    lua_getfield(L, -1, g.name);
    lua_pushcclosure(L, g.guard, 1);
    lua_setfield(L, -2, g.name);
  }
  lua_pushcfunction(L, refusedGetRegistry);
  lua_setfield(L, -2, "getregistry");
  lua_pop(L, 1);
}

// Registry: plexa name -> the index in kPreludeParts of the lazy part that sets it.
constexpr char kLazyNames[] = "plexa.lazynames";

// Runs a part of the prelude; false with the message on the stack. Precompiled at build time,
// the chunk names the parts carry are in the bytecode itself.
bool runPart(lua_State* L, const PreludePart& part) {
  lua_pushcfunction(L, messageHandler);
  if (luaL_loadbufferx(L, reinterpret_cast<const char*>(part.code), part.size, part.name, "b") != LUA_OK ||
      lua_pcall(L, 0, 0, -2) != LUA_OK) {
    lua_remove(L, -2);
    return false;
  }
  lua_pop(L, 1);
  return true;
}

// The plexa table's __index(t, name): a name a lazy part sets runs that part, then answers
// what it set; any other missing name is nil.
int lazyIndex(lua_State* L) {
  if (lua_type(L, 2) != LUA_TSTRING) return 0;
  lua_getfield(L, LUA_REGISTRYINDEX, kLazyNames);
  lua_pushvalue(L, 2);
  if (lua_rawget(L, -2) != LUA_TNUMBER) return 0;
  const PreludePart& part = kPreludeParts[lua_tointeger(L, -1)];
  lua_pop(L, 1);
  // The part runs once: while it runs, its own names are plain missing ones.
  for (const char* const* name = part.names; *name != nullptr; ++name) {
    lua_pushnil(L);
    lua_setfield(L, -2, *name);
  }
  lua_pop(L, 1);
  if (!runPart(L, part)) raise(L, "the prelude part %s failed: %s", part.name, lua_tostring(L, -1));
  lua_pushvalue(L, 2);
  lua_rawget(L, 1);
  return 1;
}

// Lazy parts wait for their first use behind the plexa table's __index. A part one of whose names
// the host has set already runs at once, as a part replacing a function must.
void deferLazyParts(lua_State* L, bool runNow[]) {
  lua_newtable(L);
  lua_getglobal(L, "plexa");
  for (size_t k = 0; k < std::size(kPreludeParts); ++k) {
    const PreludePart& part = kPreludeParts[k];
    runNow[k] = *part.names == nullptr;
    for (const char* const* name = part.names; *name != nullptr; ++name) {
      if (lua_getfield(L, -1, *name) != LUA_TNIL) runNow[k] = true;
      lua_pop(L, 1);
    }
    if (runNow[k]) continue;
    for (const char* const* name = part.names; *name != nullptr; ++name) {
      lua_pushinteger(L, lua_Integer(k));
      lua_setfield(L, -3, *name);
    }
  }
  lua_newtable(L);
  lua_pushcfunction(L, lazyIndex);
  lua_setfield(L, -2, "__index");
  lua_setmetatable(L, -2);
  lua_pop(L, 1);
  lua_setfield(L, LUA_REGISTRYINDEX, kLazyNames);
}

}  // namespace

void LuaBinding::install() {
  L_ = luaL_newstate();
  lua_State* L = L_;
  luaL_openlibs(L);
  guardDebug(L);

  installHandles(L, this);

  lua_newtable(L);
  installPlexaTable(L, this);
  installNotes(L, this);
  installAudio(L, this);
  installModules(L, this);
  static const luaL_Reg kMessageFunctions[] = {{"_message", plexaMessage}, {nullptr, nullptr}};
  setFunctions(L, this, kMessageFunctions);
  lua_newtable(L);
  lua_setfield(L, -2, "args");
  lua_setglobal(L, "plexa");

  lua_pushlightuserdata(L, this);
  lua_pushcclosure(L, scriptPrint, 1);
  lua_setglobal(L, "print");
  if (options_.scriptOut != stdout) {
    // io.write and io.stdout follow print (liolib keeps the default output under "_IO_output").
    lua_getglobal(L, "io");
    auto* p = static_cast<luaL_Stream*>(lua_newuserdatauv(L, sizeof(luaL_Stream), 0));
    p->closef = nullptr;
    luaL_setmetatable(L, LUA_FILEHANDLE);
    p->f = options_.scriptOut;
    p->closef = &keepOpen;
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, "_IO_output");
    lua_setfield(L, -2, "stdout");
    lua_pop(L, 1);
  }

  bool runNow[std::size(kPreludeParts)];
  deferLazyParts(L, runNow);
  for (size_t k = 0; k < std::size(kPreludeParts); ++k) {
    if (runNow[k] && !runPart(L, kPreludeParts[k])) {
      std::fprintf(stderr, "plexa: the prelude part %s failed: %s\n", kPreludeParts[k].name, lua_tostring(L, -1));
      lua_pop(L, 1);
    }
  }
  // Which methods keep their arguments is settled by the prelude: a script that could declare
  // more would let itself free what the plugin still holds.
  lua_getglobal(L, "plexa");
  lua_pushnil(L);
  lua_setfield(L, -2, "_nokeep");
  lua_pop(L, 1);
}

void LuaBinding::setArgs(const std::vector<std::pair<std::string, std::string>>& pairs) {
  lua_State* L = L_;
  lua_getglobal(L, "plexa");
  lua_newtable(L);
  for (const auto& [name, value] : pairs) {
    if (value.empty() || lua_stringtonumber(L, value.c_str()) == 0) lua_pushstring(L, value.c_str());
    lua_setfield(L, -2, name.c_str());
  }
  lua_setfield(L, -2, "args");
  lua_pop(L, 1);
}

int LuaBinding::loadRegularFile(const std::string& path) {
  lua_State* L = L_;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    if (fd < 0) lua_pushfstring(L, "cannot open %s: %s", path.c_str(), std::strerror(errno));
    else lua_pushfstring(L, "cannot open %s: not a regular file (a script is read from a file saved there)", path.c_str());
    return LUA_ERRFILE;
  }
  std::string text;
  char block[65536];
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int e = errno;
      ::close(fd);
      lua_pushfstring(L, "cannot read %s: %s", path.c_str(), std::strerror(e));
      return LUA_ERRFILE;
    }
    text.append(block, size_t(n));
  }
  ::close(fd);
  // As luaL_loadfile reads a file: past a byte-order mark, and a first line starting with '#' (a
  // Unix executable's) left out but for its newline, which keeps the line numbers.
  std::string_view code(text);
  if (code.substr(0, 3) == "\xEF\xBB\xBF") code.remove_prefix(3);
  std::string numbered;
  if (!code.empty() && code[0] == '#') {
    const size_t end = code.find('\n');
    code.remove_prefix(end == std::string_view::npos ? code.size() : end + 1);
    if (code.empty() || code[0] != LUA_SIGNATURE[0]) {
      // Appended rather than "\n" + std::string(code), which GCC 12 at -O3 warns of falsely
      // (-Wrestrict), as in ScriptMessages.cpp's quoted().
      numbered.assign(1, '\n');
      numbered.append(code);
      code = numbered;
    }
  }
  const std::string chunkname = "@" + path;
  return luaL_loadbufferx(L, code.data(), code.size(), chunkname.c_str(), nullptr);
}

LuaBinding::Status LuaBinding::loadAndRun(const std::string& path, const std::vector<std::string>& args,
                                          int nresults, std::string* error, bool regularFileOnly) {
  lua_State* L = L_;
  lua_settop(L, 0);
  lua_pushcfunction(L, messageHandler);
  const int status = regularFileOnly ? loadRegularFile(path) : luaL_loadfile(L, path.c_str());
  if (status != LUA_OK) {
    *error = lua_tostring(L, -1);
    lua_settop(L, 0);
    return status == LUA_ERRFILE ? Status::CannotOpen : Status::ScriptError;
  }
  lua_createtable(L, int(args.size()), 1);
  lua_pushstring(L, path.c_str());
  lua_rawseti(L, -2, 0);
  for (size_t k = 0; k < args.size(); ++k) {
    lua_pushstring(L, args[k].c_str());
    lua_rawseti(L, -2, lua_Integer(k + 1));
  }
  lua_setglobal(L, "arg");
  for (const std::string& a : args) lua_pushstring(L, a.c_str());
  if (lua_pcall(L, int(args.size()), nresults, 1) != LUA_OK) {
    *error = lua_tostring(L, -1);
    lua_settop(L, 0);
    return Status::ScriptError;
  }
  lua_remove(L, 1);  // the message handler; the results stay
  return Status::Ok;
}

LuaBinding::Status LuaBinding::callPlexa(const char* function, int nargs, std::string* error, int nresults) {
  lua_State* L = L_;
  lua_getglobal(L, "plexa");
  lua_getfield(L, -1, function);
  lua_remove(L, -2);
  lua_insert(L, -nargs - 1);
  lua_pushcfunction(L, messageHandler);
  lua_insert(L, -nargs - 2);
  const int base = lua_gettop(L) - nargs - 1;
  const int status = lua_pcall(L, nargs, nresults, base);
  if (status != LUA_OK) {
    *error = lua_tostring(L, -1);
    lua_settop(L, base - 1);
    return Status::ScriptError;
  }
  lua_remove(L, base);  // the message handler; the results stay
  return Status::Ok;
}

LuaBinding::Status LuaBinding::runScript(const std::string& path, const std::vector<std::string>& args,
                                         std::string* error) {
  const Status s = loadAndRun(path, args, 0, error);
  lua_settop(L_, 0);
  return s;
}

LuaBinding::Status LuaBinding::renderPatch(const std::string& path, const std::vector<std::string>& args,
                                           const RenderRequest& request, std::string* error) {
  const Status s = loadAndRun(path, args, 1, error);
  if (s != Status::Ok) return s;
  lua_State* L = L_;
  lua_pushstring(L, path.c_str());
  lua_insert(L, -2);  // (patch, its output module, options)
  lua_newtable(L);
  lua_pushstring(L, request.file.c_str());
  lua_setfield(L, -2, "file");
  setOption(L, "seconds", request.seconds);
  setOption(L, "frames", request.frames);
  setOption(L, "block", request.block);
  setOption(L, "blocksize", request.blockSize);
  setOption(L, "threads", request.threads);
  setOption(L, "plain", request.plain);
  setOption(L, "save", request.save);
  setOption(L, "format", request.format);
  setOption(L, "rate", request.rate);
  setOption(L, "force", request.force);
  setOption(L, "midi", request.midi);
  setOption(L, "plot", request.plot);
  const Status r = callPlexa("_rendercommand", 3, error);
  lua_settop(L, 0);
  return r;
}

LuaBinding::Status LuaBinding::graphPatch(const std::string& path, const std::vector<std::string>& args,
                                          const std::string& picture, std::string* error) {
  const Status s = loadAndRun(path, args, 1, error);
  if (s != Status::Ok) return s;
  lua_State* L = L_;
  lua_pushstring(L, path.c_str());
  lua_insert(L, -2);  // (patch, its output module, picture)
  lua_pushstring(L, picture.c_str());
  const Status r = callPlexa("_graphcommand", 3, error);
  lua_settop(L, 0);
  return r;
}

LuaBinding::Status LuaBinding::plotClass(const std::string& className,
                                         const std::vector<std::pair<std::string, std::string>>& settings,
                                         const std::string& picture, std::string* error) {
  lua_State* L = L_;
  lua_settop(L, 0);
  lua_pushstring(L, className.c_str());
  lua_createtable(L, int(settings.size()), 0);
  lua_Integer k = 1;
  for (const auto& [port, value] : settings) {
    lua_createtable(L, 2, 0);
    lua_pushstring(L, port.c_str());
    lua_rawseti(L, -2, 1);
    // A number as one; anything else ("1000Hz", "highpass") the plot converts by the port's notes.
    char* end = nullptr;
    const double number = std::strtod(value.c_str(), &end);
    if (!value.empty() && end == value.c_str() + value.size()) lua_pushnumber(L, number);
    else lua_pushstring(L, value.c_str());
    lua_rawseti(L, -2, 2);
    lua_rawseti(L, -2, k++);
  }
  lua_pushstring(L, picture.c_str());
  const Status r = callPlexa("_plotcommand", 3, error);
  lua_settop(L, 0);
  return r;
}

// A play's options as the prelude's play functions take them: one table, so that a rebuilt patch
// under --watch plays with the same options (its thread count too) as the first.
static void pushPlayOptions(lua_State* L, const PlayRequest& request) {
  lua_newtable(L);
  setOption(L, "seconds", request.seconds);
  setOption(L, "block", request.block);
  setOption(L, "device", request.device);
  setOption(L, "buffer", request.buffer);
  setOption(L, "rate", request.rate);
  setOption(L, "latency", request.latency);
  setOption(L, "threads", request.threads);
  setOption(L, "midiin", request.midiIn);
  setOption(L, "mixrate", request.mixrate);
}

// Before a patch for a play is built: the modules' rate is settled first (the device's where the
// patch sets none, or what --mixrate asks for), since every module takes its rate when made.
LuaBinding::Status LuaBinding::preparePlay(const PlayRequest& request, std::string* error) {
  pushPlayOptions(L_, request);
  const Status r = callPlexa("_playprepare", 1, error);
  lua_settop(L_, 0);
  return r;
}

LuaBinding::Status LuaBinding::playPatch(const std::string& path, const std::vector<std::string>& args,
                                         const PlayRequest& request, std::string* error) {
  interrupt_.attach(L_);
  Status r = preparePlay(request, error);
  if (r == Status::Ok) r = loadAndRun(path, args, 1, error);
  if (r == Status::Ok) {
    lua_State* L = L_;
    lua_pushstring(L, path.c_str());
    lua_insert(L, -2);  // (patch, its output module, options)
    pushPlayOptions(L, request);
    r = callPlexa("_playcommand", 3, error);
  }
  lua_settop(L_, 0);
  const ScriptInterrupt::Cause cause = interrupt_.fired();
  if (cause == ScriptInterrupt::Cause::None) return r;
  // Stopped in the middle of its Lua: the device is closed and the play summed up from here. A
  // stop asked for is no error (the command ends with the signal's status); --seconds running out
  // is the end of the play, said with where its Lua was.
  interrupt_.disarm();
  if (cause == ScriptInterrupt::Cause::Deadline) {
    if (options_.beforeMessage) options_.beforeMessage();
    std::fprintf(stderr, "plexa: warning: %s\n", interrupt_.firstError());
  }
  std::string closing;
  callPlexa("_playinterrupted", 0, &closing);
  lua_settop(L_, 0);
  error->clear();
  return Status::Ok;
}

LuaBinding::Status LuaBinding::startLive(const std::string& path, const std::vector<std::string>& args,
                                         const PlayRequest& request, double* mixRate, std::string* error) {
  interrupt_.attach(L_);
  Status s = preparePlay(request, error);
  if (s == Status::Ok) s = loadAndRun(path, args, 1, error, true);
  if (s != Status::Ok) return s;
  lua_State* L = L_;
  lua_pushstring(L, path.c_str());
  lua_insert(L, -2);  // (patch, its output module, options)
  pushPlayOptions(L, request);
  const Status r = callPlexa("_livepatch", 3, error, 1);
  if (r == Status::Ok) *mixRate = lua_tonumber(L, -1);
  lua_settop(L, 0);
  return r;
}

LuaBinding::Status LuaBinding::stepLive(LiveChunk* chunk, std::string* error) {
  lua_State* L = L_;
  lua_settop(L, 0);
  const Status s = callPlexa("_livestep", 0, error, 2);
  if (s != Status::Ok) return s;
  *chunk = LiveChunk{};
  if (!lua_isnil(L, 1)) {
    // The chunk comes from the prelude's render loop: a float array of the script's and a count
    // within it. Checked all the same, since the script's events run in that loop too.
    const Handle* h = testHandle(L, 1);
    KRO_Object* o = h != nullptr ? liveObject(this, h) : nullptr;
    int isInt = 0;
    const lua_Integer n = lua_tointegerx(L, 2, &isInt);
    if (o == nullptr || !isFloatArray(this, o) || !isInt || n < 0 ||
        uint64_t(n) * 2 > static_cast<KRO_FloatArray*>(o)->numElements) {
      lua_settop(L, 0);
      *error = "plexa play: the render handed over something that is not a chunk of frames";
      return Status::ScriptError;
    }
    chunk->frames = static_cast<KRO_FloatArray*>(o)->elements;
    chunk->count = size_t(n);
  }
  lua_settop(L, 0);
  return Status::Ok;
}

LuaBinding::Status LuaBinding::describe(const std::string& className, std::string* error) {
  lua_pushstring(L_, className.c_str());
  return callPlexa("_describecommand", 1, error);
}

LuaBinding::Status LuaBinding::listClasses(std::string* error) { return callPlexa("_classescommand", 0, error); }

}  // namespace plexa::lua
