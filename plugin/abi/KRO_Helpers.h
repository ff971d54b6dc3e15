// Small helper classes of the component interface (value objects, boxes, list and tree nodes,
// the byte buffer) and the layouts of the host's built-in arrays. The plugin reads the boxes'
// values, the arrays' counts and element pointers directly, so the layouts are shared with hosts.
#pragma once

#include <cstdint>

#include "abi/KRO_Object.h"
#include "abi/KRO_String.h"
#include "abi/KRO_Value.h"

// Every helper class exports its constructor, destructor, copy constructor and assignment. Copies
// are member-wise (every field, ownership flags and links included) and leave object_counter as
// it is, like the base's copy.
#define KRO_HELPER_MEMBERS(Class) \
  Class();                        \
  Class(const Class&);            \
  Class& operator=(const Class&); \
  ~Class() override;

// A value of any type as an object (class 14); the value is not released with the object.
class KRO_API KRO_ValueObject : public KRO_Object {
 public:
  KRO_HELPER_MEMBERS(KRO_ValueObject)
  KRO_Value value;
};

class KRO_API KRO_Event : public KRO_ValueObject {
 public:
  KRO_HELPER_MEMBERS(KRO_Event)
  uint32_t words[2];  // left as they are by the constructor
};

// A node of a singly linked list (class 15). A node owns the node it links to: deleting the head
// deletes the chain.
class KRO_API KRO_ListNode : public KRO_ValueObject {
 public:
  KRO_HELPER_MEMBERS(KRO_ListNode)
  KRO_ListNode* next;
  uintptr_t link;
};

// A node of a binary tree (class 16), owning both subtrees and two names.
class KRO_API KRO_TreeNode : public KRO_ValueObject {
 public:
  KRO_HELPER_MEMBERS(KRO_TreeNode)
  KRO_TreeNode* left;
  KRO_TreeNode* right;
  uint32_t word;  // left as it is by the constructor
  KRO_String names[2];
};

class KRO_API KRO_List : public KRO_Object {
 public:
  KRO_HELPER_MEMBERS(KRO_List)
  uint32_t words[2];  // left as they are by the constructor
};

// Boxes: one value after the header, left as it is by the constructor.
#define KRO_BOX(Name, Type)                \
  class KRO_API Name : public KRO_Object { \
   public:                                 \
    KRO_HELPER_MEMBERS(Name)               \
    Type value;                            \
  };
KRO_BOX(KRO_StreamBase, uint32_t)
KRO_BOX(KRO_Boolean, int32_t)
KRO_BOX(KRO_Byte, int32_t)
KRO_BOX(KRO_Short, int32_t)
KRO_BOX(KRO_Integer, int32_t)
KRO_BOX(KRO_Float, float)
KRO_BOX(KRO_UnsignedByte, uint32_t)
KRO_BOX(KRO_UnsignedShort, uint32_t)
KRO_BOX(KRO_UnsignedInteger, uint32_t)
KRO_BOX(KRO_Long, int64_t)
KRO_BOX(KRO_Double, double)
#undef KRO_BOX

// A byte buffer (class 31): as an array it answers with its size and byte pointer. It neither
// allocates nor releases the bytes; a host's buffer class manages them.
class KRO_API KRO_Buffer : public KRO_StreamBase {
 public:
  KRO_HELPER_MEMBERS(KRO_Buffer)
  uint32_t kroArrayGetWidth() override;
  uint32_t kroArrayGetHeight() override;
  uint32_t kroArrayGetElementType() override;
  uint32_t kroArrayGetElementByteSize() override;
  uint32_t kroArrayGetStride() override;
  void* kroArrayGetPointer() override;
  // Context-free element access by value: a buffer has no elements to give, so a write does
  // nothing and a read makes the value void.
  void kroArraySet(uint32_t index, KRO_Value* value);
  void kroArrayGet(uint32_t index, KRO_Value* value);
  using KRO_Object::kroArrayGet;
  using KRO_Object::kroArraySet;

  uint32_t size;
  uint32_t word0;
  uint8_t* bytes;
  uint32_t word1;
};

// An iterator over a container, with its own small operation table (not an object).
class KRO_API KRO_Iterator {
 public:
  KRO_Iterator();
  KRO_Iterator(const KRO_Iterator&);
  KRO_Iterator& operator=(const KRO_Iterator&);
  virtual ~KRO_Iterator();
  virtual void getNext(KRO_Value* result);
  virtual void begin();
  virtual void end();
  uint32_t word;  // left as it is by the constructor
};

#undef KRO_HELPER_MEMBERS

// Layouts of the host's integer (19) and float (20) arrays: a word left alone, capacity, element
// count, the elements.
template <class T>
class KRO_ScalarArray : public KRO_Object {
 public:
  uint32_t word;
  uint32_t maxElements;
  uint32_t numElements;
  T* elements;
};
using KRO_IntArray = KRO_ScalarArray<int32_t>;
using KRO_FloatArray = KRO_ScalarArray<float>;

// Layouts of the host's string (21) and value (24) arrays: capacity, element count, the elements.
template <class T>
class KRO_ObjectArray : public KRO_Object {
 public:
  uint32_t maxElements;
  uint32_t numElements;
  T* elements;
};
using KRO_StringArray = KRO_ObjectArray<KRO_String>;
using KRO_ValueArray = KRO_ObjectArray<KRO_Value>;
