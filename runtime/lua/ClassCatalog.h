// What the plugin publishes about its classes, read once from the templates' meta-data
// operations: each class's own methods (name, parameter and result type codes, object-type
// texts, wrapper address), its constants, its notes (what its ports mean), and the order in which a method name is looked up:
// the class itself, then its ancestors by the host's is-a matrix, most derived first (the
// ancestor with the most ancestors of its own first). Nothing here knows a particular class.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "abi/KRO_Notes.h"
#include "abi/KRO_Types.h"

namespace plexa::runtime {
class ReferenceHost;
}

namespace plexa::lua {

struct MethodMeta {
  std::string name;
  uint32_t ownerId;  // the class whose table publishes it
  std::vector<uint32_t> parameterTypes;
  // Per parameter: the class an object argument must belong to, empty for any.
  std::vector<std::string> parameterClasses;
  uint32_t returnType;
  void* address;
};

struct ConstantMeta {
  std::string name;
  uint32_t ownerId;
  uint32_t type;  // 1 integer, 2 float
  KRO_Cell value;
};

struct ClassMeta {
  uint32_t id;
  std::string name;
  KRO_Object* templ;
  std::vector<MethodMeta> methods;    // own methods, in table order
  std::vector<uint32_t> lookupOrder;  // this class first, then its ancestors, most derived first
  uint32_t numAncestors;
  const KRO_ClassNotes* notes;  // what the plugin says of the class and its ports, or null
};

class ClassCatalog {
 public:
  // Reads every class the plugin has registered with `host`, in registration order.
  explicit ClassCatalog(const runtime::ReferenceHost& host);

  const std::vector<ClassMeta>& classes() const { return classes_; }
  const ClassMeta* find(std::string_view name) const;
  const ClassMeta* find(uint32_t classId) const;

  // The method a call of `name` on an object of class `classId` reaches, or null.
  const MethodMeta* findMethod(uint32_t classId, std::string_view name) const;
  // The same, starting the search at position `from` of the class's lookup order.
  const MethodMeta* findMethodFrom(const ClassMeta& c, size_t from, std::string_view name) const;
  // Every method name an object of the class answers, each once, as the lookup finds it.
  std::vector<const MethodMeta*> visibleMethods(uint32_t classId) const;
  // The direct base: the first ancestor in the lookup order; null for a root class.
  const ClassMeta* baseOf(const ClassMeta& c) const;

  // Every class constant, in class order then table order.
  const std::vector<ConstantMeta>& constants() const { return constants_; }

 private:
  std::vector<ClassMeta> classes_;
  std::unordered_map<uint32_t, size_t> byId_;
  std::vector<ConstantMeta> constants_;
};

// A type code as a reader sees it: "int", "float", "object", "value", "void".
const char* typeName(uint32_t code);

// A formula's form by name: "none", "linear", "rate", "exp", "table".
const char* formulaName(uint32_t form);
// The quantity in the formula's unit that value v of a port stands for in a module at `mixRate`;
// v itself for KRO_FORMULA_NONE or a form this host does not know.
double formulaValue(const KRO_Formula& formula, double v, double mixRate);
// The row of the port named `name` among a class's notes, or null.
const KRO_InputRow* noteOfInput(const KRO_ClassNotes* notes, std::string_view name);
const KRO_OutputRow* noteOfOutput(const KRO_ClassNotes* notes, std::string_view name);

}  // namespace plexa::lua
