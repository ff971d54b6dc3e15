// A pool of instances of one class: memory of the template's kroPoolGetSize bytes, constructed
// with the template's kroPoolInit, handed out with the class identifier set and a nonzero first
// pool word; given back, the instance is destroyed with kroFinalizeObject (not deleted) and its
// memory waits for the next request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class KRO_Object;

namespace plexa::runtime {

class ObjectPool {
 public:
  // The first pool word of every pooled object: nonzero, and it names the pool's class.
  static constexpr uint32_t kPoolMark = 0x504F0000u;

  ObjectPool(KRO_Object* templ, uint32_t classId);
  // Frees the memory of every idle instance; live ones are the owner's to give back first
  // (see retire and finalizeLive).
  ~ObjectPool();
  ObjectPool(const ObjectPool&) = delete;
  ObjectPool& operator=(const ObjectPool&) = delete;

  // An instance, or null when no memory can be had.
  KRO_Object* acquire();
  // Takes a live instance back; false (and nothing done) when it is not one of this pool's.
  bool release(KRO_Object* object);
  bool owns(const KRO_Object* object) const { return live_.count(object) != 0; }
  size_t liveCount() const { return live_.size(); }
  size_t idleCount() const { return idle_.size(); }

  // The class is going away (its code may be unloaded): idle memory is freed and the pool hands
  // out nothing more. Live instances keep their memory until the pool is destroyed.
  void retire();
  // Destroys the live instances (only for classes whose code is still there) and keeps their
  // memory idle.
  void finalizeLive();

 private:
  KRO_Object* templ_;
  uint32_t classId_;
  uint32_t size_;
  uint32_t nextHandle_ = 1;
  std::vector<void*> idle_;
  std::unordered_map<const KRO_Object*, void*> live_;
};

}  // namespace plexa::runtime
