/*
 * Keeps three tables indexed by class identifier, the class records, the pools and the is-a
 * matrix, and answers a plugin's requests from them. Registration fills the tables from a
 * template; creation goes by identifier to the pool or to the template's kroNewObject and lists
 * the new object in the registry. Deletion unlists the object, then offers it to its class's pool
 * and the retired pools before it falls back to delete. hostExitEnd empties the registered entries
 * but keeps their pools, whose instances may still be alive.
 */
#include "ReferenceHost.h"

#include <cstdio>
#include <cstring>

#include "builtins/HostBox.h"
#include "builtins/HostMemoryStream.h"
#include "builtins/HostNumberString.h"
#include "builtins/HostRecord.h"
#include "builtins/HostScalarArray.h"
#include "builtins/HostString.h"
#include "builtins/HostStringArray.h"
#include "builtins/HostValueArray.h"
#include "builtins/HostValueObject.h"
#include "abi/KRO_Layout.h"

namespace plexa::runtime {

namespace {

// Where the live tag sits in every object (pinned by abi/KRO_Layout.h).
constexpr size_t kLiveTagOffset = 12;

// The tag read as plain memory: an object already destroyed is no object any more, and its
// members must not be accessed as such.
uint32_t rawLiveTag(const KRO_Object* object) {
  uint32_t tag;
  std::memcpy(&tag, reinterpret_cast<const unsigned char*>(object) + kLiveTagOffset, sizeof tag);
  return tag;
}

// The pooled classes the plugin is promised never to be refused.
bool neverFails(uint32_t classId) {
  // Long and double boxes are pooled as well but not listed here, so failAfter can refuse them.
  return classId == KRO_CLASS_INTEGER || classId == KRO_CLASS_FLOAT || classId == KRO_CLASS_STRING ||
         classId == KRO_CLASS_INTSTRING || classId == KRO_CLASS_FLOATSTRING;
}

}  // namespace

// Makes one instance of T the class's template at T's fixed identifier. It is entered neither in
// objects_ nor in registrationOrder_, so the live count leaves it out and its record stays when
// forgetRegisteredClasses runs.
template <class T>
void ReferenceHost::addBuiltin(bool pooled) {
  KRO_Object* prototype = new T();
  if (prototype == nullptr) return;
  prototypes_.emplace_back(prototype);
  const uint32_t id = T::kClassId;
  classes_[id] = std::make_unique<ClassRecord>(ClassRecord{id, 0, T::kName, prototype, true});
  isa[id][id] = 1;
  if (pooled) pools_[id] = std::make_unique<ObjectPool>(prototype, id);
}

ReferenceHost::ReferenceHost() {
  std::memset(isa, 0, sizeof isa);
  previousHost_ = kro_host;
  // Set before the prototypes are made and restored last in the destructor, so code run by their
  // constructors and destructors sees this host.
  kro_host = this;

  addBuiltin<HostInteger>(true);
  addBuiltin<HostLong>(true);
  addBuiltin<HostFloat>(true);
  addBuiltin<HostDouble>(true);
  addBuiltin<HostString>(true);
  addBuiltin<HostValueObject>(false);
  addBuiltin<HostIntArray>(false);
  addBuiltin<HostFloatArray>(false);
  addBuiltin<HostStringArray>(false);
  addBuiltin<HostValueArray>(false);
  addBuiltin<HostMemoryStream>(false);
  addBuiltin<HostIntegerString>(true);
  addBuiltin<HostFloatString>(true);
  addBuiltin<HostRecord>(false);
  // Number strings are strings: every String argument check accepts them.
  isa[KRO_CLASS_INTSTRING][KRO_CLASS_STRING] = 1;
  isa[KRO_CLASS_FLOATSTRING][KRO_CLASS_STRING] = 1;
}

ReferenceHost::~ReferenceHost() {
  // The built-ins' code is ours, so their pooled instances still alive are destroyed properly;
  // what is left of a registered class only has its memory freed.
  for (uint32_t id = 0; id < kNumClassIds; ++id)
    if (pools_[id] != nullptr && classes_[id] != nullptr && classes_[id]->builtin) pools_[id]->finalizeLive();
  // A separate pass: the destructors run above may give back instances of other pools, so no pool
  // is freed until all of them are done.
  for (auto& pool : pools_) pool.reset();
  retiredPools_.clear();
  prototypes_.clear();
  kro_host = previousHost_;
}

// --- classes ---------------------------------------------------------------------------------------

uint32_t ReferenceHost::hostRegisterClass(KRO_Object* templ, uint32_t flag) {
  if (templ == nullptr) return 0;
  const char* name = templ->kroClassName();
  // Takes the lowest free identifier: the first two classes get 64 and 65, and 64 to 255 leave
  // room for 192.
  uint32_t id = kFirstRegisteredId;
  while (id < kNumClassIds && classes_[id] != nullptr) ++id;
  if (id == kNumClassIds) {
    printf("[---] hostRegisterClass: no free class identifier for %s.\n", name != nullptr ? name : "?");
    templ->classId = 0;
    return 0;
  }
  templ->classId = id;
  classes_[id] = std::make_unique<ClassRecord>(ClassRecord{id, flag, name != nullptr ? name : "", templ, false});
  isa[id][id] = 1;
  registrationOrder_.push_back(id);
  objects_.add(templ);
  // Without a pool, hostNewPooledObject makes plain objects of the class instead.
  if (flag == 2 && templ->kroPoolGetSize() >= sizeof(KRO_Object))
    pools_[id] = std::make_unique<ObjectPool>(templ, id);
  return id;
}

uint32_t ReferenceHost::registerTestClass(KRO_Object* templ, uint32_t flag,
                                          std::initializer_list<uint32_t> ancestors) {
  const uint32_t id = hostRegisterClass(templ, flag);
  if (id == 0) return 0;
  // Nothing is inherited through an ancestor: if 65 counts as 64, a class given only 65 does not
  // count as 64, so the caller lists the whole chain.
  for (uint32_t ancestor : ancestors)
    if (ancestor < kNumClassIds) isa[id][ancestor] = 1;
  return id;
}

std::vector<const ReferenceHost::ClassRecord*> ReferenceHost::registeredClasses() const {
  std::vector<const ClassRecord*> list;
  list.reserve(registrationOrder_.size());
  // Each listed identifier has its record, since both are cleared together; the pointers end with
  // forgetRegisteredClasses.
  for (uint32_t id : registrationOrder_) list.push_back(classes_[id].get());
  return list;
}

const ReferenceHost::ClassRecord* ReferenceHost::findClass(std::string_view name) const {
  // Registered classes first, in registration order, then the built-ins.
  for (uint32_t id : registrationOrder_)
    if (classes_[id]->name == name) return classes_[id].get();
  for (const auto& c : classes_)
    if (c != nullptr && c->builtin && c->name == name) return c.get();
  return nullptr;
}

const ReferenceHost::ClassRecord* ReferenceHost::findClass(uint32_t classId) const {
  return classId < kNumClassIds ? classes_[classId].get() : nullptr;
}

bool ReferenceHost::isA(uint32_t row, uint32_t column) const {
  return row < kNumClassIds && column < kNumClassIds && isa[row][column] != 0;
}

bool ReferenceHost::isA(const KRO_Object* object, uint32_t classId) const {
  return object != nullptr && isA(object->classId, classId);
}

const ObjectPool* ReferenceHost::poolOf(uint32_t classId) const {
  return classId < kNumClassIds ? pools_[classId].get() : nullptr;
}

// --- objects ---------------------------------------------------------------------------------------

bool ReferenceHost::mayCreate() {
  // Negative means no limit. After failAfter(2) two calls pass, taking the count to 1 and 0, and
  // later ones are refused.
  if (creationsLeft_ < 0) return true;
  if (creationsLeft_ == 0) return false;
  --creationsLeft_;
  return true;
}

KRO_Object* ReferenceHost::createPlain(uint32_t classId) {
  const ClassRecord* c = findClass(classId);
  if (c == nullptr) return nullptr;
  KRO_Object* object = c->templ->kroNewObject();
  if (object == nullptr) return nullptr;
  // Must be set before the object is handed out: isA finds the matrix row by it and
  // hostDeleteObject the pool.
  object->classId = classId;
  objects_.add(object);
  return object;
}

KRO_Object* ReferenceHost::hostNewObject(uint32_t classId) {
  if (!mayCreate()) return nullptr;
  return createPlain(classId);
}

KRO_Object* ReferenceHost::hostNewPooledObject(uint32_t classId, uint32_t) {
  // The exemption is asked first, so an exempt class uses up none of the creations left.
  if (!neverFails(classId) && !mayCreate()) return nullptr;
  ObjectPool* pool = classId < kNumClassIds ? pools_[classId].get() : nullptr;
  if (pool != nullptr) {
    KRO_Object* object = pool->acquire();
    if (object != nullptr) {
      objects_.add(object);
      return object;
    }
  }
  return createPlain(classId);
}

void ReferenceHost::hostDeleteObject(KRO_Object* object) {
  if (object == nullptr) return;
  const uint32_t tag = rawLiveTag(object);
  if (tag != KRO_LIVE_TAG) {
    printf("[---] hostDeleteObject: object %p is not alive (tag %08x); not deleted.\n",
           static_cast<void*>(object), tag);
    return;
  }
  // Forgotten before it is destroyed: what its destructor deletes is forgotten in turn, and no
  // handle can reach a half-destroyed object.
  objects_.remove(object);
  ObjectPool* pool = object->classId < kNumClassIds ? pools_[object->classId].get() : nullptr;
  // release answers false for an object the pool did not hand out, such as a template or one from
  // createPlain, and the search goes on.
  if (pool != nullptr && pool->release(object)) return;
  // The identifier may by now belong to a later plugin's class, so retired pools find their
  // instances by address.
  for (auto& retired : retiredPools_)
    if (retired->release(object)) return;
  delete object;
}

// --- console and handshake -------------------------------------------------------------------------

void ReferenceHost::hostPrint(const char* text) {
  if (text == nullptr) return;
  if (sink_) {
    sink_(text);
    return;
  }
  std::fputs(text, stderr);
}

uint32_t ReferenceHost::hostRegisterExceptionType(const char* name) {
  if (name == nullptr) return 0;
  // A known name keeps its number, its index plus one: after A and B got 1 and 2, A again answers
  // 1.
  for (size_t k = 0; k < exceptionTypes_.size(); ++k)
    if (exceptionTypes_[k] == name) return uint32_t(k + 1);
  exceptionTypes_.emplace_back(name);
  return uint32_t(exceptionTypes_.size());
}

uint32_t ReferenceHost::hostInitEnd() {
  ++initEndCount_;
  return kInitEndValue;
}

void ReferenceHost::hostExitEnd(uint32_t value) {
  ++exitEndCount_;
  // Only recorded, not compared with kInitEndValue.
  lastExitEndValue_ = value;
  forgetRegisteredClasses();
}

void ReferenceHost::forgetRegisteredClasses() {
  // The plugin has destroyed its templates: nothing may reach them any more, and their
  // identifiers, matrix rows and columns are cleared for the next plugin to register.
  for (uint32_t id : registrationOrder_) {
    // The template's address serves only as a map key here; it is not followed.
    objects_.remove(classes_[id]->templ);
    for (uint32_t k = 0; k < kNumClassIds; ++k) {
      isa[id][k] = 0;
      isa[k][id] = 0;
    }
    if (pools_[id] != nullptr) {
      pools_[id]->retire();
      retiredPools_.push_back(std::move(pools_[id]));
    }
    classes_[id].reset();
  }
  registrationOrder_.clear();
}

}  // namespace plexa::runtime
