/*
 * Deletes a node's linked nodes through the host first, then unsets the node's own value.
 */
#include "host/KRO_Helpers.h"

KRO_ListNode::~KRO_ListNode() {
  if (next != nullptr) kro_host->hostDeleteObject(next);
  next = nullptr;
  value.unset();
}

KRO_TreeNode::~KRO_TreeNode() {
  if (left != nullptr) kro_host->hostDeleteObject(left);
  if (right != nullptr) kro_host->hostDeleteObject(right);
  left = right = nullptr;
  value.unset();
}
