// The module base: defaults, lookups, the mix rate, port declaration, reset, streams, the
// operation table and destruction.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "TestModule.h"

namespace {

using ModuleTest = GraphTest;

// Calls a script method published by SyModule through its wrapper, as the host does.
template <class R>
R callScript(KRO_Object* object, const char* name, std::initializer_list<KRO_Cell> args) {
  // Holds at most four arguments, because the copy below does not check the count. Cells that are
  // not passed stay zero, so a wrapper that reads one sees 0 or null.
  KRO_Cell cells[4] = {};
  size_t k = 0;
  for (const KRO_Cell& c : args) cells[k++] = c;
  _kromemptr p;
  p.cells = cells;
  KRO_Object* table = plexa::findTemplate("SyModule");
  const uint32_t n = table->kroMethodGetNum();
  // Names and addresses are parallel tables, so the index of the matching name picks the wrapper.
  // The wrapper gets the object itself, which may be of a class derived from SyModule; the
  // template only supplies the tables.
  for (uint32_t m = 0; m < n; ++m)
    if (std::strcmp(table->kroMethodGetNames()[m], name) == 0)
      return reinterpret_cast<R (*)(KRO_Object*, _kromemptr)>(table->kroMethodGetAdr()[m])(object, p);
  ADD_FAILURE() << "no method " << name;
  // A failed lookup is recorded but does not stop the test, so a caller that expects a result gets
  // zero or null.
  if constexpr (!std::is_void_v<R>) return R{};
}

// A null object stays a null cell, which the name lookups use to test how the wrappers refuse it.
KRO_Cell cell(KRO_Object* o) {
  KRO_Cell c;
  c.o = o;
  return c;
}

// The slot of a virtual member in the operation table (the platform ABI encodes a pointer to a
// virtual member as 1 + the byte offset of its slot).
template <class M>
size_t slotOf(M member) {
  // A pointer to a member function takes two words here: the encoded slot and an adjustment of the
  // object pointer. Only the first is used. With 8-byte pointers a slot at byte offset 16 is
  // stored as 17, and (17 - 1) / 8 gives slot 2.
  uintptr_t words[2];
  static_assert(sizeof member == sizeof words);
  std::memcpy(words, &member, sizeof words);
  return (words[0] - 1) / sizeof(void*);
}

// A stream kept in memory. It reports itself as a stream, collects the words written and answers
// each read with toRead. The count of reads lets a test see how far a reader went, which the
// returned values alone would not show.
class RecordingStream : public KRO_Object {
 public:
  uint32_t kroIsStream() override { return 1; }
  void kroStreamWriteI16(uint16_t v) override { written.push_back(v); }
  uint16_t kroStreamReadI16() override {
    ++reads;
    return toRead;
  }
  std::vector<uint16_t> written;
  uint16_t toRead = 0;
  int reads = 0;
};

TEST_F(ModuleTest, NewModuleHasItsInitialState) {
  // The module is created but not initialised, so the port counts are still 0 and the stamp is -1.
  // A reset would leave -2 instead.
  auto* m = object<TestModule>();
  EXPECT_EQ(m->getUiInstanceId(), -1);
  EXPECT_EQ(m->getMixRate(), 8000.0f);
  EXPECT_EQ(m->getName(), nullptr);
  EXPECT_EQ(m->getNumInputs(), 0u);
  EXPECT_EQ(m->getNumOutputs(), 0u);
  EXPECT_EQ(m->tickStamp, -1);
  EXPECT_EQ(m->getEnableForceSampleExactMode(), 0);
  EXPECT_EQ(m->getUiLayoutStyle(), 0);
  EXPECT_EQ(m->getUiPositionX(), 0.0f);
}

TEST_F(ModuleTest, MixRateIsKeptWithinItsRange) {
  auto* m = object<TestModule>();
  const struct { float given; float stored; } cases[] = {
      {500.0f, 1000.0f}, {200000.0f, 192000.0f}, {44100.0f, 44100.0f},
      {1000.0f, 1000.0f}, {192000.0f, 192000.0f}, {-INFINITY, 1000.0f}};
  for (const auto& c : cases) {
    m->setMixRate(c.given);
    EXPECT_EQ(m->getMixRate(), c.stored) << c.given;
  }
  // Not a number is refused: the rate the module had stays.
  m->setMixRate(44100.0f);
  // The rate in force is 44100, which differs from the default 8000 and from both limits, so
  // falling back to any of those would show. NaN compares false with both limits, so comparisons
  // alone do not catch it.
  m->setMixRate(NAN);
  EXPECT_EQ(m->getMixRate(), 44100.0f);
}

TEST_F(ModuleTest, PortsAreFoundByIndexAndName) {
  // Three inputs named a, b and c, and two outputs named out and aux. Valid indices are therefore
  // 0 to 2 and 0 to 1.
  TestModule* m = module(TestModule::kConstant, 'a', 3, 2);
  EXPECT_EQ(m->getNumInputs(), 3u);
  EXPECT_EQ(m->getInputById(2), m->inputs[2]);
  EXPECT_EQ(m->getInputById(3), nullptr);
  EXPECT_EQ(m->getInputById(-1), nullptr);  // read as unsigned
  EXPECT_EQ(m->getInputByName(text("b")), m->inputs[1]);
  EXPECT_EQ(m->getInputIdByName(text("c")), 2);
  EXPECT_EQ(m->getInputIdByName(text("zz")), -1);
  EXPECT_EQ(m->getInputByName(text("zz")), nullptr);
  EXPECT_EQ(m->getOutputById(1), m->outputs[1]);
  EXPECT_EQ(m->getOutputById(2), nullptr);
  EXPECT_EQ(m->getOutputIdByName(text("aux")), 1);
  EXPECT_EQ(m->getOutputByName(text("out")), m->outputs[0]);
  // Inputs and outputs are searched separately: "a" names an input, so the search of the outputs
  // misses it.
  EXPECT_EQ(m->getOutputIdByName(text("a")), -1);
  EXPECT_EQ(m->inputs[0]->getModule(), m);
  EXPECT_EQ(m->outputs[1]->getModule(), m);
  EXPECT_STREQ(m->inputs[1]->getName()->chars(), "b");

  // Through the published wrappers a null or non-string name is refused before the search.
  EXPECT_EQ(callScript<int32_t>(m, "getInputIdByName", {cell(nullptr)}), 0);
  EXPECT_EQ(callScript<int32_t>(m, "getInputIdByName", {cell(m)}), 0);
  // A refused name gives 0, which is also the index of the first input, while a string that is
  // searched for and not found gives -1. A script cannot tell a refusal from a hit on input 0 by
  // the result alone.
  EXPECT_EQ(callScript<int32_t>(m, "getInputIdByName", {cell(text("zz"))}), -1);
  EXPECT_EQ(callScript<int32_t>(m, "getOutputIdByName", {cell(text("aux"))}), 1);
  EXPECT_EQ(callScript<KRO_Object*>(m, "getInputByName", {cell(text("a"))}), m->inputs[0]);
}

TEST_F(ModuleTest, TheModuleNameIsItsOwnString) {
  auto* m = object<TestModule>();
  m->setName(text("osc"));
  KRO_String* own = m->getName();
  ASSERT_NE(own, nullptr);
  EXPECT_STREQ(own->chars(), "osc");
  m->setName(text("lfo"));
  // The second setName changes the text inside the same string object, so a pointer taken from
  // getName earlier stays valid and shows the new name.
  EXPECT_EQ(m->getName(), own);
  EXPECT_STREQ(own->chars(), "lfo");
}

TEST_F(ModuleTest, ARepeatedInitIsIgnoredWithOneLine) {
  // The helper has already initialised the module, so both calls below are repeats, one direct and
  // one through the script wrapper.
  TestModule* m = module(TestModule::kConstant, 'a', 2, 1);
  SyInput* first = m->inputs[0];
  host.console.clear();
  m->initOnce();
  callScript<void>(m, "init", {});  // the script's entry takes the same guard
  EXPECT_EQ(host.console,
            "[---] SyModule::init: module already initialised, init ignored (class=\"TestModule\").\n"
            "[---] SyModule::init: module already initialised, init ignored (class=\"TestModule\").\n");
  EXPECT_EQ(m->inits, 1);
  EXPECT_EQ(m->numInputs, 2u);
  EXPECT_EQ(m->numOutputs, 1u);
  // The port object is the same one as before, so wires and pointers that refer to it still hold.
  EXPECT_EQ(m->inputs[0], first);
}

// Declaring past the allocated room declares nothing, and a second allocation keeps the ports.
TEST_F(ModuleTest, PortDeclarationStaysWithinItsArrays) {
  // Not initialised, so the test does the allocating and declaring that a module's init would
  // otherwise do.
  auto* m = object<TestModule>();
  m->allocInputs(1);
  SyInput* in = m->addInput("a", SYPORT_MODE_BE, -1.0f, 1.0f, 0.5f);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->getMode(), SYPORT_MODE_BE);
  EXPECT_EQ(in->getMinResetValue(), -1.0f);
  EXPECT_EQ(in->getResetValue(), 0.5f);
  EXPECT_EQ(in->getNumChannels(), 1);
  EXPECT_EQ(m->addInput("b", SYPORT_MODE_SE, 0.0f, 1.0f, 0.0f), nullptr);
  // The first allocation fixes the room at one input. Asking for four afterwards changes nothing,
  // which is why the next addInput is still refused.
  m->allocInputs(4);
  EXPECT_EQ(m->inputs[0], in);
  EXPECT_EQ(m->addInput("b", SYPORT_MODE_SE, 0.0f, 1.0f, 0.0f), nullptr);
  EXPECT_EQ(m->numInputs, 1u);
  EXPECT_EQ(m->addOutput("out", SYPORT_MODE_SE), nullptr);  // no room allocated
}

TEST_F(ModuleTest, ResetLeavesEveryPortInItsResetState) {
  TestModule* src = module(TestModule::kConstant, 'a');
  TestModule* m = module(TestModule::kConstant, 'b', 2, 1, 2);
  wire(src, 0, m, 1);
  m->inputs[0]->setLevel(2.0f);
  m->inputs[0]->setOffset(0.5f);
  m->inputs[0]->resetValue = 0.25f;
  m->inputs[1]->resetValue = -3.0f;
  m->outputs[0]->setOffset(0.125f);
  // Fills the output with a value that reset cannot produce here, so any element it skipped would
  // show up as 7.
  for (uint32_t k = 0; k < SyPort::kBufferSize; ++k) m->outputs[0]->buffer[k] = 7.0f;
  m->outputs[0]->value[1] = 7.0f;

  m->reset();
  // 2 x 0.25 + 0.5 = 1; the connected input gets its reset value as well.
  const float expected[2] = {1.0f, -3.0f};
  for (uint32_t i = 0; i < 2; ++i) {
    SyInput* in = m->inputs[i];
    EXPECT_EQ(in->value[0], expected[i]);
    EXPECT_EQ(in->value[1], expected[i]);
    EXPECT_EQ(in->prevValue[0], expected[i]);
    EXPECT_EQ(in->prevValue[1], expected[i]);
    for (uint32_t k = 0; k < SyPort::kBufferSize; ++k) ASSERT_EQ(in->buffer[k], expected[i]) << k;
  }
  // The output's value is silence passed through level and offset, 0 x level + 0.125, while its
  // buffer below is cleared to plain zeros without the offset.
  EXPECT_EQ(m->outputs[0]->value[0], 0.125f);
  EXPECT_EQ(m->outputs[0]->value[1], 0.125f);
  for (uint32_t k = 0; k < SyPort::kBufferSize; ++k) ASSERT_EQ(m->outputs[0]->buffer[k], 0.0f) << k;
  EXPECT_EQ(m->tickStamp, -2);
}

// a feeds b and c, both feed d, d feeds e; b and d form a loop.
TEST_F(ModuleTest, ResetVisitsEveryUpstreamModuleOnce) {
  TestModule* a = module(TestModule::kConstant, 'a');
  TestModule* b = module(TestModule::kPassPlusOne, 'b', 2);
  TestModule* c = module(TestModule::kPassPlusOne, 'c');
  TestModule* d = module(TestModule::kPassPlusOne, 'd', 2);
  TestModule* e = module(TestModule::kPassPlusOne, 'e');
  wire(a, 0, b, 0);
  wire(a, 0, c, 0);
  wire(b, 0, d, 0);
  wire(c, 0, d, 1);
  // Closes the loop between b and d. The upstream walk has to recognise modules it has already
  // visited, or it would not end.
  wire(d, 0, b, 1);
  wire(d, 0, e, 0);
  // The walk goes from d to b and c, and from both of them to a, which must still be reset once.
  // The module e only reads from d, so it lies downstream and keeps its first stamp.
  d->reset();
  EXPECT_EQ(a->resets, 1);
  EXPECT_EQ(b->resets, 1);
  EXPECT_EQ(c->resets, 1);
  EXPECT_EQ(d->resets, 1);
  EXPECT_EQ(e->resets, 0);
  EXPECT_EQ(e->tickStamp, -1);
}

TEST_F(ModuleTest, TheDefaultComputeStepSaysItWasCalled) {
  auto* m = object<SyModule>();
  testing::internal::CaptureStdout();
  // Called twice to show that the notice is repeated on each call and not limited to the first. It
  // goes to standard output, unlike the notice about a repeated init, which goes to the host's
  // console.
  m->doCalc(1);
  m->doCalc(1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[~~~] SyModule::doCalc: NO-OP default implementation called! (class=\"SyModule\")\n"
            "[~~~] SyModule::doCalc: NO-OP default implementation called! (class=\"SyModule\")\n");
}

TEST_F(ModuleTest, TheDefaultRecordIsTheVersionWordZero) {
  auto* m = object<TestModule>();
  RecordingStream stream;
  EXPECT_EQ(m->saveStream(&stream), 1);
  EXPECT_EQ(stream.written, std::vector<uint16_t>{0});

  EXPECT_EQ(m->readStream(&stream), 1);
  // Version 0 was accepted just above. Any other version means a record the default reader does
  // not know, so it reports failure with 0.
  stream.toRead = 1;
  testing::internal::CaptureStdout();
  EXPECT_EQ(m->readStream(&stream), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[---] SyModule::readStream: default implementation called but version(1) != 0.\n");
  EXPECT_EQ(stream.reads, 2);  // nothing read after the version

  // An object that is no stream reads as version 0; a null one likewise.
  EXPECT_EQ(m->readStream(text("x")), 1);
  EXPECT_EQ(m->readStream(nullptr), 1);
  EXPECT_EQ(m->saveStream(nullptr), 1);
}

// The slots after the object base, in the order host and subclasses rely on.
TEST_F(ModuleTest, AddedOperationsFollowTheObjectBase) {
  // The slots below are counted from this one. A virtual member inserted between two of them moves
  // all later ones by one, and a caller built for the old order would then reach the wrong
  // function.
  const size_t last = slotOf(&KRO_Object::kroGetSignalStringList);
  EXPECT_EQ(slotOf(&KRO_Object::kroQueryInterfaces), 2u);  // after the two destructor slots
  EXPECT_EQ(slotOf(&SyModule::setName), last + 1);
  EXPECT_EQ(slotOf(&SyModule::getName), last + 2);
  EXPECT_EQ(slotOf(&SyModule::getNumInputs), last + 3);
  EXPECT_EQ(slotOf(&SyModule::getNumOutputs), last + 4);
  EXPECT_EQ(slotOf(&SyModule::init), last + 5);
  EXPECT_EQ(slotOf(&SyModule::reset), last + 6);
  EXPECT_EQ(slotOf(&SyModule::doCalc), last + 7);
  EXPECT_EQ(slotOf(&SyModule::doCalcBlock), last + 8);
  EXPECT_EQ(slotOf(&SyModule::saveStream), last + 9);
  EXPECT_EQ(slotOf(&SyModule::readStream), last + 10);
  EXPECT_EQ(slotOf(&SyModule::setTickDuration), last + 11);
  // SyInput has its own table on the same object base, so its count starts again at last + 1. A
  // virtual member added by a class in between would shift both slots.
  EXPECT_EQ(slotOf(&SyInput::connect), last + 1);
  EXPECT_EQ(slotOf(&SyInput::disconnect), last + 2);
}

TEST_F(ModuleTest, TheMethodTableStartsWithTheOperatorAndKeepsItsOrder) {
  KRO_Object* t = plexa::findTemplate("SyModule");
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->kroMethodGetNum(), 30u);
  const char* const* names = t->kroMethodGetNames();
  EXPECT_STREQ(names[0], "operator");
  EXPECT_STREQ(names[1], "setName");
  EXPECT_STREQ(names[19], "init");
  EXPECT_STREQ(names[21], "calc");
  EXPECT_STREQ(names[22], "calcBlock");
  EXPECT_STREQ(names[29], "setTickDuration");
  // Return types and parameter types use the same index as the names, so moving a method means
  // moving its entry in each table.
  EXPECT_EQ(t->kroMethodGetReturnTypes()[13], uint32_t(KRO_TYPE_OBJECT));  // getInputByName
  EXPECT_STREQ(t->kroMethodGetParameterObjectTypes()[13][0], "String");
}

TEST_F(ModuleTest, DestructionDeletesPortsAndNameThroughTheHost) {
  TestModule* src = module(TestModule::kConstant, 'a');
  // Made directly through the host, since this test deletes it by hand. The input count must be
  // set before initOnce, which declares the ports.
  auto* m = static_cast<TestModule*>(host.hostNewObject(TestModule::sClassId));
  m->inputCount = 2;
  m->initOnce();
  m->setName(text("m"));
  wire(src, 0, m, 0);
  // Both counts are taken after the wire and the name exist, so the difference covers everything
  // the module owns: 1 module + 3 ports + 3 port names + 1 module name + 1 wire = 9.
  const uint32_t live = object_counter;
  const int deletions = host.deletions;
  host.hostDeleteObject(m);
  // The module, three ports with their names, the module's name and one wire.
  EXPECT_EQ(object_counter, live - 9);
  // The host's deletions rise by the same nine, so each of these objects was released through the
  // host and none by other means.
  EXPECT_EQ(host.deletions, deletions + 9);
  // Deleting the input also takes its wire out of the source's list of readers, which would
  // otherwise keep a dangling pointer.
  EXPECT_EQ(src->firstReader, nullptr);
}

// The source goes first: the wire stays with its input, without a source, and carries nothing.
TEST_F(ModuleTest, DeletingASourceThatStillFeedsAnInputSilencesTheWire) {
  TestModule* src = module(TestModule::kConstant, 'a');
  src->constant[0] = 0.75f;
  TestModule* other = module(TestModule::kConstant, 'c');
  other->constant[0] = 0.25f;
  TestModule* dst = module(TestModule::kRecorder, 'b');
  SyConnection* c = wire(src, 0, dst, 0);
  wire(other, 0, dst, 0);
  dst->calc(1, 1);
  EXPECT_EQ(dst->inputs[0]->value[0], 1.0f);

  host.hostDeleteObject(src);
  forget(src);
  // Inputs own their wires. Deleting the source only clears the wire's module, so the input still
  // counts two wires and c can still be used.
  EXPECT_EQ(dst->inputs[0]->getNumConnections(), 2);
  EXPECT_EQ(c->getModule(), nullptr);
  EXPECT_EQ(c->getOutputId(), 0);

  dst->calc(2, 1);
  EXPECT_EQ(dst->inputs[0]->value[0], 0.25f);
  dst->calcBlock(3, 16);
  EXPECT_EQ(dst->inputs[0]->buffer[15], 0.25f);
  dst->reset();
  EXPECT_EQ(dst->resets, 1);
  // The reset passes over the wire without a source and still reaches the module behind the other
  // one.
  EXPECT_EQ(other->resets, 1);
  // Disconnecting has to work without a source, when there is no list of readers left to unlink
  // the wire from.
  dst->inputs[0]->disconnect(c);
  EXPECT_EQ(dst->inputs[0]->getNumConnections(), 1);
}

// A module feeding itself, deleted: its own wires go with its inputs, in either order.
TEST_F(ModuleTest, DeletingAModuleInALoopLeavesNoWireBehind) {
  TestModule* a = module(TestModule::kPassPlusOne, 'a');
  TestModule* b = module(TestModule::kPassPlusOne, 'b');
  // Between them the three wires cover each case: a to itself, a as the source of b, and a as the
  // reader of b.
  wire(a, 0, a, 0);
  wire(a, 0, b, 0);
  wire(b, 0, a, 0);
  host.hostDeleteObject(a);
  forget(a);
  // The wire from b to a belonged to a's input and went with it, so b has no reader left. The wire
  // from a to b belongs to b and stays, with its source cleared.
  EXPECT_EQ(b->firstReader, nullptr);
  EXPECT_EQ(b->inputs[0]->connections->module, nullptr);
  b->calc(1, 1);
  // The remaining wire adds nothing, so b computes 0 + 1.
  EXPECT_EQ(b->outputs[0]->value[0], 1.0f);
}

}  // namespace
