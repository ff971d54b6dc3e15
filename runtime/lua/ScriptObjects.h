// The objects a script owns: those it created (plexa.new, float arrays, strings, buffers,
// records, the temporary host strings made from Lua strings) and those handed to it with
// ownership (a KRO_Value result that owns its object). Each is recorded with the serial the
// host's registry gave it, so an object deleted elsewhere, or a new one at a reused address, is
// never taken for it.
//
// A float array that the script deletes is only retired: unusable from the script, but its
// storage stays until the script ends, since a module may still be reading it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class KRO_Object;

namespace plexa::runtime {
class ReferenceHost;
}

namespace plexa::lua {

class ScriptObjects {
 public:
  enum class Removal { Deleted, Retired, NotOwned };

  explicit ScriptObjects(runtime::ReferenceHost& host) : host_(host) {}
  ~ScriptObjects() { deleteAll(); }
  ScriptObjects(const ScriptObjects&) = delete;
  ScriptObjects& operator=(const ScriptObjects&) = delete;

  // Takes ownership of a live object.
  void adopt(KRO_Object* object);
  bool owns(const KRO_Object* object, uint64_t serial) const;
  bool isRetired(const KRO_Object* object, uint64_t serial) const;
  // plexa.delete: deletes the object now (a float array is retired instead).
  Removal remove(KRO_Object* object, uint64_t serial);
  // The end of the script: every owned object still alive is deleted, the plugin's objects first
  // (newest first), then the host's own (strings, arrays, buffers, records), which the plugin's
  // may have referred to.
  void deleteAll();

 private:
  struct Entry {
    KRO_Object* object;
    uint64_t serial;
    bool retired;
  };

  runtime::ReferenceHost& host_;
  std::vector<Entry> entries_;                       // in order of adoption
  std::unordered_map<const KRO_Object*, size_t> index_;  // the current entry of an address
};

}  // namespace plexa::lua
