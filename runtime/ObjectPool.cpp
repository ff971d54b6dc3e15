#include "ObjectPool.h"

#include <cstdlib>

#include "abi/KRO_Object.h"

namespace plexa::runtime {

ObjectPool::ObjectPool(KRO_Object* templ, uint32_t classId)
    : templ_(templ), classId_(classId), size_(templ != nullptr ? templ->kroPoolGetSize() : 0) {}

ObjectPool::~ObjectPool() {
  for (void* memory : idle_) std::free(memory);
  // Live instances were never given back; their memory goes with the pool, unfinalized.
  for (const auto& kv : live_) std::free(kv.second);
}

KRO_Object* ObjectPool::acquire() {
  if (templ_ == nullptr || size_ < sizeof(KRO_Object)) return nullptr;
  void* memory = nullptr;
  if (!idle_.empty()) {
    memory = idle_.back();  // the most recently returned: warm in the cache
    idle_.pop_back();
  } else {
    memory = std::calloc(1, size_);
    if (memory == nullptr) return nullptr;
  }
  auto* object = static_cast<KRO_Object*>(memory);
  templ_->kroPoolInit(object);
  object->classId = classId_;
  object->poolSlot[0] = kPoolMark | classId_;
  object->poolSlot[1] = nextHandle_++;
  live_[object] = memory;
  return object;
}

bool ObjectPool::release(KRO_Object* object) {
  const auto it = live_.find(object);
  if (it == live_.end()) return false;
  void* memory = it->second;
  live_.erase(it);
  object->kroFinalizeObject(nullptr);
  if (templ_ != nullptr)
    idle_.push_back(memory);
  else
    std::free(memory);  // a retired pool keeps nothing
  return true;
}

void ObjectPool::retire() {
  for (void* memory : idle_) std::free(memory);
  idle_.clear();
  templ_ = nullptr;
}

void ObjectPool::finalizeLive() {
  if (templ_ == nullptr) return;
  // One at a time, each taken out before it is destroyed: a destructor that gives another
  // instance of this pool back finds it still listed, and nothing is iterated while it changes.
  while (!live_.empty()) {
    const auto it = live_.begin();
    auto* object = const_cast<KRO_Object*>(it->first);
    void* memory = it->second;
    live_.erase(it);
    object->kroFinalizeObject(nullptr);
    idle_.push_back(memory);
  }
}

}  // namespace plexa::runtime
