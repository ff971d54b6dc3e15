/*
 * Keeps one map entry per object address and numbers each add from a counter that starts at 1,
 * which leaves 0 free to mean not listed.
 */
#include "ObjectRegistry.h"

namespace plexa::runtime {

uint64_t ObjectRegistry::add(KRO_Object* object) {
  if (object == nullptr) return 0;
  const uint64_t serial = nextSerial_++;
  serials_[object] = Entry{object, serial};
  return serial;
}

bool ObjectRegistry::remove(const KRO_Object* object) { return serials_.erase(object) != 0; }

uint64_t ObjectRegistry::serialOf(const KRO_Object* object) const {
  const auto it = serials_.find(object);
  return it == serials_.end() ? 0 : it->second.serial;
}

bool ObjectRegistry::isAlive(const KRO_Object* object, uint64_t serial) const {
  // An unlisted object also answers 0, so without the first test a serial of 0 would match it.
  return serial != 0 && serialOf(object) == serial;
}

std::vector<ObjectRegistry::Entry> ObjectRegistry::snapshot() const {
  std::vector<Entry> entries;
  entries.reserve(serials_.size());
  for (const auto& kv : serials_) entries.push_back(kv.second);
  return entries;
}

}  // namespace plexa::runtime
