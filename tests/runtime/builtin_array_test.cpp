// The host's arrays as the plugin sees them: the float and integer arrays through the plugin's own
// layout view, and the string and value arrays as the exported table functions fill them.
#include <gtest/gtest.h>

#include "RuntimeTestSupport.h"
#include "abi/KRO_Helpers.h"
#include "abi/KRO_Layout.h"

using plexa::runtime::ReferenceHost;
using plexa::runtime::test::newString;
using plexa::runtime::test::textOf;

TEST(HostScalarArray, FloatArrayIsReadThroughThePluginsLayout) {
  ReferenceHost host;
  auto* a = static_cast<KRO_FloatArray*>(host.hostNewObject(KRO_CLASS_FLOATARRAY));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->maxElements, 0u);
  EXPECT_EQ(a->numElements, 0u);
  EXPECT_EQ(a->elements, nullptr);

  // Allocation sets the capacity; the count is the caller's, as the plugin sets it.
  ASSERT_EQ(a->kroArrayAlloc(4, 0, 0, 0), 1u);
  EXPECT_EQ(a->maxElements, 4u);
  EXPECT_EQ(a->numElements, 0u);
  ASSERT_NE(a->elements, nullptr);
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(a->elements[k], 0.0f);
  a->numElements = 4;
  EXPECT_EQ(a->kroArrayGetNumElements(), 4u);
  EXPECT_EQ(a->kroArrayGetMaxElements(), 4u);
  EXPECT_EQ(a->kroArrayGetPointer(), a->elements);

  KRO_Value v;
  v.initFloat(2.5f);
  a->kroArraySet(nullptr, 1, &v);
  v.initInt(3);
  a->kroArraySet(nullptr, 2, &v);
  EXPECT_EQ(a->elements[1], 2.5f);
  EXPECT_EQ(a->elements[2], 3.0f);

  a->elements[3] = -0.25f;
  KRO_Value r;
  a->kroArrayGet(nullptr, 3, &r);
  EXPECT_EQ(r.type, KRO_Value::FLOAT);
  EXPECT_EQ(r.value.f, -0.25f);

  // Beyond the count nothing is read or written.
  v.initFloat(9.0f);
  a->kroArraySet(nullptr, 4, &v);
  a->kroArrayGet(nullptr, 4, &r);
  EXPECT_EQ(r.type, KRO_Value::VOID);

  // Growing keeps the elements, zeroes the new ones and leaves the count alone.
  ASSERT_EQ(a->kroArrayRealloc(6, 0, 0, 0), 1u);
  EXPECT_EQ(a->maxElements, 6u);
  EXPECT_EQ(a->numElements, 4u);
  EXPECT_EQ(a->elements[1], 2.5f);
  EXPECT_EQ(a->elements[5], 0.0f);
  // Shrinking below the count shrinks the count.
  ASSERT_EQ(a->kroArrayRealloc(2, 0, 0, 0), 1u);
  EXPECT_EQ(a->numElements, 2u);
  host.hostDeleteObject(a);
}

TEST(HostScalarArray, IntArrayTruncatesAndScans) {
  ReferenceHost host;
  auto* a = static_cast<KRO_IntArray*>(host.hostNewObject(KRO_CLASS_INTARRAY));
  ASSERT_EQ(a->kroArrayAlloc(3, 0, 0, 0), 1u);
  a->numElements = 3;
  KRO_Value v;
  v.initFloat(-2.7f);
  a->kroArraySet(nullptr, 0, &v);
  KRO_String* s = newString(host, "17");
  v.initString(s, 0);
  a->kroArraySet(nullptr, 1, &v);
  EXPECT_EQ(a->elements[0], -2);
  EXPECT_EQ(a->elements[1], 17);
  EXPECT_EQ(a->kroArrayGetElementType(), uint32_t(KRO_TYPE_INT));

  // Allocating 0 elements empties the array.
  EXPECT_EQ(a->kroArrayAlloc(0, 0, 0, 0), 1u);
  EXPECT_EQ(a->elements, nullptr);
  EXPECT_EQ(a->numElements, 0u);
  host.hostDeleteObject(s);
  host.hostDeleteObject(a);
}

TEST(HostStringArray, ElementsAreConsecutiveStringsTheCallerCanLend) {
  ReferenceHost host;
  auto* a = static_cast<KRO_StringArray*>(host.hostNewObject(KRO_CLASS_STRINGARRAY));
  ASSERT_EQ(a->kroArrayAlloc(3, 0, 0, 0), 1u);
  EXPECT_EQ(a->maxElements, 3u);
  a->numElements = a->maxElements;
  // As the exported table functions fill them: each element lends a static text.
  static const char* const kNames[] = {"operator", "setNumInputs", "setNumOutputs"};
  for (uint32_t k = 0; k < 3; ++k) a->elements[k].visit(kNames[k]);

  for (uint32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(a->elements[k].classId, uint32_t(KRO_CLASS_STRING));
    KRO_Value r;
    a->kroArrayGet(nullptr, k, &r);
    ASSERT_EQ(r.type, KRO_Value::STRING);
    EXPECT_EQ(r.value.s, &a->elements[k]);
    EXPECT_EQ(r.ownsValue, 0u);
    EXPECT_EQ(textOf(r.value.s), kNames[k]);
  }
  // A write copies the text into the element (the lent text is not touched).
  KRO_String* s = newString(host, "renamed");
  KRO_Value v;
  v.initString(s, 0);
  a->kroArraySet(nullptr, 1, &v);
  EXPECT_EQ(textOf(&a->elements[1]), "renamed");
  EXPECT_STREQ(kNames[1], "setNumInputs");

  const uint32_t before = object_counter;
  host.hostDeleteObject(a);
  EXPECT_EQ(object_counter, before - 4);  // the array and its three strings
  host.hostDeleteObject(s);
}

TEST(HostValueArray, DeletingTheArrayReleasesOwnedElements) {
  // The shape of a nested method table: an outer value array owning inner integer arrays.
  ReferenceHost host;
  const size_t live = host.objects().liveCount();
  auto* outer = static_cast<KRO_ValueArray*>(host.hostNewObject(KRO_CLASS_VALUEARRAY));
  ASSERT_EQ(outer->kroArrayAlloc(3, 0, 0, 0), 1u);
  outer->numElements = outer->maxElements;
  for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(outer->elements[k].type, KRO_Value::VOID);
  for (uint32_t k = 0; k < 2; ++k) outer->elements[k].initObject(host.hostNewObject(KRO_CLASS_INTARRAY), 1);
  outer->elements[2].initInt(5);
  EXPECT_EQ(host.objects().liveCount(), live + 3);

  // Reading hands the content out without ownership.
  KRO_Value r;
  outer->kroArrayGet(nullptr, 0, &r);
  EXPECT_EQ(r.type, KRO_Value::OBJECT);
  EXPECT_EQ(r.value.o, outer->elements[0].value.o);
  EXPECT_EQ(r.ownsValue, 0u);

  // Writing releases the old element and takes the new value over.
  KRO_Value v;
  v.initString(newString(host, "taken"), 1);
  outer->kroArraySet(nullptr, 1, &v);
  EXPECT_EQ(v.ownsValue, 0u);
  EXPECT_EQ(outer->elements[1].ownsValue, 1u);
  EXPECT_EQ(host.objects().liveCount(), live + 3);

  host.hostDeleteObject(outer);
  EXPECT_EQ(host.objects().liveCount(), live);
}
