// A coverage-guided fuzzer of reading a saved patch: the input is the text plexa.save writes, and
// reading it is what `plexa render PATCH` does, through the same binding and plugin: run it, then
// render the module it returns, per sample or in blocks (the input's length decides). It runs in
// the names a saved patch uses (a part of the plexa table and Lua's own basic functions), without
// io, os, debug or the writers of files, and its own code is cut off after a million Lua
// instructions: what Lua does with a loop or a huge string is not the patch reader's to fuzz.
// An error of the script is an answer; a sanitizer report, or objects left over once the binding
// is gone, is a finding.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "MemoryFile.h"
#include "PluginLoader.h"
#include "ReferenceHost.h"
#include "lua/LuaBinding.h"

namespace {

// Reads the saved patch named by its argument and runs it, returning what it returns.
constexpr char kReader[] = R"LUA(
local path = ...
local f = assert(io.open(path, "rb"))
local text = f:read("a")
f:close()
plexa.mixrate(44100)
local p = {}
for _, name in ipairs({"mixrate", "new", "input", "output", "connect", "buffer", "loadsamples",
                       "floatarray", "record", "string", "isa", "classname", "const"}) do
  p[name] = plexa[name]
end
-- A string method reached through any string ("x"):rep(n) keeps to a megabyte.
local strings = getmetatable("").__index
local rep = string.rep
strings.rep = function(s, n, sep)
  if type(n) == "number" and n * (#tostring(s) + #tostring(sep or "")) > 1e6 then error("too long", 2) end
  return rep(s, n, sep)
end
local env = {plexa = p, pairs = pairs, ipairs = ipairs, next = next, select = select, type = type,
             tostring = tostring, tonumber = tonumber, error = error, assert = assert, pcall = pcall,
             math = math, string = strings, table = table, setmetatable = setmetatable,
             getmetatable = getmetatable, rawget = rawget, rawset = rawset, rawequal = rawequal,
             rawlen = rawlen, print = function() end}
local chunk, err = load(text, "=saved patch", "t", env)
if not chunk then error(err, 0) end
debug.sethook(function() error("the patch runs for too long", 2) end, "", 1000000)
local r = table.pack(pcall(chunk))
debug.sethook()
if not r[1] then error(r[2], 0) end
return table.unpack(r, 2, r.n)
)LUA";

struct World {
  plexa::runtime::ReferenceHost host;
  plexa::runtime::PluginLoader loader;
  MemoryFile reader, patch;
  FILE* quiet = nullptr;
  const uint32_t* counter = nullptr;
  uint32_t counterAtStart = 0;
  size_t liveAtStart = 0;
};

World& world() {
  static World* w = nullptr;
  if (w != nullptr) return *w;
  // The plugin's diagnostics and the render's summary are no part of the finding.
  const int null = ::open("/dev/null", O_WRONLY);
  if (null >= 0) ::dup2(null, STDOUT_FILENO);
  w = new World();
  const char* path = std::getenv("PLEXA_PLUGIN");
  const auto loaded = w->loader.load(path != nullptr && *path != '\0' ? path : PLEXA_FUZZ_PLUGIN, &w->host);
  if (!loaded) {
    std::fprintf(stderr, "plexa saved patch fuzzer: %s\n", loaded.message.c_str());
    std::exit(2);
  }
  w->reader.set(reinterpret_cast<const uint8_t*>(kReader), sizeof kReader - 1);
  w->quiet = std::fopen("/dev/null", "w");
  w->counter = static_cast<const uint32_t*>(w->loader.symbol("object_counter"));
  w->counterAtStart = w->counter != nullptr ? *w->counter : 0;
  w->liveAtStart = w->host.objects().liveCount();
  return *w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World& w = world();
  w.patch.set(data, size);
  {
    plexa::lua::LuaBinding::Options options;
    options.scriptOut = w.quiet;
    plexa::lua::LuaBinding binding(w.host, options);
    plexa::lua::RenderRequest request;
    request.file = "null";
    request.frames = 300;
    request.block = size % 2 == 1;
    std::string error;
    binding.renderPatch(w.reader.path(), {w.patch.path()}, request, &error);
  }
  if (w.host.objects().liveCount() != w.liveAtStart || (w.counter != nullptr && *w.counter != w.counterAtStart)) {
    std::fprintf(stderr, "plexa saved patch fuzzer: objects are left over once the binding is gone\n");
    std::abort();
  }
  return 0;
}
