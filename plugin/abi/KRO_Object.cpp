/*
 * Supplies the behaviour an object has until its class overrides it: many operations answer zero
 * or null or do nothing, and the others are built from further virtual calls, so one override also
 * changes the operations that lead to it. Initialisation, assignment and basic arithmetic run
 * through kroOperator, floating-point operands narrow step by step to the integer forms, and hash
 * access ends in array access. Lifetime rests on the live count, the tag and the pool words, which
 * decide whether memory is freed. kro_host must be set before a call that creates, deletes or
 * tests objects through the host.
 */
#include "abi/KRO_Object.h"

#include <cstdio>
#include <cstdlib>

#include "abi/KRO_Layout.h"
#include "dsp/Numeric.h"

uint32_t object_counter = 0;

// classId keeps whatever the memory held until a derived constructor or hostRegisterClass writes
// it, and it must be written before kroIsA or kroInstanceOf looks at the object.
KRO_Object::KRO_Object() : liveTag(KRO_LIVE_TAG) {
  // Zero marks the object as unpooled, so a later delete returns its memory with free.
  poolSlot[0] = 0;
  ++object_counter;
}

// Runs last in the destructor chain, so the bodies of derived destructors still find the live tag
// and the pool words in place.
KRO_Object::~KRO_Object() {
  --object_counter;
  // Volatile: the compiler would drop these stores as dead at the end of the object's lifetime,
  // but a pooled object's memory lives on and its tag is read to tell it is dead.
  *const_cast<volatile uint32_t*>(&liveTag) = KRO_DEAD_TAG;
  *const_cast<volatile uint32_t*>(&poolSlot[0]) = 0;
}

// Because this is noexcept, a null from malloc makes the new expression skip the constructor and
// yield null, so callers have to test the pointer. The counterpart is std::free in
// releaseUnlessPooled.
void* KRO_Object::operator new(size_t size) noexcept { return std::malloc(size); }

namespace {
// The first word alone decides; the second just completes the printed handle. The message goes to
// std::printf and not through the host, so it works without kro_host.
void releaseUnlessPooled(void* memory, uint32_t word0, uint32_t word1) {
  if (word0 != 0) {
    std::printf("[---] delete: object is pooled (handle=%08x:%08x)!!\n", word0, word1);
    return;
  }
  std::free(memory);
}
}  // namespace

void KRO_Object::operator delete(KRO_Object* object, std::destroying_delete_t) {
  // The destructor clears the pool word, so read it as it was when the deletion began.
  const uint32_t word0 = object->poolSlot[0];
  const uint32_t word1 = object->poolSlot[1];
  // In a destroying delete the language leaves the destructor call to this function. The
  // destructor is virtual, so the chain of the object's real class runs.
  object->~KRO_Object();
  releaseUnlessPooled(object, word0, word1);
}

// Runs no destructor and goes by the pool word as it now stands in the memory.
void KRO_Object::operator delete(void* memory) {
  if (memory == nullptr) return;
  const auto* object = static_cast<const KRO_Object*>(memory);
  releaseUnlessPooled(memory, object->poolSlot[0], object->poolSlot[1]);
}

// --- meta data -----------------------------------------------------------------------------------
uint32_t KRO_Object::kroQueryInterfaces() { return 255; }
const char* KRO_Object::kroClassName() { return "null"; }
// With this default kroNew answers null, so a class that is to be instantiated from a template
// object overrides it.
KRO_Object* KRO_Object::kroNewObject() { return nullptr; }
// The member, method and constant counts are 0 to match the null tables beside them; a class that
// raises a count has to supply the tables as well.
uint32_t KRO_Object::kroMemberGetNum() { return 0; }
const char* const* KRO_Object::kroMemberGetNames() { return nullptr; }
const uint32_t* KRO_Object::kroMemberGetTypes() { return nullptr; }
const char* const* KRO_Object::kroMemberGetObjectTypes() { return nullptr; }
const uint32_t* KRO_Object::kroMemberGetOffsets() { return nullptr; }
uint32_t KRO_Object::kroMethodGetNum() { return 0; }
const char* const* KRO_Object::kroMethodGetNames() { return nullptr; }
const uint32_t* KRO_Object::kroMethodGetNumParameters() { return nullptr; }
const uint32_t* const* KRO_Object::kroMethodGetParameterTypes() { return nullptr; }
const char* const* const* KRO_Object::kroMethodGetParameterObjectTypes() { return nullptr; }
const uint32_t* KRO_Object::kroMethodGetReturnTypes() { return nullptr; }
const char* const* KRO_Object::kroMethodGetReturnObjectTypes() { return nullptr; }
void* const* KRO_Object::kroMethodGetAdr() { return nullptr; }
uint32_t KRO_Object::kroConstantGetNum() { return 0; }
const char* const* KRO_Object::kroConstantGetNames() { return nullptr; }
const uint32_t* KRO_Object::kroConstantGetTypes() { return nullptr; }
_kromemptr KRO_Object::kroConstantGetValues() {
  _kromemptr p;
  p.any = nullptr;
  return p;
}
void KRO_Object::kroFinalizeObject(void*) {}
void KRO_Object::kroGetConstantStringList(KRO_String*) {}
uint32_t KRO_Object::kroIsComposite() { return 0; }
uint32_t KRO_Object::kroPoolGetSize() { return 0; }
void KRO_Object::kroPoolInit(KRO_Object*) {}
uint32_t KRO_Object::kroPoolGetPriority() { return 0; }

// --- operators and conversions -------------------------------------------------------------------
uint32_t KRO_Object::kroCopy(KRO_Object*) { return 0; }
// Pure identity, whereas code 8 of kroOperator also takes two objects of class 0 as equal.
uint32_t KRO_Object::kroEquals(KRO_Object* other) { return other == this ? 1 : 0; }

// Codes 8 to 13 write through result, so it must not be null for them. Code 6 and the codes not
// listed leave it untouched, and a caller that reads it afterwards sees its earlier content.
void KRO_Object::kroOperator(int32_t code, KRO_Object* other, KRO_Value* result) {
  // The result is written directly, without releasing what it held.
  auto writeInt = [result](int32_t v) {
    result->type = KRO_Value::INT;
    result->value.i = v;
    result->ownsValue = 0;
  };
  // Class 0 is compared by class and not by address: two distinct objects with classId 0 count as
  // the same, and so does one of them against a null operand. With classId 15 on this side, null
  // gives 0 and a second object of class 15 gives 0 too.
  auto same = [this, other]() -> int32_t {
    if (other == nullptr) return classId == 0 ? 1 : 0;
    if (classId == 0) return other->classId == 0 ? 1 : 0;
    return other == this ? 1 : 0;
  };
  switch (code) {
    case 6:
      // Loads this object from the operand; an operand that does not report itself as a stream is
      // ignored.
      if (other != nullptr && other->kroIsStream() != 0) kroDeserialize(other, 1);
      break;
    case 8:
      writeInt(same());
      break;
    case 9:
      writeInt(same() ? 0 : 1);
      break;
    // These four answer 0 whatever the operand, even for an object compared with itself.
    case 10:
    case 11:
    case 12:
    case 13:
      writeInt(0);
      break;
    default:
      break;
  }
}

namespace {
// Serves the operator forms that have no result parameter: kroOperator still needs somewhere to
// write, so it gets a local value whose content is dropped afterwards.
void operateAndRelease(KRO_Object* self, int32_t code, KRO_Object* other) {
  KRO_Value local;
  self->kroOperator(code, other, &local);
  // Types from OBJECT upwards carry an object pointer. It is deleted just when the value owns it;
  // a borrowed object still belongs to someone else.
  if (local.type >= KRO_Value::OBJECT && local.ownsValue != 0 && local.value.o != nullptr)
    kro_host->hostDeleteObject(local.value.o);
}
}  // namespace

// The base kroOperator ignores code 23 and codes 0 to 4, so these six forms do nothing until a
// class handles the codes; overriding kroOperator alone then serves all six. The context is not
// passed on.
void KRO_Object::kroOperatorInit(void*, KRO_Object* other) { operateAndRelease(this, 23, other); }
void KRO_Object::kroOperatorAssign(KRO_Object* other) { operateAndRelease(this, 0, other); }
void KRO_Object::kroOperatorAdd(KRO_Object* other) { operateAndRelease(this, 1, other); }
void KRO_Object::kroOperatorSub(KRO_Object* other) { operateAndRelease(this, 2, other); }
void KRO_Object::kroOperatorMul(KRO_Object* other) { operateAndRelease(this, 3, other); }
void KRO_Object::kroOperatorDiv(KRO_Object* other) { operateAndRelease(this, 4, other); }
void KRO_Object::kroOperatorClamp(KRO_Object*, KRO_Object*) {}
void KRO_Object::kroOperatorWrap(KRO_Object*, KRO_Object*) {}
// Stores 0 besides answering 0, so a caller that ignores the answer still has a defined number.
uint32_t KRO_Object::kroScanI(int32_t* value) {
  *value = 0;
  return 0;
}
uint32_t KRO_Object::kroScanF32(float* value) {
  *value = 0.0f;
  return 0;
}
uint32_t KRO_Object::kroScanF64(double* value) {
  *value = 0.0;
  return 0;
}
uint32_t KRO_Object::kroToString(KRO_String*) const { return 0; }
// Unlike the three scans above, this leaves the caller's variable as it was.
uint32_t KRO_Object::kroScanI64(int64_t*) { return 0; }
// Code 0 is assignment, as in kroOperatorAssign. Other codes end here without effect and without
// writing the result.
void KRO_Object::kroOperatorI(int32_t code, int32_t value, KRO_Value*) {
  if (code == 0) kroValueOfI(value);
}
// Codes other than 0 go on as integer operations: code 1 with 2.5 becomes kroOperatorI(1, 2,
// result). A class that needs the fraction overrides this form.
void KRO_Object::kroOperatorF32(int32_t code, float value, KRO_Value* result) {
  if (code == 0)
    kroValueOfF32(value);
  else
    kroOperatorI(code, kroTruncate(value), result);
}
// Narrows to float before anything else, so 16777217.0 arrives as 16777216.0f.
void KRO_Object::kroOperatorF64(int32_t code, double value, KRO_Value* result) {
  if (code == 0)
    kroValueOfF64(value);
  else
    kroOperatorF32(code, float(value), result);
}
void KRO_Object::kroValueOfI(int32_t) {}
// Assignment takes the same way down, from double to float to integer, so a class that overrides
// kroValueOfI alone also receives the other numeric types.
void KRO_Object::kroValueOfF32(float value) { kroValueOfI(kroTruncate(value)); }
void KRO_Object::kroValueOfF64(double value) { kroValueOfF32(float(value)); }
uint32_t KRO_Object::kroOperatorPriority() { return 0; }
// Keeps the low 32 bits: 4294967301 arrives as 5, and 4294967295 as -1.
void KRO_Object::kroValueOfI64(int64_t value) { kroValueOfI(int32_t(uint32_t(uint64_t(value)))); }
int32_t KRO_Object::kroTensorRank() { return -2; }

// --- streams -------------------------------------------------------------------------------------
uint32_t KRO_Object::kroIsStream() { return 0; }
void KRO_Object::kroStreamClose() {}
uint32_t KRO_Object::kroStreamOpenLocal(const char*, int32_t) { return 0; }
uint32_t KRO_Object::kroStreamOpenLogic(const char*) { return 0; }
uint32_t KRO_Object::kroStreamGetByteOrder() { return 0; }
void KRO_Object::kroStreamSetByteOrder(uint32_t) {}
// An object that is no stream counts as being at its end, so a loop that reads until the end stops
// at once.
uint32_t KRO_Object::kroStreamEOF() { return 1; }
void KRO_Object::kroStreamSeek(int32_t, uint32_t) {}
uint32_t KRO_Object::kroStreamGetOffset() { return 0; }
void KRO_Object::kroStreamSetOffset(uint32_t) {}
uint32_t KRO_Object::kroStreamGetSize() { return 0; }
int32_t KRO_Object::kroStreamRead(uint8_t*, uint32_t) { return 0; }
uint8_t KRO_Object::kroStreamReadI8() { return 0; }
uint16_t KRO_Object::kroStreamReadI16() { return 0; }
uint32_t KRO_Object::kroStreamReadI32() { return 0; }
float KRO_Object::kroStreamReadF32() { return 0.0f; }
void KRO_Object::kroStreamReadObject(KRO_Object*) {}
int32_t KRO_Object::kroStreamReadString(KRO_String*, uint32_t) { return 0; }
int32_t KRO_Object::kroStreamReadBuffer(KRO_Buffer*, uint32_t, uint32_t, uint32_t) { return 0; }
int32_t KRO_Object::kroStreamReadLine(KRO_String*, uint32_t) { return 0; }
int32_t KRO_Object::kroStreamWrite(const uint8_t*, uint32_t) { return 0; }
void KRO_Object::kroStreamWriteI8(uint8_t) {}
void KRO_Object::kroStreamWriteI16(uint16_t) {}
void KRO_Object::kroStreamWriteI32(int32_t) {}
void KRO_Object::kroStreamWriteF32(float) {}
void KRO_Object::kroStreamWriteObject(KRO_Object*) {}
int32_t KRO_Object::kroStreamWriteString(KRO_String*, uint32_t, uint32_t) { return 0; }
int32_t KRO_Object::kroStreamWriteBuffer(KRO_Buffer*, uint32_t, uint32_t) { return 0; }
// The cast turns the bit pattern into a negative number, -858993460.
int32_t KRO_Object::kroStreamGetErrorCode() { return int32_t(0xCCCCCCCCu); }
void KRO_Object::kroStreamGetErrorStringByCode(int32_t, KRO_Value*) {}
double KRO_Object::kroStreamReadF64() { return 0.0; }
void KRO_Object::kroStreamWriteF64(double) {}
uint64_t KRO_Object::kroStreamReadI64() { return 0; }
void KRO_Object::kroStreamWriteI64(int64_t) {}

// --- serialisation -------------------------------------------------------------------------------
void KRO_Object::kroSerializeClassName(KRO_Object* stream) {
  // Writes the name where kroCanDeserializeClass looks for it: the text and its terminating zero.
  if (stream == nullptr) return;
  auto* name = static_cast<KRO_String*>(kro_host->hostNewPooledObject(KRO_CLASS_STRING, 0));
  if (name == nullptr) return;
  name->copy(kroClassName());
  // The length is read after the copy, so the count covers the name just stored.
  stream->kroStreamWriteString(name, 0, name->length);
  kro_host->hostDeleteObject(name);
}
void KRO_Object::kroSerialize(KRO_Object*, uint32_t) {}
uint32_t KRO_Object::kroDeserialize(KRO_Object*, uint32_t) { return 0; }

uint32_t KRO_Object::kroIteratorInit(KRO_Iterator*) const { return 0; }

// --- arrays and hashes ---------------------------------------------------------------------------
KRO_Object* KRO_Object::kroArrayNew() { return nullptr; }
uint32_t KRO_Object::kroArrayAlloc(uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }
uint32_t KRO_Object::kroArrayRealloc(uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }
uint32_t KRO_Object::kroArrayGetNumElements() { return 0; }
uint32_t KRO_Object::kroArrayGetMaxElements() { return 0; }
void KRO_Object::kroArrayCopySize(KRO_Object*) {}
void KRO_Object::kroArraySet(void*, uint32_t, KRO_Value*) {}
void KRO_Object::kroArrayGet(void*, uint32_t, KRO_Value*) {}
uint32_t KRO_Object::kroArrayGetWidth() { return 0; }
uint32_t KRO_Object::kroArrayGetHeight() { return 0; }
uint32_t KRO_Object::kroArrayGetElementType() { return 0; }
uint32_t KRO_Object::kroArrayGetElementByteSize() { return 0; }
uint32_t KRO_Object::kroArrayGetStride() { return 0; }
void* KRO_Object::kroArrayGetPointer() { return nullptr; }
void KRO_Object::kroArraySetWidth(uint32_t) {}
void KRO_Object::kroArraySetTemplate(KRO_Object*) {}
// Follows kroArrayGet, so a class that overrides the plain read gets this one with it.
void KRO_Object::kroArrayGetDeref(void* context, uint32_t index, KRO_Value* result) {
  kroArrayGet(context, index, result);
}

namespace {
// A hash access falls back to an array access with the key read as an integer.
uint32_t hashIndex(KRO_String* key) {
  // Stays 0 when the key is null or not a string, so such a key reaches element 0. A key that
  // scans as 7 reaches element 7, and -1 wraps to 4294967295.
  int32_t index = 0;
  if (kroIsA(key, KRO_CLASS_STRING)) key->kroScanI(&index);
  return uint32_t(index);
}
}  // namespace

void KRO_Object::kroHashSet(void* context, KRO_String* key, KRO_Value* value) {
  kroArraySet(context, hashIndex(key), value);
}
void KRO_Object::kroHashGet(void* context, KRO_String* key, KRO_Value* result) {
  kroArrayGet(context, hashIndex(key), result);
}
// Hands null to kroHashGet in place of the caller's context, so an override must cope with a null
// context.
void KRO_Object::kroHashGetDeref(void*, KRO_String* key, KRO_Value* result) {
  kroHashGet(nullptr, key, result);
}

// --- meta classes and signals --------------------------------------------------------------------
const char* KRO_Object::kroMetaClassName() { return nullptr; }
uint32_t KRO_Object::kroMetaClassMemberGetNum() { return 0; }
uint32_t KRO_Object::kroMetaClassMemberGetAccessKeyByIndex(uint32_t) { return 0; }
uint32_t KRO_Object::kroMetaClassMemberGetAccessKeyByName(const char*) { return 0; }
uint32_t KRO_Object::kroMetaClassMemberGetType(uint32_t) { return 0; }
const char* KRO_Object::kroMetaClassMemberGetName(uint32_t) { return nullptr; }
void KRO_Object::kroMetaClassMemberSet(uint32_t, KRO_Value*) {}
void KRO_Object::kroMetaClassMemberGet(uint32_t, KRO_Value*) {}
int32_t KRO_Object::kroMetaClassInstanceOf(KRO_Object*) { return 0; }
void KRO_Object::kroRegisterSignal(uint32_t, void*) {}
void KRO_Object::kroGetSignalStringList(KRO_String*) {}

// --- non-virtual members -------------------------------------------------------------------------
KRO_Object* KRO_Object::kroNew(void* context) {
  KRO_Object* object = kroNewObject();
  if (object != nullptr) {
    // Repeats what the constructor does, so that whatever an overridden kroNewObject returns is
    // treated as unpooled when it is deleted.
    object->poolSlot[0] = 0;
    // The new object runs its own initialisation, with this object as the source.
    object->kroOperatorInit(context, this);
  }
  return object;
}

// Tries the host's pool first and falls back to a plain allocation when the host answers null.
// Either way the object is initialised once from this one; a null answer means that both failed.
KRO_Object* KRO_Object::kroNewPooled(void* context, uint32_t poolHint) {
  KRO_Object* object = kro_host->hostNewPooledObject(classId, poolHint);
  if (object != nullptr) {
    object->kroOperatorInit(context, this);
    return object;
  }
  return kroNew(context);
}

// Asks whether this object's class is a kind of the other's, so the order matters. The mask keeps
// the index inside the 256 by 256 matrix: identifier 257 would use row 1.
uint32_t KRO_Object::kroInstanceOf(const KRO_Object* other) const {
  if (other == nullptr) return 0;
  return kro_host->isa[classId & 0xFF][other->classId & 0xFF];
}

uint32_t KRO_Object::kroCanDeserializeClass(KRO_Object* stream) {
  if (stream == nullptr) return 0;
  auto* name = static_cast<KRO_String*>(kro_host->hostNewPooledObject(KRO_CLASS_STRING, 0));
  if (name == nullptr) return 0;
  // Reads at most 64 for the name, which bounds the names that can be recognised.
  stream->kroStreamReadString(name, 64);
  const char* className = kroClassName();
  const char* metaName = kroMetaClassName();
  // Each name is tested for null before the comparison, since the base has no meta class name. One
  // match is enough.
  if ((className != nullptr && name->compare(className)) ||
      (metaName != nullptr && name->compare(metaName))) {
    // On a match the stream is left behind the name, ready for the object's data.
    kro_host->hostDeleteObject(name);
    return 1;
  }
  // Steps back over the name just read, so the caller can offer the same stream to another class.
  // The length must be taken before the string is deleted.
  stream->kroStreamSeek(-int32_t(name->length), 1);
  kro_host->hostDeleteObject(name);
  return 0;
}
