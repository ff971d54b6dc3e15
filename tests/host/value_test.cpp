// Tagged values: ownership moves and the typecast table's cells that carry risk.
#include <gtest/gtest.h>

#include "abi/KRO_Helpers.h"
#include "support/StandInHost.h"

namespace {

// Casts KRO_Value objects in place and checks the resulting type tag, payload and ownsValue flag.
// Each test builds a StandInHost before it makes any value, and the host's deletions count shows
// when an owned object was released. A cast that creates a string or box leaves the value owning
// it, so the tests call unset() on those results. Objects on the stack are lent with ownership 0,
// apart from the dead one, which the cast must leave alone.
std::string text(const KRO_Value& v) {
  return static_cast<const KRO_String*>(static_cast<const KRO_Object*>(v.value.o))->chars();
}

TEST(Value, AssignmentMovesOwnership) {
  StandInHost host;
  KRO_Value a, b;
  auto* s = new KRO_String();
  a.initObject(s, 1);
  // The flag moves but the pointer is copied: a still sees the string, yet only b may delete it.
  // If both kept ownsValue at 1, the string would be deleted twice.
  b = &a;
  EXPECT_EQ(b.type, KRO_Value::OBJECT);
  EXPECT_EQ(b.value.o, s);
  EXPECT_EQ(b.ownsValue, 1u);
  EXPECT_EQ(a.value.o, s);
  EXPECT_EQ(a.ownsValue, 0u);
  b.unset();  // releases the owned string
  EXPECT_EQ(b.type, KRO_Value::VOID);
  EXPECT_EQ(host.deletions, 1);
}

TEST(Value, NumericCasts) {
  StandInHost host;
  struct Case {
    float from;
    int32_t expected;
  } toInt[] = {{-2.7f, -2}, {2.7f, 2}, {-0.5f, 0}, {1e20f, INT32_MAX}, {-1e20f, INT32_MIN}};
  // The cast truncates toward zero, so -2.7 gives -2 where floor would give -3. Values outside
  // int32 saturate; a plain C++ conversion of 1e20f would be undefined.
  for (const Case& c : toInt) {
    KRO_Value v;
    v.initFloat(c.from);
    v.typecast(KRO_Value::INT);
    EXPECT_EQ(v.type, KRO_Value::INT);
    EXPECT_EQ(v.value.i, c.expected) << c.from;
  }
  KRO_Value nan;
  nan.initFloat(std::numeric_limits<float>::quiet_NaN());
  nan.typecast(KRO_Value::INT);
  EXPECT_EQ(nan.value.i, 0);

  KRO_Value three;
  three.initInt(3);
  three.typecast(KRO_Value::FLOAT);
  EXPECT_EQ(three.type, KRO_Value::FLOAT);
  EXPECT_EQ(three.value.f, 3.0f);
}

TEST(Value, NumbersBecomeStringsAndBoxes) {
  StandInHost host;
  KRO_Value half;
  half.initFloat(0.5f);
  half.typecast(KRO_Value::STRING);
  ASSERT_EQ(half.type, KRO_Value::STRING);
  EXPECT_EQ(half.ownsValue, 1u);
  EXPECT_EQ(half.value.o->classId, KRO_CLASS_FLOATSTRING);
  EXPECT_EQ(text(half), "0.5");
  half.unset();

  KRO_Value n;
  n.initInt(-42);
  n.typecast(KRO_Value::STRING);
  EXPECT_EQ(n.value.o->classId, KRO_CLASS_INTSTRING);
  EXPECT_EQ(text(n), "-42");
  n.unset();

  KRO_Value boxed;
  boxed.initInt(17);
  boxed.typecast(KRO_Value::OBJECT);
  ASSERT_EQ(boxed.type, KRO_Value::OBJECT);
  EXPECT_EQ(boxed.ownsValue, 1u);
  EXPECT_EQ(boxed.value.o->classId, KRO_CLASS_INTEGER);
  EXPECT_EQ(static_cast<KRO_Integer*>(boxed.value.o)->value, 17);
  boxed.unset();
  // Two strings and one box, each released by its own unset().
  EXPECT_EQ(host.deletions, 3);
}

TEST(Value, CastToVoidReleasesAnOwnedObject) {
  StandInHost host;
  const uint32_t live = object_counter;
  KRO_Value v;
  v.initObject(new KRO_Object(), 1);
  v.typecast(KRO_Value::VOID);
  EXPECT_EQ(v.type, KRO_Value::VOID);
  EXPECT_EQ(host.deletions, 1);
  EXPECT_EQ(object_counter, live);

  KRO_Value lent;
  // On the stack, so a delete would be fatal; deletions staying at 1 shows that a lent object is
  // only let go.
  KRO_Object kept;
  lent.initObject(&kept, 0);
  lent.typecast(7);  // any type above 4 means void too
  EXPECT_EQ(lent.type, KRO_Value::VOID);
  EXPECT_EQ(host.deletions, 1);
}

TEST(Value, AStringObjectCastToStringStaysAnObject) {
  StandInHost host;
  KRO_String s;
  s.copy("kept");
  KRO_Value v;
  v.initObject(&s, 0);
  v.typecast(KRO_Value::STRING);
  EXPECT_EQ(v.type, KRO_Value::OBJECT);
  EXPECT_EQ(v.value.o, &s);
}

TEST(Value, OtherObjectsCastToStringWriteThemselves) {
  StandInHost host;
  class Named : public KRO_Object {
   public:
    uint32_t kroToString(KRO_String* out) const override { return out->copy("named"); }
  };
  auto* n = new Named();
  KRO_Value v;
  v.initObject(n, 1);
  v.typecast(KRO_Value::STRING);
  ASSERT_EQ(v.type, KRO_Value::STRING);
  EXPECT_EQ(text(v), "named");
  EXPECT_EQ(host.deletions, 1);  // the owned object was released by the replacement
  v.unset();

  // A dead object is never touched: the value becomes a fresh empty string.
  KRO_Object dead;
  dead.liveTag = KRO_DEAD_TAG;
  KRO_Value d;
  d.initObject(&dead, 1);
  d.typecast(KRO_Value::STRING);
  EXPECT_EQ(d.type, KRO_Value::STRING);
  EXPECT_NE(d.value.o, &dead);
  EXPECT_EQ(d.ownsValue, 1u);
  d.unset();
  // Restored before the destructor runs at the end of the scope, so the object is destroyed as a
  // live one.
  dead.liveTag = KRO_LIVE_TAG;
}

}  // namespace
