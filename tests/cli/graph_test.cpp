// plexa graph end to end: the DOT text says which boxes and arrows the diagram has; the SVG and
// PNG come out of graphviz; the errors leave no file behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <cctype>

#include "CliRunner.h"

namespace plexa::clitest {
namespace {

const Env kRealPlugin = {{"PLEXA_PLUGIN", ""}};

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Dot {
  int boxes = 0;
  std::vector<std::string> arrows;  // each arrow's line
};

// "m12" at the start of `s` (after spaces): answers the length taken, or 0.
size_t moduleName(const std::string& s, size_t at) {
  if (at >= s.size() || s[at] != 'm') return 0;
  size_t end = at + 1;
  while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end]))) ++end;
  return end > at + 1 ? end - at : 0;
}

// Node statements ("m1 [label=...]") and edge statements ("m1:o0 -> m2:i0 ...") of the text.
Dot parseDot(const std::string& text) {
  Dot d;
  for (const std::string& line : lines(text)) {
    const size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    const size_t name = moduleName(line, start);
    if (name == 0) continue;
    const std::string rest = line.substr(start + name);
    if (rest.rfind(" [label=", 0) == 0) ++d.boxes;
    if (rest.rfind(":o", 0) == 0 && rest.find(" -> m") != std::string::npos) d.arrows.push_back(line);
  }
  return d;
}

const std::string kTwoModules = R"(
local osc = plexa.new("SyModuleOscSinePure")
osc:init()
local out = plexa.new("SyModuleOutFloatArray")
out:init()
plexa.connect(osc, "smp", out, "smp")
return out
)";

TEST_F(CliTest, TheGraphOfTwoModulesHasTwoBoxesAndOneArrow) {
  const std::string dot = path("two.dot");
  const CliResult r = runPlexa({"graph", write("two.lua", kTwoModules), "-o", dot}, kRealPlugin);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = readFile(dot);
  const Dot d = parseDot(text);
  EXPECT_EQ(d.boxes, 2) << text;
  ASSERT_EQ(d.arrows.size(), 1u) << text;
  EXPECT_EQ(d.arrows[0].find("label"), std::string::npos) << "a wire at level 1 is not labelled";
  EXPECT_EQ(d.arrows[0].find("dashed"), std::string::npos);
  // The boxes name their class and ports; an unwired input shows what it delivers.
  EXPECT_NE(text.find("SyModuleOscSinePure"), std::string::npos);
  EXPECT_NE(text.find("pitch = 440"), std::string::npos) << text;
  EXPECT_NE(text.find("<o1> sync"), std::string::npos) << text;
}

// A delay fed back into itself through a second wire at level 0.5, and a sine into the output
// both directly and through the delay: the loop is the one dashed arrow, the levels label theirs.
TEST_F(CliTest, TheGraphMarksFeedbackAndLevels) {
  const std::string patch = write("loop.lua", R"(
local function module(class) local m = plexa.new(class); m:init(); return m end
local osc = module("SyModuleOscSinePure")
local delay = module("SyModuleDlySimple")
local out = module("SyModuleOutFloatArray")
plexa.connect(osc, "smp", delay, "smp")
plexa.connect(delay, "smp", delay, "smp", 0.5)
plexa.connect(delay, "smp", out, "smp", 0.25)
plexa.connect(osc, "smp", out, "smp")
return out
)");
  const std::string dot = path("loop.dot");
  const CliResult r = runPlexa({"graph", patch, "-o", dot}, kRealPlugin);
  ASSERT_EQ(r.status, 0) << r.err;
  const Dot d = parseDot(readFile(dot));
  EXPECT_EQ(d.boxes, 3);
  ASSERT_EQ(d.arrows.size(), 4u);
  int dashed = 0;
  for (const std::string& a : d.arrows) {
    const bool loop = a.find("dashed") != std::string::npos;
    dashed += loop ? 1 : 0;
    if (loop) {
      EXPECT_NE(a.find("× 0.5"), std::string::npos) << a;
    }
  }
  EXPECT_EQ(dashed, 1);
  EXPECT_EQ(std::count_if(d.arrows.begin(), d.arrows.end(),
                          [](const std::string& a) { return a.find("× 0.25") != std::string::npos; }),
            1);
  EXPECT_NE(r.err.find("3 modules, 4 wires (1 feedback)"), std::string::npos) << r.err;
}

TEST_F(CliTest, TheGraphIsDrawnAsSvgOrPng) {
  const std::string patch = write("two.lua", kTwoModules);
  const CliResult r = runPlexa({"graph", patch, "-o", path("two.svg")}, kRealPlugin);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = readFile(path("two.svg"));
  EXPECT_NE(text.find("<svg"), std::string::npos);
  EXPECT_NE(text.find("SyModuleOutFloatArray"), std::string::npos);
  const CliResult p = runPlexa({"graph", patch, "-o", path("two.png")}, kRealPlugin);
  ASSERT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(readFile(path("two.png")).substr(1, 3), "PNG");
}

TEST_F(CliTest, GraphErrorsLeaveNoFile) {
  const std::string good = write("two.lua", kTwoModules);
  const std::string none = write("none.lua", "local osc = plexa.new('SyModuleOscSinePure')\nosc:init()\n");
  const struct {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{"graph", none, "-o", path("none.svg")}, 1, "must return its SyModuleOutFloatArray"},
      {{"graph", good, "-o", path("missing/two.svg")}, 1, "cannot write the picture"},
      {{"graph", good, "-o", path("two.gif")}, 1, "cannot tell the picture format"},
      {{"graph", path("absent.lua")}, 2, "absent.lua"},
      {{"graph"}, 2, "graph needs a patch script"},
  };
  for (const auto& c : cases) {
    const CliResult r = runPlexa(c.args, kRealPlugin);
    EXPECT_EQ(r.status, c.status) << c.message << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"none.lua", "two.lua"}));
}

}  // namespace
}  // namespace plexa::clitest
