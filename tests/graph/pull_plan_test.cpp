// The per-sample pull repeats a remembered order of modules from sample to sample. These tests
// change the graph between samples in every way that order depends on and check that the next
// sample follows the change: the sources it pulls and the value it forms. The values are sums of
// the constants below, by hand.
#include <bit>
#include <cmath>
#include <functional>
#include <limits>

#include "graph/SyModuleIO.h"
#include "TestModule.h"

namespace {

class PullPlanTest : public GraphTest {
 public:
  // Deletes a module as the host does, and keeps the fixture from deleting it again.
  void destroy(SyModule* m) {
    host.hostDeleteObject(m);
    forget(m);
  }

  TestModule* constant(float v) {
    TestModule* c = module(TestModule::kConstant, 'c');
    c->constant[0] = v;
    return c;
  }
};

// a = 0.25 and b = 0.5 are constants, m records its input; a feeds m from the start.
struct Patch {
  TestModule* a;
  TestModule* b;
  TestModule* m;
  SyConnection* wireA;
};

struct ChangeCase {
  const char* what;
  std::function<void(PullPlanTest&, Patch&)> change;
  float expected;  // m's input after the change
  int calcsOfA;    // a's compute steps after the change (one sample before it)
  int calcsOfB;
};

TEST_F(PullPlanTest, TheNextSampleFollowsEveryChangeOfTheGraph) {
  const ChangeCase cases[] = {
      {"nothing changes", [](PullPlanTest&, Patch&) {}, 0.25f, 2, 0},
      {"a wire is added",
       [](PullPlanTest&, Patch& p) { wire(p.b, 0, p.m, 0); }, 0.75f, 2, 1},
      {"the only wire is removed",
       [](PullPlanTest&, Patch& p) { p.m->inputs[0]->disconnect(p.wireA); }, 0.0f, 1, 0},
      {"the wire gets another source",
       [](PullPlanTest&, Patch& p) { p.wireA->replaceSource(p.b, 0); }, 0.5f, 1, 1},
      {"the wire loses its source",
       [](PullPlanTest&, Patch& p) { p.wireA->replaceSource(nullptr, 0); }, 0.0f, 1, 0},
      {"the source is deleted",
       [](PullPlanTest& t, Patch& p) {
         t.destroy(p.a);
         p.a = nullptr;
       },
       0.0f, -1, 0},
      {"the source's output has no channel any more",
       [](PullPlanTest&, Patch& p) { p.a->outputs[0]->setNumChannels(0); }, 0.0f, 2, 0},
      // Read live, as every sample reads it: no change of order.
      {"the wire's level changes",
       [](PullPlanTest&, Patch& p) { p.wireA->setLevel(4.0f); }, 1.0f, 2, 0},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.what);
    Patch p{module(TestModule::kConstant, 'a'), module(TestModule::kConstant, 'b'),
            module(TestModule::kRecorder, 'm'), nullptr};
    p.a->constant[0] = 0.25f;
    p.b->constant[0] = 0.5f;
    p.wireA = wire(p.a, 0, p.m, 0);
    p.m->calc(tick++, 1);
    ASSERT_EQ(p.m->inputs[0]->value[0], 0.25f);
    c.change(*this, p);
    p.m->calc(tick++, 1);
    EXPECT_EQ(p.m->inputs[0]->value[0], c.expected);
    if (p.a != nullptr) {
      EXPECT_EQ(p.a->calcs, c.calcsOfA);
    }
    EXPECT_EQ(p.b->calcs, c.calcsOfB);
  }
}

// After two samples the plan forms only the inputs with wires: an unconnected one already holds
// what forming it gives. Every way of changing what it delivers, or what it holds, must still
// reach the next sample. m's input 1 is unconnected: level 2 x reset value 0.25 + offset 0.25 =
// 0.75 while nothing changes; input 0 reads a = 0.5 throughout. Values by hand.
struct HeldCase {
  const char* what;
  std::function<void(PullPlanTest&, TestModule* m)> change;
  float value;  // input 1 after the sample that follows the change
  float prev;   // its previous value then
};

TEST_F(PullPlanTest, AnUnconnectedInputFollowsEveryChangeOfWhatItDelivers) {
  const HeldCase cases[] = {
      {"nothing changes", [](PullPlanTest&, TestModule*) {}, 0.75f, 0.75f},
      {"its level", [](PullPlanTest&, TestModule* m) { m->inputs[1]->setLevel(4.0f); }, 1.25f, 0.75f},
      {"its offset", [](PullPlanTest&, TestModule* m) { m->inputs[1]->setOffset(-1.0f); }, -0.5f,
       0.75f},
      // Refreshed at once: 2 x 1 + 0.25, value and previous value.
      {"its reset value", [](PullPlanTest&, TestModule* m) { m->inputs[1]->setResetValue(1.0f); },
       2.25f, 2.25f},
      // The block leaves the 0.25 of the input's buffer in its value.
      {"a block evaluation", [](PullPlanTest&, TestModule* m) { m->calcBlock(100, 1); }, 0.75f,
       0.25f},
      {"a wire from a constant 1",
       [](PullPlanTest& t, TestModule* m) { wire(t.constant(1.0f), 0, m, 1); }, 2.25f, 0.75f},
  };
  for (const HeldCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestModule* m = module(TestModule::kRecorder, 'm', 2);
    wire(constant(0.5f), 0, m, 0);
    SyInput* held = m->inputs[1];
    held->setResetValue(0.25f);  // refreshes the block buffer to 0.25, before level and offset
    held->setLevel(2.0f);
    held->setOffset(0.25f);
    for (int k = 0; k < 4; ++k) m->calc(tick++, 1);
    ASSERT_EQ(held->value[0], 0.75f);
    c.change(*this, m);
    m->calc(tick++, 1);
    EXPECT_EQ(held->value[0], c.value);
    EXPECT_EQ(held->prevValue[0], c.prev);
    EXPECT_EQ(m->inputs[0]->value[0], 0.5f);
    // And it stays there.
    m->calc(tick++, 1);
    m->calc(tick++, 1);
    EXPECT_EQ(held->value[0], c.value);
    EXPECT_EQ(held->prevValue[0], c.value);
  }
}

// A wire at unity into an input at unity is formed in float as the source's value plus 0: the
// same bits as the sum in double, -0 becoming +0 included. Also for a mono source into a stereo
// input, and once the plan has settled.
TEST_F(PullPlanTest, AnInputAtUnityDeliversTheSourcePlusZero) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct { float source; float expected; } cases[] = {
      {-0.0f, 0.0f}, {0.0f, 0.0f}, {1.5f, 1.5f}, {-1e-40f, -1e-40f}, {-inf, -inf},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    TestModule* m = module(TestModule::kRecorder, 'm', 1, 1, 2);
    wire(constant(c.source), 0, m, 0);
    for (int k = 0; k < 4; ++k) {
      m->calc(tick++, 1);
      for (uint32_t ch = 0; ch < 2; ++ch)
        EXPECT_EQ(std::bit_cast<uint32_t>(m->inputs[0]->value[ch]),
                  std::bit_cast<uint32_t>(c.expected)) << k << " " << ch;
    }
  }
  TestModule* m = module(TestModule::kRecorder, 'm');
  wire(constant(std::numeric_limits<float>::quiet_NaN()), 0, m, 0);
  for (int k = 0; k < 4; ++k) m->calc(tick++, 1);
  EXPECT_TRUE(std::isnan(m->inputs[0]->value[0]));
}

// With the plan settled, an input fed at unity is formed without its settings; every change of
// them must reach the next sample. a = 0.5 feeds m's input at unity; values by hand.
struct UnityCase {
  const char* what;
  std::function<void(TestModule* a, TestModule* m, SyConnection* w)> change;
  float value;  // m's input after the sample that follows the change
};

TEST_F(PullPlanTest, AnInputAtUnityFollowsEveryChangeOfItsSettings) {
  const UnityCase cases[] = {
      {"nothing changes", [](TestModule*, TestModule*, SyConnection*) {}, 0.5f},
      {"the wire's level", [](TestModule*, TestModule*, SyConnection* w) { w->setLevel(3.0f); }, 1.5f},
      {"the wire's offset", [](TestModule*, TestModule*, SyConnection* w) { w->setOffset(0.25f); },
       0.75f},
      {"the input's level",
       [](TestModule*, TestModule* m, SyConnection*) { m->inputs[0]->setLevel(-2.0f); }, -1.0f},
      {"the input's offset",
       [](TestModule*, TestModule* m, SyConnection*) { m->inputs[0]->setOffset(1.0f); }, 1.5f},
      {"its clamp",
       [](TestModule*, TestModule* m, SyConnection*) {
         m->inputs[0]->setMaxResetValue(0.125f);
         m->inputs[0]->setClampMode(SYINPUT_CLAMP_CLIP);
       },
       0.125f},
      // From 0.5 halfway to the source's new 1.
      {"its smoothing",
       [](TestModule* a, TestModule* m, SyConnection*) {
         m->inputs[0]->setInterpol(0.5f);
         a->constant[0] = 1.0f;
       },
       0.75f},
  };
  for (const UnityCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestModule* a = constant(0.5f);
    TestModule* m = module(TestModule::kRecorder, 'm');
    SyConnection* w = wire(a, 0, m, 0);
    for (int k = 0; k < 4; ++k) m->calc(tick++, 1);
    c.change(a, m, w);
    m->calc(tick++, 1);
    EXPECT_EQ(m->inputs[0]->value[0], c.value);
  }
}

// An input without channels pulls nothing; given one again, it pulls and forms its value.
TEST_F(PullPlanTest, AnInputFollowsItsChannelCount) {
  TestModule* a = module(TestModule::kConstant, 'a');
  a->constant[0] = 0.25f;
  TestModule* m = module(TestModule::kRecorder, 'm');
  wire(a, 0, m, 0);
  m->inputs[0]->setNumChannels(0);
  m->calc(tick++, 1);
  EXPECT_EQ(a->calcs, 0);
  m->inputs[0]->setNumChannels(1);
  m->calc(tick++, 1);
  EXPECT_EQ(a->calcs, 1);
  EXPECT_EQ(m->inputs[0]->value[0], 0.25f);
}

// The pass-through follows only its active inputs, and computes only with an active output.
TEST_F(PullPlanTest, APassThroughsActiveCountsDecideWhatIsPulled) {
  TestModule* a = module(TestModule::kConstant, 'a');
  a->constant[0] = 0.25f;
  auto* io = object<SyModuleIO>();
  io->initOnce();
  wire(a, 0, io, 1);  // the second input: inactive at first
  TestModule* m = module(TestModule::kRecorder, 'm');
  wire(io, 1, m, 0);
  m->calc(tick++, 1);
  EXPECT_EQ(a->calcs, 0);
  io->setNumInputs(2);
  io->setNumOutputs(2);
  m->calc(tick++, 1);
  EXPECT_EQ(a->calcs, 1);
  EXPECT_EQ(m->inputs[0]->value[0], 0.25f);
}

// Two outputs share a source and are evaluated in turn, each with its own ticks: each sees
// the source once per tick, and its own wires.
TEST_F(PullPlanTest, TwoOutputsEvaluatedInTurnEachGetTheirOwnPull) {
  TestModule* a = module(TestModule::kCounter, 'a');
  TestModule* b = module(TestModule::kConstant, 'b');
  b->constant[0] = 0.5f;
  TestModule* m1 = module(TestModule::kRecorder, 'm');
  TestModule* m2 = module(TestModule::kRecorder, 'n');
  wire(a, 0, m1, 0);
  wire(a, 0, m2, 0);
  wire(b, 0, m2, 0);
  for (int k = 1; k <= 3; ++k) {
    m1->calc(tick++, 1);
    EXPECT_EQ(m1->inputs[0]->value[0], float(2 * k - 1));
    m2->calc(tick++, 1);
    EXPECT_EQ(m2->inputs[0]->value[0], float(2 * k) + 0.5f);
  }
  EXPECT_EQ(TestModule::order, "ambanambanamban");
}

// A module a script evaluated with the coming tick already is read, not evaluated again; the
// sample after it is pulled in full again.
TEST_F(PullPlanTest, AModuleStampedAheadIsReadNotRecomputed) {
  TestModule* a = module(TestModule::kCounter, 'a');
  TestModule* m = module(TestModule::kRecorder, 'm');
  wire(a, 0, m, 0);
  m->calc(1, 1);
  a->calc(2, 1);
  m->calc(2, 1);
  m->calc(3, 1);
  EXPECT_EQ(TestModule::order, "amamam");
  EXPECT_EQ(m->log[1], 2.0f);
  EXPECT_EQ(m->log[2], 3.0f);
}

// The same when a block evaluation stamped the source, which leaves the plan as it was.
TEST_F(PullPlanTest, AModuleABlockStampedAheadIsReadNotRecomputed) {
  TestModule* a = module(TestModule::kCounter, 'a');
  TestModule* m = module(TestModule::kRecorder, 'm');
  wire(a, 0, m, 0);
  m->calc(1, 1);
  m->calc(2, 1);
  a->calcBlock(3, 1);
  m->calc(3, 1);
  m->calc(4, 1);
  EXPECT_EQ(TestModule::order, "amamamam");
  EXPECT_EQ(m->log[2], 3.0f);
  EXPECT_EQ(m->log[3], 4.0f);
}

// The plan keeps its order in a fixed array while it fits and walks its list beyond that: both
// ways, every module runs once per sample and one stamped ahead is read, not recomputed. A
// counter (its count: the samples it computed) feeds a chain of adders, so the last output is
// that count plus the chain's length.
TEST_F(PullPlanTest, LongPlansRunLikeShortOnes) {
  for (const int length : {3, 4095, 4096, 4097, 6000}) {
    SCOPED_TRACE(length);
    TestModule* counter = module(TestModule::kCounter, 'a');
    SyModule* last = counter;
    for (int k = 1; k < length; ++k) {
      TestModule* next = module(TestModule::kPassPlusOne, 'p');
      wire(last, 0, next, 0);
      last = next;
    }
    const float adders = float(length - 1);
    for (int tick = 1; tick <= 3; ++tick) {
      last->calc(tick, 1);
      EXPECT_EQ(last->outputs[0]->value[0], float(tick) + adders) << tick;
    }
    counter->calc(4, 1);
    last->calc(4, 1);
    EXPECT_EQ(last->outputs[0]->value[0], 4.0f + adders);
    last->calc(5, 1);
    EXPECT_EQ(last->outputs[0]->value[0], 5.0f + adders);
    EXPECT_EQ(counter->calcs, 5);
  }
}

}  // namespace
