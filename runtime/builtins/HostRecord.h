// A host object whose fields are meta-class members: named int, float or string values reached
// through the meta-class operations of the object base (an access key per field, by index or by
// name). Scripts build one to stand for an outside object the plugin links to by member name.
//
// Keys are field indices; an unknown name answers kNoKey. Setting a member takes the value over
// (its ownership moves into the record; what the record cannot keep is released), so the caller
// never has to release what it handed in. A string is kept as the record's own host string;
// reading a member hands out the record's value without ownership.
#pragma once

#include <string>
#include <vector>

#include "builtins/BuiltinClass.h"
#include "abi/KRO_Value.h"

namespace plexa::runtime {

// A built-in identifier of this host (not one the plugin knows): below the registered classes.
constexpr uint32_t kHostRecordClassId = 40;

class HostRecord : public BuiltinClass<HostRecord, KRO_Object, kHostRecordClassId> {
 public:
  static constexpr const char* kName = "Record";
  static constexpr uint32_t kNoKey = 0xFFFFFFFFu;

  HostRecord();
  ~HostRecord() override;
  HostRecord(const HostRecord&) = delete;
  HostRecord& operator=(const HostRecord&) = delete;

  // The key of the named field, which is added (void) when the record has none of that name.
  uint32_t addField(const char* name);
  // Every record answers the meta class "Record".
  const char* kroMetaClassName() override { return kName; }
  uint32_t kroMetaClassMemberGetNum() override { return uint32_t(fields_.size()); }
  uint32_t kroMetaClassMemberGetAccessKeyByIndex(uint32_t index) override;
  uint32_t kroMetaClassMemberGetAccessKeyByName(const char* name) override;
  // The KRO_Value type of the field's current content (0 void, 1 int, 2 float, 4 string).
  uint32_t kroMetaClassMemberGetType(uint32_t key) override;
  const char* kroMetaClassMemberGetName(uint32_t key) override;
  // An int or float is stored as it is; a string (or string object) as the record's own string;
  // void or a null object empties the field; any other object leaves the field as it was.
  void kroMetaClassMemberSet(uint32_t key, KRO_Value* value) override;
  void kroMetaClassMemberGet(uint32_t key, KRO_Value* result) override;
  // 1 when the other object is a record.
  int32_t kroMetaClassInstanceOf(KRO_Object* other) override;

 private:
  struct Field {
    std::string name;
    KRO_Value value;
  };

  std::vector<Field> fields_;
};

}  // namespace plexa::runtime
