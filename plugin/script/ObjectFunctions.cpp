// The exported object functions and their member twins, generated from ObjectFunctions.def. The
// rows name what each function does; the helpers below build the bodies that need more than a
// call: byte transfers through a buffer and the tables delivered as host arrays.
#include "script/ObjectFunctions.h"

#include <cstdint>

#include "abi/KRO_Helpers.h"

namespace {

// Member offsets are published with only their low 28 bits.
constexpr uint32_t kOffsetBits = 0x0FFFFFFFu;
constexpr uint32_t kAllBits = 0xFFFFFFFFu;

// Views of an argument whose class has been checked.
KRO_String* asString(KRO_Object* o) { return static_cast<KRO_String*>(o); }
KRO_Buffer* asBuffer(KRO_Object* o) { return static_cast<KRO_Buffer*>(o); }
KRO_Value* valueIn(KRO_Object* o) { return &static_cast<KRO_ValueObject*>(o)->value; }
template <class Box>
auto* boxed(KRO_Object* o) {
  return &static_cast<Box*>(o)->value;
}

// A fresh host object of a built-in class, or null. The layouts of these classes are read
// directly, so an object the matrix does not count as one is handed back rather than used.
template <class T>
T* newHostObject(uint32_t classId) {
  KRO_Object* object = kro_host->hostNewObject(classId);
  if (object != nullptr && !kroIsA(object, classId)) {
    kro_host->hostDeleteObject(object);
    object = nullptr;
  }
  return static_cast<T*>(object);
}

void deliverObject(KRO_Value* result, KRO_Object* object) {
  result->initObject(object, object != nullptr ? 1 : 0);
}

// A new host string lending the text (nothing is copied: the texts are the classes' static tables).
void deliverText(KRO_Value* result, const char* text) {
  auto* string = newHostObject<KRO_String>(KRO_CLASS_STRING);
  if (string != nullptr) string->visit(text);
  result->initString(string, string != nullptr ? 1 : 0);
}

// Makes room for `count` elements and sets the element count to the capacity. Answers how many
// elements may be written: none when there is nothing to fill or the room cannot be had, and
// never more than the array holds.
template <class Array>
uint32_t allocate(Array* array, uint32_t count) {
  if (count == 0 || array->kroArrayAlloc(count, 0, 0, 0) == 0) return 0;
  array->numElements = array->maxElements;
  if (array->elements == nullptr) return 0;
  return count < array->maxElements ? count : array->maxElements;
}

// A table entry as a 32-bit word. An address keeps its low 32 bits: all an integer element holds.
uint32_t tableWord(uint32_t entry) { return entry; }
uint32_t tableWord(void* entry) { return uint32_t(reinterpret_cast<uintptr_t>(entry)); }

template <class Entry>
void fill(KRO_IntArray* array, uint32_t count, const Entry* table, uint32_t mask = kAllBits) {
  const uint32_t n = allocate(array, count);
  if (table == nullptr) return;
  for (uint32_t k = 0; k < n; ++k) array->elements[k] = int32_t(tableWord(table[k]) & mask);
}

void fill(KRO_StringArray* array, uint32_t count, const char* const* table) {
  const uint32_t n = allocate(array, count);
  if (table == nullptr) return;
  for (uint32_t k = 0; k < n; ++k) array->elements[k].visit(table[k]);
}

template <class Entry>
void deliverIntegers(KRO_Value* result, uint32_t count, const Entry* table, uint32_t mask = kAllBits) {
  auto* array = newHostObject<KRO_IntArray>(KRO_CLASS_INTARRAY);
  if (array != nullptr) fill(array, count, table, mask);
  deliverObject(result, array);
}

void deliverTexts(KRO_Value* result, uint32_t count, const char* const* table) {
  auto* array = newHostObject<KRO_StringArray>(KRO_CLASS_STRINGARRAY);
  if (array != nullptr) fill(array, count, table);
  deliverObject(result, array);
}

// One inner array per method, owned by the outer value array. Running out of host objects half
// way gives up on the whole table: the outer array goes (with the inner ones it owns) and the
// result is a null object.
template <class Inner, auto Tables>
void deliverParameterTables(KRO_Object* target, KRO_Value* result, uint32_t innerClass,
                            const char* function) {
  auto* outer = newHostObject<KRO_ValueArray>(KRO_CLASS_VALUEARRAY);
  if (outer == nullptr) return deliverObject(result, nullptr);
  const uint32_t n = target->kroMethodGetNum();
  const uint32_t slots = allocate(outer, n);
  if (slots > 0) {
    const uint32_t* counts = target->kroMethodGetNumParameters();
    const auto* tables = (target->*Tables)();
    for (uint32_t i = 0; i < slots; ++i) {
      auto* inner = newHostObject<Inner>(innerClass);
      if (inner == nullptr) {
        kro_host->printf("[---] %s: cannot allocate inner array %i/%i.\n", function, int(i), int(n));
        kro_host->hostDeleteObject(outer);
        result->initObject(nullptr, 0);
        return;
      }
      outer->elements[i].initObject(inner, 1);
      fill(inner, counts != nullptr ? counts[i] : 0, tables != nullptr ? tables[i] : nullptr);
    }
  }
  deliverObject(result, outer);
}

// The class constants as integers and floats; a value array holds no other kind of constant.
void deliverConstants(KRO_Object* target, KRO_Value* result) {
  auto* outer = newHostObject<KRO_ValueArray>(KRO_CLASS_VALUEARRAY);
  if (outer != nullptr) {
    const uint32_t slots = allocate(outer, target->kroConstantGetNum());
    const uint32_t* types = slots > 0 ? target->kroConstantGetTypes() : nullptr;
    const KRO_Cell* values = slots > 0 ? target->kroConstantGetValues().cells : nullptr;
    for (uint32_t i = 0; types != nullptr && values != nullptr && i < slots; ++i) {
      KRO_Value& element = outer->elements[i];
      if (types[i] == KRO_TYPE_INT) {
        element.initInt(values[i].i);
      } else if (types[i] == KRO_TYPE_FLOAT) {
        element.initFloat(values[i].f);
      } else {
        element.initObject(nullptr, 0);
        kro_host->printf(
            "[---] kro_object_kroConstantGetValues(): constant %i has KRO_TYPE_OBJECT(%i) (not supported).\n",
            int(i), int(types[i]));
      }
    }
  }
  deliverObject(result, outer);
}

// Byte by byte from the stream into the buffer, which is emptied to `count` bytes first; stops
// when the stream reports its end.
int32_t readIntoBuffer(KRO_Object* stream, KRO_Object* buffer, uint32_t count) {
  if (!kroIsA(buffer, KRO_CLASS_BUFFER)) return 0;
  if (buffer->kroArrayAlloc(count, 0, 0, 0) == 0 || stream->kroStreamEOF() != 0) return 0;
  uint32_t moved = 0;
  while (moved < count && stream->kroStreamEOF() == 0) {
    buffer->kroStreamWriteI8(stream->kroStreamReadI8());
    ++moved;
  }
  return int32_t(moved);
}

// Byte by byte from the start of the buffer into the stream; stops at the first error of the
// stream. The byte whose write raised the error was not moved, so it is not counted.
int32_t writeFromBuffer(KRO_Object* stream, KRO_Object* buffer, uint32_t count) {
  if (!kroIsA(buffer, KRO_CLASS_BUFFER)) return 0;
  const uint32_t size = buffer->kroStreamGetSize();
  if (count > size) count = size;
  buffer->kroStreamSetOffset(0);
  if (stream->kroStreamGetErrorCode() != 0) return 0;
  uint32_t moved = 0;
  while (moved < count) {
    stream->kroStreamWriteI8(buffer->kroStreamReadI8());
    if (stream->kroStreamGetErrorCode() != 0) break;
    ++moved;
  }
  return int32_t(moved);
}

}  // namespace

// Each row defines the free function and the member twin with the same body; in the twin the
// target is this object.
// clang-format off
#define KRO_FN_DEFINE(Ret, name, params, ...)                     \
  Ret kro_object_##name KRO_FN_WITH_TARGET params { __VA_ARGS__ } \
  Ret KRO_Object::_##name params {                                \
    KRO_Object* const target = this;                              \
    __VA_ARGS__                                                   \
  }
// clang-format on
#define KRO_FN_FORWARD(Ret, name, params, args) \
  KRO_FN_DEFINE(Ret, name, params, return static_cast<Ret>(target->name args);)
#define KRO_FN_CHECKED(Ret, name, params, refused, check, call)                    \
  KRO_FN_DEFINE(Ret, name, params, if (!(check)) return static_cast<Ret>(refused); \
                return static_cast<Ret>(target->call);)
#define KRO_FN_COMPUTED(Ret, name, params, expression) \
  KRO_FN_DEFINE(Ret, name, params, (void)target; return static_cast<Ret>(expression);)
#include "abi/ObjectFunctions.def"
#undef KRO_FN_FORWARD
#undef KRO_FN_CHECKED
#undef KRO_FN_COMPUTED
#undef KRO_FN_DEFINE
