// The exported object functions and their member twins, through the reference host: forwards,
// narrowed and widened scalars, context-free access, checked object arguments, byte transfers,
// tables delivered as host arrays (including running out of objects half way), and the
// exported names of the loaded plugin. Then the helper classes of the component interface.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "PluginLoader.h"
#include "ReferenceHost.h"
#include "script/ObjectFunctions.h"
#include "script/Registry.h"
#include "support/StandInHost.h"

// Entry points of the library linked into this program, which the fixture calls around each test.
// The export test further down loads the plugin separately and does not use them.
extern "C" void KRO_Init(KRO_Host* host);
extern "C" void KRO_Exit(KRO_Host* host);

namespace {

using plexa::runtime::PluginLoader;
using plexa::runtime::ReferenceHost;

// A script class with a three-entry table (the operator entry, an int setter, a float getter)
// and no constants.
class ThreeMethods : public plexa::ScriptClass<ThreeMethods, KRO_Object> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<ThreeMethods>);

  void setLevel(int32_t v) { level = v; }
  float getScale() { return 0.5f; }
  int32_t level = 0;
};

}  // namespace

// The order here fixes the table indexes. The operator entry comes first by itself, then setLevel
// at 1 and getScale at 2, which is why the tests below expect parameter counts 2, 1, 0 and return
// types 4, 0, 2.
PLEXA_CLASS_INFO(ThreeMethods,
                 plexa::methodTable(plexa::method<&ThreeMethods::setLevel>("setLevel"),
                                    plexa::method<&ThreeMethods::getScale>("getScale")),
                 plexa::constantTable())

namespace {

// Records the operation it was reached through and what it was handed; answers 7, so that a
// forwarded result is told from a refusal.
class Probe : public KRO_Object {
 public:
  // Has to differ from both refusal values used below, 0 and -1.
  static constexpr uint32_t kAnswer = 7;
  // One recorded call. The index field is shared: depending on the operation it holds an element
  // index, a byte count, a mode, an access key or an operator code.
  struct Call {
    std::string op;
    const void* arg;
    uint32_t index;
    void* context;  // kNoContext unless the operation takes one
    int64_t integer = 0;
    double real = 0.0;
  };
  // A non-null marker, so that a context handed over as null can be told from an operation that
  // takes no context. It is only compared, not dereferenced.
  static inline void* const kNoContext = reinterpret_cast<void*>(1);

  uint32_t kroScanI(int32_t* v) override { return answer("kroScanI", v); }
  uint32_t kroScanI64(int64_t* v) override { return answer("kroScanI64", v); }
  uint32_t kroScanF32(float* v) override { return answer("kroScanF32", v); }
  uint32_t kroScanF64(double* v) override { return answer("kroScanF64", v); }
  uint32_t kroToString(KRO_String* s) const override { return answer("kroToString", s); }
  // Of the numeric arguments of the string and buffer transfers only the byte count is recorded;
  // offsets are dropped.
  int32_t kroStreamReadString(KRO_String* s, uint32_t n) override {
    return answer("kroStreamReadString", s, n);
  }
  int32_t kroStreamReadLine(KRO_String* s, uint32_t n) override { return answer("kroStreamReadLine", s, n); }
  int32_t kroStreamWriteString(KRO_String* s, uint32_t, uint32_t n) override {
    return answer("kroStreamWriteString", s, n);
  }
  void kroGetSignalStringList(KRO_String* s) override { add("kroGetSignalStringList", s); }
  uint32_t kroStreamOpenLocal(const char* path, int32_t mode) override {
    return answer("kroStreamOpenLocal", path, uint32_t(mode));
  }
  uint32_t kroStreamOpenLogic(const char* name) override { return answer("kroStreamOpenLogic", name); }
  uint32_t kroMetaClassMemberGetAccessKeyByName(const char* name) override {
    return answer("kroMetaClassMemberGetAccessKeyByName", name);
  }
  int32_t kroStreamReadBuffer(KRO_Buffer* b, uint32_t, uint32_t n, uint32_t) override {
    return answer("kroStreamReadBuffer", b, n);
  }
  int32_t kroStreamWriteBuffer(KRO_Buffer* b, uint32_t, uint32_t n) override {
    return answer("kroStreamWriteBuffer", b, n);
  }
  // The context arrives first but is recorded last, and the value pointer becomes the argument
  // that the tests compare.
  void kroArraySet(void* c, uint32_t i, KRO_Value* v) override { add("kroArraySet", v, i, c); }
  void kroArrayGet(void* c, uint32_t i, KRO_Value* v) override { add("kroArrayGet", v, i, c); }
  void kroArrayGetDeref(void* c, uint32_t i, KRO_Value* v) override { add("kroArrayGetDeref", v, i, c); }
  // The hash operations record the value and not the key, so a test can see that a key was
  // accepted only from the call having arrived.
  void kroHashSet(void* c, KRO_String*, KRO_Value* v) override { add("kroHashSet", v, 0, c); }
  void kroHashGet(void* c, KRO_String*, KRO_Value* v) override { add("kroHashGet", v, 0, c); }
  void kroHashGetDeref(void* c, KRO_String*, KRO_Value* v) override { add("kroHashGetDeref", v, 0, c); }
  void kroMetaClassMemberSet(uint32_t key, KRO_Value* v) override { add("kroMetaClassMemberSet", v, key); }

  // All bits are set, so a zero-extended result of 255 differs from a sign-extended -1. The two
  // narrow reads leave no record in calls.
  uint8_t kroStreamReadI8() override { return 0xFF; }
  uint16_t kroStreamReadI16() override { return 0xFFFF; }
  void kroStreamWriteI64(int64_t v) override { add("kroStreamWriteI64").integer = v; }
  void kroStreamWriteF64(double v) override { add("kroStreamWriteF64").real = v; }
  void kroOperatorF64(int32_t code, double v, KRO_Value* result) override {
    add("kroOperatorF64", result, uint32_t(code)).real = v;
  }
  void kroStreamSeek(int32_t offset, uint32_t mode) override {
    add("kroStreamSeek", nullptr, mode).integer = offset;
  }
  // Returns a non-null pointer and records the call, so an exported function that asked the object
  // would be noticed in two ways.
  void* kroArrayGetPointer() override {
    add("kroArrayGetPointer");
    return this;
  }

  // Mutable because kroToString is const and still has to be recorded.
  mutable std::vector<Call> calls;

 private:
  // The returned reference lets a caller fill in integer or real afterwards. It holds only until
  // the next call is added, since the vector may then move its elements, so it must be used at
  // once.
  Call& add(const char* op, const void* arg = nullptr, uint32_t index = 0, void* context = kNoContext) const {
    calls.push_back(Call{op, arg, index, context});
    return calls.back();
  }
  uint32_t answer(const char* op, const void* arg, uint32_t index = 0) const {
    add(op, arg, index);
    return kAnswer;
  }
};

// For a function without a result: whether it reached the probe, as the probe's answer or 0.
int64_t reached(Probe* p, const std::function<void()>& f) {
  // Compares the number of records before and after, which turns a function without a result into
  // one that answers 7 when it arrived and 0 when it was refused. That lets such functions share a
  // table with those that return something.
  const size_t before = p->calls.size();
  f();
  return p->calls.size() > before ? Probe::kAnswer : 0;
}

// Gives every test a running library on a fresh host. The counter is sampled once the members and
// the library's own objects exist, so a test that releases everything it made ends at start again.
// A test that keeps further objects on its stack has to take its own sample.
class ObjectFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    // Installed before KRO_Init, so that text printed during start-up would be collected as well.
    host.setPrintSink([this](const char* text) { console += text; });
    KRO_Init(&host);
    start = object_counter;
  }
  void TearDown() override { KRO_Exit(&host); }

  // The caller owns the object and gives it back with hostDeleteObject, unless a KRO_Value takes
  // it over.
  KRO_Object* make(uint32_t classId) { return host.hostNewObject(classId); }
  // Casts the new object without a check, so it is meant for use while the host still hands out
  // objects.
  KRO_String* string(const char* text) {
    auto* s = static_cast<KRO_String*>(make(KRO_CLASS_STRING));
    s->copy(text);
    return s;
  }
  // Checks that the value owns an object of the given class, then lends it out as that type. The
  // value remains the owner: after unset() the pointer is dead, so everything must be read before
  // that. The expectations do not stop the test, so a null object comes back as null.
  template <class Array>
  Array* arrayOf(const KRO_Value& v, uint32_t classId) {
    EXPECT_EQ(v.type, KRO_Value::OBJECT);
    EXPECT_EQ(v.ownsValue, 1u);
    EXPECT_TRUE(kroIsA(v.value.o, classId));
    return static_cast<Array*>(v.value.o);
  }
  // Copies the elements, so the vector stays usable after the array is released.
  static std::vector<int32_t> integers(const KRO_IntArray* a) {
    return std::vector<int32_t>(a->elements, a->elements + a->numElements);
  }
  // An element without a buffer reads as an empty text through chars(). Tests that must tell null
  // from empty look at buffer directly.
  static std::vector<std::string> texts(const KRO_StringArray* a) {
    std::vector<std::string> out;
    for (uint32_t k = 0; k < a->numElements; ++k) out.push_back(a->elements[k].chars());
    return out;
  }

  // Declared before the objects below, so that the host is destroyed after them.
  ReferenceHost host;
  std::string console;
  uint32_t start = 0;
  ThreeMethods three;
  Probe probe;
};

// --- plain forwards, narrowed and widened scalars, context-free access ---------------------------

TEST_F(ObjectFunctions, ForwardsPassTheirArgumentsAndResultsUnchanged) {
  KRO_Value result;
  // A double such as 0.1 changes when it passes through a float, so exact equality shows that the
  // full width was kept.
  kro_object_kroOperatorF64(&probe, 3, 0.1, &result);
  ASSERT_EQ(probe.calls.size(), 1u);
  EXPECT_EQ(probe.calls[0].index, 3u);
  EXPECT_EQ(probe.calls[0].real, 0.1);  // not rounded on the way
  EXPECT_EQ(probe.calls[0].arg, &result);
  kro_object_kroStreamSeek(&probe, -5, 2);
  EXPECT_EQ(probe.calls[1].integer, -5);
  EXPECT_EQ(probe.calls[1].index, 2u);

  // On a real host object: a memory stream of four bytes.
  KRO_Object* stream = make(KRO_CLASS_BUFFER);
  kro_object_kroStreamWriteI32(stream, 0x01020304);
  EXPECT_EQ(kro_object_kroStreamGetSize(stream), 4u);
  EXPECT_EQ(kro_object_kroIsStream(stream), 1u);
  // Writing leaves the position behind the four bytes, so the stream is rewound before the same
  // number is read back.
  kro_object_kroStreamSetOffset(stream, 0);
  EXPECT_EQ(kro_object_kroStreamReadI32(stream), 0x01020304u);
  EXPECT_EQ(kro_object_kroEquals(stream, stream), 1u);
  host.hostDeleteObject(stream);
  // Counts the operator entry together with the two declared methods.
  EXPECT_EQ(kro_object_kroMethodGetNum(&three), 3u);
  EXPECT_EQ(kro_object_kroConstantGetNum(&three), 0u);
}

TEST_F(ObjectFunctions, NarrowReadsAreZeroExtendedAndWideWritesWidened) {
  EXPECT_EQ(kro_object_kroStreamReadI8(&probe), 255);
  EXPECT_EQ(kro_object_kroStreamReadI16(&probe), 65535);
  // Widening has to keep the sign. Had the 32-bit pattern of -2 been zero-extended, the probe
  // would have recorded 4294967294.
  kro_object_kroStreamWriteI64(&probe, -2);
  EXPECT_EQ(probe.calls.back().integer, -2);  // sign-extended, not 0xFFFFFFFE
  kro_object_kroStreamWriteF64(&probe, 0.1f);
  // The float 0.1 widened exactly: struct.unpack('f', struct.pack('f', 0.1)) in python3.
  EXPECT_EQ(probe.calls.back().real, 0.10000000149011612);
}

TEST_F(ObjectFunctions, ArrayAccessPassesANullContext) {
  KRO_Value result;
  kro_object_kroArrayGet(&probe, 5, &result);
  kro_object_kroArrayGetDeref(&probe, 6, &result);
  ASSERT_EQ(probe.calls.size(), 2u);
  // The calls are recorded in order, so entry k carries index 5 + k.
  for (uint32_t k = 0; k < 2; ++k) {
    EXPECT_EQ(probe.calls[k].context, nullptr);
    EXPECT_EQ(probe.calls[k].index, 5u + k);
    EXPECT_EQ(probe.calls[k].arg, &result);
  }
}

// --- checked object arguments ----------------------------------------------------------------------

// Each function with an argument of the class it names reaches its operation with the argument's
// field (or characters); with null or an object of another class it answers its refusal and
// calls nothing.
TEST_F(ObjectFunctions, CheckedArgumentsReachTheOperationOnlyWhenOfTheNamedClass) {
  // Declared outside the table because the hash getter rows capture it by reference and compare
  // its address.
  KRO_Value result;
  // A valid value object for the hash setter row, so that only the key decides whether the call
  // goes through. The row captures the pointer, so the object has to live until the loop is over.
  KRO_Object* valueObject = make(KRO_CLASS_VALUEOBJECT);
  struct Case {
    const char* op;  // what the probe records
    uint32_t argClass;
    // Zero in every row but the access key lookup, which answers -1.
    int64_t refused;
    // Results are widened to 64 bits, so that signed and unsigned functions compare with the same
    // expected values.
    std::function<int64_t(Probe*, KRO_Object*)> call;
    // Computes from the accepted object the pointer that the operation should receive.
    std::function<const void*(KRO_Object*)> expectedArg;
  };
  // The three common ways of handing an argument on: the object itself, the character buffer of a
  // string, or the value inside a value object. The scan rows use the value field of their own box
  // class instead.
  const auto self = [](KRO_Object* a) -> const void* { return a; };
  const auto chars = [](KRO_Object* a) -> const void* { return static_cast<KRO_String*>(a)->buffer; };
  const auto inner = [](KRO_Object* a) -> const void* { return &static_cast<KRO_ValueObject*>(a)->value; };
  const std::vector<Case> cases = {
      {"kroScanI", KRO_CLASS_INTEGER, 0, [](Probe* p, KRO_Object* a) { return kro_object_kroScanI32(p, a); },
       [](KRO_Object* a) -> const void* { return &static_cast<KRO_Integer*>(a)->value; }},
      {"kroScanI64", KRO_CLASS_LONG, 0, [](Probe* p, KRO_Object* a) { return kro_object_kroScanI64(p, a); },
       [](KRO_Object* a) -> const void* { return &static_cast<KRO_Long*>(a)->value; }},
      {"kroScanF32", KRO_CLASS_FLOAT, 0, [](Probe* p, KRO_Object* a) { return kro_object_kroScanF32(p, a); },
       [](KRO_Object* a) -> const void* { return &static_cast<KRO_Float*>(a)->value; }},
      {"kroScanF64", KRO_CLASS_DOUBLE, 0, [](Probe* p, KRO_Object* a) { return kro_object_kroScanF64(p, a); },
       [](KRO_Object* a) -> const void* { return &static_cast<KRO_Double*>(a)->value; }},
      {"kroToString", KRO_CLASS_STRING, 0,
       [](Probe* p, KRO_Object* a) { return kro_object_kroToString(p, a); }, self},
      {"kroStreamReadString", KRO_CLASS_STRING, 0,
       [](Probe* p, KRO_Object* a) { return kro_object_kroStreamReadString(p, a, 9); }, self},
      {"kroStreamReadLine", KRO_CLASS_STRING, 0,
       [](Probe* p, KRO_Object* a) { return kro_object_kroStreamReadLine(p, a, 9); }, self},
      {"kroStreamWriteString", KRO_CLASS_STRING, 0,
       [](Probe* p, KRO_Object* a) { return kro_object_kroStreamWriteString(p, a, 0, 9); }, self},
      {"kroGetSignalStringList", KRO_CLASS_STRING, 0,
       [](Probe* p, KRO_Object* a) { return reached(p, [&] { kro_object_kroGetSignalStringList(p, a); }); },
       self},
      {"kroStreamOpenLocal", KRO_CLASS_STRING, 0,
       [](Probe* p, KRO_Object* a) { return kro_object_kroStreamOpenLocal(p, a, 2); }, chars},
      {"kroStreamOpenLogic", KRO_CLASS_STRING, 0,
       [](Probe* p, KRO_Object* a) { return kro_object_kroStreamOpenLogic(p, a); }, chars},
      {"kroMetaClassMemberGetAccessKeyByName", KRO_CLASS_STRING, -1,
       [](Probe* p, KRO_Object* a) { return kro_object_kroMetaClassMemberGetAccessKeyByName(p, a); }, chars},
      {"kroStreamReadBuffer", KRO_CLASS_BUFFER, 0,
       [](Probe* p, KRO_Object* a) { return kro_object_kroStreamReadBuffer(p, a, 0, 9, 0); }, self},
      {"kroStreamWriteBuffer", KRO_CLASS_BUFFER, 0,
       [](Probe* p, KRO_Object* a) { return kro_object_kroStreamWriteBuffer(p, a, 0, 9); }, self},
      {"kroArraySet", KRO_CLASS_VALUEOBJECT, 0,
       [](Probe* p, KRO_Object* a) { return reached(p, [&] { kro_object_kroArraySet(p, 3, a); }); }, inner},
      {"kroMetaClassMemberSet", KRO_CLASS_VALUEOBJECT, 0,
       [](Probe* p, KRO_Object* a) { return reached(p, [&] { kro_object_kroMetaClassMemberSet(p, 3, a); }); },
       inner},
      {"kroHashSet", KRO_CLASS_STRING, 0,
       [valueObject](Probe* p, KRO_Object* a) {
         // The argument under test is the key; the value object stays the same valid one.
         return reached(p, [&] { kro_object_kroHashSet(p, a, valueObject); });
       },
       [valueObject](KRO_Object*) -> const void* {
         // The expected pointer does not depend on the key, because the probe does not record keys
         // for hash operations.
         return &static_cast<KRO_ValueObject*>(valueObject)->value;
       }},
      {"kroHashGet", KRO_CLASS_STRING, 0,
       [&result](Probe* p, KRO_Object* a) {
         return reached(p, [&] { kro_object_kroHashGet(p, a, &result); });
       },
       [&result](KRO_Object*) -> const void* { return &result; }},
      {"kroHashGetDeref", KRO_CLASS_STRING, 0,
       [&result](Probe* p, KRO_Object* a) {
         return reached(p, [&] { kro_object_kroHashGetDeref(p, a, &result); });
       },
       [&result](KRO_Object*) -> const void* { return &result; }},
  };
  // Each row runs three calls on one probe: the right class, a wrong class and null. Only the
  // first may leave a record.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    KRO_Object* good = make(c.argClass);
    // Gives the string a text, so the rows that pass characters on compare the address of a real
    // buffer.
    if (c.argClass == KRO_CLASS_STRING) static_cast<KRO_String*>(good)->copy("key");
    // Another built-in class for every row: a float box, or an integer box where a float is asked.
    KRO_Object* wrong = make(c.argClass == KRO_CLASS_FLOAT ? KRO_CLASS_INTEGER : KRO_CLASS_FLOAT);
    // A local probe starts with no records, so index 0 is this row's first call.
    Probe p;
    EXPECT_EQ(c.call(&p, good), 7);
    // Fatal, because the checks below read the first record.
    ASSERT_EQ(p.calls.size(), 1u);
    EXPECT_EQ(p.calls[0].op, c.op);
    EXPECT_EQ(p.calls[0].arg, c.expectedArg(good));
    // The array and hash operations are handed a null context.
    const std::string op = c.op;
    // Searching backwards from position 0 finds the prefix only at the very start, so this matches
    // kroHashSet, kroHashGet and kroHashGetDeref in one test.
    const bool contextFree = op == "kroArraySet" || op.rfind("kroHash", 0) == 0;
    EXPECT_EQ(p.calls[0].context, contextFree ? nullptr : Probe::kNoContext);
    EXPECT_EQ(c.call(&p, wrong), c.refused);
    EXPECT_EQ(c.call(&p, nullptr), c.refused);
    // Still the single record of the accepted call: neither refusal came through.
    EXPECT_EQ(p.calls.size(), 1u);
    host.hostDeleteObject(good);
    host.hostDeleteObject(wrong);
  }
  // The hash setter checks its value object as well.
  KRO_String* key = string("key");
  // The key is valid both times; what fails is the second argument, first a string where a value
  // object is needed and then null. The fixture's probe has not been used before in this test, so
  // its record must stay empty.
  kro_object_kroHashSet(&probe, key, key);
  kro_object_kroHashSet(&probe, key, nullptr);
  EXPECT_TRUE(probe.calls.empty());
  host.hostDeleteObject(key);
  host.hostDeleteObject(valueObject);
}

TEST_F(ObjectFunctions, ScanI32WithAFloatBoxDoesNothing) {
  // An integer box and a float box both carry a 32-bit number, so a missing class check would go
  // unnoticed by size alone. The unchanged 2.5 shows that nothing was written into the wrong box.
  auto* box = static_cast<KRO_Float*>(make(KRO_CLASS_FLOAT));
  box->value = 2.5f;
  EXPECT_EQ(kro_object_kroScanI32(&probe, box), 0u);
  EXPECT_EQ(box->value, 2.5f);
  EXPECT_TRUE(probe.calls.empty());
  // A real box read through its own scan stores into the box handed over.
  auto* source = static_cast<KRO_Float*>(make(KRO_CLASS_FLOAT));
  // The negative fraction shows the rounding: -7.75 is cut towards zero to -7, where rounding down
  // would give -8.
  source->value = -7.75f;
  auto* target = static_cast<KRO_Integer*>(make(KRO_CLASS_INTEGER));
  // Cleared first, so the -7 can only come from the scan.
  target->value = 0;
  EXPECT_EQ(kro_object_kroScanI32(source, target), 1u);
  EXPECT_EQ(target->value, -7);
  host.hostDeleteObject(box);
  host.hostDeleteObject(source);
  host.hostDeleteObject(target);
}

// --- byte transfers ------------------------------------------------------------------------------

class ByteTransfers : public ObjectFunctions {
 protected:
  // Builds the stream one byte at a time and leaves its position at the end, so a test that wants
  // to read from it must rewind. The text stops at its first zero byte, and an empty text gives an
  // empty stream.
  KRO_Buffer* streamWith(const char* bytes) {
    auto* s = static_cast<KRO_Buffer*>(make(KRO_CLASS_BUFFER));
    for (const char* c = bytes; *c != 0; ++c) s->kroStreamWriteI8(uint8_t(*c));
    return s;
  }
  // Returns all bytes up to size, wherever the position stands.
  static std::string contents(const KRO_Buffer* b) {
    return std::string(reinterpret_cast<char*>(b->bytes), b->size);
  }
};

TEST_F(ByteTransfers, ReadMovesBytesUntilTheCountOrTheEndOfTheStream) {
  KRO_Buffer* source = streamWith("hello");
  source->kroStreamSetOffset(0);
  // Longer than what is read into it, so leftovers of the old contents would show.
  KRO_Buffer* buffer = streamWith("old contents");
  EXPECT_EQ(kro_object_kroStreamRead(source, buffer, 3), 3);
  EXPECT_EQ(contents(buffer), "hel");  // emptied to the count first
  // The first read left the source at offset 3 of 5, so only two of the ten requested bytes
  // remain.
  EXPECT_EQ(kro_object_kroStreamRead(source, buffer, 10), 2);
  EXPECT_EQ(contents(buffer), "lo");
  EXPECT_EQ(kro_object_kroStreamRead(source, buffer, 10), 0);  // at the end

  // Rewound so that a refused call which consumed even one byte would show in the offset checked
  // below.
  source->kroStreamSetOffset(0);
  KRO_String* notABuffer = string("x");
  EXPECT_EQ(kro_object_kroStreamRead(source, notABuffer, 3), 0);
  EXPECT_EQ(kro_object_kroStreamRead(source, nullptr, 3), 0);
  KRO_Object plain;  // its default says it is at its end
  EXPECT_EQ(kro_object_kroStreamRead(&plain, buffer, 3), 0);
  EXPECT_EQ(source->kroStreamGetOffset(), 0u);
  // Only the host's objects are given back here; plain lives on the stack.
  for (KRO_Object* o : {static_cast<KRO_Object*>(source), static_cast<KRO_Object*>(buffer),
                        static_cast<KRO_Object*>(notABuffer)})
    host.hostDeleteObject(o);
}

TEST_F(ByteTransfers, WriteMovesBytesFromTheStartOfTheBuffer) {
  KRO_Buffer* buffer = streamWith("abcdef");  // its position is at the end
  KRO_Buffer* stream = streamWith("");
  // Copying starts at the front of the buffer although its position was at the end, and the target
  // grows from its own position.
  EXPECT_EQ(kro_object_kroStreamWrite(stream, buffer, 4), 4);
  EXPECT_EQ(contents(stream), "abcd");
  // The second call starts at the front again instead of going on after the fourth byte. All six
  // bytes are appended to the four already there, which makes ten.
  EXPECT_EQ(kro_object_kroStreamWrite(stream, buffer, 100), 6);  // cut to the buffer's size
  EXPECT_EQ(contents(stream), "abcdabcdef");
  EXPECT_EQ(kro_object_kroStreamWrite(stream, nullptr, 4), 0);
  KRO_Object plain;  // its default error code is nonzero
  EXPECT_EQ(kro_object_kroStreamWrite(&plain, buffer, 4), 0);
  host.hostDeleteObject(buffer);
  host.hostDeleteObject(stream);
}

// A stream that takes three bytes and then fails.
class FullStream : public KRO_Object {
 public:
  // The operation returns nothing, so a writer learns of the failure only by asking for the error
  // code after the byte.
  void kroStreamWriteI8(uint8_t b) override {
    if (stored.size() < 3)
      stored += char(b);
    else
      error = 1;
  }
  int32_t kroStreamGetErrorCode() override { return error; }
  std::string stored;
  // Stays set after the first refused byte.
  int32_t error = 0;
};

TEST_F(ByteTransfers, WriteStopsAtTheFirstErrorOfTheStream) {
  KRO_Buffer* buffer = streamWith("abcdef");
  FullStream full;
  // The first three bytes are stored. The fourth is taken from the buffer and refused, so it does
  // not count, and the fifth and sixth are not read at all.
  EXPECT_EQ(kro_object_kroStreamWrite(&full, buffer, 6), 3);
  EXPECT_EQ(full.stored, "abc");
  EXPECT_EQ(buffer->kroStreamGetOffset(), 4u);  // one byte read for the write that failed
  host.hostDeleteObject(buffer);
}

// --- results delivered in a value ------------------------------------------------------------------

TEST_F(ObjectFunctions, MethodNamesOfAThreeEntryTable) {
  KRO_Value result;
  kro_object_kroMethodGetNames(&three, &result);
  auto* names = arrayOf<KRO_StringArray>(result, KRO_CLASS_STRINGARRAY);
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(texts(names), (std::vector<std::string>{"operator", "setLevel", "getScale"}));
  // The texts are lent, not copied.
  for (uint32_t k = 0; k < 3; ++k) {
    // Comparing addresses, not texts, proves that each element points straight into the class's
    // own table.
    EXPECT_EQ(names->elements[k].buffer, three.kroMethodGetNames()[k]);
    // The ownership flag is kept inside bufferSize. With the bit clear, releasing the array leaves
    // the shared text alone.
    EXPECT_EQ(names->elements[k].bufferSize & KRO_String::kOwnsBuffer, 0u);
  }
  // The value owns the array, so this releases the array with its elements; only then can the
  // counter return to start.
  result.unset();
  EXPECT_EQ(object_counter, start);
}

TEST_F(ObjectFunctions, IntegerAndTextTablesOfTheMethods) {
  KRO_Value result;
  kro_object_kroMethodGetNumParameters(&three, &result);
  EXPECT_EQ(integers(arrayOf<KRO_IntArray>(result, KRO_CLASS_INTARRAY)), (std::vector<int32_t>{2, 1, 0}));
  // Each result is released before the same value is filled again, and pointers taken from it end
  // here.
  result.unset();
  kro_object_kroMethodGetReturnTypes(&three, &result);
  EXPECT_EQ(integers(arrayOf<KRO_IntArray>(result, KRO_CLASS_INTARRAY)), (std::vector<int32_t>{4, 0, 2}));
  result.unset();
  kro_object_kroMethodGetReturnObjectTypes(&three, &result);
  auto* objectTypes = arrayOf<KRO_StringArray>(result, KRO_CLASS_STRINGARRAY);
  ASSERT_EQ(objectTypes->numElements, 3u);
  EXPECT_NE(objectTypes->elements[0].buffer, nullptr);  // "" for the operator entry
  EXPECT_EQ(objectTypes->elements[1].buffer, nullptr);  // none for the others
  result.unset();
  // Addresses keep their low 32 bits.
  kro_object_kroMethodGetAdr(&three, &result);
  // An integer array holds 32 bits per element, so on a 64-bit platform the upper half of each
  // address is gone. The numbers can be compared with the truncated table entries but not called.
  const auto adr = integers(arrayOf<KRO_IntArray>(result, KRO_CLASS_INTARRAY));
  ASSERT_EQ(adr.size(), 3u);
  for (uint32_t k = 0; k < 3; ++k)
    EXPECT_EQ(uint32_t(adr[k]), uint32_t(reinterpret_cast<uintptr_t>(three.kroMethodGetAdr()[k])));
  result.unset();
  EXPECT_EQ(object_counter, start);
}

TEST_F(ObjectFunctions, ParameterTablesAreNestedArrays) {
  KRO_Value result;
  kro_object_kroMethodGetParameterTypes(&three, &result);
  auto* outer = arrayOf<KRO_ValueArray>(result, KRO_CLASS_VALUEARRAY);
  ASSERT_EQ(outer->numElements, 3u);
  // One inner list per method: the operator takes an integer code and an object, setLevel an
  // integer, getScale nothing.
  const std::vector<std::vector<int32_t>> expected = {{1, 3}, {1}, {}};
  for (uint32_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    // The helper checks that the inner array is owned by its element too, which is how releasing
    // the outer array takes the inner ones along.
    EXPECT_EQ(integers(arrayOf<KRO_IntArray>(outer->elements[k], KRO_CLASS_INTARRAY)), expected[k]);
  }
  result.unset();

  kro_object_kroMethodGetParameterObjectTypes(&three, &result);
  outer = arrayOf<KRO_ValueArray>(result, KRO_CLASS_VALUEARRAY);
  ASSERT_EQ(outer->numElements, 3u);
  auto* op = arrayOf<KRO_StringArray>(outer->elements[0], KRO_CLASS_STRINGARRAY);
  ASSERT_EQ(op->numElements, 2u);
  EXPECT_EQ(op->elements[0].buffer, nullptr);  // the operator code needs no class
  // The length counts the terminating zero, so an element without any text still reports 1.
  EXPECT_EQ(op->elements[0].length, 1u);
  EXPECT_STREQ(op->elements[1].buffer, "");  // its operand may be of any class
  // Each parameter keeps its place even when it has no class text. A method without parameters
  // gets an empty array, not a null object.
  EXPECT_EQ(arrayOf<KRO_StringArray>(outer->elements[1], KRO_CLASS_STRINGARRAY)->numElements, 1u);
  EXPECT_EQ(arrayOf<KRO_StringArray>(outer->elements[2], KRO_CLASS_STRINGARRAY)->numElements, 0u);
  result.unset();
  EXPECT_EQ(object_counter, start);
}

TEST_F(ObjectFunctions, ConstantsOfTheInputTemplateAndOfAClassWithout) {
  // The template belongs to the library and is only borrowed, so the test does not release it.
  KRO_Object* input = plexa::findTemplate("SyInput");
  ASSERT_NE(input, nullptr);
  KRO_Value result;
  kro_object_kroConstantGetValues(input, &result);
  auto* values = arrayOf<KRO_ValueArray>(result, KRO_CLASS_VALUEARRAY);
  ASSERT_EQ(values->numElements, 5u);
  // The five constants are numbered 0 to 4 in table order, so each value equals its index.
  for (uint32_t k = 0; k < 5; ++k) {
    EXPECT_EQ(values->elements[k].type, KRO_Value::INT);
    EXPECT_EQ(values->elements[k].value.i, int32_t(k));
    EXPECT_EQ(values->elements[k].ownsValue, 0u);
  }
  result.unset();
  kro_object_kroConstantGetNames(input, &result);
  EXPECT_EQ(texts(arrayOf<KRO_StringArray>(result, KRO_CLASS_STRINGARRAY)),
            (std::vector<std::string>{"SYINPUT_CLAMP_NONE", "SYINPUT_CLAMP_CLIP", "SYINPUT_CLAMP_TANH",
                                      "SYINPUT_CLAMP_TRIG", "SYINPUT_CLAMP_TANH2"}));
  result.unset();
  kro_object_kroConstantGetTypes(input, &result);
  EXPECT_EQ(integers(arrayOf<KRO_IntArray>(result, KRO_CLASS_INTARRAY)), (std::vector<int32_t>(5, 1)));
  result.unset();

  // A class without constants still gets a real, owned array with no elements, which callers can
  // walk without a special case.
  kro_object_kroConstantGetValues(&three, &result);
  EXPECT_EQ(arrayOf<KRO_ValueArray>(result, KRO_CLASS_VALUEARRAY)->numElements, 0u);
  result.unset();
  // None of these tables holds an unsupported type, so nothing may have been printed.
  EXPECT_TRUE(console.empty());
  EXPECT_EQ(object_counter, start);
}

// Constants of every type: an integer, a float and one a value array cannot hold.
class MixedConstants : public KRO_Object {
 public:
  uint32_t kroConstantGetNum() override { return 3; }
  const uint32_t* kroConstantGetTypes() override { return types; }
  // Fills the cells anew on each call and hands out a pointer into the object itself, so the
  // result lives only as long as the object does.
  _kromemptr kroConstantGetValues() override {
    cells[0].i = 7;
    cells[1].f = 2.5f;
    // A valid, non-null object, so a null in the converted array shows that the constant was
    // replaced and not copied.
    cells[2].o = this;
    _kromemptr p;
    p.cells = cells;
    return p;
  }
  // Runs parallel to cells and tells which field of each cell is the valid one.
  uint32_t types[3] = {KRO_TYPE_INT, KRO_TYPE_FLOAT, KRO_TYPE_OBJECT};
  KRO_Cell cells[3];
};

TEST_F(ObjectFunctions, ConstantsOfAnUnsupportedTypeBecomeNullObjects) {
  MixedConstants mixed;
  KRO_Value result;
  kro_object_kroConstantGetValues(&mixed, &result);
  auto* values = arrayOf<KRO_ValueArray>(result, KRO_CLASS_VALUEARRAY);
  ASSERT_EQ(values->numElements, 3u);
  EXPECT_EQ(values->elements[0].type, KRO_Value::INT);
  EXPECT_EQ(values->elements[0].value.i, 7);
  EXPECT_EQ(values->elements[1].type, KRO_Value::FLOAT);
  EXPECT_EQ(values->elements[1].value.f, 2.5f);
  EXPECT_EQ(values->elements[2].type, KRO_Value::OBJECT);
  // The unsupported entry keeps its place as a null object that is not owned, so later indexes
  // would not shift. The exact message names its position 2 and type code 3.
  EXPECT_EQ(values->elements[2].value.o, nullptr);
  EXPECT_EQ(values->elements[2].ownsValue, 0u);
  EXPECT_EQ(console,
            "[---] kro_object_kroConstantGetValues(): constant 2 has KRO_TYPE_OBJECT(3) (not supported).\n");
  result.unset();
}

// Published data members, for the member tables no script class of the library has.
class Members : public KRO_Object {
 public:
  uint32_t kroMemberGetNum() override { return 2; }
  const char* const* kroMemberGetNames() override { return names; }
  const uint32_t* kroMemberGetTypes() override { return types; }
  const char* const* kroMemberGetObjectTypes() override { return objectTypes; }
  const uint32_t* kroMemberGetOffsets() override { return offsets; }
  const char* names[2] = {"gain", "name"};
  uint32_t types[2] = {KRO_TYPE_FLOAT, KRO_TYPE_OBJECT};
  // Null for the float, which has no class, and a class name for the object member.
  const char* objectTypes[2] = {nullptr, "String"};
  // Both have bits set above the low 28, so the test fails if the upper four are let through.
  uint32_t offsets[2] = {0x10000018u, 0xF0000020u};
};

TEST_F(ObjectFunctions, MemberTablesAndOffsetsKeepingTheirLow28Bits) {
  Members members;
  // Sampled after members was constructed, because that object is counted too and was not there
  // when the fixture took start.
  const uint32_t before = object_counter;
  KRO_Value result;
  kro_object_kroMemberGetNames(&members, &result);
  EXPECT_EQ(texts(arrayOf<KRO_StringArray>(result, KRO_CLASS_STRINGARRAY)),
            (std::vector<std::string>{"gain", "name"}));
  result.unset();
  kro_object_kroMemberGetObjectTypes(&members, &result);
  // The null text of the first member appears as an empty string, because the helper reads it
  // through chars().
  EXPECT_EQ(texts(arrayOf<KRO_StringArray>(result, KRO_CLASS_STRINGARRAY)),
            (std::vector<std::string>{"", "String"}));
  result.unset();
  kro_object_kroMemberGetTypes(&members, &result);
  EXPECT_EQ(integers(arrayOf<KRO_IntArray>(result, KRO_CLASS_INTARRAY)), (std::vector<int32_t>{2, 3}));
  result.unset();
  kro_object_kroMemberGetOffsets(&members, &result);
  // 0x10000018 & 0x0FFFFFFF and 0xF0000020 & 0x0FFFFFFF, by hand.
  EXPECT_EQ(integers(arrayOf<KRO_IntArray>(result, KRO_CLASS_INTARRAY)), (std::vector<int32_t>{0x18, 0x20}));
  result.unset();
  // A class without members gets an empty array.
  kro_object_kroMemberGetNames(&three, &result);
  EXPECT_EQ(arrayOf<KRO_StringArray>(result, KRO_CLASS_STRINGARRAY)->numElements, 0u);
  result.unset();
  EXPECT_EQ(object_counter, before);
}

TEST_F(ObjectFunctions, NamesAreNewStringsLendingTheText) {
  KRO_Value result;
  kro_object_kroClassName(&three, &result);
  EXPECT_EQ(result.type, KRO_Value::STRING);
  EXPECT_EQ(result.ownsValue, 1u);
  ASSERT_TRUE(kroIsA(result.value.s, KRO_CLASS_STRING));
  // Equal addresses show that the new string object lends the class's own text.
  EXPECT_EQ(result.value.s->buffer, three.kroClassName());
  // Both sides count the terminating zero: twelve letters give 13.
  EXPECT_EQ(result.value.s->length, sizeof "ThreeMethods");
  result.unset();
  // No meta-class name: a string without text.
  kro_object_kroMetaClassName(&three, &result);
  EXPECT_EQ(result.type, KRO_Value::STRING);
  EXPECT_EQ(result.value.s->buffer, nullptr);
  result.unset();
  kro_object_kroMetaClassMemberGetName(&three, 0, &result);
  EXPECT_EQ(result.value.s->buffer, nullptr);
  result.unset();
  // No string from the host: nothing owned.
  host.failAfter(0);
  kro_object_kroClassName(&three, &result);
  // The type still says string when none could be made, so a reader must check the pointer and not
  // just the type.
  EXPECT_EQ(result.type, KRO_Value::STRING);
  EXPECT_EQ(result.value.s, nullptr);
  EXPECT_EQ(result.ownsValue, 0u);
  host.failAfter(-1);
  EXPECT_EQ(object_counter, start);
}

TEST_F(ObjectFunctions, NewObjectsAreOwnedByTheResult) {
  KRO_Object* templ = plexa::findTemplate("SyInput");
  KRO_Value result;
  kro_object_kroNewObject(templ, &result);
  EXPECT_EQ(result.type, KRO_Value::OBJECT);
  EXPECT_EQ(result.ownsValue, 1u);
  ASSERT_NE(result.value.o, nullptr);
  EXPECT_EQ(result.value.o->classId, templ->classId);
  result.unset();
  // Works without a constructor argument; like the call above, it passes the template's id on and
  // makes the result the owner.
  kro_object_kroNew(templ, nullptr, &result);
  ASSERT_NE(result.value.o, nullptr);
  EXPECT_EQ(result.value.o->classId, templ->classId);
  EXPECT_EQ(result.ownsValue, 1u);
  result.unset();
  // Nothing made: a null object, not owned.
  KRO_Object plain;
  // Taken after plain exists, so that object does not disturb the comparison.
  const uint32_t before = object_counter;
  for (auto f : {&kro_object_kroNewObject, &kro_object_kroArrayNew}) {
    // Preset to an integer, so that the null object below proves the function wrote its result
    // even though nothing was made.
    result.initInt(5);
    f(&plain, &result);
    EXPECT_EQ(result.type, KRO_Value::OBJECT);
    EXPECT_EQ(result.value.o, nullptr);
    EXPECT_EQ(result.ownsValue, 0u);
  }
  EXPECT_EQ(object_counter, before);
}

// Running out of host objects while the nested tables are built: the outer array and what it
// already holds go, and the result is a null object.
TEST_F(ObjectFunctions, NestedTablesGiveUpWhenTheHostRunsOutOfObjects) {
  struct Case {
    void (*function)(KRO_Object*, KRO_Value*);
    const char* name;
    // With 1 only the outer array is made and inner array 0 fails. With 3 the outer array and
    // inner arrays 0 and 1 exist before number 2 fails. With 0 not even the outer array is made,
    // and then no message is expected.
    int64_t creations;  // the outer array and this many - 1 inner ones succeed
    const char* message;
  };
  const Case cases[] = {
      {&kro_object_kroMethodGetParameterTypes, "types", 1,
       "[---] kro_object_kroMethodGetParameterTypes: cannot allocate inner array 0/3.\n"},
      {&kro_object_kroMethodGetParameterTypes, "types", 3,
       "[---] kro_object_kroMethodGetParameterTypes: cannot allocate inner array 2/3.\n"},
      {&kro_object_kroMethodGetParameterObjectTypes, "object types", 2,
       "[---] kro_object_kroMethodGetParameterObjectTypes: cannot allocate inner array 1/3.\n"},
      {&kro_object_kroMethodGetParameterTypes, "no outer array", 0, ""},
      {&kro_object_kroMethodGetParameterObjectTypes, "no outer array", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.creations));
    console.clear();
    // The host's own count of live objects is compared as well as the global counter, so an array
    // that was dropped without being given back shows in either.
    const size_t live = host.objects().liveCount();
    host.failAfter(c.creations);
    KRO_Value result;
    result.initInt(9);
    c.function(&three, &result);
    // Lifted before the checks, so a failing expectation cannot leave the limit in force for the
    // next row.
    host.failAfter(-1);
    EXPECT_EQ(result.type, KRO_Value::OBJECT);
    EXPECT_EQ(result.value.o, nullptr);
    EXPECT_EQ(result.ownsValue, 0u);
    EXPECT_EQ(console, c.message);
    EXPECT_EQ(host.objects().liveCount(), live);
    EXPECT_EQ(object_counter, start);
  }
}

// --- the two that do not ask the object, and the member twins ------------------------------------

TEST_F(ObjectFunctions, ArrayPointerIsZeroAndInstanceOfReadsTheMatrix) {
  // The probe's own override would return the probe and leave a record. A null result and an empty
  // record show that the object was not asked.
  EXPECT_EQ(kro_object_kroArrayGetPointer(&probe), nullptr);
  EXPECT_TRUE(probe.calls.empty());
  KRO_Object* input = plexa::findTemplate("SyInput");
  KRO_Object* port = plexa::findTemplate("SyPort");
  // The relation runs one way: an input counts as a port, but a port not as an input. A null class
  // answers 0.
  EXPECT_EQ(kro_object_kroInstanceOf(input, port), 1u);
  EXPECT_EQ(kro_object_kroInstanceOf(port, input), 0u);
  EXPECT_EQ(kro_object_kroInstanceOf(input, nullptr), 0u);
}

TEST_F(ObjectFunctions, MemberTwinsBehaveLikeTheFreeFunctions) {
  auto* box = static_cast<KRO_Integer*>(make(KRO_CLASS_INTEGER));
  EXPECT_EQ(probe._kroScanI32(box), 7u);
  EXPECT_EQ(probe._kroScanI32(nullptr), 0u);
  // One record from two calls: the accepted box reached the probe, the null was refused before it.
  EXPECT_EQ(probe.calls.size(), 1u);
  EXPECT_EQ(probe._kroStreamReadI8(), 255);
  EXPECT_EQ(probe._kroArrayGetPointer(), nullptr);
  // Still one. The narrow read leaves no record by design, while an array pointer request would
  // have left one had it reached the object.
  EXPECT_EQ(probe.calls.size(), 1u);
  KRO_Value result;
  three._kroMethodGetNames(&result);
  EXPECT_EQ(texts(arrayOf<KRO_StringArray>(result, KRO_CLASS_STRINGARRAY)),
            (std::vector<std::string>{"operator", "setLevel", "getScale"}));
  result.unset();
  three._kroMethodGetParameterTypes(&result);
  EXPECT_EQ(arrayOf<KRO_ValueArray>(result, KRO_CLASS_VALUEARRAY)->numElements, 3u);
  result.unset();
  host.hostDeleteObject(box);
  EXPECT_EQ(object_counter, start);
}

// --- the exported names ----------------------------------------------------------------------------

// Every row of the list is exported under its plain name by the plugin a host loads, and the
// plugin's own function works on a host object.
TEST(ObjectFunctionExports, EveryFunctionOfTheListIsExportedByThePlugin) {
  ReferenceHost host;
  // Swallows the host's output, which this test does not look at.
  host.setPrintSink([](const char*) {});
  PluginLoader loader;
  ASSERT_TRUE(loader.load(PLEXA_PLUGIN_PATH, &host).ok);
  std::vector<std::string> names;
// Turns each row of the list into the text of its exported name. The three row kinds are all
// mapped to this one macro, and the variadic part takes up parameter lists of any length, so a row
// of whichever kind adds exactly one name.
#define KRO_FN_NAME(Ret, name, ...) names.push_back("kro_object_" #name);
#define KRO_FN_FORWARD KRO_FN_NAME
#define KRO_FN_CHECKED KRO_FN_NAME
#define KRO_FN_COMPUTED KRO_FN_NAME
#include "abi/ObjectFunctions.def"
#undef KRO_FN_FORWARD
#undef KRO_FN_CHECKED
#undef KRO_FN_COMPUTED
#undef KRO_FN_NAME
  // Pins the length of the list, so a row added or lost has to be confirmed here.
  EXPECT_EQ(names.size(), 110u);
  for (const std::string& name : names) EXPECT_NE(loader.symbol(name.c_str()), nullptr) << name;
  // A member twin, by its mangled name.
  EXPECT_NE(loader.symbol("_ZN10KRO_Object16_kroMethodGetNumEv"), nullptr);

  using GetNames = void (*)(KRO_Object*, KRO_Value*);
  auto getNames = reinterpret_cast<GetNames>(loader.symbol("kro_object_kroMethodGetNames"));
  ASSERT_NE(getNames, nullptr);
  const ReferenceHost::ClassRecord* input = host.findClass("SyInput");
  ASSERT_NE(input, nullptr);
  KRO_Value result;
  getNames(input->templ, &result);
  // The host is asked for the class directly, because this test did not start the copy of the
  // library linked into the program.
  ASSERT_TRUE(host.isA(result.value.o, KRO_CLASS_STRINGARRAY));
  auto* names21 = static_cast<KRO_StringArray*>(result.value.o);
  ASSERT_GT(names21->numElements, 0u);
  EXPECT_STREQ(names21->elements[0].chars(), "operator");
  // Given back to the host before the plugin is unloaded, while the plugin's code is still loaded.
  host.hostDeleteObject(result.value.o);
  loader.unload();
}

// --- helper classes ----------------------------------------------------------------------------------

TEST(HelperClasses, ConstructorsSetTheirIdentifiersAndStartEmpty) {
  StandInHost host;
  KRO_Event event;
  EXPECT_EQ(event.classId, KRO_CLASS_EVENT);
  EXPECT_EQ(event.value.type, KRO_Value::VOID);
  KRO_ListNode node;
  EXPECT_EQ(node.classId, KRO_CLASS_LISTNODE);
  // A fresh node owns nothing, so one that is never linked can be destroyed right away.
  EXPECT_EQ(node.next, nullptr);
  EXPECT_EQ(node.link, 0u);
  KRO_TreeNode tree;
  EXPECT_EQ(tree.classId, KRO_CLASS_TREENODE);
  EXPECT_EQ(tree.left, nullptr);
  EXPECT_EQ(tree.right, nullptr);
  EXPECT_EQ(tree.value.type, KRO_Value::VOID);
  EXPECT_EQ(tree.names[0].classId, KRO_CLASS_STRING);
  EXPECT_EQ(tree.names[1].length, 0u);
  KRO_Integer box;
  // A box class does not supply a name, so the answer is the literal text null and not a null
  // pointer.
  EXPECT_STREQ(box.kroClassName(), "null");
}

TEST(HelperClasses, CopiesAreMemberWiseAndCountNothing) {
  StandInHost host;
  KRO_ListNode node;
  KRO_ListNode other;
  node.next = &other;
  node.link = 0x1234;
  node.value.initInt(5);
  // The flag is copied like any other field, so afterwards both nodes claim the value. This is one
  // reason why the copy must not be destroyed here.
  node.value.ownsValue = 1;
  node.poolSlot[1] = 77;
  KRO_Double a, b;
  const uint32_t before = object_counter;
  // Into raw memory, so that no destructor of the copy runs.
  alignas(KRO_ListNode) unsigned char memory[sizeof(KRO_ListNode)];
  // Copy construction does not raise the counter, whereas a destructor would lower it. Running one
  // on the copy would leave the counter one too low and follow next to an object on the stack.
  auto* copy = new (memory) KRO_ListNode(node);
  EXPECT_EQ(object_counter, before);
  EXPECT_EQ(copy->next, &other);
  EXPECT_EQ(copy->link, 0x1234u);
  EXPECT_EQ(copy->value.value.i, 5);
  EXPECT_EQ(copy->value.ownsValue, 1u);
  EXPECT_EQ(copy->poolSlot[1], 77u);
  EXPECT_EQ(copy->classId, KRO_CLASS_LISTNODE);
  // Assignment follows the same rule as copy construction: the field moves over and the counter
  // stays.
  a.value = 0.25;
  b = a;
  EXPECT_EQ(b.value, 0.25);
  EXPECT_EQ(object_counter, before);
  node.next = nullptr;  // `other` is on the stack
}

TEST(HelperClasses, DeletingAListNodeDeletesTheChainAndTheValues) {
  StandInHost host;
  const uint32_t before = object_counter;
  auto* head = new KRO_ListNode();
  KRO_ListNode* tail = head;
  for (int k = 0; k < 3; ++k) {
    tail->next = new KRO_ListNode();
    tail = tail->next;
    // The second argument makes the node the owner of the string, so the string goes when the node
    // does.
    tail->value.initString(static_cast<KRO_String*>(host.hostNewObject(KRO_CLASS_STRING)), 1);
  }
  // The head is deleted here directly, so the host's count covers only what the head's destructor
  // passes on to it.
  delete head;
  EXPECT_EQ(host.deletions, 6);  // three linked nodes and their three strings
  EXPECT_EQ(object_counter, before);
}

// A chain far longer than a stack of nested destructors could hold.
TEST(HelperClasses, ALongChainIsDeletedWithoutNesting) {
  StandInHost host;
  const uint32_t before = object_counter;
  auto* head = new KRO_ListNode();
  KRO_ListNode* tail = head;
  // Each step appends one node, so apart from the head the chain has exactly 200000 nodes for the
  // host to delete.
  for (int k = 0; k < 200000; ++k) {
    tail->next = new KRO_ListNode();
    tail = tail->next;
  }
  delete head;
  EXPECT_EQ(host.deletions, 200000);
  EXPECT_EQ(object_counter, before);
}

TEST(HelperClasses, DeletingATreeNodeDeletesBothSubtrees) {
  StandInHost host;
  const uint32_t before = object_counter;
  auto* root = new KRO_TreeNode();
  root->left = new KRO_TreeNode();
  root->right = new KRO_TreeNode();
  // Puts a node on the second level, so deletion has to descend and not merely drop the two direct
  // children.
  root->right->left = new KRO_TreeNode();
  // The strings are part of the node itself. Their text goes with the node, and they add nothing
  // to the host's three deletions.
  root->names[0].copy("root");
  delete root;
  EXPECT_EQ(host.deletions, 3);
  EXPECT_EQ(object_counter, before);
}

TEST(HelperClasses, BufferAnswersAsAByteArray) {
  StandInHost host;
  uint8_t bytes[6] = {};
  KRO_Buffer buffer;
  buffer.size = 6;
  buffer.bytes = bytes;
  // Asked through the base type, so the answers come from the virtual overrides a host would
  // reach.
  KRO_Object* asObject = &buffer;
  EXPECT_EQ(asObject->kroArrayGetWidth(), 6u);
  EXPECT_EQ(asObject->kroArrayGetHeight(), 1u);
  EXPECT_EQ(asObject->kroArrayGetElementType(), 1u);
  EXPECT_EQ(asObject->kroArrayGetElementByteSize(), 1u);
  EXPECT_EQ(asObject->kroArrayGetStride(), 0u);
  EXPECT_EQ(asObject->kroArrayGetPointer(), bytes);
  KRO_Value v;
  v.initInt(3);
  // Element access through values does nothing on a buffer: the first byte stays 0 although 3 was
  // offered.
  buffer.kroArraySet(0, &v);
  EXPECT_EQ(bytes[0], 0);
  // Reading overwrites the old integer with an empty value, so a caller is not left with stale
  // data.
  buffer.kroArrayGet(0, &v);
  EXPECT_EQ(v.type, KRO_Value::VOID);

  KRO_Iterator iterator;
  // Preset again, so the empty value can only come from getNext, which has nothing to deliver on
  // the plain iterator class.
  v.initInt(3);
  iterator.getNext(&v);
  EXPECT_EQ(v.type, KRO_Value::VOID);
}

}  // namespace
