// A tagged value of the component interface: void, int, float, object or string, and whether it
// owns the object it points at. Releasing deletes an owned object through the host.
#pragma once

#include <cstdint>

#include "abi/KRO_Types.h"

class KRO_API KRO_Value {
 public:
  enum : uint32_t { VOID = 0, INT = 1, FLOAT = 2, OBJECT = 3, STRING = 4 };

  KRO_Value() : type(VOID) {}
  ~KRO_Value() {}  // releases nothing: ownership is explicit
  KRO_Value(const KRO_Value&) = default;
  KRO_Value& operator=(const KRO_Value&) = default;

  // Takes over the other value's content and ownership; this value's old content is not released.
  KRO_Value& operator=(KRO_Value* other);

  // The init operations overwrite without releasing: for values known to hold nothing.
  void initVoid();
  void initInt(int32_t v);
  void initFloat(float v);
  void initString(KRO_String* s, uint32_t owns);
  void initObject(KRO_Object* o, uint32_t owns);
  void initEmptyString();
  void initNewString(KRO_String* s);
  void initNull();

  void safeInitInt(int32_t v);
  void safeInitFloat(float v);
  void safeInitString(KRO_String* s, uint32_t owns);
  void safeInitObject(KRO_Object* o, uint32_t owns);

  void unsetFast();
  void unset();

  void typecast(uint32_t target);

  uint32_t type;
  uint32_t reserved;
  union {
    int32_t i;
    float f;
    KRO_Object* o;
    KRO_String* s;
  } value;
  uint32_t ownsValue;

 private:
  void release();
};
