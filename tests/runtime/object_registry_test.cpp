// The registry of live objects: serials, a dead serial refused at a reused address, and deletions
// that happen while another deletion is running.
#include <gtest/gtest.h>

#include "ObjectRegistry.h"
#include "RuntimeTestSupport.h"

using plexa::runtime::ObjectRegistry;
using plexa::runtime::ReferenceHost;

TEST(ObjectRegistry, ANewObjectAtAReusedAddressGetsANewSerial) {
  ObjectRegistry registry;
  alignas(KRO_Object) unsigned char storage[sizeof(KRO_Object)];
  auto* at = reinterpret_cast<KRO_Object*>(storage);
  const uint64_t first = registry.add(at);
  EXPECT_NE(first, 0u);
  EXPECT_TRUE(registry.isAlive(at, first));
  EXPECT_TRUE(registry.remove(at));
  EXPECT_FALSE(registry.remove(at));
  EXPECT_FALSE(registry.isAlive(at, first));
  EXPECT_EQ(registry.serialOf(at), 0u);

  const uint64_t second = registry.add(at);
  EXPECT_NE(second, first);
  EXPECT_TRUE(registry.isAlive(at, second));
  EXPECT_FALSE(registry.isAlive(at, first));
  EXPECT_FALSE(registry.isAlive(at, 0));
  EXPECT_EQ(registry.liveCount(), 1u);
}

TEST(ObjectRegistry, TheHostRefusesADeadSerialAtAReusedAddress) {
  // The string pool hands the memory of a deleted string to the next one.
  ReferenceHost host;
  KRO_Object* first = host.hostNewPooledObject(KRO_CLASS_STRING, 0);
  const uint64_t firstSerial = host.objects().serialOf(first);
  EXPECT_NE(firstSerial, 0u);
  host.hostDeleteObject(first);
  EXPECT_FALSE(host.objects().isAlive(first, firstSerial));

  KRO_Object* second = host.hostNewPooledObject(KRO_CLASS_STRING, 0);
  ASSERT_EQ(second, first);
  EXPECT_FALSE(host.objects().isAlive(second, firstSerial));
  EXPECT_TRUE(host.objects().isAlive(second, host.objects().serialOf(second)));
  host.hostDeleteObject(second);
}

namespace {

// Shaped like a module: it owns objects it deletes through the host while it is being deleted.
class Nest : public KRO_Object {
 public:
  KRO_Object* kroNewObject() override { return new Nest(); }
  ~Nest() override {
    for (KRO_Object*& child : children) {
      kro_host->hostDeleteObject(child);
      child = nullptr;
    }
  }
  KRO_Object* children[3] = {};
};

}  // namespace

TEST(ObjectRegistry, DeletionsInsideADeletionAreAllRecorded) {
  ReferenceHost host;
  Nest templ;
  const uint32_t id = host.registerTestClass(&templ, 1, {});
  const size_t live = host.objects().liveCount();

  auto* parent = static_cast<Nest*>(host.hostNewObject(id));
  auto* inner = static_cast<Nest*>(host.hostNewObject(id));
  ASSERT_NE(parent, nullptr);
  ASSERT_NE(inner, nullptr);
  parent->children[0] = host.hostNewPooledObject(KRO_CLASS_STRING, 0);
  parent->children[1] = inner;
  parent->children[2] = host.hostNewObject(KRO_CLASS_FLOATARRAY);
  inner->children[0] = host.hostNewPooledObject(KRO_CLASS_STRING, 0);
  KRO_Object* all[] = {parent, parent->children[0], inner, parent->children[2], inner->children[0]};
  uint64_t serials[5];
  for (int k = 0; k < 5; ++k) serials[k] = host.objects().serialOf(all[k]);
  EXPECT_EQ(host.objects().liveCount(), live + 5);

  host.hostDeleteObject(parent);
  EXPECT_EQ(host.objects().liveCount(), live);
  for (int k = 0; k < 5; ++k) EXPECT_FALSE(host.objects().isAlive(all[k], serials[k])) << k;
  // Both strings went back to their pool.
  EXPECT_EQ(host.poolOf(KRO_CLASS_STRING)->liveCount(), 0u);
  EXPECT_EQ(host.poolOf(KRO_CLASS_STRING)->idleCount(), 2u);
}
