// The host's strings, number strings and boxes against what the plugin calls on them: copy and
// compare (name setters and lookups), scans (hash keys, typecasts), and the typecasts of the
// object base, which ask the host for boxes and number strings.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "RuntimeTestSupport.h"
#include "builtins/HostBox.h"
#include "builtins/HostString.h"
#include "abi/KRO_Helpers.h"

using plexa::runtime::ReferenceHost;
using plexa::runtime::test::newString;
using plexa::runtime::test::textOf;

TEST(HostString, CopyTakesTheTextOfAnotherStringOnly) {
  ReferenceHost host;
  KRO_String* a = newString(host, "old");
  KRO_String* b = newString(host, "a longer text than before");
  EXPECT_NE(a->kroCopy(b), 0u);
  EXPECT_EQ(textOf(a), "a longer text than before");
  EXPECT_EQ(a->length, b->length);

  // A number string counts as a string.
  KRO_String* n = newString(host, "12", KRO_CLASS_INTSTRING);
  EXPECT_NE(a->kroCopy(n), 0u);
  EXPECT_EQ(textOf(a), "12");

  // Anything else leaves the text alone.
  KRO_Object* box = host.hostNewObject(KRO_CLASS_INTEGER);
  EXPECT_EQ(a->kroCopy(box), 0u);
  EXPECT_EQ(a->kroCopy(nullptr), 0u);
  EXPECT_EQ(textOf(a), "12");

  // A lent text is someone else's: copying into a string that lends one leaves it alone.
  static char lent[] = "a lent text, long enough";
  a->visit(lent);
  EXPECT_NE(a->kroCopy(n), 0u);
  EXPECT_EQ(textOf(a), "12");
  EXPECT_STREQ(lent, "a lent text, long enough");
  a->visit(lent);
  box->kroToString(a);
  EXPECT_EQ(textOf(a), "0");
  EXPECT_STREQ(lent, "a lent text, long enough");

  for (KRO_Object* o : std::initializer_list<KRO_Object*>{a, b, n, box}) host.hostDeleteObject(o);
}

TEST(HostString, EqualsComparesTexts) {
  ReferenceHost host;
  KRO_String* abc = newString(host, "abc");
  KRO_String* abc2 = newString(host, "abc", KRO_CLASS_INTSTRING);
  KRO_String* abd = newString(host, "abd");
  KRO_String* ab = newString(host, "ab");
  KRO_String* empty = newString(host, "");
  auto* none = static_cast<KRO_String*>(host.hostNewObject(KRO_CLASS_STRING));  // no buffer at all
  KRO_Object* box = host.hostNewObject(KRO_CLASS_INTEGER);

  EXPECT_NE(abc->kroEquals(abc2), 0u);
  EXPECT_NE(abc2->kroEquals(abc), 0u);
  EXPECT_EQ(abc->kroEquals(abd), 0u);
  EXPECT_EQ(abc->kroEquals(ab), 0u);
  EXPECT_EQ(ab->kroEquals(abc), 0u);
  EXPECT_NE(empty->kroEquals(none), 0u);
  EXPECT_EQ(abc->kroEquals(box), 0u);
  EXPECT_EQ(abc->kroEquals(nullptr), 0u);

  for (KRO_Object* o : std::initializer_list<KRO_Object*>{abc, abc2, abd, ab, empty, none, box}) host.hostDeleteObject(o);
}

struct IntScanCase {
  const char* text;
  uint32_t ok;
  int32_t value;
};

TEST(HostString, ScanIReadsTheWholeTextAsAnInteger) {
  ReferenceHost host;
  const IntScanCase cases[] = {
      {"42", 1, 42},
      {"  -7 \n", 1, -7},
      {"+3", 1, 3},
      {"7.5", 0, 0},  // not an integer as a whole
      {"12abc", 0, 0},
      {"", 0, 0},
      {"abc", 0, 0},
      {"0x10", 0, 0},  // decimal only
      {"2147483647", 1, INT32_MAX},
      {"2147483648", 0, INT32_MAX},  // beyond the range: saturated, reported
      {"-2147483649", 0, INT32_MIN},
  };
  for (const IntScanCase& c : cases) {
    KRO_String* s = newString(host, c.text);
    int32_t v = 99;
    EXPECT_EQ(s->kroScanI(&v), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(v, c.value) << '"' << c.text << '"';
    host.hostDeleteObject(s);
  }
}

struct FloatScanCase {
  const char* text;
  uint32_t ok;
  float value;
};

TEST(HostString, ScanF32ReadsTheWholeTextAsAFloat) {
  ReferenceHost host;
  const float inf = std::numeric_limits<float>::infinity();
  const FloatScanCase cases[] = {
      {"0.5", 1, 0.5f},
      {" -2.75 ", 1, -2.75f},
      {"3", 1, 3.0f},
      {"1e3", 1, 1000.0f},
      {"0.1", 1, 0.1f},  // the double 0.1 rounded to float is the float nearest 0.1
      {"1e39", 0, inf},  // finite as a double, infinite as a float
      {"1.5x", 0, 0.0f},
      {"", 0, 0.0f},
  };
  for (const FloatScanCase& c : cases) {
    KRO_String* s = newString(host, c.text);
    float v = 99.0f;
    EXPECT_EQ(s->kroScanF32(&v), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(v, c.value) << '"' << c.text << '"';
    host.hostDeleteObject(s);
  }
}

TEST(HostString, HashAccessReadsAStringKeyThroughTheHostsScan) {
  // The object base's hash fallback asks the key's own kroScanI for the index.
  ReferenceHost host;
  struct Recorder : KRO_Object {
    void kroArrayGet(void*, uint32_t index, KRO_Value* result) override { result->initInt(int32_t(index)); }
  } recorder;
  KRO_String* key = newString(host, "7");
  KRO_Value result;
  recorder.kroHashGet(nullptr, key, &result);
  EXPECT_EQ(result.type, KRO_Value::INT);
  EXPECT_EQ(result.value.i, 7);
  host.hostDeleteObject(key);
}

TEST(HostString, TypecastsGetBoxesAndNumberStringsThatReadBack) {
  ReferenceHost host;
  const size_t live = host.objects().liveCount();

  KRO_Value v;
  v.initInt(42);
  v.typecast(KRO_Value::STRING);
  ASSERT_EQ(v.type, KRO_Value::STRING);
  ASSERT_NE(v.value.s, nullptr);
  EXPECT_EQ(v.value.s->classId, uint32_t(KRO_CLASS_INTSTRING));
  EXPECT_EQ(textOf(v.value.s), "42");
  v.typecast(KRO_Value::INT);  // scans the number string, releases it
  EXPECT_EQ(v.type, KRO_Value::INT);
  EXPECT_EQ(v.value.i, 42);

  v.initFloat(0.5f);
  v.typecast(KRO_Value::STRING);
  EXPECT_EQ(textOf(v.value.s), "0.5");
  v.typecast(KRO_Value::FLOAT);
  EXPECT_EQ(v.value.f, 0.5f);

  // Boxed and scanned again, a value comes back unchanged.
  v.initInt(-7);
  v.typecast(KRO_Value::OBJECT);
  ASSERT_NE(v.value.o, nullptr);
  EXPECT_EQ(v.value.o->classId, uint32_t(KRO_CLASS_INTEGER));
  v.typecast(KRO_Value::INT);
  EXPECT_EQ(v.value.i, -7);

  v.initFloat(-2.7f);
  v.typecast(KRO_Value::OBJECT);
  EXPECT_EQ(v.value.o->classId, uint32_t(KRO_CLASS_FLOAT));
  v.typecast(KRO_Value::FLOAT);
  EXPECT_EQ(v.value.f, -2.7f);

  // A box written as text through its kroToString.
  v.initInt(13);
  v.typecast(KRO_Value::OBJECT);
  v.typecast(KRO_Value::STRING);
  ASSERT_EQ(v.type, KRO_Value::STRING);
  EXPECT_EQ(textOf(v.value.s), "13");
  v.unset();

  EXPECT_EQ(host.objects().liveCount(), live);  // every temporary went back
}

TEST(HostBox, LongAndDoubleScanWithoutUndefinedConversions) {
  ReferenceHost host;
  auto* l = static_cast<KRO_Long*>(host.hostNewObject(KRO_CLASS_LONG));
  auto* d = static_cast<KRO_Double*>(host.hostNewObject(KRO_CLASS_DOUBLE));
  l->value = int64_t(1) << 40;
  d->value = std::nan("");
  int32_t i = 0;
  l->kroScanI(&i);
  EXPECT_EQ(i, INT32_MAX);
  d->kroScanI(&i);
  EXPECT_EQ(i, 0);
  d->value = 1e300;
  int64_t big = 0;
  d->kroScanI64(&big);
  EXPECT_EQ(big, INT64_MAX);

  auto* s = static_cast<KRO_String*>(host.hostNewObject(KRO_CLASS_STRING));
  d->value = 0.1;
  d->kroToString(s);
  double back = 0.0;
  s->kroScanF64(&back);
  EXPECT_EQ(back, 0.1);  // enough digits to read the double back exactly
  for (KRO_Object* o : std::initializer_list<KRO_Object*>{l, d, s}) host.hostDeleteObject(o);
}
