/*
 * Keeps the record of which objects a script owns and which of them the plugin still refers to.
 * Adopted objects go into entries_, and index_ finds the current entry by address; an address
 * counts as a match only together with its serial. hold fills the slots that heldBy searches, and
 * remove asks heldBy whether to delete, retire or refuse. deleteAll finally disposes of what is
 * left, retired objects included.
 */
#include "lua/ScriptObjects.h"

#include "ReferenceHost.h"

namespace plexa::lua {

// Serial 0 means there is nothing to own. An older entry for a reused address stays in entries_
// but is no longer indexed; entries are not erased one by one, which keeps the stored positions
// valid.
void ScriptObjects::adopt(KRO_Object* object) {
  const uint64_t serial = host_.objects().serialOf(object);
  if (serial == 0) return;
  index_[object] = entries_.size();
  entries_.push_back({object, serial, false});
}

// This stays true for a retired object, so callers that care must ask isRetired too.
bool ScriptObjects::owns(const KRO_Object* object, uint64_t serial) const {
  const auto it = index_.find(object);
  return it != index_.end() && entries_[it->second].serial == serial;
}

bool ScriptObjects::isRetired(const KRO_Object* object, uint64_t serial) const {
  const auto it = index_.find(object);
  return it != index_.end() && entries_[it->second].serial == serial && entries_[it->second].retired;
}

// The liveness test comes before the class is read from the object, since a dead one must not be
// touched. A class the host does not know is treated as builtin.
ScriptObjects::Removal ScriptObjects::remove(KRO_Object* object, uint64_t serial) {
  const auto it = index_.find(object);
  if (it == index_.end() || entries_[it->second].serial != serial || entries_[it->second].retired ||
      !host_.objects().isAlive(object, serial))
    return Removal::NotOwned;
  Entry& e = entries_[it->second];
  const auto* c = host_.findClass(object->classId);
  const bool builtin = c == nullptr || c->builtin;
  const bool held = heldBy(object, serial) != nullptr;
  if (held && !builtin) return Removal::Held;
  // Recorded for retiring and deleting alike, but not for a refusal.
  removed_.insert(serial);
  if (held) {
    e.retired = true;
    return Removal::Retired;
  }
  index_.erase(it);
  e.object = nullptr;
  host_.hostDeleteObject(object);
  return Removal::Deleted;
}

void ScriptObjects::deleteAll() {
  auto pass = [this](bool pluginObjects) {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
      // Checked at each step, because deleting one object may have taken others with it.
      if (it->object == nullptr || !host_.objects().isAlive(it->object, it->serial)) continue;
      const auto* c = host_.findClass(it->object->classId);
      const bool ofPlugin = c != nullptr && !c->builtin;
      if (ofPlugin != pluginObjects) continue;
      KRO_Object* object = it->object;
      it->object = nullptr;
      host_.hostDeleteObject(object);
    }
  };
  pass(true);
  pass(false);
  entries_.clear();
  index_.clear();
  holds_.clear();
}

// An existing slot is looked for first; reusing a dead one earlier could leave two slots for the
// same key, the old one still holding its object.
void ScriptObjects::hold(KRO_Object* holder, const void* method, uint32_t parameter, KRO_Object* object) {
  const uint64_t holderSerial = host_.objects().serialOf(holder);
  const uint64_t serial = object != nullptr ? host_.objects().serialOf(object) : 0;
  for (Hold& h : holds_) {
    if (h.method == method && h.parameter == parameter && h.holder == holder) {
      h.holderSerial = holderSerial;
      h.object = object;
      h.serial = serial;
      return;
    }
  }
  // A slot whose holder is gone is reused rather than kept for ever.
  for (Hold& h : holds_) {
    if (!host_.objects().isAlive(h.holder, h.holderSerial)) {
      h = Hold{holder, holderSerial, method, parameter, object, serial};
      return;
    }
  }
  holds_.push_back(Hold{holder, holderSerial, method, parameter, object, serial});
}

// The result points into holds_, so a later hold may change or invalidate it.
const ScriptObjects::Hold* ScriptObjects::heldBy(const KRO_Object* object, uint64_t serial) const {
  for (const Hold& h : holds_)
    if (h.object == object && h.serial == serial && host_.objects().isAlive(h.holder, h.holderSerial)) return &h;
  return nullptr;
}

}  // namespace plexa::lua
