// A build-time tool: compiles the prelude's Lua files to Lua bytecode and writes them as one
// header, so the host loads precompiled chunks at start-up instead of parsing 125 KB of source.
// The debug information stays in the bytecode: error messages and tracebacks name the prelude's
// chunks and lines exactly as they did when the source itself was loaded.
// Usage: plexa_compile_prelude OUTPUT.h NAME=PATH[:lazy] ...
// A part marked lazy is loaded on first use of one of the plexa names it defines (the host's
// loader decides what that means); the tool only carries the mark.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

struct Part {
  std::string name;
  std::string path;
  bool lazy = false;
};

int appendBytes(lua_State*, const void* data, size_t size, void* out) {
  static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
  return 0;
}

// The chunk names the host has always given its prelude: error positions and the check that
// tells prelude frames from a script's depend on them.
std::string chunkName(const std::string& part) {
  return part == "prelude" ? "=plexa prelude" : "=plexa prelude (" + part + ")";
}

bool compile(const Part& part, std::string* code, std::string* error) {
  std::ifstream in(part.path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + part.path;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  const std::string source = text.str();
  lua_State* L = luaL_newstate();
  bool ok = luaL_loadbufferx(L, source.data(), source.size(), chunkName(part.name).c_str(), "t") == LUA_OK;
  if (ok) ok = lua_dump(L, appendBytes, code, 0) == 0;
  if (!ok) *error = lua_isstring(L, -1) ? lua_tostring(L, -1) : "cannot compile " + part.path;
  lua_close(L);
  return ok;
}

bool parseArgument(const char* arg, Part* part) {
  const char* eq = std::strchr(arg, '=');
  if (eq == nullptr || eq == arg) return false;
  part->name.assign(arg, eq);
  part->path = eq + 1;
  const std::string suffix = ":lazy";
  if (part->path.size() > suffix.size() && part->path.ends_with(suffix)) {
    part->path.resize(part->path.size() - suffix.size());
    part->lazy = true;
  }
  return !part->path.empty();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUTPUT.h NAME=PATH[:lazy] ...\n", argv[0]);
    return 2;
  }
  std::ostringstream arrays;
  std::ostringstream table;
  for (int i = 2; i < argc; ++i) {
    Part part;
    if (!parseArgument(argv[i], &part)) {
      std::fprintf(stderr, "%s: not NAME=PATH: %s\n", argv[0], argv[i]);
      return 2;
    }
    std::string code;
    std::string error;
    if (!compile(part, &code, &error)) {
      std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
      return 1;
    }
    arrays << "inline constexpr unsigned char kPrelude_" << part.name << "[] = {";
    for (size_t k = 0; k < code.size(); ++k) {
      arrays << (k % 24 == 0 ? "\n  " : "") << unsigned(static_cast<unsigned char>(code[k])) << ',';
    }
    arrays << "\n};\n\n";
    table << "    {\"" << part.name << "\", kPrelude_" << part.name << ", sizeof kPrelude_" << part.name << ", "
          << (part.lazy ? "true" : "false") << "},\n";
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << "// Generated from the prelude's Lua files by plexa_compile_prelude; do not edit.\n"
         "#pragma once\n\n#include <cstddef>\n\n"
         "struct PreludePart {\n  const char* name;\n  const unsigned char* code;  // Lua bytecode\n"
         "  std::size_t size;\n  bool lazy;  // loaded on first use\n};\n\n"
      << arrays.str() << "inline constexpr PreludePart kPreludeParts[] = {\n"
      << table.str() << "};\n";
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
