// A build-time tool: compiles the prelude's Lua files to Lua bytecode and writes them as one
// header, so the host loads precompiled chunks at start-up instead of parsing 125 KB of source.
// The debug information stays in the bytecode: error messages and tracebacks name the prelude's
// chunks and lines exactly as they did when the source itself was loaded.
// Usage: plexa_compile_prelude OUTPUT.h NAME=PATH[:lazy] ...
// A part marked lazy runs on the first use of one of the plexa names it defines: those it sets at
// the top level of its file (a line starting "function plexa.NAME" or "plexa.NAME ="), which the
// tool lists beside its bytecode.
#include <cctype>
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

// The plexa names a part sets at its top level.
std::vector<std::string> topLevelNames(const std::string& source) {
  std::vector<std::string> names;
  std::istringstream lines(source);
  std::string line;
  for (const char* prefix : {"function plexa.", "plexa."}) {
    lines.clear();
    lines.seekg(0);
    while (std::getline(lines, line)) {
      if (line.rfind(prefix, 0) != 0) continue;
      size_t end = std::strlen(prefix);
      while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_')) ++end;
      const std::string name = line.substr(std::strlen(prefix), end - std::strlen(prefix));
      const size_t rest = line.find_first_not_of(' ', end);
      const bool definition = prefix[0] == 'f' ? rest != std::string::npos && line[rest] == '('
                                               : rest != std::string::npos && line[rest] == '=' &&
                                                     line.compare(rest, 2, "==") != 0;
      if (!name.empty() && definition) names.push_back(name);
    }
  }
  return names;
}

bool readFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  *text = content.str();
  return bool(in);
}

bool compile(const Part& part, const std::string& source, std::string* code, std::string* error) {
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
    std::string source;
    std::string code;
    std::string error;
    if (!readFile(part.path, &source)) {
      std::fprintf(stderr, "%s: cannot read %s\n", argv[0], part.path.c_str());
      return 1;
    }
    if (!compile(part, source, &code, &error)) {
      std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
      return 1;
    }
    arrays << "inline constexpr unsigned char kPrelude_" << part.name << "[] = {";
    for (size_t k = 0; k < code.size(); ++k) {
      arrays << (k % 24 == 0 ? "\n  " : "") << unsigned(static_cast<unsigned char>(code[k])) << ',';
    }
    arrays << "\n};\n";
    // What a lazy part defines, ending in a null; an eager part's list is empty.
    arrays << "inline constexpr const char* kPreludeNames_" << part.name << "[] = {";
    if (part.lazy) {
      const std::vector<std::string> names = topLevelNames(source);
      if (names.empty()) {
        std::fprintf(stderr, "%s: the lazy part %s defines no plexa name at its top level\n", argv[0], part.name.c_str());
        return 1;
      }
      for (const std::string& name : names) arrays << '"' << name << "\", ";
    }
    arrays << "nullptr};\n\n";
    table << "    {\"" << part.name << "\", kPrelude_" << part.name << ", sizeof kPrelude_" << part.name
          << ", kPreludeNames_" << part.name << "},\n";
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << "// Generated from the prelude's Lua files by plexa_compile_prelude; do not edit.\n"
         "#pragma once\n\n#include <cstddef>\n\n"
         "struct PreludePart {\n  const char* name;\n  const unsigned char* code;  // Lua bytecode\n"
         "  std::size_t size;\n  // A lazy part's plexa names: it runs when one is first looked up. Null-terminated; empty\n"
         "  // for a part that runs at start-up.\n  const char* const* names;\n};\n\n"
      << arrays.str() << "inline constexpr PreludePart kPreludeParts[] = {\n"
      << table.str() << "};\n";
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
