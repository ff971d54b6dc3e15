#include "lua/ScriptObjects.h"

#include "ReferenceHost.h"

namespace plexa::lua {

void ScriptObjects::adopt(KRO_Object* object) {
  const uint64_t serial = host_.objects().serialOf(object);
  if (serial == 0) return;
  index_[object] = entries_.size();
  entries_.push_back({object, serial, false});
}

bool ScriptObjects::owns(const KRO_Object* object, uint64_t serial) const {
  const auto it = index_.find(object);
  return it != index_.end() && entries_[it->second].serial == serial;
}

bool ScriptObjects::isRetired(const KRO_Object* object, uint64_t serial) const {
  const auto it = index_.find(object);
  return it != index_.end() && entries_[it->second].serial == serial && entries_[it->second].retired;
}

ScriptObjects::Removal ScriptObjects::remove(KRO_Object* object, uint64_t serial) {
  const auto it = index_.find(object);
  if (it == index_.end() || entries_[it->second].serial != serial || entries_[it->second].retired ||
      !host_.objects().isAlive(object, serial))
    return Removal::NotOwned;
  Entry& e = entries_[it->second];
  if (host_.isA(object, KRO_CLASS_FLOATARRAY)) {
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
}

}  // namespace plexa::lua
