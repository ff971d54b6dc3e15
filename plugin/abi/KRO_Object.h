// The base of every object exchanged with the host. The host calls the virtual operations by
// their position in the table, so their order and number below are part of the interface; the
// reserved entries only hold places.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "abi/KRO_Host.h"
#include "abi/KRO_Types.h"

// Fixes the binary shape of the objects that plugin and host exchange: a table of virtual
// operations, followed by a class identifier, a tag and two pool words. The host finds an
// operation by its place in the table and a field by its offset, so declarations here cannot be
// reordered freely. A class overrides the operations it supports and inherits defaults for the
// others. The non-virtual members combine those operations into creation, class tests and
// recognition of a serialised class, relying on kro_host for the pool and the is-a matrix.
class KRO_Value;
class KRO_String;
class KRO_Buffer;
class KRO_Iterator;

// Live objects of this binary: every constructor increments it, every destructor decrements it.
extern "C" KRO_API uint32_t object_counter;

// Each use takes exactly one table entry with an empty body, so a call that lands there does
// nothing. It must stay virtual, or the entry would vanish and the later ones would move up.
#define KRO_RESERVED(name) \
  virtual void name() {}

// Memory may come from malloc, from a host pool or from the caller, and deletion tells them apart
// by the pool words alone. A derived class may add fields behind the 24 bytes of the base; a field
// added to the base would shift those of every derived class.
class KRO_API KRO_Object {
 public:
  KRO_Object();
  // The pool words come across with the class identifier and the tag. Deletion goes by the first
  // pool word, so whoever copies an object into memory of another kind has to set that word
  // afterwards.
  KRO_Object(const KRO_Object&) = default;  // member-wise; does not count
  KRO_Object& operator=(const KRO_Object&) = default;

  // Plain allocator that answers null instead of throwing, and the placement form.
  static void* operator new(size_t size) noexcept;
  // Builds an object in memory the caller already holds, so nothing is allocated and the
  // constructor simply runs on that address.
  static void* operator new(size_t size, void* memory) noexcept { (void)size; return memory; }
  // Deleting an object runs its destructor chain; a pooled object (first pool word nonzero when
  // the deletion began) keeps its memory and is reported.
  static void operator delete(KRO_Object* object, std::destroying_delete_t);
  // Takes bare memory without destroying an object. Delete expressions pick the destroying form
  // above, which is preferred by the language when both are declared.
  static void operator delete(void* memory);
  // Counterpart of the placement form, called by the language if a constructor throws there. It
  // releases nothing because the memory belongs to the caller.
  static void operator delete(void* memory, void* placement) noexcept { (void)memory; (void)placement; }

  // --- meta data -------------------------------------------------------------------------------
  virtual ~KRO_Object();
  // With GCC and Clang on the usual 64-bit platforms the virtual destructor fills the first two
  // table entries, so this operation is entry 2, counted from 0, at byte 16 of the table.
  virtual uint32_t kroQueryInterfaces();
  // Also the name that goes into a stream: kroSerializeClassName writes it and
  // kroCanDeserializeClass compares against it, so changing a class's name makes it reject data
  // saved under the old one.
  virtual const char* kroClassName();
  virtual KRO_Object* kroNewObject();
  virtual uint32_t kroMemberGetNum();
  virtual const char* const* kroMemberGetNames();
  virtual const uint32_t* kroMemberGetTypes();
  virtual const char* const* kroMemberGetObjectTypes();
  virtual const uint32_t* kroMemberGetOffsets();
  virtual uint32_t kroMethodGetNum();
  virtual const char* const* kroMethodGetNames();
  virtual const uint32_t* kroMethodGetNumParameters();
  virtual const uint32_t* const* kroMethodGetParameterTypes();
  virtual const char* const* const* kroMethodGetParameterObjectTypes();
  virtual const uint32_t* kroMethodGetReturnTypes();
  virtual const char* const* kroMethodGetReturnObjectTypes();
  virtual void* const* kroMethodGetAdr();
  virtual uint32_t kroConstantGetNum();
  virtual const char* const* kroConstantGetNames();
  virtual const uint32_t* kroConstantGetTypes();
  virtual _kromemptr kroConstantGetValues();
  virtual void kroFinalizeObject(void* context);
  virtual void kroGetConstantStringList(KRO_String* list);
  virtual uint32_t kroIsComposite();
  virtual uint32_t kroPoolGetSize();
  virtual void kroPoolInit(KRO_Object* memory);
  virtual uint32_t kroPoolGetPriority();
  // A new operation has to replace a reserved entry and not be inserted beside it. kroCopy is
  // entry 35, after 2 destructor entries, 26 operations and 7 reserved ones; one extra line here
  // would make it 36, and a host built for 35 would call the wrong function.
  KRO_RESERVED(vtable_entry_0_25_reserved)
  KRO_RESERVED(vtable_entry_0_26_reserved)
  KRO_RESERVED(vtable_entry_0_27_reserved)
  KRO_RESERVED(vtable_entry_0_28_reserved)
  KRO_RESERVED(vtable_entry_0_29_reserved)
  KRO_RESERVED(vtable_entry_0_30_reserved)
  KRO_RESERVED(vtable_entry_0_31_reserved)

  // --- operators and conversions ---------------------------------------------------------------
  virtual uint32_t kroCopy(KRO_Object* other);
  virtual uint32_t kroEquals(KRO_Object* other);
  // The central operator, selected by code: the forms from kroOperatorInit to kroOperatorDiv reach
  // it by default. An override should pass codes it does not handle to the base, or the
  // comparisons 8 to 13 are lost.
  virtual void kroOperator(int32_t code, KRO_Object* other, KRO_Value* result);
  virtual void kroOperatorInit(void* context, KRO_Object* other);
  virtual void kroOperatorAssign(KRO_Object* other);
  virtual void kroOperatorAdd(KRO_Object* other);
  virtual void kroOperatorSub(KRO_Object* other);
  virtual void kroOperatorMul(KRO_Object* other);
  virtual void kroOperatorDiv(KRO_Object* other);
  virtual void kroOperatorClamp(KRO_Object* low, KRO_Object* high);
  virtual void kroOperatorWrap(KRO_Object* low, KRO_Object* high);
  virtual uint32_t kroScanI(int32_t* value);
  virtual uint32_t kroScanF32(float* value);
  virtual uint32_t kroScanF64(double* value);
  virtual uint32_t kroToString(KRO_String* string) const;
  virtual uint32_t kroScanI64(int64_t* value);
  virtual void kroOperatorI(int32_t code, int32_t value, KRO_Value* result);
  virtual void kroOperatorF32(int32_t code, float value, KRO_Value* result);
  virtual void kroOperatorF64(int32_t code, double value, KRO_Value* result);
  // The default end point of every numeric assignment, since the float, double and 64-bit forms
  // convert and then call this one.
  virtual void kroValueOfI(int32_t value);
  virtual void kroValueOfF32(float value);
  virtual void kroValueOfF64(double value);
  virtual uint32_t kroOperatorPriority();
  virtual void kroValueOfI64(int64_t value);
  virtual int32_t kroTensorRank();
  KRO_RESERVED(vtable_entry_1_26_reserved)
  KRO_RESERVED(vtable_entry_1_27_reserved)
  KRO_RESERVED(vtable_entry_1_28_reserved)
  KRO_RESERVED(vtable_entry_1_29_reserved)
  KRO_RESERVED(vtable_entry_1_30_reserved)
  KRO_RESERVED(vtable_entry_1_31_reserved)

  // --- streams ---------------------------------------------------------------------------------
  virtual uint32_t kroIsStream();
  virtual void kroStreamClose();
  virtual uint32_t kroStreamOpenLocal(const char* path, int32_t mode);
  virtual uint32_t kroStreamOpenLogic(const char* name);
  virtual uint32_t kroStreamGetByteOrder();
  virtual void kroStreamSetByteOrder(uint32_t order);
  virtual uint32_t kroStreamEOF();
  // kroCanDeserializeClass passes a negative offset with mode 1 to go back over a name it has
  // read, so a stream class must support that combination for a rejected name to be offered again.
  virtual void kroStreamSeek(int32_t offset, uint32_t mode);
  virtual uint32_t kroStreamGetOffset();
  virtual void kroStreamSetOffset(uint32_t offset);
  virtual uint32_t kroStreamGetSize();
  virtual int32_t kroStreamRead(uint8_t* bytes, uint32_t count);
  virtual uint8_t kroStreamReadI8();
  virtual uint16_t kroStreamReadI16();
  virtual uint32_t kroStreamReadI32();
  virtual float kroStreamReadF32();
  virtual void kroStreamReadObject(KRO_Object* object);
  // The string's length after this call has to match the distance the stream moved, because
  // kroCanDeserializeClass seeks back by exactly that length.
  virtual int32_t kroStreamReadString(KRO_String* string, uint32_t maxLength);
  virtual int32_t kroStreamReadBuffer(KRO_Buffer* buffer, uint32_t a, uint32_t b, uint32_t c);
  virtual int32_t kroStreamReadLine(KRO_String* string, uint32_t maxLength);
  virtual int32_t kroStreamWrite(const uint8_t* bytes, uint32_t count);
  virtual void kroStreamWriteI8(uint8_t value);
  virtual void kroStreamWriteI16(uint16_t value);
  virtual void kroStreamWriteI32(int32_t value);
  virtual void kroStreamWriteF32(float value);
  virtual void kroStreamWriteObject(KRO_Object* object);
  virtual int32_t kroStreamWriteString(KRO_String* string, uint32_t offset, uint32_t length);
  virtual int32_t kroStreamWriteBuffer(KRO_Buffer* buffer, uint32_t offset, uint32_t length);
  virtual int32_t kroStreamGetErrorCode();
  virtual void kroStreamGetErrorStringByCode(int32_t code, KRO_Value* result);
  virtual double kroStreamReadF64();
  virtual void kroStreamWriteF64(double value);
  virtual uint64_t kroStreamReadI64();
  virtual void kroStreamWriteI64(int64_t value);
  KRO_RESERVED(vtable_entry_2_35_reserved)
  KRO_RESERVED(vtable_entry_2_36_reserved)
  KRO_RESERVED(vtable_entry_2_37_reserved)
  KRO_RESERVED(vtable_entry_2_38_reserved)
  KRO_RESERVED(vtable_entry_2_39_reserved)
  KRO_RESERVED(vtable_entry_2_40_reserved)
  KRO_RESERVED(vtable_entry_2_41_reserved)
  KRO_RESERVED(vtable_entry_2_42_reserved)
  KRO_RESERVED(vtable_entry_2_43_reserved)
  KRO_RESERVED(vtable_entry_2_44_reserved)
  KRO_RESERVED(vtable_entry_2_45_reserved)
  KRO_RESERVED(vtable_entry_2_46_reserved)
  KRO_RESERVED(vtable_entry_2_47_reserved)

  // --- serialisation ---------------------------------------------------------------------------
  virtual void kroSerializeClassName(KRO_Object* stream);
  virtual void kroSerialize(KRO_Object* stream, uint32_t flags);
  // Reached from kroOperator with code 6 and flags 1; the answer is dropped there, so a failure
  // does not show to a caller using the operator.
  virtual uint32_t kroDeserialize(KRO_Object* stream, uint32_t flags);
  KRO_RESERVED(vtable_entry_3_3_reserved)
  KRO_RESERVED(vtable_entry_3_4_reserved)
  KRO_RESERVED(vtable_entry_3_5_reserved)
  KRO_RESERVED(vtable_entry_3_6_reserved)
  KRO_RESERVED(vtable_entry_3_7_reserved)
  KRO_RESERVED(vtable_entry_3_8_reserved)
  KRO_RESERVED(vtable_entry_3_9_reserved)
  KRO_RESERVED(vtable_entry_3_10_reserved)
  KRO_RESERVED(vtable_entry_3_11_reserved)
  KRO_RESERVED(vtable_entry_3_12_reserved)
  KRO_RESERVED(vtable_entry_3_13_reserved)
  KRO_RESERVED(vtable_entry_3_14_reserved)
  KRO_RESERVED(vtable_entry_3_15_reserved)

  // --- iteration -------------------------------------------------------------------------------
  virtual uint32_t kroIteratorInit(KRO_Iterator* iterator) const;
  KRO_RESERVED(vtable_entry_4_1_reserved)
  KRO_RESERVED(vtable_entry_4_2_reserved)
  KRO_RESERVED(vtable_entry_4_3_reserved)
  KRO_RESERVED(vtable_entry_4_4_reserved)
  KRO_RESERVED(vtable_entry_4_5_reserved)
  KRO_RESERVED(vtable_entry_4_6_reserved)
  KRO_RESERVED(vtable_entry_4_7_reserved)
  KRO_RESERVED(vtable_entry_4_8_reserved)
  KRO_RESERVED(vtable_entry_4_9_reserved)
  KRO_RESERVED(vtable_entry_4_10_reserved)
  KRO_RESERVED(vtable_entry_4_11_reserved)
  KRO_RESERVED(vtable_entry_4_12_reserved)
  KRO_RESERVED(vtable_entry_4_13_reserved)
  KRO_RESERVED(vtable_entry_4_14_reserved)
  KRO_RESERVED(vtable_entry_4_15_reserved)

  // --- arrays and hashes -----------------------------------------------------------------------
  virtual KRO_Object* kroArrayNew();
  virtual uint32_t kroArrayAlloc(uint32_t count, uint32_t a, uint32_t b, uint32_t c);
  virtual uint32_t kroArrayRealloc(uint32_t count, uint32_t a, uint32_t b, uint32_t c);
  virtual uint32_t kroArrayGetNumElements();
  virtual uint32_t kroArrayGetMaxElements();
  virtual void kroArrayCopySize(KRO_Object* other);
  virtual void kroArraySet(void* context, uint32_t index, KRO_Value* value);
  // Also the target of kroArrayGetDeref and kroHashGet by default, the latter with the key turned
  // into an index. An override therefore has to expect index 0 from unusable keys and very large
  // indices from negative ones.
  virtual void kroArrayGet(void* context, uint32_t index, KRO_Value* result);
  virtual uint32_t kroArrayGetWidth();
  virtual uint32_t kroArrayGetHeight();
  virtual uint32_t kroArrayGetElementType();
  virtual uint32_t kroArrayGetElementByteSize();
  virtual uint32_t kroArrayGetStride();
  virtual void* kroArrayGetPointer();
  virtual void kroArraySetWidth(uint32_t width);
  virtual void kroArraySetTemplate(KRO_Object* templ);
  virtual void kroArrayGetDeref(void* context, uint32_t index, KRO_Value* result);
  // These 15 entries keep the hash operations at a fixed place, 32 entries behind kroArrayNew.
  KRO_RESERVED(vtable_entry_5_17_reserved)
  KRO_RESERVED(vtable_entry_5_18_reserved)
  KRO_RESERVED(vtable_entry_5_19_reserved)
  KRO_RESERVED(vtable_entry_5_20_reserved)
  KRO_RESERVED(vtable_entry_5_21_reserved)
  KRO_RESERVED(vtable_entry_5_22_reserved)
  KRO_RESERVED(vtable_entry_5_23_reserved)
  KRO_RESERVED(vtable_entry_5_24_reserved)
  KRO_RESERVED(vtable_entry_5_25_reserved)
  KRO_RESERVED(vtable_entry_5_26_reserved)
  KRO_RESERVED(vtable_entry_5_27_reserved)
  KRO_RESERVED(vtable_entry_5_28_reserved)
  KRO_RESERVED(vtable_entry_5_29_reserved)
  KRO_RESERVED(vtable_entry_5_30_reserved)
  KRO_RESERVED(vtable_entry_5_31_reserved)
  virtual void kroHashSet(void* context, KRO_String* key, KRO_Value* value);
  virtual void kroHashGet(void* context, KRO_String* key, KRO_Value* result);
  virtual void kroHashGetDeref(void* context, KRO_String* key, KRO_Value* result);
  // Space for further hash operations; the meta class group behind it must not move.
  KRO_RESERVED(vtable_entry_5_35_reserved)
  KRO_RESERVED(vtable_entry_5_36_reserved)
  KRO_RESERVED(vtable_entry_5_37_reserved)
  KRO_RESERVED(vtable_entry_5_38_reserved)
  KRO_RESERVED(vtable_entry_5_39_reserved)

  // --- meta classes ----------------------------------------------------------------------------
  virtual const char* kroMetaClassName();
  virtual uint32_t kroMetaClassMemberGetNum();
  virtual uint32_t kroMetaClassMemberGetAccessKeyByIndex(uint32_t index);
  virtual uint32_t kroMetaClassMemberGetAccessKeyByName(const char* name);
  virtual uint32_t kroMetaClassMemberGetType(uint32_t key);
  virtual const char* kroMetaClassMemberGetName(uint32_t key);
  virtual void kroMetaClassMemberSet(uint32_t key, KRO_Value* value);
  virtual void kroMetaClassMemberGet(uint32_t key, KRO_Value* result);
  virtual int32_t kroMetaClassInstanceOf(KRO_Object* other);
  KRO_RESERVED(vtable_entry_6_10_reserved)
  KRO_RESERVED(vtable_entry_6_11_reserved)
  KRO_RESERVED(vtable_entry_6_12_reserved)
  KRO_RESERVED(vtable_entry_6_13_reserved)
  KRO_RESERVED(vtable_entry_6_14_reserved)
  KRO_RESERVED(vtable_entry_6_15_reserved)

  // --- signals ---------------------------------------------------------------------------------
  virtual void kroRegisterSignal(uint32_t id, void* pointer);
  virtual void kroGetSignalStringList(KRO_String* list);

  // --- non-virtual members ---------------------------------------------------------------------
  KRO_Object* kroNew(void* context);
  // The host is asked by classId, so this object's identifier must be valid before the call.
  // Release the result through the usual deletion, whichever way it was obtained.
  KRO_Object* kroNewPooled(void* context, uint32_t poolHint);
  uint32_t kroInstanceOf(const KRO_Object* other) const;
  // Consumes the name from the stream when it answers 1 and seeks back when it answers 0. A null
  // stream or a failed string allocation also gives 0, with nothing read.
  uint32_t kroCanDeserializeClass(KRO_Object* stream);

  // The member twins of the exported object functions (ObjectFunctions.h): _<operation> behaves
  // exactly like kro_object_<operation> with this object as the target. Non-virtual, so they
  // leave the layout and the operation table alone.
#define KRO_FN_TWIN(Ret, name, params, ...) Ret _##name params;
// The three kinds of list entry differ in nothing that matters to a declaration, so they share one
// expansion. The names are undefined after the include, which lets another place define them
// differently and expand the same list.
#define KRO_FN_FORWARD KRO_FN_TWIN
#define KRO_FN_CHECKED KRO_FN_TWIN
#define KRO_FN_COMPUTED KRO_FN_TWIN
#include "abi/ObjectFunctions.def"
#undef KRO_FN_FORWARD
#undef KRO_FN_CHECKED
#undef KRO_FN_COMPUTED
#undef KRO_FN_TWIN

  // Row or column in the host's is-a matrix, where its low 8 bits are used. Constructors of the
  // helper classes store fixed identifiers, and hostRegisterClass writes one into a registered
  // template.
  uint32_t classId;
  // Tells a live object from a destroyed one. The constructor sets it and the destructor
  // overwrites it, which stays readable afterwards just for pooled memory, as that is not freed.
  uint32_t liveTag;
  // A nonzero first word means a pool owns the memory. The second word takes no part in that
  // decision and appears in the message printed on delete.
  uint32_t poolSlot[2];
};

#undef KRO_RESERVED

// The is-a test every argument check makes: null is never a member.
inline bool kroIsA(const KRO_Object* object, uint32_t classId) {
  // The object's class picks the row and the class asked for picks the column. The null test comes
  // first, so a null object is answered without touching kro_host, which must be set for all
  // others.
  return object != nullptr && kro_host->isa[object->classId & 0xFF][classId & 0xFF] != 0;
}
