/*
 * Keeps a growing list of named values and serves it by position: a lookup by name or index yields
 * a key, and the type, name, set and get calls check that key against the list's size before using
 * it. Fields are only appended, never removed or reordered, so a key stays valid for the record's
 * life. Strings are held with ownership and handed out without it, and the destructor releases
 * what the fields still hold.
 */
#include "builtins/HostRecord.h"

#include "abi/KRO_String.h"

namespace plexa::runtime {

HostRecord::HostRecord() = default;

HostRecord::~HostRecord() {
  for (Field& f : fields_) f.value.unset();
}

uint32_t HostRecord::addField(const char* name) {
  if (name == nullptr) return kNoKey;
  // Looking first keeps names unique: with fields "a" and "b", adding "b" again answers key 1 and
  // leaves its value alone.
  const uint32_t existing = kroMetaClassMemberGetAccessKeyByName(name);
  if (existing != kNoKey) return existing;
  Field f;
  f.name = name;
  f.value.initVoid();
  fields_.push_back(f);
  return uint32_t(fields_.size() - 1);
}

uint32_t HostRecord::kroMetaClassMemberGetAccessKeyByIndex(uint32_t index) {
  return index < fields_.size() ? index : kNoKey;
}

uint32_t HostRecord::kroMetaClassMemberGetAccessKeyByName(const char* name) {
  if (name == nullptr) return kNoKey;
  for (size_t k = 0; k < fields_.size(); ++k)
    if (fields_[k].name == name) return uint32_t(k);
  return kNoKey;
}

uint32_t HostRecord::kroMetaClassMemberGetType(uint32_t key) {
  return key < fields_.size() ? fields_[key].value.type : KRO_Value::VOID;
}

const char* HostRecord::kroMetaClassMemberGetName(uint32_t key) {
  // The pointer belongs to the record; a later addField may move the names, so it must not be kept
  // across one.
  return key < fields_.size() ? fields_[key].name.c_str() : nullptr;
}

void HostRecord::kroMetaClassMemberSet(uint32_t key, KRO_Value* value) {
  if (value == nullptr) return;
  // Take the value over first: from here on the record alone decides whether it is kept.
  KRO_Value taken;
  taken = value;
  if (key >= fields_.size()) {
    taken.unset();
    return;
  }
  KRO_Value& field = fields_[key].value;
  switch (taken.type) {
    case KRO_Value::INT:
      field.safeInitInt(taken.value.i);
      break;
    case KRO_Value::FLOAT:
      field.safeInitFloat(taken.value.f);
      break;
    case KRO_Value::OBJECT:
    case KRO_Value::STRING:
      if (taken.value.o == nullptr) {
        field.unset();
      } else if (!kroIsA(taken.value.o, KRO_CLASS_STRING)) {
        taken.unset();
      } else if (taken.ownsValue != 0) {
        field.unset();
        // Ownership passes from `taken` to the field, so `taken` is not unset on this path.
        field.initString(taken.value.s, 1);
      } else {
        // Not ours to keep: the record holds a copy, so the caller's string may go away.
        auto* own = static_cast<KRO_String*>(kro_host->hostNewObject(KRO_CLASS_STRING));
        // Copied before the field is emptied, because the incoming string may be the field's own,
        // borrowed through kroMetaClassMemberGet.
        if (own != nullptr) own->copy(taken.value.s);
        field.unset();
        if (own != nullptr) field.initString(own, 1);
      }
      break;
    default:
      field.unset();
      break;
  }
}

void HostRecord::kroMetaClassMemberGet(uint32_t key, KRO_Value* result) {
  if (result == nullptr) return;
  if (key >= fields_.size()) {
    result->initVoid();
    return;
  }
  const KRO_Value& v = fields_[key].value;
  switch (v.type) {
    case KRO_Value::INT: result->initInt(v.value.i); break;
    case KRO_Value::FLOAT: result->initFloat(v.value.f); break;
    // Flag 0 marks the string as borrowed: it lasts only until this field is set again or the
    // record goes.
    case KRO_Value::STRING: result->initString(v.value.s, 0); break;
    default: result->initVoid(); break;
  }
}

int32_t HostRecord::kroMetaClassInstanceOf(KRO_Object* other) {
  // Every record answers the one meta class "Record".
  return other != nullptr && other->classId == kHostRecordClassId ? 1 : 0;
}

}  // namespace plexa::runtime
