// What every built-in class of the reference host answers, generated once for all of them:
//
//   class HostString : public BuiltinClass<HostString, KRO_String, KRO_CLASS_STRING> { ... };
//
// gives HostString its fixed class identifier, its name, creation from a prototype and the pool
// trio, so the host creates and pools built-ins exactly as it does the plugin's classes.
#pragma once

#include <cstdint>
#include <new>

#include "abi/KRO_Object.h"

namespace plexa::runtime {

template <class Derived, class Base, uint32_t Id>
class BuiltinClass : public Base {
 public:
  static constexpr uint32_t kClassId = Id;

  BuiltinClass() { this->classId = Id; }

  const char* kroClassName() override { return Derived::kName; }
  KRO_Object* kroNewObject() override { return new Derived(); }

  void kroFinalizeObject(void*) override { static_cast<Derived*>(this)->~Derived(); }
  uint32_t kroPoolGetSize() override { return uint32_t(sizeof(Derived)); }
  void kroPoolInit(KRO_Object* memory) override {
    if (memory != nullptr) new (static_cast<void*>(memory)) Derived();
  }
};

}  // namespace plexa::runtime
