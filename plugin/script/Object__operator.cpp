/*
 * Carries the host's generic operator call to the object's virtual kroOperator, and supplies the
 * row that methodTable places at index 0.
 */
#include "script/MethodTable.h"

extern "C" void Object__operator(KRO_Object* object, _kromemptr args, KRO_Value* result) {
  object->kroOperator(args.cells[0].i, args.cells[1].o, result);
}

namespace plexa {

MethodEntry operatorEntry() {
  // Static because the returned row holds only pointers to these arrays.
  static constexpr uint32_t kTypes[] = {KRO_TYPE_INT, KRO_TYPE_OBJECT};
  static constexpr const char* kObjectTypes[] = {nullptr, ""};
  return MethodEntry{"operator", 2, kTypes, kObjectTypes, KRO_TYPE_VALUE, "",
                     reinterpret_cast<void*>(&Object__operator)};
}

}  // namespace plexa
