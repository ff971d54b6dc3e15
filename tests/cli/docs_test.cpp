// The documentation runs as written. Every ```lua block of README.md and docs/guide.md runs as a
// whole script with `plexa run` (in a scratch folder that has examples/; a block whose first line
// is "-- NAME.lua: ..." is also kept as NAME.lua for the blocks after it), and every line of a
// ```sh block that starts with "plexa" or "build/plexa" runs with the built plexa (trailing
// "# comments" dropped; other lines, such as scripts/ and cmake, are left to CI). Blocks of plain
// ``` are shown only. The example patch of --help renders audibly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "CliRunner.h"

namespace plexa::clitest {
namespace {

const Env kRealPlugin = {{"PLEXA_PLUGIN", ""}};

struct Snippet {
  std::string language;
  int line;  // of the opening fence
  std::vector<std::string> lines;
};

std::vector<Snippet> snippetsOf(const std::string& file) {
  std::ifstream in(file);
  std::vector<Snippet> out;
  Snippet* open = nullptr;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (open == nullptr && line.rfind("```", 0) == 0) {
      out.push_back({line.substr(3), number, {}});
      open = &out.back();
    } else if (open != nullptr && line.rfind("```", 0) == 0) {
      open = nullptr;
    } else if (open != nullptr) {
      open->lines.push_back(line);
    }
  }
  EXPECT_EQ(open, nullptr) << file << ": a block is never closed";
  return out;
}

std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The plexa command of a shell line, or nothing.
std::vector<std::string> plexaCommand(std::string line) {
  if (line.rfind("$ ", 0) == 0) line = line.substr(2);
  if (const size_t hash = line.find(" #"); hash != std::string::npos) line = line.substr(0, hash);
  std::vector<std::string> w = words(line);
  if (w.empty() || (w[0] != "plexa" && w[0] != "build/plexa")) return {};
  w.erase(w.begin());
  return w;
}

class DocsTest : public CliTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DocsTest, EverySnippetRunsAsWritten) {
  const std::string doc = std::string(PLEXA_SOURCE_DIR) + "/" + GetParam();
  std::filesystem::create_directory_symlink(std::string(PLEXA_SOURCE_DIR) + "/examples", path("examples"));
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  int ran = 0;
  for (const Snippet& s : snippetsOf(doc)) {
    const std::string where = std::string(GetParam()) + ":" + std::to_string(s.line);
    if (s.language == "lua") {
      std::string name = "snippet" + std::to_string(s.line) + ".lua";
      if (!s.lines.empty() && s.lines[0].rfind("-- ", 0) == 0) {
        const std::string first = words(s.lines[0]).size() > 1 ? words(s.lines[0])[1] : "";
        if (first.size() > 5 && first.back() == ':' && first.compare(first.size() - 5, 5, ".lua:") == 0)
          name = first.substr(0, first.size() - 1);
      }
      std::string text;
      for (const std::string& l : s.lines) text += l + "\n";
      write(name, text);
      const CliResult r = runPlexa({"run", name}, kRealPlugin);
      EXPECT_EQ(r.status, 0) << where << " (lua)\n" << text << r.err;
      ++ran;
    } else if (s.language == "sh") {
      for (const std::string& l : s.lines) {
        const std::vector<std::string> args = plexaCommand(l);
        if (args.empty()) continue;
        const CliResult r = runPlexa(args, kRealPlugin);
        EXPECT_EQ(r.status, 0) << where << ": " << l << "\n" << r.err;
        ++ran;
      }
    }
  }
  std::filesystem::current_path(cwd);
  EXPECT_GT(ran, 0) << GetParam() << " has no snippet to run";
}

INSTANTIATE_TEST_SUITE_P(Files, DocsTest, ::testing::Values("README.md", "docs/guide.md"),
                         [](const auto& info) { return std::string(info.param) == "README.md" ? "Readme" : "Guide"; });

// The example patch that --help shows, saved as it says and rendered as it says: it is heard.
TEST_F(CliTest, TheHelpExampleIsAudible) {
  const CliResult help = runPlexa({"--help"});
  ASSERT_EQ(help.status, 0);
  std::string patch;
  bool inside = false;
  std::string how;
  for (const std::string& l : lines(help.out)) {
    if (l.rfind("Example patch", 0) == 0) {
      inside = true;
      how = l;
      continue;
    }
    if (inside && l.empty()) break;
    if (inside) patch += l.substr(2) + "\n";
  }
  ASSERT_FALSE(patch.empty()) << help.out;
  ASSERT_NE(how.find("plexa render tone.lua --seconds 2 -- pitch=220"), std::string::npos) << how;
  const CliResult r =
      runPlexa({"render", write("tone.lua", patch), "-o", path("tone.wav"), "--seconds", "2", "--", "pitch=220"},
               kRealPlugin);
  ASSERT_EQ(r.status, 0) << r.err;
  double peak = 0;
  const size_t at = r.err.find("left   peak ");
  ASSERT_NE(at, std::string::npos) << r.err;
  peak = std::stod(r.err.substr(at + 12));
  EXPECT_GT(peak, 0.4) << r.err;  // a sine at level 0.5
  EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace plexa::clitest
