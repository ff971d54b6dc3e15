// Method tables and wrappers as the host reads and calls them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestClasses.h"
#include "script/MethodTable.h"
#include "support/StandInHost.h"

namespace {

// One method as the host would see it. The name is copied, but object-type texts stay raw
// pointers, so a null entry remains distinct from an empty text.
struct Row {
  std::string name;
  std::vector<uint32_t> types;
  std::vector<const char*> objectTypes;
  uint32_t returnType;
  const char* returnObjectType;
};

// Rebuilds the rows from the parallel arrays: k selects the method, and p runs up to that method's
// own parameter count. A method without parameters, such as self, gives empty vectors.
std::vector<Row> readTable(KRO_Object& templ) {
  std::vector<Row> rows;
  const uint32_t n = templ.kroMethodGetNum();
  for (uint32_t k = 0; k < n; ++k) {
    Row r{templ.kroMethodGetNames()[k], {}, {}, templ.kroMethodGetReturnTypes()[k],
          templ.kroMethodGetReturnObjectTypes()[k]};
    for (uint32_t p = 0; p < templ.kroMethodGetNumParameters()[k]; ++p) {
      r.types.push_back(templ.kroMethodGetParameterTypes()[k][p]);
      r.objectTypes.push_back(templ.kroMethodGetParameterObjectTypes()[k][p]);
    }
    rows.push_back(r);
  }
  return rows;
}

TEST(MethodTable, ReadsBackAsDeclared) {
  StandInHost host;
  TestGadget g;
  const std::vector<Row> rows = readTable(g);
  // Must be fatal, because the loop below indexes the seven expected entries by the number of
  // rows.
  ASSERT_EQ(rows.size(), 7u);
  // Type codes are 1 for an integer, 2 for a float and 3 for an object. As a return type, 0 means
  // no result and 4 a result written to a KRO_Value.
  struct Expected {
    const char* name;
    std::vector<uint32_t> types;
    uint32_t returnType;
  } expected[] = {
      {"operator", {1, 3}, 4}, {"setNumInputs", {1}, 0}, {"setNumOutputs", {1}, 0},
      {"nameLength", {3}, 1},  {"half", {2}, 2},         {"self", {}, 3},
      {"count", {}, 1},
  };
  for (size_t k = 0; k < rows.size(); ++k) {
    SCOPED_TRACE(expected[k].name);
    EXPECT_EQ(rows[k].name, expected[k].name);
    EXPECT_EQ(rows[k].types, expected[k].types);
    EXPECT_EQ(rows[k].returnType, expected[k].returnType);
  }
  // Object-type texts: "" for the operator's operand and its result, "String" for a String
  // parameter, null everywhere else.
  EXPECT_EQ(rows[0].objectTypes[0], nullptr);
  EXPECT_STREQ(rows[0].objectTypes[1], "");
  EXPECT_STREQ(rows[0].returnObjectType, "");
  EXPECT_EQ(rows[1].objectTypes[0], nullptr);
  EXPECT_EQ(rows[1].returnObjectType, nullptr);
  EXPECT_STREQ(rows[3].objectTypes[0], "String");
  EXPECT_EQ(g.kroMethodGetAdr()[0], reinterpret_cast<void*>(&Object__operator));
  EXPECT_EQ(g.kroMemberGetNum(), 0u);
  EXPECT_EQ(g.kroMemberGetNames(), nullptr);
}

TEST(MethodTable, WrappersReadCellsAndPassResultsBack) {
  StandInHost host;
  TestGadget g;
  void* const* adr = g.kroMethodGetAdr();
  // Arguments travel as one cell per parameter, starting at cell 0. Each table address is cast
  // back to the wrapper type that matches its return code, so the index and the cast must change
  // together if the table is reordered.
  KRO_Cell cells[2];
  cells[0].i = 12;
  reinterpret_cast<KRO_WrapperVoid>(adr[1])(&g, _kromemptr{cells});
  EXPECT_EQ(g.numInputs, 12);
  // The same cell is now read as a float, and half turns 3.0 into 1.5.
  cells[0].f = 3.0f;
  EXPECT_EQ(reinterpret_cast<KRO_WrapperFloat>(adr[4])(&g, _kromemptr{cells}), 1.5f);
  EXPECT_EQ(reinterpret_cast<KRO_WrapperObject>(adr[5])(&g, _kromemptr{cells}), &g);
  EXPECT_EQ(reinterpret_cast<KRO_WrapperInt>(adr[6])(&g, _kromemptr{cells}), 2);
}

TEST(MethodTable, StringParametersAreCheckedBeforeTheCall) {
  StandInHost host;
  TestGadget g;
  auto nameLength = reinterpret_cast<KRO_WrapperInt>(g.kroMethodGetAdr()[3]);
  KRO_Cell cell;

  // Null and an object of another class both answer 0, the same value, so the call counter is what
  // proves that the method was not entered.
  cell.o = nullptr;
  EXPECT_EQ(nameLength(&g, _kromemptr{&cell}), 0);
  KRO_Object notAString;
  notAString.classId = 3;
  cell.o = &notAString;
  EXPECT_EQ(nameLength(&g, _kromemptr{&cell}), 0);
  EXPECT_EQ(g.calls, 0);  // refused calls never reach the method

  KRO_String s;
  s.copy("abc");
  cell.o = &s;
  // Three letters plus the terminating zero give 4.
  EXPECT_EQ(nameLength(&g, _kromemptr{&cell}), 4);
  EXPECT_EQ(g.calls, 1);
}

TEST(MethodTable, OperatorEntryOnTheObjectItselfGivesOne) {
  StandInHost host;
  TestGadget g;
  g.classId = 70;
  KRO_Cell cells[2];
  // Cell 0 carries the operator code and cell 1 the operand. The result goes through a third
  // argument instead of the return value.
  cells[0].i = 8;
  cells[1].o = &g;
  KRO_Value result;
  reinterpret_cast<KRO_WrapperValue>(g.kroMethodGetAdr()[0])(&g, _kromemptr{cells}, &result);
  EXPECT_EQ(result.type, KRO_Value::INT);
  EXPECT_EQ(result.value.i, 1);
}

TEST(MethodTable, ConstantsComeFromOneArrayPerClass) {
  StandInHost host;
  TestGadget g;
  ASSERT_EQ(g.kroConstantGetNum(), 2u);
  EXPECT_STREQ(g.kroConstantGetNames()[0], "TESTGADGET_MAX");
  EXPECT_STREQ(g.kroConstantGetNames()[1], "TESTGADGET_MIN");
  EXPECT_EQ(g.kroConstantGetTypes()[0], KRO_TYPE_INT);
  _kromemptr first = g.kroConstantGetValues();
  // Both pointers refer to the same array, so refilling it also changes what first sees.
  first.cells[0].i = -1;  // a caller scribbling on it is repaired by the next call
  _kromemptr second = g.kroConstantGetValues();
  EXPECT_EQ(first.any, second.any);
  EXPECT_EQ(second.cells[0].i, 48);
  EXPECT_EQ(second.cells[1].i, -3);

  // A class without constants answers a zero count and null pointers, so callers must look at the
  // count before reading.
  TestGadgetGrandChild none;
  EXPECT_EQ(none.kroConstantGetNum(), 0u);
  EXPECT_EQ(none.kroConstantGetNames(), nullptr);
  EXPECT_EQ(none.kroConstantGetValues().any, nullptr);
  // A class's table holds only its own methods and the operator.
  EXPECT_EQ(none.kroMethodGetNum(), 1u);
}

TEST(MethodTable, NewObjectCopiesTheTemplatesIdAndPoolInitLeavesItToTheCaller) {
  StandInHost host;
  TestGadgetChild templ;
  // The id is set on the template by hand and must turn up in the new object.
  templ.classId = 91;
  KRO_Object* made = templ.kroNewObject();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->classId, 91u);
  EXPECT_STREQ(made->kroClassName(), "TestGadgetChild");
  delete made;

  EXPECT_EQ(templ.kroPoolGetSize(), sizeof(TestGadgetChild));
  EXPECT_EQ(templ.kroPoolGetPriority(), 0u);
  alignas(TestGadgetChild) unsigned char memory[sizeof(TestGadgetChild)];
  // The fill pattern makes an untouched field recognisable: a classId that nobody writes still
  // reads 0xABABABAB after construction.
  std::memset(memory, 0xAB, sizeof memory);
  auto* pooled = reinterpret_cast<KRO_Object*>(memory);
  // Sampled after templ exists, so the counter moves only for the object built in the local
  // memory.
  const uint32_t live = object_counter;
  templ.kroPoolInit(pooled);
  EXPECT_EQ(object_counter, live + 1);
  EXPECT_EQ(pooled->classId, 0xABABABABu);  // not set: the caller's job
  EXPECT_STREQ(pooled->kroClassName(), "TestGadgetChild");
  pooled->kroFinalizeObject(nullptr);  // destructor only; memory stays ours
  EXPECT_EQ(object_counter, live);
  templ.kroPoolInit(nullptr);  // nothing happens
  EXPECT_EQ(object_counter, live);
}

}  // namespace
