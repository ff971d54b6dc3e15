// The meta-data operations every script class answers, generated once for all of them:
//
//   class SyModuleIO : public plexa::ScriptClass<SyModuleIO, SyModule> { ... };
//
// derives SyModuleIO from SyModule and gives it its class name, method and constant tables (from
// the classInfo it declares and defines with PLEXA_CLASS_INFO), instance creation from the
// template, the pool trio and its class identifier.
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
  static const ClassInfo& info() {
    static_assert(DeclaresClassInfo<Derived>,
                  "a script class declares its info in its body: "
                  "static const plexa::ClassInfo& classInfo(plexa::ClassTag<Class>);");
    return classInfo<Derived>();
  }
};

// Marks every ancestor of T (its bases up to, not including, KRO_Object) in row `row`. A base
// that is no script class of its own (it has no class identifier) is passed over.
template <class T>
void markAncestors(KRO_Host* host, uint32_t row) {
  if constexpr (!std::is_same_v<T, KRO_Object>) {
    if constexpr (requires { T::sClassId; }) host->isa[row & 0xFF][T::sClassId & 0xFF] = 1;
    markAncestors<typename T::ScriptBase>(host, row);
  }
}

enum : uint32_t {
  kFlagModule = 1,  // a processing module a script instantiates
  kFlagBase = 2,    // a base class, or a class whose instances the plugin creates itself
};

// What the registry needs of a class: its flag, its info, how to make its template, where its
// identifier goes and how to mark its ancestry.
struct ClassEntry {
  uint32_t flag;
  const ClassInfo& (*info)();
  KRO_Object* (*create)();
  uint32_t* classId;
  void (*markAncestry)(KRO_Host* host);
};

template <class T>
constexpr ClassEntry entry(uint32_t flag) {
  return ClassEntry{flag, &classInfo<T>, []() -> KRO_Object* { return new T; }, &T::sClassId,
                    [](KRO_Host* host) { markAncestors<typename T::ScriptBase>(host, T::sClassId); }};
}

}  // namespace plexa

// Defines what a class publishes, in its source file:
//
//   PLEXA_CLASS_INFO(SyModuleIO,
//       plexa::methodTable(plexa::method<&SyModuleIO::setNumInputs>("setNumInputs"), ...),
//       plexa::constantTable(plexa::Constant{"SYMODULEIO_MAX_IO_CHANNELS", 48}),
//       kNotes)
//
// (the notes, a KRO_ClassNotes of the source's port tables, only where the class has something to
// say) and, with it, the class's registration entry plexaClassEntry(ClassTag<Class>, flag), which
// the class list reaches with no more than a forward declaration of the class.
#define PLEXA_CLASS_INFO(Class, methods, constants, ...)                                      \
  const plexa::ClassInfo& Class::classInfo(plexa::ClassTag<Class>) {                          \
    static const auto kMethods = methods;                                                     \
    static const auto kConstants = constants;                                                 \
    static KRO_Cell cells[decltype(kConstants)::size > 0 ? decltype(kConstants)::size : 1];   \
    static const plexa::ClassInfo info =                                                      \
        plexa::makeClassInfo(#Class, kMethods, kConstants, cells, plexa::notesOf(__VA_ARGS__)); \
    return info;                                                                              \
  }                                                                                           \
  [[maybe_unused]] plexa::ClassEntry plexaClassEntry(plexa::ClassTag<Class>, uint32_t flag) { \
    return plexa::entry<Class>(flag);                                                         \
  }
