// Script method tables, derived from member pointers. A class lists its methods once:
//
//   methodTable(method<&SyPort::getName>("getName"), method<&SyPort::setLevel>("setLevel"), ...)
//
// and everything the host reads (names, parameter counts and types, object-type texts, return
// types, wrapper addresses) follows from the member's signature. The operator entry heads every
// table. The wrapper the host calls is an ordinary function generated per member pointer: it reads
// the argument cells by the parameter types, refuses a String argument that is null or of another
// class, calls the member, and hands the result back.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "abi/KRO_Notes.h"
#include "abi/KRO_Object.h"
#include "abi/KRO_String.h"
#include "abi/KRO_Value.h"

// The generic operator entry of every class: kroOperator with the code in cell 0 and the operand
// in cell 1.
extern "C" KRO_API void Object__operator(KRO_Object* object, _kromemptr args, KRO_Value* result);

namespace plexa {

// --- parameters ----------------------------------------------------------------------------------
template <class T>
struct Param;

template <>
struct Param<int32_t> {
  static constexpr uint32_t code = KRO_TYPE_INT;
  static constexpr const char* objectType = nullptr;
  static bool accepts(KRO_Cell) { return true; }
  static int32_t read(KRO_Cell c) { return c.i; }
};

template <>
struct Param<float> {
  static constexpr uint32_t code = KRO_TYPE_FLOAT;
  static constexpr const char* objectType = nullptr;
  static bool accepts(KRO_Cell) { return true; }
  static float read(KRO_Cell c) { return c.f; }
};

// An object of any class: the method checks what it needs itself.
template <>
struct Param<KRO_Object*> {
  static constexpr uint32_t code = KRO_TYPE_OBJECT;
  static constexpr const char* objectType = nullptr;
  static bool accepts(KRO_Cell) { return true; }
  static KRO_Object* read(KRO_Cell c) { return c.o; }
};

// A String: checked by the wrapper, so the method is called only with a real string.
template <>
struct Param<KRO_String*> {
  static constexpr uint32_t code = KRO_TYPE_OBJECT;
  static constexpr const char* objectType = "String";
  static bool accepts(KRO_Cell c) { return kroIsA(c.o, KRO_CLASS_STRING); }
  static KRO_String* read(KRO_Cell c) { return static_cast<KRO_String*>(c.o); }
};

// --- results -------------------------------------------------------------------------------------
template <class R, class = void>
struct Result;

template <>
struct Result<void> {
  static constexpr uint32_t code = KRO_TYPE_VOID;
  using Wire = void;
};
template <>
struct Result<int32_t> {
  static constexpr uint32_t code = KRO_TYPE_INT;
  using Wire = int32_t;
};
template <>
struct Result<uint32_t> {
  static constexpr uint32_t code = KRO_TYPE_INT;
  using Wire = int32_t;
};
template <>
struct Result<float> {
  static constexpr uint32_t code = KRO_TYPE_FLOAT;
  using Wire = float;
};
template <class T>
struct Result<T*, std::enable_if_t<std::is_base_of_v<KRO_Object, T>>> {
  static constexpr uint32_t code = KRO_TYPE_OBJECT;
  using Wire = KRO_Object*;
};

// --- member signatures ---------------------------------------------------------------------------
template <class F>
struct Member;
template <class C, class R, class... A>
struct Member<R (C::*)(A...)> {
  using Class = C;
  using Ret = R;
  static constexpr size_t arity = sizeof...(A);
  template <template <class...> class T>
  using Apply = T<A...>;
};
template <class C, class R, class... A>
struct Member<R (C::*)(A...) const> : Member<R (C::*)(A...)> {};

template <class... A>
struct ParamList {
  static constexpr uint32_t codes[sizeof...(A) > 0 ? sizeof...(A) : 1] = {Param<std::decay_t<A>>::code...};
  static constexpr const char* objectTypes[sizeof...(A) > 0 ? sizeof...(A) : 1] = {
      Param<std::decay_t<A>>::objectType...};
};

template <auto M, class... A>
struct Invoker {
  using C = typename Member<decltype(M)>::Class;
  using R = typename Member<decltype(M)>::Ret;
  using Wire = typename Result<R>::Wire;

  template <size_t... I>
  static Wire call(KRO_Object* self, [[maybe_unused]] KRO_Cell* cells, std::index_sequence<I...>) {
    if (!(Param<std::decay_t<A>>::accepts(cells[I]) && ...)) {
      if constexpr (!std::is_void_v<Wire>) return Wire{};
      else return;
    }
    auto* object = static_cast<C*>(self);
    if constexpr (std::is_void_v<R>)
      (object->*M)(Param<std::decay_t<A>>::read(cells[I])...);
    else
      return Wire((object->*M)(Param<std::decay_t<A>>::read(cells[I])...));
  }

  static Wire wrapper(KRO_Object* self, _kromemptr args) {
    return call(self, args.cells, std::index_sequence_for<A...>{});
  }
};

template <auto M>
struct Bound {
  template <class... A>
  using With = Invoker<M, A...>;
  using Invoke = typename Member<decltype(M)>::template Apply<With>;
  using Params = typename Member<decltype(M)>::template Apply<ParamList>;
};

// One row of a method table.
struct MethodEntry {
  const char* name;
  uint32_t numParameters;
  const uint32_t* parameterTypes;
  const char* const* parameterObjectTypes;
  uint32_t returnType;
  const char* returnObjectType;
  void* address;
};

template <auto M>
MethodEntry method(const char* name) {
  using B = Bound<M>;
  return MethodEntry{name,
                     uint32_t(Member<decltype(M)>::arity),
                     B::Params::codes,
                     B::Params::objectTypes,
                     Result<typename Member<decltype(M)>::Ret>::code,
                     nullptr,
                     reinterpret_cast<void*>(&B::Invoke::wrapper)};
}

MethodEntry operatorEntry();

// Parallel tables as the host reads them; method 0 is the operator entry.
template <size_t N>
struct MethodTable {
  static constexpr uint32_t size = N;
  const char* names[N];
  uint32_t numParameters[N];
  const uint32_t* parameterTypes[N];
  const char* const* parameterObjectTypes[N];
  uint32_t returnTypes[N];
  const char* returnObjectTypes[N];
  void* addresses[N];
};

template <class... E>
MethodTable<1 + sizeof...(E)> methodTable(E... entries) {
  const MethodEntry rows[] = {operatorEntry(), entries...};
  MethodTable<1 + sizeof...(E)> t{};
  for (size_t k = 0; k < 1 + sizeof...(E); ++k) {
    t.names[k] = rows[k].name;
    t.numParameters[k] = rows[k].numParameters;
    t.parameterTypes[k] = rows[k].parameterTypes;
    t.parameterObjectTypes[k] = rows[k].parameterObjectTypes;
    t.returnTypes[k] = rows[k].returnType;
    t.returnObjectTypes[k] = rows[k].returnObjectType;
    t.addresses[k] = rows[k].address;
  }
  return t;
}

// Class constants: all integers.
struct Constant {
  const char* name;
  int32_t value;
};

template <size_t N>
struct ConstantTable {
  static constexpr uint32_t size = N;
  const char* names[N > 0 ? N : 1];
  uint32_t types[N > 0 ? N : 1];
  int32_t values[N > 0 ? N : 1];
};

template <class... C>
ConstantTable<sizeof...(C)> constantTable(C... constants) {
  const Constant rows[] = {constants..., Constant{nullptr, 0}};
  ConstantTable<sizeof...(C)> t{};
  for (size_t k = 0; k < sizeof...(C); ++k) {
    t.names[k] = rows[k].name;
    t.types[k] = KRO_TYPE_INT;
    t.values[k] = rows[k].value;
  }
  return t;
}

// What a class publishes, as the host's meta-data operations hand it out.
struct ClassInfo {
  const char* name;
  uint32_t numMethods;
  const char* const* methodNames;
  const uint32_t* numParameters;
  const uint32_t* const* parameterTypes;
  const char* const* const* parameterObjectTypes;
  const uint32_t* returnTypes;
  const char* const* returnObjectTypes;
  void* const* addresses;
  uint32_t numConstants;
  const char* const* constantNames;
  const uint32_t* constantTypes;
  const int32_t* constantValues;
  KRO_Cell* constantCells;  // the class's library-wide value array (kroConstantGetValues)
  const KRO_ClassNotes* notes;  // what its ports mean (KRO_GetClassNotes), or null
};

// The notes a PLEXA_CLASS_INFO names, or none.
constexpr const KRO_ClassNotes* notesOf() { return nullptr; }
constexpr const KRO_ClassNotes* notesOf(const KRO_ClassNotes& notes) { return &notes; }

template <size_t N, size_t M>
ClassInfo makeClassInfo(const char* name, const MethodTable<N>& methods, const ConstantTable<M>& constants,
                    KRO_Cell* cells, const KRO_ClassNotes* notes) {
  return ClassInfo{name,
                   N,
                   methods.names,
                   methods.numParameters,
                   methods.parameterTypes,
                   methods.parameterObjectTypes,
                   methods.returnTypes,
                   methods.returnObjectTypes,
                   methods.addresses,
                   M,
                   M > 0 ? constants.names : nullptr,
                   M > 0 ? constants.types : nullptr,
                   M > 0 ? constants.values : nullptr,
                   M > 0 ? cells : nullptr,
                   notes};
}

// The tag that names the class a classInfo declaration belongs to. Every script class declares,
// in the public part of its body, the one line
//
//   static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleIO>);

//
// and defines it with PLEXA_CLASS_INFO in its source. The tag makes each declaration its own: a
// class without one would otherwise inherit its base's and publish the base's name and tables.
// ScriptClass asks for classInfo(ClassTag<Derived>), so a missing declaration is a compile error
// and a missing definition a link error.
template <class T>
struct ClassTag {};

// Whether T declares its own classInfo.
template <class T>
concept DeclaresClassInfo = requires {
  { T::classInfo(ClassTag<T>{}) } -> std::same_as<const ClassInfo&>;
};

// What class T publishes.
template <class T>
const ClassInfo& classInfo() {
  return T::classInfo(ClassTag<T>{});
}

}  // namespace plexa
