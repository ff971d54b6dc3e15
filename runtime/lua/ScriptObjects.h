// The objects a script owns: those it created (plexa.new, float arrays, strings, buffers,
// records, the temporary host strings made from Lua strings) and those handed to it with
// ownership (a KRO_Value result that owns its object). Each is recorded with the serial the
// host's registry gave it, so an object deleted elsewhere, or a new one at a reused address, is
// never taken for it.
//
// The plugin keeps raw pointers to objects handed to its methods (a module's sample frames or
// frequency table, a wire's user-interface object, a sample player's generator). Each such
// hand-over is recorded as a hold of the object by the object the method was called on, in that
// method's slot, until the slot is given something else or the holder is gone. While an object
// is held, plexa.delete only retires a host object (a float array, a record, ...): unusable from
// the script, its storage stays until the script ends, since a module may still be reading it.
// A held plugin object is not deleted at all (that would change the patch): the delete is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class KRO_Object;

namespace plexa::runtime {
class ReferenceHost;
}

namespace plexa::lua {

class ScriptObjects {
 public:
  enum class Removal { Deleted, Retired, NotOwned, Held };

  // Who holds an object: the holder and the method whose slot keeps it.
  struct Hold {
    KRO_Object* holder;
    uint64_t holderSerial;
    const void* method;  // the method's meta-data, as the slot's name
    uint32_t parameter;
    KRO_Object* object;  // null: the slot was emptied
    uint64_t serial;
  };

  explicit ScriptObjects(runtime::ReferenceHost& host) : host_(host) {}
  ~ScriptObjects() { deleteAll(); }
  ScriptObjects(const ScriptObjects&) = delete;
  ScriptObjects& operator=(const ScriptObjects&) = delete;

  // Takes ownership of a live object.
  void adopt(KRO_Object* object);
  bool owns(const KRO_Object* object, uint64_t serial) const;
  bool isRetired(const KRO_Object* object, uint64_t serial) const;
  // Whether plexa.delete deleted or retired the object of that serial (serials are never reused).
  bool removedByScript(uint64_t serial) const { return removed_.count(serial) != 0; }
  // plexa.delete: deletes the object now (a float array is retired instead).
  Removal remove(KRO_Object* object, uint64_t serial);
  // The end of the script: every owned object still alive is deleted, the plugin's objects first
  // (newest first), then the host's own (strings, arrays, buffers, records), which the plugin's
  // may have referred to.
  void deleteAll();

  // The slot (method, parameter) of holder now keeps `object` (null: nothing), in place of what
  // it kept before.
  void hold(KRO_Object* holder, const void* method, uint32_t parameter, KRO_Object* object);
  // A live holder of the object, or null when nothing alive keeps it.
  const Hold* heldBy(const KRO_Object* object, uint64_t serial) const;

 private:
  struct Entry {
    KRO_Object* object;
    uint64_t serial;
    bool retired;
  };

  runtime::ReferenceHost& host_;
  std::vector<Entry> entries_;                       // in order of adoption
  std::unordered_map<const KRO_Object*, size_t> index_;  // the current entry of an address
  std::vector<Hold> holds_;
  std::unordered_set<uint64_t> removed_;
};

}  // namespace plexa::lua
