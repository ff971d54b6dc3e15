// Every error a script can make: each raises a clear message naming the script's file and line,
// ends the run with status 1, and crashes nothing.
#include <gtest/gtest.h>

#include "CliRunner.h"

namespace plexa::clitest {
namespace {

// One row is one test: the name becomes part of the test's name, the body runs after the set-up
// and the message is what standard error must show.
struct ErrorCase {
  const char* name;
  const char* body;     // the script's lines after the set-up below; the error is on its last line
  const char* message;  // the expected message after "script.lua:LINE: "
};

// Lines 1 to 5 of every script.
const std::string kSetUp =
    "local out = plexa.new('SyModuleOutFloatArray'); out:init()\n"
    "local smp = out:getInputById(0)\n"
    "local src = plexa.new('CliTestSource'); src:init()\n"
    "local bare = plexa.new('CliTestSource')\n"
    "local fa = plexa.floatarray(4)\n";

const ErrorCase kCases[] = {
    {"UnknownMethod", "smp:conect(src, 0)", "SyInput has no method 'conect'; did you mean 'connect'?"},
    {"UnknownMethodFarFromAny", "smp:frobnicate()", "SyInput has no method 'frobnicate'"},
    {"UnknownClass", "plexa.new('SyModuleOutFloatAray')",
     "plexa.new: unknown class 'SyModuleOutFloatAray'; did you mean 'SyModuleOutFloatArray'?"},
    {"UnknownClassInIsa", "plexa.isa(out, 'SyModul')", "plexa.isa: unknown class 'SyModul'; did you mean 'SyModule'?"},
    {"UnknownConstant", "local x = plexa.const.SYINPUT_CLAMP_TAHN",
     "plexa.const has no constant 'SYINPUT_CLAMP_TAHN'; did you mean 'SYINPUT_CLAMP_TANH'?"},
    {"TooFewArguments", "smp:connect(src)", "SyInput.connect expects 2 arguments (object, int), got 1"},
    {"TooManyArguments", "out:getLevel(1)", "SyModuleOutFloatArray.getLevel expects 0 arguments (none), got 1"},
    {"FractionForAnInt", "smp:setNumChannels(1.5)",
     "SyInput.setNumChannels: argument 1 must be an integer (a whole number within the signed 32-bit range), got 1.5"},
    {"IntBeyond32Bits", "smp:setNumChannels(2147483648)",
     "SyInput.setNumChannels: argument 1 must be an integer (a whole number within the signed 32-bit range), got "
     "2147483648"},
    {"StringForAFloat", "smp:setLevel('loud')", "SyInput.setLevel: argument 1 must be a number, got the string \"loud\""},
    {"NumberForAnObject", "smp:connect(3, 0)", "SyInput.connect: argument 1 must be an object (or nil), got 3"},
    {"NumberForAString", "out:getInputByName(3)",
     "SyModuleOutFloatArray.getInputByName: argument 1 must be a String (a Lua string will do), got 3"},
    {"ObjectForAString", "out:getInputByName(fa)",
     "SyModuleOutFloatArray.getInputByName: argument 1 must be a String, got a FloatArray"},
    {"CalledWithADot", "out.getLevel()", "SyModuleOutFloatArray.getLevel: call it on an object with a colon, obj:getLevel(...)"},
    {"WireDeletedByDisconnect", "local w = smp:connect(src, 0); smp:disconnect(w); w:getLevel()",
     "SyConnection.getLevel: the SyConnection has been deleted"},
    {"PortOfADeletedModule", "local v = src:getInputById(0); plexa.delete(src); v:getResetValue()",
     "SyInput.getResetValue: the SyInput has been deleted"},
    {"DeletedObjectAsArgument", "plexa.delete(src); smp:connect(src, 0)",
     "SyInput.connect: argument 1: the CliTestSource has been deleted"},
    {"DeletingAPort", "plexa.delete(smp)", "plexa.delete: this SyInput was not created by the script"},
    {"DeletingTwice", "plexa.delete(src); plexa.delete(src)", "plexa.delete: the CliTestSource has already been deleted"},
    {"ConnectToNoSuchOutput", "plexa.connect(src, 1, out, 'smp')",
     "plexa.connect: the CliTestSource has no output 1 (its outputs: 0 'out')"},
    {"ConnectToAModuleWithoutInit", "plexa.connect(bare, 0, out, 0)",
     "plexa.connect: the CliTestSource has no ports yet: call its init() first"},
    {"ConnectToANonModule", "plexa.connect(fa, 0, out, 0)", "plexa.connect: expected a module, got a FloatArray"},
    {"ConnectToNil", "plexa.connect(nil, 0, out, 0)", "plexa.connect: expected a module, got nil"},
    {"NoSuchInputByName", "plexa.input(src, 'volume')",
     "plexa.input: the CliTestSource has no input 'volume' (its inputs: 0 'value')"},
    {"FloatArrayIndexOutOfRange", "local x = fa[4]", "float array index 4 is out of range 0 .. 3"},
    {"FloatArrayNegativeIndex", "fa[-1] = 0", "float array index -1 is out of range 0 .. 3"},
    {"FloatArrayStoresNumbersOnly", "fa[0] = 'x'", "float array elements are numbers, got the string \"x\""},
    {"DeletedFloatArray", "plexa.delete(fa); local x = fa[0]", "float array: the FloatArray has been deleted by plexa.delete"},
    {"BadFloatArraySize", "plexa.floatarray(-1)", "plexa.floatarray: -1 elements is not a possible size"},
    {"AssigningAField", "out.level = 3", "cannot set the string \"level\" on a SyModuleOutFloatArray"},
    {"ScriptsOwnError", "error('my own message')", "my own message"},
    {"InputOfADeletedModule", "plexa.delete(src); plexa.input(src, 'value')",
     "plexa.input: the CliTestSource has been deleted"},
    {"ClassesThatStartWithTheName", "plexa.new('CliTest')",
     "plexa.new: unknown class 'CliTest'; did you mean 'CliTestDeep', 'CliTestSource' or 'CliTestCounter'?"},
    {"MethodsThatStartWithTheName", "out:getInputBy(0)",
     "SyModuleOutFloatArray has no method 'getInputBy'; did you mean 'getInputById' or 'getInputByName'?"},
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in its output;
// without it, it would dump the struct's bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

// Joins the script-running fixture with the table, so each row gets a fixture of its own.
class ErrorTest : public CliTest, public ::testing::WithParamInterface<ErrorCase> {};

// Runs one row as a whole script and takes the error report apart: exit status, position, message
// and shape.
TEST_P(ErrorTest, IsReportedWithFileAndLine) {
  const ErrorCase& c = GetParam();
  const CliResult r = run(kSetUp + c.body + "\nprint('not reached')\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // Adding or removing a line in kSetUp means changing this number too.
  const std::string where = "script.lua:6: ";
  const size_t at = r.err.find(where);
  ASSERT_NE(at, std::string::npos) << r.err;
  // Compares just as many characters as the expected message has, starting right after the
  // position, so a row may give only the beginning of a longer message.
  EXPECT_EQ(r.err.substr(at + where.size(), std::string(c.message).size()), c.message) << r.err;
  EXPECT_EQ(r.err.rfind("plexa: ", 0), 0u) << r.err;
  // A single line also means that no Lua traceback follows the message.
  EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
}

// The generator names each test after its row instead of its index. GoogleTest needs these names
// to be unique and made of letters and digits, so a new row must keep to that.
INSTANTIATE_TEST_SUITE_P(Scripts, ErrorTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With the plugin's 35 classes: the names that start with what was typed come first.
TEST_F(CliTest, AMisspeltClassSuggestsTheNamesItStarts) {
  // The empty PLEXA_PLUGIN selects the default plugin, whose oscillator classes the tests' plugin
  // lacks. The expected text also fixes the order of the suggestions, again from the shortest name
  // to the longest.
  const CliResult r = run("plexa.new('SyModuleOscSaw')\n", {}, {{"PLEXA_PLUGIN", ""}});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("unknown class 'SyModuleOscSaw'; did you mean 'SyModuleOscSawPure', 'SyModuleOscSawDSFBLIT' "
                       "or 'SyModuleOscSawPureOversample'?"),
            std::string::npos)
      << r.err;
}

TEST_F(CliTest, AnErrorInsideAFunctionNamesTheLineOfTheCall) {
  const CliResult r = run("local function wire(input)\n  local w = plexa.connect(nil, 0, input, 0)\n  return w\nend\n"
                          "local out = plexa.new('SyModuleOutFloatArray'); out:init()\nwire(out)\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("script.lua:2: plexa.connect: expected a module"), std::string::npos) << r.err;
}

// Nothing runs when a script does not compile, yet the status is 1, as for an error raised while
// running.
TEST_F(CliTest, ASyntaxErrorIsAScriptError) {
  const CliResult r = run("local x = = 1\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("script.lua:1:"), std::string::npos) << r.err;
}

// A script that cannot be opened counts as a wrong command line, hence status 2 and not the 1 of a
// script that fails.
TEST_F(CliTest, AMissingScriptIsBadUsage) {
  const CliResult r = runPlexa({"run", path("nothing-here.lua")});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("cannot open"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace plexa::clitest
