// Small helper classes of the component interface (value objects, boxes, list and tree nodes,
// the byte buffer) and the layouts of the host's built-in arrays. The plugin reads the boxes'
// values, the arrays' counts and element pointers directly, so the layouts are shared with hosts.
#pragma once

#include <cstdint>

#include "host/KRO_Object.h"
#include "host/KRO_String.h"
#include "host/KRO_Value.h"

class KRO_API KRO_ValueObject : public KRO_Object {
 public:
  KRO_ValueObject() {}
  KRO_Value value;
};

class KRO_API KRO_Event : public KRO_ValueObject {
 public:
  KRO_Event() { classId = KRO_CLASS_EVENT; }
  uint32_t words[2];
};

class KRO_API KRO_ListNode : public KRO_ValueObject {
 public:
  KRO_ListNode() : next(nullptr), link(0) { classId = KRO_CLASS_LISTNODE; }
  ~KRO_ListNode() override;
  KRO_ListNode* next;
  uintptr_t link;
};

class KRO_API KRO_TreeNode : public KRO_ValueObject {
 public:
  KRO_TreeNode() : left(nullptr), right(nullptr) {
    classId = KRO_CLASS_TREENODE;
    value.initVoid();
  }
  ~KRO_TreeNode() override;
  KRO_TreeNode* left;
  KRO_TreeNode* right;
  uint32_t word;
  KRO_String names[2];
};

class KRO_API KRO_List : public KRO_Object {
 public:
  KRO_List() {}
  uint32_t words[2];
};

// Boxes: one value after the header, left as it is by the constructor.
#define KRO_BOX(Name, Type)             \
  class KRO_API Name : public KRO_Object { \
   public:                              \
    Name() {}                           \
    Type value;                         \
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

// A byte buffer: as an array it answers with its size and byte pointer.
class KRO_API KRO_Buffer : public KRO_StreamBase {
 public:
  KRO_Buffer() {}
  uint32_t kroArrayGetWidth() override { return size; }
  uint32_t kroArrayGetHeight() override { return 1; }
  uint32_t kroArrayGetElementType() override { return 1; }
  uint32_t kroArrayGetElementByteSize() override { return 1; }
  uint32_t kroArrayGetStride() override { return 0; }
  void* kroArrayGetPointer() override { return bytes; }
  void kroArraySet(uint32_t index, KRO_Value* v) { (void)index; (void)v; }
  void kroArrayGet(uint32_t index, KRO_Value* v) { (void)index; v->initVoid(); }
  using KRO_Object::kroArrayGet;
  using KRO_Object::kroArraySet;

  uint32_t size;
  uint32_t word0;
  uint8_t* bytes;
  uint32_t word1;
};

class KRO_API KRO_Iterator {
 public:
  KRO_Iterator() {}
  virtual ~KRO_Iterator() {}
  virtual void getNext(KRO_Value* result) { result->initVoid(); }
  virtual void begin() {}
  virtual void end() {}
  uint32_t word;
};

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
