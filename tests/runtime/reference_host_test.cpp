// The reference host: its is-a matrix, creation of built-in and registered classes, the pools,
// running out of objects, the console and the handshake.
#include <gtest/gtest.h>

#include <string>

#include "RuntimeTestSupport.h"
#include "builtins/HostRecord.h"
#include "support/TestClasses.h"

using plexa::runtime::kHostRecordClassId;
using plexa::runtime::ObjectPool;
using plexa::runtime::ReferenceHost;

namespace {

// One row of the table below; pooled says whether hostNewPooledObject must return an object whose
// first poolSlot word is nonzero.
struct BuiltinCase {
  uint32_t id;
  const char* name;
  bool pooled;
};

// Each row goes through both ways of creation in the first test. A class with pooled false must
// still come back from the pooled call, only with a zero pool word.
const BuiltinCase kBuiltins[] = {
    {KRO_CLASS_INTEGER, "Integer", true},       {KRO_CLASS_LONG, "Long", true},
    {KRO_CLASS_FLOAT, "Float", true},           {KRO_CLASS_DOUBLE, "Double", true},
    {KRO_CLASS_STRING, "String", true},         {KRO_CLASS_VALUEOBJECT, "ValueObject", false},
    {KRO_CLASS_INTARRAY, "IntArray", false},    {KRO_CLASS_FLOATARRAY, "FloatArray", false},
    {KRO_CLASS_STRINGARRAY, "StringArray", false}, {KRO_CLASS_VALUEARRAY, "ValueArray", false},
    {KRO_CLASS_BUFFER, "Buffer", false},        {KRO_CLASS_INTSTRING, "IntegerString", true},
    {KRO_CLASS_FLOATSTRING, "FloatString", true}, {kHostRecordClassId, "Record", false},
};

// A class of the test's own, registered beside the gadget.
class OtherClass : public KRO_Object {
 public:
  const char* kroClassName() override { return "OtherClass"; }
  KRO_Object* kroNewObject() override { return new OtherClass(); }
};

// Registers TestGadget through the plugin's own mechanism and removes it again at the end, as
// KRO_Exit would.
struct RegisteredGadget {
  // Must be declared after the host it registers with: locals are destroyed in reverse order, so
  // exitLibrary then runs while that host still exists.
  explicit RegisteredGadget(uint32_t flag) : templ(plexa::registerClass(plexa::entry<TestGadget>(flag))) {}
  ~RegisteredGadget() { plexa::exitLibrary(); }
  KRO_Object* templ;
};

}  // namespace

TEST(ReferenceHost, BuiltinsKeepTheirIdsAndCountAsTheirOwnClass) {
  ReferenceHost host;
  // Constructing the host is enough to make it the current one; the test sets nothing itself.
  EXPECT_EQ(kro_host, &host);
  for (const BuiltinCase& c : kBuiltins) {
    EXPECT_NE(host.isa[c.id][c.id], 0) << c.name;
    const ReferenceHost::ClassRecord* record = host.findClass(c.name);
    ASSERT_NE(record, nullptr) << c.name;
    EXPECT_EQ(record->id, c.id);
    EXPECT_TRUE(record->builtin);
    EXPECT_EQ(host.findClass(c.id), record);

    KRO_Object* plain = host.hostNewObject(c.id);
    ASSERT_NE(plain, nullptr) << c.name;
    EXPECT_EQ(plain->classId, c.id);
    EXPECT_STREQ(plain->kroClassName(), c.name);
    // A zero first word marks an object that came from no pool, even for classes such as String
    // that have one.
    EXPECT_EQ(plain->poolSlot[0], 0u);
    host.hostDeleteObject(plain);

    KRO_Object* pooled = host.hostNewPooledObject(c.id, 0);
    ASSERT_NE(pooled, nullptr) << c.name;
    EXPECT_EQ(pooled->classId, c.id);
    // Compares two truth values, so Buffer, say, passes only with a zero word and Integer only
    // with a nonzero one.
    EXPECT_EQ(pooled->poolSlot[0] != 0, c.pooled) << c.name;
    host.hostDeleteObject(pooled);
  }
  // Number strings are strings; nothing else is related, and unused identifiers are no class.
  EXPECT_NE(host.isa[KRO_CLASS_INTSTRING][KRO_CLASS_STRING], 0);
  EXPECT_NE(host.isa[KRO_CLASS_FLOATSTRING][KRO_CLASS_STRING], 0);
  // The matrix is directional: the row is the class an object has, the column the class asked for.
  // An integer string counts as a string, but a string does not count as an integer string.
  EXPECT_EQ(host.isa[KRO_CLASS_STRING][KRO_CLASS_INTSTRING], 0);
  EXPECT_EQ(host.isa[KRO_CLASS_FLOATARRAY][KRO_CLASS_INTARRAY], 0);
  EXPECT_EQ(host.isa[0][0], 0);
  EXPECT_EQ(host.isa[200][200], 0);
  // 200 is a valid matrix index that no class uses; 1000 is only passed to creation, never used as
  // an index here. Both must give null rather than an object.
  EXPECT_EQ(host.hostNewObject(200), nullptr);
  EXPECT_EQ(host.hostNewObject(1000), nullptr);
  // Instances given back to a pool keep their memory there but no longer count as live, so the
  // total is zero although pools were used.
  EXPECT_EQ(host.objects().liveCount(), 0u);
}

TEST(ReferenceHost, RegisteredClassesGetFreeIdsAndTheirDiagonal) {
  ReferenceHost host;
  // Taken before the registration, because the template itself counts as a live object; the last
  // check of the test needs it gone again.
  const size_t live = host.objects().liveCount();
  {
    // The inner block ends the registration early: its destructor runs at the closing brace, so
    // the checks after it see the host past the exit handshake.
    RegisteredGadget gadget(plexa::kFlagModule);
    ASSERT_NE(gadget.templ, nullptr);
    const uint32_t id = gadget.templ->classId;
    EXPECT_EQ(id, ReferenceHost::kFirstRegisteredId);
    EXPECT_EQ(TestGadget::sClassId, id);
    EXPECT_NE(host.isa[id][id], 0);
    EXPECT_TRUE(host.objects().isAlive(gadget.templ, host.objects().serialOf(gadget.templ)));

    const auto classes = host.registeredClasses();
    ASSERT_EQ(classes.size(), 1u);
    EXPECT_EQ(classes[0]->name, "TestGadget");
    EXPECT_EQ(classes[0]->flag, uint32_t(plexa::kFlagModule));
    EXPECT_EQ(classes[0]->templ, gadget.templ);
    EXPECT_EQ(host.findClass("TestGadget"), classes[0]);

    // A second class gets the next identifier and its own row.
    OtherClass other;
    // The list names the classes the new one also counts as. With {id}, row otherId gets a nonzero
    // entry in column id, while row id stays zero in column otherId.
    const uint32_t otherId = host.registerTestClass(&other, 2, {id});
    EXPECT_EQ(otherId, id + 1);
    EXPECT_NE(host.isa[otherId][otherId], 0);
    EXPECT_NE(host.isa[otherId][id], 0);
    EXPECT_EQ(host.isa[id][otherId], 0);

    // A flag-1 class is created plain, also when a pooled object is asked for.
    KRO_Object* object = host.hostNewObject(id);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->classId, id);
    EXPECT_STREQ(object->kroClassName(), "TestGadget");
    KRO_Object* unpooled = host.hostNewPooledObject(id, 0);
    ASSERT_NE(unpooled, nullptr);
    EXPECT_EQ(unpooled->poolSlot[0], 0u);
    host.hostDeleteObject(object);
    host.hostDeleteObject(unpooled);
  }
  // The exit handshake forgets the classes: their templates are gone.
  EXPECT_TRUE(host.registeredClasses().empty());
  EXPECT_EQ(host.findClass("TestGadget"), nullptr);
  EXPECT_EQ(host.isa[ReferenceHost::kFirstRegisteredId][ReferenceHost::kFirstRegisteredId], 0);
  EXPECT_EQ(host.hostNewObject(ReferenceHost::kFirstRegisteredId), nullptr);
  EXPECT_EQ(host.objects().liveCount(), live);
}

TEST(ReferenceHost, PoolHandsOutInstancesOfFlagTwoClassesWithANonzeroPoolWord) {
  ReferenceHost host;
  RegisteredGadget gadget(plexa::kFlagBase);
  const uint32_t id = gadget.templ->classId;
  // Read after the registration, so the template is already included and every later difference
  // comes from the instances made here.
  const uint32_t counter = object_counter;

  auto* a = static_cast<TestGadget*>(host.hostNewPooledObject(id, 0));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->classId, id);
  EXPECT_NE(a->poolSlot[0], 0u);
  EXPECT_EQ(a->liveTag, KRO_LIVE_TAG);
  EXPECT_STREQ(a->kroClassName(), "TestGadget");
  a->setNumInputs(3);  // a real, constructed instance
  EXPECT_EQ(a->numInputs, 3);
  EXPECT_EQ(object_counter, counter + 1);

  // Given back, it is destroyed (not deleted) and its memory serves the next request.
  host.hostDeleteObject(a);
  EXPECT_EQ(object_counter, counter);
  // One slot was handed out and returned, so exactly one is idle. The next request must take it,
  // which is why b has the address of a.
  EXPECT_EQ(host.poolOf(id)->idleCount(), 1u);
  auto* b = static_cast<TestGadget*>(host.hostNewPooledObject(id, 0));
  EXPECT_EQ(b, a);
  EXPECT_EQ(b->numInputs, 0);  // constructed afresh
  EXPECT_NE(b->poolSlot[0], 0u);
  host.hostDeleteObject(b);

  // The object base's pooled creation reaches the pool too.
  KRO_Object* c = gadget.templ->kroNewPooled(nullptr, 0);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c->poolSlot[0], 0u);
  host.hostDeleteObject(c);
  EXPECT_EQ(object_counter, counter);
}

TEST(ReferenceHost, ARunOutHostAnswersNull) {
  ReferenceHost host;
  RegisteredGadget gadget(plexa::kFlagBase);
  const uint32_t id = gadget.templ->classId;

  // Plain and pooled requests draw on the same allowance: the array and the gadget use up the two,
  // and the third request is the first to be refused.
  host.failAfter(2);
  KRO_Object* first = host.hostNewObject(KRO_CLASS_FLOATARRAY);
  KRO_Object* second = host.hostNewPooledObject(id, 0);
  EXPECT_NE(first, nullptr);
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(host.hostNewObject(KRO_CLASS_FLOATARRAY), nullptr);
  // A plain string is refused like anything else; only the pooled request for one is still met, as
  // the loop below shows.
  EXPECT_EQ(host.hostNewObject(KRO_CLASS_STRING), nullptr);
  EXPECT_EQ(host.hostNewPooledObject(id, 0), nullptr);
  KRO_Object* fallback = gadget.templ->kroNewPooled(nullptr, 0);  // falls back to kroNewObject
  EXPECT_NE(fallback, nullptr);
  host.hostDeleteObject(fallback);
  // The boxes and strings the plugin is promised still come.
  for (uint32_t promised : {KRO_CLASS_INTEGER, KRO_CLASS_FLOAT, KRO_CLASS_STRING, KRO_CLASS_INTSTRING,
                            KRO_CLASS_FLOATSTRING}) {
    // The limit is still in force here, so these five classes are exempt from it, not merely
    // served early.
    KRO_Object* o = host.hostNewPooledObject(promised, 0);
    EXPECT_NE(o, nullptr) << promised;
    host.hostDeleteObject(o);
  }
  // A negative count lifts the limit, and the class refused before can be created again.
  host.failAfter(-1);
  KRO_Object* again = host.hostNewObject(KRO_CLASS_FLOATARRAY);
  EXPECT_NE(again, nullptr);
  for (KRO_Object* o : {first, second, again}) host.hostDeleteObject(o);
}

TEST(ReferenceHost, ConsoleGoesToTheSinkOrStandardError) {
  ReferenceHost host;
  std::string console;
  host.setPrintSink([&console](const char* text) { console += text; });
  host.printf("[---] %s %d\n", "line", 3);
  // Null text must not reach the sink, which would append it to a std::string; the exact
  // comparison below also shows that nothing was printed in its place.
  host.hostPrint(nullptr);
  EXPECT_EQ(console, "[---] line 3\n");

  // Without a sink the text goes to standard error. Standard output is captured as well, to prove
  // that the line is not written to both.
  host.setPrintSink(nullptr);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  host.printf("to stderr\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(ReferenceHost, DeletingADeadObjectIsRefused) {
  ReferenceHost host;
  std::string console;
  host.setPrintSink([&console](const char* text) { console += text; });
  KRO_Object* s = host.hostNewPooledObject(KRO_CLASS_STRING, 0);
  host.hostDeleteObject(s);  // back in the pool: destroyed, memory kept
  // Were this second call accepted, the same slot would be idle twice and two later requests could
  // share one object. It must print a message instead and leave the idle count at 1.
  host.hostDeleteObject(s);
  EXPECT_NE(console.find("[---] hostDeleteObject"), std::string::npos);
  EXPECT_EQ(host.poolOf(KRO_CLASS_STRING)->idleCount(), 1u);  // not given back twice
}

TEST(ReferenceHost, ExceptionTypesGetOneIdPerName) {
  ReferenceHost host;
  // Identifiers are looked up by name: three calls with two different names leave two entries, in
  // the order of first registration, and zero is not given out as an identifier.
  const uint32_t a = host.hostRegisterExceptionType("CriticalError");
  const uint32_t b = host.hostRegisterExceptionType("Death");
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(host.hostRegisterExceptionType("CriticalError"), a);
  EXPECT_EQ(host.exceptionTypes(), (std::vector<std::string>{"CriticalError", "Death"}));
}
