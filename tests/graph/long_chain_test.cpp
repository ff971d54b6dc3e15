// Evaluation of graphs far deeper than a thread's stack: the pull must keep its path off the
// machine stack. Each graph is evaluated on a thread with a small stack, where a recursive pull
// overflows after a few hundred modules; the chains here are ten times longer.
#include <pthread.h>

#include <functional>

#include "TestModule.h"
#include "output/SyModuleOutFloatArray.h"
#include "support/StandInHost.h"

namespace {

constexpr size_t kSmallStack = 64 * 1024;
constexpr int kChain = 4000;

// Runs `work` on a thread with a 64 KB stack and waits for it.
void onSmallStack(const std::function<void()>& work) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, kSmallStack), 0);
  pthread_t thread;
  auto run = [](void* p) -> void* {
    (*static_cast<const std::function<void()>*>(p))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&work)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

class LongChainTest : public GraphTest {
 protected:
  // A constant 0 followed by kChain modules that each add one; answers the last.
  TestModule* chain() {
    TestModule* m = module(TestModule::kConstant, 'c');
    for (int k = 0; k < kChain; ++k) {
      TestModule* next = module(TestModule::kPassPlusOne, 'p');
      wire(m, 0, next, 0);
      m = next;
    }
    return m;
  }
};

TEST_F(LongChainTest, ThePerSamplePullDoesNotUseTheStack) {
  TestModule* last = chain();
  float got[2] = {};
  onSmallStack([&] {
    last->calc(1, 1);
    got[0] = last->outputs[0]->value[0];
    last->calc(2, 1);
    got[1] = last->outputs[0]->value[0];
  });
  EXPECT_EQ(got[0], float(kChain));
  EXPECT_EQ(got[1], float(kChain));
}

TEST_F(LongChainTest, TheBlockPullAndItsSizeCheckDoNotUseTheStack) {
  TestModule* last = chain();
  constexpr int kFrames = 16;
  float got[kFrames] = {};
  onSmallStack([&] {
    last->calcBlock(1, kFrames);
    for (int f = 0; f < kFrames; ++f) got[f] = last->outputs[0]->buffer[f];
  });
  for (int f = 0; f < kFrames; ++f) EXPECT_EQ(got[f], float(kChain)) << f;
}

TEST_F(LongChainTest, ResetReachesTheWholeChainWithoutTheStack) {
  TestModule* last = chain();
  last->calc(1, 1);
  onSmallStack([&] { last->reset(); });
  int reached = 0;
  for (KRO_Object* x : created) {
    auto* m = static_cast<TestModule*>(x);
    if (m->resets == 1 && m->tickStamp == -2 && m->outputs[0]->value[0] == 0.0f) ++reached;
  }
  EXPECT_EQ(reached, kChain + 1);
}

// The same through the output module, both ways, with the chain's end fed back into its start:
// the loop is cut where the pull re-enters it, one tick late.
TEST_F(LongChainTest, TheOutputRendersALongLoopBothWays) {
  for (int32_t block = 0; block < 2; ++block) {
    TestModule* head = module(TestModule::kPassPlusOne, 'h', 1);
    TestModule* m = head;
    for (int k = 1; k < kChain; ++k) {
      TestModule* next = module(TestModule::kPassPlusOne, 'p');
      wire(m, 0, next, 0);
      m = next;
    }
    wire(m, 0, head, 0);
    auto* o = make<SyModuleOutFloatArray>();
    o->initOnce();
    wire(m, 0, o, 0);
    o->setEnableBlockMode(block);
    StandInFloatArray frames(2 * 3);
    onSmallStack([&] { o->calcStereoFloatArray(&frames); });
    // By hand, per sample: the loop's end reads 0 + kChain on the first tick, kChain more on each
    // further one. In a block the head reads the end's buffer as the previous block left it (all
    // zeros), so the three frames all hold the first tick's value.
    for (int f = 0; f < 3; ++f) {
      const float expected = block == 0 ? float(kChain * (f + 1)) : float(kChain);
      EXPECT_EQ(frames.storage[size_t(2 * f)], expected) << block << " frame " << f;
    }
    for (KRO_Object* x : created) host.hostDeleteObject(x);
    created.clear();
  }
}

}  // namespace
