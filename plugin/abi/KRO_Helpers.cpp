#include "abi/KRO_Helpers.h"

// Copies and assignments are defined here, out of line, so that they are exported; defaulted,
// they copy member-wise and count nothing.
#define KRO_HELPER_COPIES(Class)        \
  Class::Class(const Class&) = default; \
  Class& Class::operator=(const Class&) = default;

// --- value objects and events --------------------------------------------------------------------
KRO_ValueObject::KRO_ValueObject() {}  // the value's own constructor makes it void
KRO_ValueObject::~KRO_ValueObject() {}
KRO_HELPER_COPIES(KRO_ValueObject)

KRO_Event::KRO_Event() { classId = KRO_CLASS_EVENT; }
KRO_Event::~KRO_Event() {}
KRO_HELPER_COPIES(KRO_Event)

// --- list and tree nodes -------------------------------------------------------------------------
KRO_ListNode::KRO_ListNode() : next(nullptr), link(0) { classId = KRO_CLASS_LISTNODE; }

KRO_ListNode::~KRO_ListNode() {
  // The chain is taken apart one node at a time, each node unlinked before it is deleted, so a
  // long chain does not nest one destructor inside the next. A node the matrix does not count as
  // a list node is simply deleted and takes care of its own links.
  KRO_ListNode* node = next;
  next = nullptr;
  while (node != nullptr) {
    KRO_ListNode* after = nullptr;
    if (kroIsA(node, KRO_CLASS_LISTNODE)) {
      after = node->next;
      node->next = nullptr;
    }
    kro_host->hostDeleteObject(node);
    node = after;
  }
  value.unset();
}
KRO_HELPER_COPIES(KRO_ListNode)

KRO_TreeNode::KRO_TreeNode() : left(nullptr), right(nullptr) {
  classId = KRO_CLASS_TREENODE;
  value.initVoid();
}

KRO_TreeNode::~KRO_TreeNode() {
  if (left != nullptr) kro_host->hostDeleteObject(left);
  if (right != nullptr) kro_host->hostDeleteObject(right);
  left = right = nullptr;
  value.unset();
}
KRO_HELPER_COPIES(KRO_TreeNode)

KRO_List::KRO_List() {}
KRO_List::~KRO_List() {}
KRO_HELPER_COPIES(KRO_List)

// --- boxes ---------------------------------------------------------------------------------------
#define KRO_BOX_MEMBERS(Name) \
  Name::Name() {}             \
  Name::~Name() {}            \
  KRO_HELPER_COPIES(Name)
KRO_BOX_MEMBERS(KRO_StreamBase)
KRO_BOX_MEMBERS(KRO_Boolean)
KRO_BOX_MEMBERS(KRO_Byte)
KRO_BOX_MEMBERS(KRO_Short)
KRO_BOX_MEMBERS(KRO_Integer)
KRO_BOX_MEMBERS(KRO_Float)
KRO_BOX_MEMBERS(KRO_UnsignedByte)
KRO_BOX_MEMBERS(KRO_UnsignedShort)
KRO_BOX_MEMBERS(KRO_UnsignedInteger)
KRO_BOX_MEMBERS(KRO_Long)
KRO_BOX_MEMBERS(KRO_Double)
#undef KRO_BOX_MEMBERS

// --- byte buffer ---------------------------------------------------------------------------------
KRO_Buffer::KRO_Buffer() {}
KRO_Buffer::~KRO_Buffer() {}
KRO_HELPER_COPIES(KRO_Buffer)

uint32_t KRO_Buffer::kroArrayGetWidth() { return size; }
uint32_t KRO_Buffer::kroArrayGetHeight() { return 1; }
uint32_t KRO_Buffer::kroArrayGetElementType() { return 1; }
uint32_t KRO_Buffer::kroArrayGetElementByteSize() { return 1; }
uint32_t KRO_Buffer::kroArrayGetStride() { return 0; }
void* KRO_Buffer::kroArrayGetPointer() { return bytes; }
void KRO_Buffer::kroArraySet(uint32_t, KRO_Value*) {}
void KRO_Buffer::kroArrayGet(uint32_t, KRO_Value* value) {
  if (value != nullptr) value->initVoid();
}

// --- iterator ------------------------------------------------------------------------------------
KRO_Iterator::KRO_Iterator() {}
KRO_Iterator::KRO_Iterator(const KRO_Iterator&) = default;
KRO_Iterator& KRO_Iterator::operator=(const KRO_Iterator&) = default;
KRO_Iterator::~KRO_Iterator() {}
void KRO_Iterator::getNext(KRO_Value* result) {
  if (result != nullptr) result->initVoid();
}
void KRO_Iterator::begin() {}
void KRO_Iterator::end() {}
