/*
 * Builds a searchable index of classes and evaluates the notes on their ports. The constructor
 * copies the host's registered classes, methods and constants in a first pass, then uses the
 * finished class list to count ancestors and to sort each class's lookup order. Name searches walk
 * that order, so the first match is the one a call reaches. After construction the list no longer
 * changes, so the searches can hand out pointers into it. The free functions at the end work on
 * codes, formulas and port rows alone, without the catalog.
 */
#include "lua/ClassCatalog.h"

#include <algorithm>
#include <cmath>

#include "ReferenceHost.h"
#include "abi/KRO_Object.h"

namespace plexa::lua {

namespace {

// Absent tables are tolerated: a missing name becomes empty and a missing address null, which the
// constructor filters out, while missing types read as void. The index k must be below the
// template's method count, as it is not checked here.
MethodMeta readMethod(KRO_Object* t, uint32_t ownerId, uint32_t k) {
  MethodMeta m;
  const char* const* names = t->kroMethodGetNames();
  const uint32_t* counts = t->kroMethodGetNumParameters();
  const uint32_t* const* types = t->kroMethodGetParameterTypes();
  const char* const* const* objectTypes = t->kroMethodGetParameterObjectTypes();
  const uint32_t* returns = t->kroMethodGetReturnTypes();
  void* const* addresses = t->kroMethodGetAdr();
  m.name = (names != nullptr && names[k] != nullptr) ? names[k] : "";
  m.ownerId = ownerId;
  const uint32_t n = counts != nullptr ? counts[k] : 0;
  for (uint32_t p = 0; p < n; ++p) {
    m.parameterTypes.push_back(types != nullptr && types[k] != nullptr ? types[k][p] : KRO_TYPE_VOID);
    const char* cls = (objectTypes != nullptr && objectTypes[k] != nullptr) ? objectTypes[k][p] : nullptr;
    m.parameterClasses.emplace_back(cls != nullptr ? cls : "");
  }
  m.returnType = returns != nullptr ? returns[k] : KRO_TYPE_VOID;
  m.address = addresses != nullptr ? addresses[k] : nullptr;
  return m;
}

}  // namespace

ClassCatalog::ClassCatalog(const runtime::ReferenceHost& host) {
  for (const runtime::ReferenceHost::ClassRecord* r : host.registeredClasses()) {
    ClassMeta c{r->id, r->name, r->templ, {}, {}, 0, host.classNotes(r->name.c_str())};
    KRO_Object* t = r->templ;
    const uint32_t n = t->kroMethodGetNum();
    for (uint32_t k = 0; k < n; ++k) {
      MethodMeta m = readMethod(t, r->id, k);
      // A method that cannot be called is no method.
      if (!m.name.empty() && m.address != nullptr) c.methods.push_back(std::move(m));
    }
    const uint32_t nc = t->kroConstantGetNum();
    const char* const* cnames = t->kroConstantGetNames();
    const uint32_t* ctypes = t->kroConstantGetTypes();
    const _kromemptr values = t->kroConstantGetValues();
    // One absent table drops all of the class's constants, since name, type and value are read at
    // the same index.
    if (cnames != nullptr && ctypes != nullptr && values.cells != nullptr)
      for (uint32_t k = 0; k < nc; ++k)
        if (cnames[k] != nullptr) constants_.push_back({cnames[k], r->id, ctypes[k], values.cells[k]});
    // Taken before the push, the size is the index this class is about to get. An index stays
    // right when the vector grows and moves its elements; a pointer would not.
    byId_[r->id] = classes_.size();
    classes_.push_back(std::move(c));
  }

  // Ancestry from the matrix: every other registered class the row counts as a kind of.
  for (ClassMeta& c : classes_) {
    c.numAncestors = 0;
    for (const ClassMeta& a : classes_)
      if (a.id != c.id && host.isA(c.id, a.id)) ++c.numAncestors;
  }
  // This needs a loop of its own, because the sort compares the ancestors' counts and so all of
  // them must be final. With C derived from B and B from A, the counts are 2, 1 and 0, and C's
  // order becomes C, B, A.
  for (ClassMeta& c : classes_) {
    std::vector<const ClassMeta*> ancestors;
    for (const ClassMeta& a : classes_)
      if (a.id != c.id && host.isA(c.id, a.id)) ancestors.push_back(&a);
    // Most derived first; classes as deep as each other keep registration order.
    std::stable_sort(ancestors.begin(), ancestors.end(),
                     [](const ClassMeta* x, const ClassMeta* y) { return x->numAncestors > y->numAncestors; });
    c.lookupOrder.push_back(c.id);
    for (const ClassMeta* a : ancestors) c.lookupOrder.push_back(a->id);
  }
}

const ClassMeta* ClassCatalog::find(std::string_view name) const {
  for (const ClassMeta& c : classes_)
    if (c.name == name) return &c;
  return nullptr;
}

const ClassMeta* ClassCatalog::find(uint32_t classId) const {
  const auto it = byId_.find(classId);
  return it == byId_.end() ? nullptr : &classes_[it->second];
}

// A start of 0 includes the class itself and 1 skips its own methods; a start past the end finds
// nothing.
const MethodMeta* ClassCatalog::findMethodFrom(const ClassMeta& c, size_t from, std::string_view name) const {
  for (size_t k = from; k < c.lookupOrder.size(); ++k) {
    const ClassMeta* owner = find(c.lookupOrder[k]);
    if (owner == nullptr) continue;
    for (const MethodMeta& m : owner->methods)
      if (m.name == name) return &m;
  }
  return nullptr;
}

const MethodMeta* ClassCatalog::findMethod(uint32_t classId, std::string_view name) const {
  const ClassMeta* c = find(classId);
  return c != nullptr ? findMethodFrom(*c, 0, name) : nullptr;
}

std::vector<const MethodMeta*> ClassCatalog::visibleMethods(uint32_t classId) const {
  std::vector<const MethodMeta*> list;
  const ClassMeta* c = find(classId);
  if (c == nullptr) return list;
  for (uint32_t id : c->lookupOrder) {
    const ClassMeta* owner = find(id);
    if (owner == nullptr) continue;
    for (const MethodMeta& m : owner->methods) {
      // The walk runs from most derived to least, so the name already listed is the one a call
      // would reach.
      const bool shadowed = std::any_of(list.begin(), list.end(), [&](const MethodMeta* s) { return s->name == m.name; });
      if (!shadowed) list.push_back(&m);
    }
  }
  return list;
}

const ClassMeta* ClassCatalog::baseOf(const ClassMeta& c) const {
  return c.lookupOrder.size() > 1 ? find(c.lookupOrder[1]) : nullptr;
}

const char* typeName(uint32_t code) {
  switch (code) {
    case KRO_TYPE_VOID: return "void";
    case KRO_TYPE_INT: return "int";
    case KRO_TYPE_FLOAT: return "float";
    case KRO_TYPE_OBJECT: return "object";
    case KRO_TYPE_VALUE: return "value";
  }
  return "?";
}

const char* formulaName(uint32_t form) {
  switch (form) {
    case KRO_FORMULA_LINEAR: return "linear";
    case KRO_FORMULA_RATE: return "rate";
    case KRO_FORMULA_EXP: return "exp";
    case KRO_FORMULA_TABLE: return "table";
    default: return "none";
  }
}

double formulaValue(const KRO_Formula& f, double v, double mixRate) {
  switch (f.form) {
    case KRO_FORMULA_LINEAR: return f.a * v + f.b;
    // Here b is the lowest v used: with a = 0.5, b = 0.01 and a rate of 48000, v = 0 gives 240.
    case KRO_FORMULA_RATE: return f.a * std::max(v, f.b) * mixRate;
    // In this form c is the lower limit of v, and b is added inside the exponent.
    case KRO_FORMULA_EXP: return std::exp(f.a * std::max(v, f.c) + f.b);
    case KRO_FORMULA_TABLE: {
      if (f.points == nullptr || f.numPoints == 0) return v;
      // The points as (x, y) pairs by ascending x, held flat beyond either end.
      auto x = [&](uint32_t k) { return f.points[2 * k]; };
      auto y = [&](uint32_t k) { return f.points[2 * k + 1]; };
      const uint32_t last = f.numPoints - 1;
      // Starting from the last y covers a v beyond the last x, where the loop finds no segment.
      double q = y(last);
      if (v <= x(0)) {
        q = y(0);
      } else {
        for (uint32_t k = 1; k <= last; ++k) {
          if (v <= x(k)) {
            // The divisor cannot be zero, even with repeated x values: v is above x(k - 1), or an
            // earlier test would have taken it, and at most x(k). Points (0, 100) and (1, 300)
            // give 150 at v = 0.25.
            q = y(k - 1) + (y(k) - y(k - 1)) * (v - x(k - 1)) / (x(k) - x(k - 1));
            break;
          }
        }
      }
      // A nonzero a scales the result by mixRate / a, so 150 with a = 44100 becomes 300 at 88200;
      // zero leaves it independent of the rate.
      return f.a != 0.0 ? q * mixRate / f.a : q;
    }
    default: return v;
  }
}

// The row returned lies in the notes' own table, so it lasts only as long as they do.
const KRO_InputRow* noteOfInput(const KRO_ClassNotes* notes, std::string_view name) {
  if (notes == nullptr || notes->inputs == nullptr) return nullptr;
  for (uint32_t k = 0; k < notes->numInputs; ++k)
    if (notes->inputs[k].name != nullptr && name == notes->inputs[k].name) return &notes->inputs[k];
  return nullptr;
}

const KRO_OutputRow* noteOfOutput(const KRO_ClassNotes* notes, std::string_view name) {
  if (notes == nullptr || notes->outputs == nullptr) return nullptr;
  for (uint32_t k = 0; k < notes->numOutputs; ++k)
    if (notes->outputs[k].name != nullptr && name == notes->outputs[k].name) return &notes->outputs[k];
  return nullptr;
}

}  // namespace plexa::lua
