// Every object the host has seen created and not yet deleted, each with a serial number. A script
// handle keeps the pointer and the serial; a freed object, or a new one at a reused address,
// fails the serial check. Adding and removing are single map operations, never an iteration, so
// deletions that happen inside a deletion (a module deleting its ports and their wires) are safe;
// whoever must walk the live objects walks a snapshot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class KRO_Object;

namespace plexa::runtime {

class ObjectRegistry {
 public:
  struct Entry {
    KRO_Object* object;
    uint64_t serial;
  };

  // Records a new object and answers its serial (never 0). An entry left at the same address is
  // replaced: the address now holds another object.
  uint64_t add(KRO_Object* object);
  // Forgets the object; false when it was not alive.
  bool remove(const KRO_Object* object);

  // The serial of a live object, 0 for anything else.
  uint64_t serialOf(const KRO_Object* object) const;
  bool isAlive(const KRO_Object* object, uint64_t serial) const;
  size_t liveCount() const { return serials_.size(); }

  // The live objects at this moment, in no particular order.
  std::vector<Entry> snapshot() const;

 private:
  std::unordered_map<const KRO_Object*, Entry> serials_;
  uint64_t nextSerial_ = 1;
};

}  // namespace plexa::runtime
