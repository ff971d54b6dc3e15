// Ports, inputs and connections: their settings, the refresh of an unconnected input and the
// bookkeeping of wires.
#include <cmath>

#include "TestModule.h"

namespace {

using PortTest = GraphTest;

// The compile-time check of index enums against port tables: exact names, every row, in order.
constexpr PortSpec kTwoInputs[] = {
    {"smp", SYPORT_MODE_SE, -1.0f, 1.0f, 0.0f},
    {"drive", SYPORT_MODE_BE, 1.0f, 16.0f, 1.0f},
};
constexpr OutputSpec kOneOutput[] = {{"smp", SYPORT_MODE_SE}};
// The list pairs each index with the name expected in that row and is checked during the build, so
// a port table that is reordered or extended without its index enum does not compile.
static_assert(syPortsAre(kTwoInputs, {{0, "smp"}, {1, "drive"}}));
static_assert(syPortsAre(kOneOutput, {{0, "smp"}}));
// The negated checks show that the helper can fail at all; one that accepted everything would
// still pass the two above.
static_assert(!syPortsAre(kTwoInputs, {{1, "drive"}, {0, "smp"}}));  // an index off its row
static_assert(!syPortsAre(kTwoInputs, {{0, "smp"}, {1, "driv"}}));   // a prefix is not the name
static_assert(!syPortsAre(kTwoInputs, {{0, "smp"}, {1, "drives"}}));
static_assert(!syPortsAre(kTwoInputs, {{0, "Smp"}, {1, "drive"}}));  // names are case-sensitive
static_assert(!syPortsAre(kTwoInputs, {{0, "smp"}}));                // a row left unchecked
static_assert(!syPortsAre(kOneOutput, {{0, "smp"}, {1, "sync"}}));   // an index beyond the table

// An input created on its own, not through addInput, has no name and no module. Its buffer exists
// from the start and is zeroed.
TEST_F(PortTest, NewInputHasItsInitialState) {
  auto* in = object<SyInput>();
  ASSERT_NE(in->buffer, nullptr);
  for (uint32_t k = 0; k < SyPort::kBufferSize; ++k) ASSERT_EQ(in->buffer[k], 0.0f) << k;
  EXPECT_EQ(in->getInterpol(), 1.0f);
  EXPECT_EQ(in->getMinResetValue(), 0.0f);
  EXPECT_EQ(in->getMaxResetValue(), 127.0f);
  EXPECT_EQ(in->getClampMode(), SYINPUT_CLAMP_NONE);
  EXPECT_EQ(in->getResetValue(), 0.0f);
  EXPECT_EQ(in->getNumConnections(), 0);
  EXPECT_EQ(in->getLevel(), 1.0f);
  EXPECT_EQ(in->getOffset(), 0.0f);
  EXPECT_EQ(in->getNumChannels(), 1);
  EXPECT_EQ(in->getMode(), SYPORT_MODE_SE);
  EXPECT_EQ(in->getName(), nullptr);
  EXPECT_EQ(in->getModule(), nullptr);
  EXPECT_EQ(in->getMinLevel(), 0.0f);
  EXPECT_EQ(in->getMaxLevel(), 2.0f);
  EXPECT_EQ(in->getMinOffset(), -1.0f);
  EXPECT_EQ(in->getMaxOffset(), 1.0f);
}

TEST_F(PortTest, ChannelCountIsReadUnsignedAndLimitedToTwo) {
  auto* p = object<SyOutput>();
  // -1 read as unsigned is 4294967295 and is cut to 2 like any count above it. Zero is not raised
  // to one but stored.
  const struct { int32_t given; int32_t stored; } cases[] = {{5, 2}, {-1, 2}, {0, 0}, {1, 1}, {2, 2}};
  for (const auto& c : cases) {
    p->setNumChannels(c.given);
    EXPECT_EQ(p->getNumChannels(), c.stored) << c.given;
  }
}

TEST_F(PortTest, InterpolOutsideTheOpenUnitRangeMeansNone) {
  auto* in = object<SyInput>();
  const struct { float given; float stored; } cases[] = {
      {0.0f, 1.0f}, {1.5f, 1.0f}, {-0.2f, 1.0f}, {NAN, 1.0f}, {0.25f, 0.25f}, {1.0f, 1.0f}};
  for (const auto& c : cases) {
    // A known 0.5 goes in first. A refused value must replace it with 1, meaning no smoothing, so
    // a setter that merely kept the old setting would fail. NaN ends at 1 too, unlike the mix
    // rate, where NaN leaves the old value.
    in->setInterpol(0.5f);
    in->setInterpol(c.given);
    EXPECT_EQ(in->getInterpol(), c.stored) << c.given;
  }
}

// Without a wire nothing else would supply a signal, so the setter itself writes level x reset
// value + offset to both channels, their previous values and the whole buffer.
TEST_F(PortTest, ResetValueRefreshesOnlyAnUnconnectedInput) {
  TestModule* src = module(TestModule::kConstant, 'a');
  auto* in = object<SyInput>();
  in->setLevel(2.0f);
  in->setOffset(0.1f);
  in->setResetValue(0.5f);
  // 2 x 0.5 + 0.1 in double, rounded to float.
  const float v = 1.1f;
  EXPECT_EQ(in->value[0], v);
  EXPECT_EQ(in->value[1], v);
  EXPECT_EQ(in->prevValue[0], v);
  EXPECT_EQ(in->prevValue[1], v);
  for (uint32_t k = 0; k < SyPort::kBufferSize; ++k) ASSERT_EQ(in->buffer[k], v) << k;

  ASSERT_NE(in->connect(src, 0), nullptr);
  // With a wire present only the setting changes. A refresh would have given 2 x 0.25 + 0.1 = 0.6,
  // but the values and the buffer still hold 1.1.
  in->setResetValue(0.25f);
  EXPECT_EQ(in->getResetValue(), 0.25f);
  EXPECT_EQ(in->value[0], v);
  EXPECT_EQ(in->buffer[SyPort::kBufferSize - 1], v);
}

// Every refusal returns null and adds no wire, so the count is still 0 after all five. The source
// has two outputs, which makes 1 the highest valid index.
TEST_F(PortTest, ConnectRefusesWhatIsNotAnOutputOfAModule) {
  TestModule* src = module(TestModule::kConstant, 'a', 0, 2);
  auto* in = object<SyInput>();
  EXPECT_EQ(in->connect(src, 2), nullptr);  // equal to the output count
  EXPECT_EQ(in->connect(src, -1), nullptr);  // read as unsigned
  EXPECT_EQ(in->connect(nullptr, 0), nullptr);
  EXPECT_EQ(in->connect(object<SyOutput>(), 0), nullptr);  // not a module
  EXPECT_EQ(in->connect(text("x"), 0), nullptr);
  EXPECT_EQ(in->getNumConnections(), 0);

  // A new wire passes the signal unchanged, with level 1 and offset 0, until its settings are
  // altered.
  SyConnection* c = in->connect(src, 1);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->getModule(), src);
  EXPECT_EQ(c->getOutputId(), 1);
  EXPECT_EQ(c->getLevel(), 1.0f);
  EXPECT_EQ(c->getOffset(), 0.0f);
  EXPECT_EQ(c->getUiObject(), nullptr);
  EXPECT_EQ(c->getUiAutoLayout(), 0);
}

// A new wire goes to the head of the list, so each connect moves the existing wires up by one:
// first has index 0, then 1, then 2. An index is therefore no lasting handle to a wire; the
// pointer is.
TEST_F(PortTest, ConnectionsAreListedNewestFirst) {
  TestModule* src = module(TestModule::kConstant, 'a');
  auto* in = object<SyInput>();
  SyConnection* first = in->connect(src, 0);
  SyConnection* second = in->connect(src, 0);  // the same output again: a second wire
  SyConnection* third = in->connect(src, 0);
  EXPECT_EQ(in->getNumConnections(), 3);
  EXPECT_EQ(in->getConnectionById(0), third);
  EXPECT_EQ(in->getConnectionById(1), second);
  EXPECT_EQ(in->getConnectionById(2), first);
  EXPECT_EQ(in->getConnectionById(3), nullptr);
  EXPECT_EQ(in->getConnectionById(-1), nullptr);
}

TEST_F(PortTest, DisconnectRemovesOnlyItsOwnConnections) {
  TestModule* src = module(TestModule::kConstant, 'a');
  auto* in1 = object<SyInput>();
  auto* in2 = object<SyInput>();
  SyConnection* c1 = in1->connect(src, 0);
  SyConnection* c2 = in2->connect(src, 0);
  const int before = host.deletions;

  // Both wires read the same output, but c2 is in the list of in2. in1 does not find it among its
  // own and leaves it alone; null and an object of another class are ignored in the same way.
  in1->disconnect(c2);
  in1->disconnect(nullptr);
  in1->disconnect(src);  // not a connection
  EXPECT_EQ(in1->getNumConnections(), 1);
  EXPECT_EQ(in2->getNumConnections(), 1);
  EXPECT_EQ(host.deletions, before);

  // This unlinks the wire and deletes it through the host, so c1 must not be used afterwards.
  in1->disconnect(c1);
  EXPECT_EQ(in1->getNumConnections(), 0);
  EXPECT_EQ(in2->getConnectionById(0), c2);
  EXPECT_EQ(host.deletions, before + 1);
}

TEST_F(PortTest, ReplaceSourceWithANonModuleLeavesTheWireWithoutASource) {
  TestModule* a = module(TestModule::kConstant, 'a', 0, 2);
  TestModule* b = module(TestModule::kConstant, 'b', 0, 1);
  auto* in = object<SyInput>();
  SyConnection* c = in->connect(a, 1);
  // 0x10005 keeps only its low 16 bits, 5, although b has a single output. connect would have
  // refused that index.
  c->replaceSource(b, 0x10005);  // low 16 bits; the index is not checked
  EXPECT_EQ(c->getModule(), b);
  EXPECT_EQ(c->getOutputId(), 5);
  // A string is no module, so the source becomes null. The output index falls back to 0 and does
  // not take the 1 passed with it.
  c->replaceSource(text("b"), 1);
  EXPECT_EQ(c->getModule(), nullptr);
  EXPECT_EQ(c->getOutputId(), 0);
  c->replaceSource(nullptr, 1);
  EXPECT_EQ(c->getModule(), nullptr);
  // Losing its source does not remove a wire: it stays in the input's list until it is
  // disconnected or the input is deleted.
  EXPECT_EQ(in->getNumConnections(), 1);
}

TEST_F(PortTest, NamesAreCopiedIntoTheirOwnString) {
  auto* p = object<SyOutput>();
  p->setName(text("left"));
  KRO_String* own = p->getName();
  ASSERT_NE(own, nullptr);
  EXPECT_STREQ(own->chars(), "left");
  // The new text is longer than the old one, so the string has to take it in while remaining the
  // same object.
  p->setName(text("right"));
  EXPECT_EQ(p->getName(), own);
  EXPECT_STREQ(own->chars(), "right");
}

// These setters check nothing. A caller that needs a sensible range or a known mode has to see to
// it before the call.
TEST_F(PortTest, UserInterfaceFieldsAndHintsAreStoredUnchanged) {
  TestModule* src = module(TestModule::kConstant, 'a');
  auto* in = object<SyInput>();
  SyConnection* c = in->connect(src, 0);
  c->setUiPositionX(3.5f);
  c->setUiPositionY(-2.0f);
  c->setUiAutoLayout(7);
  c->setUiObject(src);
  c->setMinLevel(-4.0f);
  c->setMaxOffset(9.0f);
  EXPECT_EQ(c->getUiPositionX(), 3.5f);
  EXPECT_EQ(c->getUiPositionY(), -2.0f);
  EXPECT_EQ(c->getUiAutoLayout(), 7);
  EXPECT_EQ(c->getUiObject(), src);
  EXPECT_EQ(c->getMinLevel(), -4.0f);
  EXPECT_EQ(c->getMaxOffset(), 9.0f);
  in->setMinResetValue(5.0f);  // no check that min <= max
  in->setMaxResetValue(-5.0f);
  // The mode is kept as given although the last published clamp constant, SYINPUT_CLAMP_TANH2, is
  // 4.
  in->setClampMode(99);
  EXPECT_EQ(in->getMinResetValue(), 5.0f);
  EXPECT_EQ(in->getMaxResetValue(), -5.0f);
  EXPECT_EQ(in->getClampMode(), 99);
}

// Deleting an input deletes its wires; a wire never deletes its source or its uiObject.
TEST_F(PortTest, DestroyingAnInputDeletesItsConnectionsOnly) {
  TestModule* src = module(TestModule::kConstant, 'a');
  // Created through the host directly, since the test deletes the input itself.
  auto* in = static_cast<SyInput*>(host.hostNewObject(SyInput::sClassId));
  in->connect(src, 0)->setUiObject(src);
  in->connect(src, 0);
  const uint32_t live = object_counter;
  host.hostDeleteObject(in);
  EXPECT_EQ(object_counter, live - 3);  // the input and its two wires
  // The deleted wires must also leave the reader list of their source, or src would keep pointers
  // to freed connections.
  EXPECT_EQ(src->firstReader, nullptr);
  // src was both the source of the wires and the uiObject of one, and it is still alive: a wire
  // owns neither.
  EXPECT_EQ(src->liveTag, KRO_LIVE_TAG);
}

TEST_F(PortTest, ClassesPublishTheirConstants) {
  KRO_Object* port = plexa::findTemplate("SyPort");
  KRO_Object* input = plexa::findTemplate("SyInput");
  ASSERT_NE(port, nullptr);
  ASSERT_NE(input, nullptr);
  ASSERT_EQ(port->kroConstantGetNum(), 2u);
  // Constant names and values are parallel tables, with integer values in the i member of each
  // cell. The counts are asserted before any entry is read, so a shorter table stops the test
  // instead of being read past its end.
  EXPECT_STREQ(port->kroConstantGetNames()[1], "SYPORT_MODE_BE");
  EXPECT_EQ(port->kroConstantGetValues().cells[1].i, 1);
  ASSERT_EQ(input->kroConstantGetNum(), 5u);
  EXPECT_STREQ(input->kroConstantGetNames()[4], "SYINPUT_CLAMP_TANH2");
  EXPECT_EQ(input->kroConstantGetValues().cells[4].i, 4);
  // The input's table holds its own methods only, connect among them.
  ASSERT_EQ(input->kroMethodGetNum(), 21u);
  EXPECT_STREQ(input->kroMethodGetNames()[15], "connect");
  // SyOutput lists one method although it is also a SyPort, whose 20 are listed under that class
  // alone. A lookup by name therefore has to go through the template of the class that declares
  // the method.
  EXPECT_EQ(plexa::findTemplate("SyOutput")->kroMethodGetNum(), 1u);
  EXPECT_EQ(plexa::findTemplate("SyConnection")->kroMethodGetNum(), 24u);
  EXPECT_EQ(port->kroMethodGetNum(), 20u);
}

TEST_F(PortTest, TheIsAMatrixKnowsTheKindsOfPort) {
  auto* in = object<SyInput>();
  auto* out = object<SyOutput>();
  EXPECT_TRUE(kroIsA(in, SyPort::sClassId));
  EXPECT_TRUE(kroIsA(out, SyPort::sClassId));
  // Being a port of one kind does not make an object the other kind, and a port is never taken for
  // a module; connect depends on that last distinction when it refuses an output object as its
  // source.
  EXPECT_FALSE(kroIsA(in, SyOutput::sClassId));
  EXPECT_FALSE(kroIsA(in, SyModule::sClassId));
}

}  // namespace
