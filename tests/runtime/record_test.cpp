// The record object: fields reached through the meta-class member operations, the way the
// external sample module reads and writes its audio generator's "name".
#include <gtest/gtest.h>

#include "RuntimeTestSupport.h"
#include "builtins/HostRecord.h"

using plexa::runtime::HostRecord;
using plexa::runtime::kHostRecordClassId;
using plexa::runtime::ReferenceHost;
using plexa::runtime::test::newString;
using plexa::runtime::test::textOf;

namespace {

struct RecordTest : ::testing::Test {
  void SetUp() override {
    live = host.objects().liveCount();
    record = static_cast<HostRecord*>(host.hostNewObject(kHostRecordClassId));
    ASSERT_NE(record, nullptr);
    nameKey = record->addField("name");
    idKey = record->addField("id");
  }

  ReferenceHost host;
  size_t live = 0;
  HostRecord* record = nullptr;
  uint32_t nameKey = 0;
  uint32_t idKey = 0;
};

}  // namespace

TEST_F(RecordTest, MembersAreFoundByIndexAndByName) {
  EXPECT_STREQ(record->kroMetaClassName(), "Record");
  EXPECT_EQ(record->kroMetaClassMemberGetNum(), 2u);
  EXPECT_EQ(record->kroMetaClassMemberGetAccessKeyByIndex(0), nameKey);
  EXPECT_EQ(record->kroMetaClassMemberGetAccessKeyByIndex(1), idKey);
  EXPECT_EQ(record->kroMetaClassMemberGetAccessKeyByIndex(2), HostRecord::kNoKey);
  EXPECT_EQ(record->kroMetaClassMemberGetAccessKeyByName("id"), idKey);
  EXPECT_EQ(record->kroMetaClassMemberGetAccessKeyByName("missing"), HostRecord::kNoKey);
  EXPECT_EQ(record->addField("name"), nameKey);  // no second field of the same name
  EXPECT_STREQ(record->kroMetaClassMemberGetName(idKey), "id");
  EXPECT_EQ(record->kroMetaClassMemberGetName(7), nullptr);
  host.hostDeleteObject(record);
}

TEST_F(RecordTest, NumbersAreStoredAsTheyAre) {
  KRO_Value v;
  v.initInt(70000);
  record->kroMetaClassMemberSet(idKey, &v);
  EXPECT_EQ(record->kroMetaClassMemberGetType(idKey), uint32_t(KRO_Value::INT));
  KRO_Value r;
  record->kroMetaClassMemberGet(idKey, &r);
  EXPECT_EQ(r.type, KRO_Value::INT);
  EXPECT_EQ(r.value.i, 70000);

  v.initFloat(0.25f);
  record->kroMetaClassMemberSet(idKey, &v);
  record->kroMetaClassMemberGet(idKey, &r);
  EXPECT_EQ(r.type, KRO_Value::FLOAT);
  EXPECT_EQ(r.value.f, 0.25f);
  EXPECT_EQ(record->kroMetaClassMemberGetType(nameKey), uint32_t(KRO_Value::VOID));
  host.hostDeleteObject(record);
}

TEST_F(RecordTest, AnOwnedStringIsTakenOverAndHandedOutWithoutOwnership) {
  // As the external sample module's setName does: a new string in a value that owns it, not
  // released by the caller afterwards.
  KRO_String* name = newString(host, "lead");
  KRO_Value v;
  v.initString(name, 1);
  record->kroMetaClassMemberSet(record->kroMetaClassMemberGetAccessKeyByName("name"), &v);
  EXPECT_EQ(v.ownsValue, 0u);

  KRO_Value r;
  r.initVoid();
  record->kroMetaClassMemberGet(nameKey, &r);
  ASSERT_EQ(r.type, KRO_Value::STRING);
  EXPECT_EQ(r.value.s, name);
  EXPECT_EQ(r.ownsValue, 0u);
  EXPECT_EQ(record->kroMetaClassMemberGetType(nameKey), uint32_t(KRO_Value::STRING));

  host.hostDeleteObject(record);
  EXPECT_EQ(host.objects().liveCount(), live);  // the string went with the record
}

TEST_F(RecordTest, ABorrowedStringIsCopied) {
  KRO_String* mine = newString(host, "pad");
  KRO_Value v;
  v.initObject(mine, 0);  // a string object value, not owned
  record->kroMetaClassMemberSet(nameKey, &v);
  KRO_Value r;
  record->kroMetaClassMemberGet(nameKey, &r);
  ASSERT_EQ(r.type, KRO_Value::STRING);
  EXPECT_NE(r.value.s, mine);
  EXPECT_EQ(textOf(r.value.s), "pad");
  host.hostDeleteObject(mine);  // the record's copy does not depend on it
  record->kroMetaClassMemberGet(nameKey, &r);
  EXPECT_EQ(textOf(r.value.s), "pad");
  host.hostDeleteObject(record);
  EXPECT_EQ(host.objects().liveCount(), live);
}

TEST_F(RecordTest, WhatCannotBeKeptIsReleased) {
  // An unknown key or an object that is no string: the value is taken over all the same, so
  // nothing the caller handed in leaks.
  KRO_Value v;
  v.initString(newString(host, "lost"), 1);
  record->kroMetaClassMemberSet(HostRecord::kNoKey, &v);
  EXPECT_EQ(v.ownsValue, 0u);
  v.initObject(host.hostNewObject(KRO_CLASS_FLOATARRAY), 1);
  record->kroMetaClassMemberSet(nameKey, &v);
  EXPECT_EQ(record->kroMetaClassMemberGetType(nameKey), uint32_t(KRO_Value::VOID));
  EXPECT_EQ(host.objects().liveCount(), live + 1);  // the record alone
  host.hostDeleteObject(record);
}
