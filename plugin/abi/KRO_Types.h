// Shared scalar layouts of the component interface on a 64-bit machine: the argument cell, the
// memory pointer handed to wrappers, the type codes of the method tables and the built-in class
// identifiers of the host. Host and plugin compile this same header.
#pragma once

#include <cstdint>

#define KRO_API __attribute__((visibility("default")))

class KRO_Object;
class KRO_String;

// One argument or constant value: an int, a float's bits or a pointer. Eight bytes so that a
// pointer fits; integer values live in `.i`.
union KRO_Cell {
  int32_t i;
  float f;
  KRO_Object* o;
  void* any;
};
static_assert(sizeof(KRO_Cell) == 8, "a cell holds a pointer");

// The address of an array of cells. Nobody strides through cells with a narrower pointer.
union _kromemptr {
  KRO_Cell* cells;
  void* any;
};
static_assert(sizeof(_kromemptr) == 8);

// Wrapper signatures, one per return kind; the host casts a published address by its return type.
class KRO_Value;
using KRO_WrapperVoid = void (*)(KRO_Object*, _kromemptr);
using KRO_WrapperInt = int32_t (*)(KRO_Object*, _kromemptr);
using KRO_WrapperFloat = float (*)(KRO_Object*, _kromemptr);
using KRO_WrapperObject = KRO_Object* (*)(KRO_Object*, _kromemptr);
using KRO_WrapperValue = void (*)(KRO_Object*, _kromemptr, KRO_Value*);

// Type codes of the method and constant tables.
enum : uint32_t {
  KRO_TYPE_VOID = 0,
  KRO_TYPE_INT = 1,
  KRO_TYPE_FLOAT = 2,
  KRO_TYPE_OBJECT = 3,
  KRO_TYPE_VALUE = 4,  // as a result: any type, written into a KRO_Value the caller supplies
};

// Built-in class identifiers of the host that the plugin relies on.
enum : uint32_t {
  KRO_CLASS_INTEGER = 4,
  KRO_CLASS_LONG = 5,
  KRO_CLASS_FLOAT = 10,
  KRO_CLASS_DOUBLE = 11,
  KRO_CLASS_STRING = 12,
  KRO_CLASS_EVENT = 13,
  KRO_CLASS_VALUEOBJECT = 14,
  KRO_CLASS_LISTNODE = 15,
  KRO_CLASS_TREENODE = 16,
  KRO_CLASS_INTARRAY = 19,
  KRO_CLASS_FLOATARRAY = 20,
  KRO_CLASS_STRINGARRAY = 21,
  KRO_CLASS_VALUEARRAY = 24,
  KRO_CLASS_BUFFER = 31,
  KRO_CLASS_INTSTRING = 36,
  KRO_CLASS_FLOATSTRING = 37,
};

constexpr uint32_t KRO_LIVE_TAG = 0x900DF00Du;
constexpr uint32_t KRO_DEAD_TAG = 0xD34DBEEFu;
