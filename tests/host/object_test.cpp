// The object base: counting, default operators, hash fallback, class-name probing on a stream,
// pooled deletion and the positions of the virtual operations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "support/TestClasses.h"
#include "support/StandInHost.h"

namespace {

TEST(ObjectBase, CounterReturnsToItsStartAfterCreateAndDestroy) {
  StandInHost host;
  const uint32_t start = object_counter;
  auto* a = new KRO_Object();
  auto* s = new KRO_String();
  EXPECT_EQ(object_counter, start + 2);
  EXPECT_EQ(a->liveTag, KRO_LIVE_TAG);
  delete a;
  delete s;
  EXPECT_EQ(object_counter, start);
}

TEST(ObjectBase, DestructionMarksTheObjectDead) {
  StandInHost host;
  alignas(KRO_Object) unsigned char memory[sizeof(KRO_Object)];
  auto* o = new (memory) KRO_Object();
  o->poolSlot[0] = 5;
  o->~KRO_Object();
  EXPECT_EQ(o->liveTag, KRO_DEAD_TAG);
  EXPECT_EQ(o->poolSlot[0], 0u);
}

// Codes 6 to 13 of the default operator, for distinct objects with nonzero class ids, for an
// object compared with itself, and for class id 0 against null.
TEST(ObjectBase, DefaultOperatorCodes) {
  StandInHost host;
  KRO_Object a, b, zero;
  a.classId = 7;
  b.classId = 9;
  zero.classId = 0;
  struct Case {
    KRO_Object* self;
    KRO_Object* other;
    int32_t code;
    bool writes;
    int32_t expected;
  } cases[] = {
      {&a, &b, 8, true, 0},     {&a, &b, 9, true, 1},        {&a, &a, 8, true, 1},
      {&a, &a, 9, true, 0},     {&zero, nullptr, 8, true, 1}, {&zero, nullptr, 9, true, 0},
      {&a, nullptr, 8, true, 0}, {&zero, &b, 8, true, 0},     {&a, &b, 10, true, 0},
      {&a, &b, 11, true, 0},    {&a, &b, 12, true, 0},       {&a, &b, 13, true, 0},
      {&a, &b, 7, false, 0},    {&a, &b, 6, false, 0},       {&a, &b, 14, false, 0},
      {&a, &b, 0, false, 0},    {&a, &b, 23, false, 0},
  };
  for (const Case& c : cases) {
    KRO_Value result;
    result.type = 99;
    result.value.i = 12345;
    result.ownsValue = 77;
    c.self->kroOperator(c.code, c.other, &result);
    SCOPED_TRACE(c.code);
    if (c.writes) {
      EXPECT_EQ(result.type, KRO_Value::INT);
      EXPECT_EQ(result.value.i, c.expected);
      EXPECT_EQ(result.ownsValue, 0u);
    } else {
      EXPECT_EQ(result.type, 99u);
      EXPECT_EQ(result.value.i, 12345);
    }
  }
}

// A stream that counts deserialisation: code 6 reaches kroDeserialize only for streams.
class CountingStream : public KRO_Object {
 public:
  uint32_t kroIsStream() override { return 1; }
};
class Deserializable : public KRO_Object {
 public:
  uint32_t kroDeserialize(KRO_Object* stream, uint32_t flags) override {
    lastStream = stream;
    lastFlags = flags;
    return 1;
  }
  KRO_Object* lastStream = nullptr;
  uint32_t lastFlags = 0;
};

TEST(ObjectBase, OperatorSixDeserializesFromStreamsOnly) {
  StandInHost host;
  Deserializable d;
  CountingStream stream;
  KRO_Object notAStream;
  KRO_Value result;
  d.kroOperator(6, &notAStream, &result);
  EXPECT_EQ(d.lastStream, nullptr);
  d.kroOperator(6, &stream, &result);
  EXPECT_EQ(d.lastStream, &stream);
  EXPECT_EQ(d.lastFlags, 1u);
}

TEST(ObjectBase, HashAccessFallsBackToArrayAccessWithTheKeyAsInteger) {
  StandInHost host;
  IndexRecorder r;
  KRO_Value out;
  // The stand-in host's strings scan nothing themselves, so give the key a scanner.
  class IntKey : public KRO_String {
   public:
    uint32_t kroScanI(int32_t* v) override {
      *v = std::atoi(chars());
      return 1;
    }
  } key;
  key.copy("7");
  r.kroHashGet(nullptr, &key, &out);
  EXPECT_EQ(r.lastIndex, 7u);

  r.kroHashGet(nullptr, nullptr, &out);
  EXPECT_EQ(r.lastIndex, 0u);

  KRO_Object notAString;
  notAString.classId = 3;
  r.lastIndex = 99;
  r.kroHashGet(nullptr, reinterpret_cast<KRO_String*>(&notAString), &out);
  EXPECT_EQ(r.lastIndex, 0u);

  r.lastIndex = 99;
  r.kroHashSet(nullptr, &key, &out);
  EXPECT_EQ(r.lastIndex, 7u);
}

// A stream that holds one string and remembers seeks.
class OneStringStream : public KRO_Object {
 public:
  explicit OneStringStream(const char* text) : text_(text) {}
  int32_t kroStreamReadString(KRO_String* s, uint32_t maxLength) override {
    EXPECT_EQ(maxLength, 64u);
    s->copy(text_);
    offset += s->length;
    return int32_t(s->length);
  }
  void kroStreamSeek(int32_t delta, uint32_t mode) override {
    lastSeekMode = mode;
    offset += delta;
  }
  int32_t offset = 0;
  uint32_t lastSeekMode = 99;

 private:
  const char* text_;
};

TEST(ObjectBase, CanDeserializeClassMovesBackOnMismatchAndAlwaysDeletesItsTemporary) {
  StandInHost host;
  TestGadget gadget;
  {
    OneStringStream stream("TestGadget");
    const uint32_t live = object_counter;
    const int deletions = host.deletions;
    EXPECT_EQ(gadget.kroCanDeserializeClass(&stream), 1u);
    EXPECT_EQ(stream.offset, 11);  // stays after the name
    EXPECT_EQ(host.deletions, deletions + 1);
    EXPECT_EQ(object_counter, live);
  }
  {
    OneStringStream stream("OtherName");
    const uint32_t live = object_counter;
    const int deletions = host.deletions;
    EXPECT_EQ(gadget.kroCanDeserializeClass(&stream), 0u);
    EXPECT_EQ(stream.offset, 0);  // moved back by "OtherName" and its zero: 10 bytes
    EXPECT_EQ(stream.lastSeekMode, 1u);
    EXPECT_EQ(host.deletions, deletions + 1);
    EXPECT_EQ(object_counter, live);
  }
}

TEST(ObjectBase, NewPooledFallsBackToNewObject) {
  StandInHost host;
  TestGadget templ;
  templ.classId = 200;  // a class the host does not know: its pool answers null
  KRO_Object* made = templ.kroNewPooled(nullptr, 0);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->classId, 200u);
  EXPECT_EQ(made->poolSlot[0], 0u);
  EXPECT_STREQ(made->kroClassName(), "TestGadget");
  delete made;
}

TEST(ObjectBase, DeletingAPooledObjectKeepsItsMemoryAndSaysSo) {
  StandInHost host;
  void* memory = std::malloc(sizeof(KRO_Object));
  auto* o = new (memory) KRO_Object();
  o->poolSlot[0] = 0x1234;
  o->poolSlot[1] = 0xABCDEF01;
  testing::internal::CaptureStdout();
  delete o;
  std::fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "[---] delete: object is pooled (handle=00001234:abcdef01)!!\n");
  // The memory was kept: the destructor ran (dead tag), the block is still ours to free.
  EXPECT_EQ(o->liveTag, KRO_DEAD_TAG);
  std::free(memory);
}

TEST(ObjectBase, InstanceOfReadsTheMatrix) {
  StandInHost host;
  KRO_Object a, b;
  a.classId = 70;
  b.classId = 71;
  host.isa[70][71] = 1;
  EXPECT_EQ(a.kroInstanceOf(&b), 1u);
  EXPECT_EQ(b.kroInstanceOf(&a), 0u);
  EXPECT_EQ(a.kroInstanceOf(&a), 1u);
  EXPECT_EQ(a.kroInstanceOf(nullptr), 0u);
}

// The host calls operations by position. Itanium pointers to virtual members hold 1 + the byte
// offset of the slot; a destructor takes two slots.
template <class F>
size_t slotOf(F member) {
  ptrdiff_t words[2];
  static_assert(sizeof(member) == sizeof(words));
  std::memcpy(words, &member, sizeof words);
  return size_t(words[0] - 1) / sizeof(void*);
}

TEST(ObjectBase, VirtualOperationsKeepTheirSlots) {
  EXPECT_EQ(slotOf(&KRO_Object::kroQueryInterfaces), 2u);
  EXPECT_EQ(slotOf(&KRO_Object::kroPoolGetPriority), 27u);
  EXPECT_EQ(slotOf(&KRO_Object::kroCopy), 35u);
  EXPECT_EQ(slotOf(&KRO_Object::kroTensorRank), 59u);
  EXPECT_EQ(slotOf(&KRO_Object::kroIsStream), 66u);
  EXPECT_EQ(slotOf(&KRO_Object::kroStreamWriteI64), 99u);
  EXPECT_EQ(slotOf(&KRO_Object::kroSerializeClassName), 113u);
  EXPECT_EQ(slotOf(&KRO_Object::kroIteratorInit), 129u);
  EXPECT_EQ(slotOf(&KRO_Object::kroArrayNew), 145u);
  EXPECT_EQ(slotOf(&KRO_Object::kroHashSet), 177u);
  EXPECT_EQ(slotOf(&KRO_Object::kroMetaClassName), 185u);
  EXPECT_EQ(slotOf(&KRO_Object::kroGetSignalStringList), 201u);
}

TEST(HostPrintf, IsBoundedToItsBuffer) {
  struct Capture : StandInHost {
    void hostPrint(const char* text) override { length = std::strlen(text); }
    size_t length = 0;
  } host;
  std::string big(200000, 'x');
  host.printf("%s", big.c_str());
  EXPECT_EQ(host.length, KRO_Host::kPrintBufferSize - 1);
  host.length = 42;
  host.printf(nullptr);
  EXPECT_EQ(host.length, 42u);
}

}  // namespace
