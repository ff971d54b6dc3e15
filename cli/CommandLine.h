// The plexa command line, parsed: global options (--plugin, --help, --version), the command and
// its own options. Parsing only reads text; nothing is loaded or run here.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lua/LuaBinding.h"

namespace plexa::cli {

enum class Command { Help, Version, Run, Render, Classes, Describe, Graph, Plot, Play, Devices };

struct CommandLine {
  Command command = Command::Help;
  std::optional<std::string> plugin;  // --plugin PATH
  std::string script;                 // run: the script; render: the patch; describe: the class
  std::vector<std::string> args;      // what the script sees after its name
  // NAME=VALUE arguments, in order: plexa.args (render: those after "--"; run: every argument
  // of that form)
  std::vector<std::pair<std::string, std::string>> pairs;
  bool verbose = false;               // --verbose: the plugin's debugging lines are shown too
  lua::RenderRequest render;
  lua::PlayRequest play;
  std::string picture;  // graph, plot: the picture to write
  std::vector<std::pair<std::string, std::string>> settings;  // plot: --set port=value, in order
};

// Splits "name=value" when name is a Lua name (letters, digits, _; not starting with a digit).
bool splitPair(const std::string& text, std::pair<std::string, std::string>* out);

// Parses argv; on a usage error answers false with the reason in *error.
bool parseCommandLine(int argc, char** argv, CommandLine* out, std::string* error);

// The default output file of a render: the patch's name with .wav, in the current folder.
std::string defaultOutputFor(const std::string& patch, const std::string& extension = ".wav");

// What plexa --help shows: the commands, and their options from the one table of them.
std::string helpText();

}  // namespace plexa::cli
