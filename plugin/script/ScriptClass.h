// The meta-data operations every script class answers, generated once for all of them:
//
//   class SyModuleIO : public plexa::ScriptClass<SyModuleIO, SyModule> { ... };
//
// derives SyModuleIO from SyModule and gives it its class name, method and constant tables (from
// its PLEXA_CLASS_INFO), instance creation from the template, the pool trio and its class
// identifier.
#pragma once

#include <cstdint>
#include <new>
#include <type_traits>

#include "script/MethodTable.h"

namespace plexa {

template <class Derived, class Base>
class ScriptClass : public Base {
 public:
  using Base::Base;
  using ScriptBase = Base;

  // The identifier the host gave the class at registration.
  static inline uint32_t sClassId = 0;

  const char* kroClassName() override { return info().name; }

  KRO_Object* kroNewObject() override {
    auto* object = new Derived;
    if (object != nullptr) object->classId = this->classId;
    return object;
  }

  uint32_t kroMemberGetNum() override { return 0; }
  uint32_t kroMethodGetNum() override { return info().numMethods; }
  const char* const* kroMethodGetNames() override { return info().methodNames; }
  const uint32_t* kroMethodGetNumParameters() override { return info().numParameters; }
  const uint32_t* const* kroMethodGetParameterTypes() override { return info().parameterTypes; }
  const char* const* const* kroMethodGetParameterObjectTypes() override {
    return info().parameterObjectTypes;
  }
  const uint32_t* kroMethodGetReturnTypes() override { return info().returnTypes; }
  const char* const* kroMethodGetReturnObjectTypes() override { return info().returnObjectTypes; }
  void* const* kroMethodGetAdr() override { return info().addresses; }

  uint32_t kroConstantGetNum() override { return info().numConstants; }
  const char* const* kroConstantGetNames() override { return info().constantNames; }
  const uint32_t* kroConstantGetTypes() override { return info().constantTypes; }
  _kromemptr kroConstantGetValues() override {
    const ClassInfo& i = info();
    for (uint32_t k = 0; k < i.numConstants; ++k) i.constantCells[k].i = i.constantValues[k];
    _kromemptr p;
    p.cells = i.constantCells;
    return p;
  }

  void kroFinalizeObject(void*) override { static_cast<Derived*>(this)->~Derived(); }
  uint32_t kroPoolGetSize() override { return uint32_t(sizeof(Derived)); }
  void kroPoolInit(KRO_Object* memory) override {
    if (memory != nullptr) new (static_cast<void*>(memory)) Derived;
  }
  uint32_t kroPoolGetPriority() override { return 0; }

 private:
  static const ClassInfo& info() { return classInfo<Derived>(); }
};

// Marks every ancestor of T (its bases up to, not including, KRO_Object) in row `row`.
template <class T>
void markAncestors(KRO_Host* host, uint32_t row) {
  if constexpr (!std::is_same_v<T, KRO_Object>) {
    host->isa[row & 0xFF][T::sClassId & 0xFF] = 1;
    markAncestors<typename T::ScriptBase>(host, row);
  }
}

}  // namespace plexa
