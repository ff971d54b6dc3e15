#include "graph/BlockPlan.h"

#include <atomic>
#include <mutex>

#include "dsp/Rand15.h"
#include "graph/RenderPool.h"
#include "graph/SideBySideGroup.h"
#include "graph/SyModule.h"

uint64_t BlockPlan::sPatchVersion = 1;

namespace {

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Polls of an empty ready list before a thread sleeps until a module is made ready: a short
// wait is caught awake, a long one (the patch's last, serial modules) costs no core.
constexpr uint32_t kIdleSpins = 256;

// The plan in force: the modules root's block reaches, in the serial order.
struct Plan {
  SyModule* root = nullptr;
  uint64_t version = 0;  // the patch version it was built for
  uint64_t id = 0;       // the mark it left in its modules
  SyModule* first = nullptr;
  uint32_t count = 0;
  SyModule* unknownDraws = nullptr;  // a module that keeps the plan serial
  uint32_t sideBySide = 0;           // modules whose blocks can be computed side by side
  bool told = false;                 // whether the console heard why this plan runs serially
};

Plan gPlan;
uint64_t gPlanIds = 0;

// The next source m's block pulls from its resumption point on, or null: the visit rules of
// SyModule::prepareBlockInputs, with the plan's mark in place of the tick's stamp.
SyModule* nextSource(SyModule* m, uint64_t id) {
  for (; m->pullInput < m->numInputs; ++m->pullInput, m->pullWire = nullptr) {
    SyInput* in = m->inputs[m->pullInput];
    if (in->connections == nullptr) continue;
    if (m->pullWire == nullptr) m->pullWire = in->connections;
    for (; m->pullWire != nullptr; m->pullWire = m->pullWire->next) {
      const SyConnection* c = m->pullWire;
      if (SyModule::sourceOutput(c) == nullptr) continue;
      if (c->module->plan.id != id) return c->module;
    }
  }
  return nullptr;
}

void enter(SyModule* m, SyModule* caller, uint64_t id) {
  m->plan.id = id;
  m->pullCaller = caller;
  m->pullInput = 0;
  m->pullWire = nullptr;
}

// Whether the wire makes its reader wait for its source in a tick of plan id.
inline SyModule* waitingReader(const SyConnection* c, const SyModule* source, uint64_t id) {
  if (SyModule::sourceOutput(c) == nullptr) return nullptr;
  SyModule* r = c->reader;
  return (r != nullptr && r->plan.id == id && r->plan.index > source->plan.index) ? r : nullptr;
}

void build(SyModule* root) {
  gPlan = Plan{};
  gPlan.root = root;
  const uint64_t id = gPlan.id = ++gPlanIds;

  // The dry pull: the evaluation's own depth-first walk; a module joins the order once its
  // sources are done, as it is computed.
  SyModule* last = nullptr;
  enter(root, nullptr, id);
  for (SyModule* m = root; m != nullptr;) {
    if (SyModule* s = nextSource(m, id)) {
      enter(s, m, id);
      m = s;
      continue;
    }
    m->plan.index = gPlan.count++;
    m->plan.next = nullptr;
    m->plan.waits = 0;
    (last != nullptr ? last->plan.next : gPlan.first) = m;
    last = m;
    if (m->randomDrawsPerFrame < 0 && gPlan.unknownDraws == nullptr) gPlan.unknownDraws = m;
    if (m->sideBySide != nullptr) ++gPlan.sideBySide;
    m = m->pullCaller;
  }
  // A source finds the modules waiting for it through its readers' wires: each wire the plan
  // reads names its reader (whoever made the wire), then every reader counts what it waits for.
  for (SyModule* r = gPlan.first; r != nullptr; r = r->plan.next)
    for (uint32_t i = 0; i < r->numInputs; ++i)
      for (SyConnection* c = r->inputs[i]->connections; c != nullptr; c = c->next) c->reader = r;
  for (SyModule* s = gPlan.first; s != nullptr; s = s->plan.next)
    for (const SyConnection* c = s->firstReader; c != nullptr; c = c->nextReader)
      if (SyModule* r = waitingReader(c, s, id)) ++r->plan.waits;
}

// --- one tick --------------------------------------------------------------------------------------

struct Tick {
  int32_t tick = 0;
  uint32_t numFrames = 0;
  uint64_t id = 0;
  std::atomic<uint32_t> remaining{0};  // modules not yet finished
  // The modules ready to run, a stack through their readyNext.
  std::mutex lock;
  std::atomic<SyModule*> ready{nullptr};
  // Moves on with every module made ready and at the tick's end: what an idle thread sleeps on.
  std::atomic<uint32_t> signal{0};
};

Tick gTick;

void push(SyModule* m) {
  {
    std::lock_guard<std::mutex> guard(gTick.lock);
    m->plan.readyNext = gTick.ready.load(std::memory_order_relaxed);
    gTick.ready.store(m, std::memory_order_relaxed);
  }
  gTick.signal.fetch_add(1, std::memory_order_release);
  gTick.signal.notify_one();
}

// Waits for a module to be made ready or the tick to end; polls first, then sleeps. The signal
// is read before the tests, so that a push or the end after them changes it and ends the wait.
void idle(uint32_t& polls) {
  if (++polls < kIdleSpins) {
    cpuRelax();
    return;
  }
  const uint32_t seen = gTick.signal.load(std::memory_order_acquire);
  if (gTick.ready.load(std::memory_order_acquire) != nullptr ||
      gTick.remaining.load(std::memory_order_acquire) == 0)
    return;
  gTick.signal.wait(seen, std::memory_order_acquire);
  polls = 0;
}

SyModule* pop() {
  if (gTick.ready.load(std::memory_order_relaxed) == nullptr) return nullptr;
  std::lock_guard<std::mutex> guard(gTick.lock);
  SyModule* m = gTick.ready.load(std::memory_order_relaxed);
  if (m != nullptr) gTick.ready.store(m->plan.readyNext, std::memory_order_relaxed);
  return m;
}

// What every thread does in a tick: runs ready modules until all are done. A module that a
// finished one makes ready runs next on the same thread, where its input is still in the cache.
void work(void*) {
  const int32_t tick = gTick.tick;
  const uint32_t numFrames = gTick.numFrames;
  const uint64_t id = gTick.id;
  SyModule* next = nullptr;
  uint32_t polls = 0;
  for (;;) {
    SyModule* m = next != nullptr ? next : pop();
    next = nullptr;
    if (m == nullptr) {
      if (gTick.remaining.load(std::memory_order_acquire) == 0) return;
      idle(polls);
      continue;
    }
    polls = 0;
    setRand15Stream(&m->plan.randState);
    m->evaluatePlannedBlock(tick, numFrames);
    setRand15Stream(nullptr);
    for (const SyConnection* c = m->firstReader; c != nullptr; c = c->nextReader) {
      SyModule* r = waitingReader(c, m, id);
      if (r == nullptr || r->plan.pending.fetch_sub(1, std::memory_order_acq_rel) != 1) continue;
      if (next == nullptr) next = r;
      else push(r);
    }
    if (gTick.remaining.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      // The last module: every idle thread may leave.
      gTick.signal.fetch_add(1, std::memory_order_release);
      gTick.signal.notify_all();
    }
  }
}

// --- one thread, modules side by side ----------------------------------------------------------

// The tick on one thread, in the plan's order, except that modules which can be computed side
// by side wait for each other in a group. A module waits only past modules that do not read it:
// one that does has the group computed first. The waiting modules' inputs are prepared in their
// place in the order, so a feedback wire into one still reads the previous tick. Every module
// draws from its own stretch of the random sequence, so computing later changes no bit.
void runSerial(int32_t tick, uint32_t numFrames) {
  SideBySideGroup group;
  auto flush = [&] {
    group.compute(numFrames);
    group.clear();
  };
  for (SyModule* m = gPlan.first; m != nullptr; m = m->plan.next) {
    if (group.readBy(m)) flush();
    m->preparePlannedBlock(tick, numFrames);
    if (SideBySideGroup::canJoin(m)) {
      if (group.otherClass(m)) flush();
      group.add(m);
      if (group.full()) flush();
      continue;
    }
    setRand15Stream(&m->plan.randState);
    m->computeBlock(numFrames);
    setRand15Stream(nullptr);
  }
  flush();
}

void tellSerial(const char* why, SyModule* m) {
  if (gPlan.told) return;
  gPlan.told = true;
  kro_host->printf("[~~~] SyRenderThreads: %s (class=\"%s\"); this patch renders on one thread.\n",
                   why, m->kroClassName());
}

}  // namespace

bool BlockPlan::evaluate(SyModule* root, int32_t tick, uint32_t numFrames) {
  RenderPool& pool = RenderPool::instance();
  // One thread plans only for modules that can be computed side by side.
  const bool threaded = pool.numThreads() > 1;
  if (gPlan.root != root || gPlan.version != sPatchVersion) {
    build(root);
    gPlan.version = sPatchVersion;
  }
  if (!threaded && gPlan.sideBySide < 2) return false;
  // A single module has nothing to run beside it.
  if (gPlan.count < 2) return false;
  if (gPlan.unknownDraws != nullptr) {
    if (threaded)
      tellSerial("a module draws an unknown number of random values per block", gPlan.unknownDraws);
    return false;
  }
  // The order assumes every module is new to the tick; one already evaluated in it (by another
  // call with the same tick) would be read, not evaluated.
  for (SyModule* m = gPlan.first; m != nullptr; m = m->plan.next) {
    if (m->tickStamp == tick) {
      if (threaded) tellSerial("a module was already evaluated in this tick", m);
      return false;
    }
  }

  uint32_t state = rand15State();
  for (SyModule* m = gPlan.first; m != nullptr; m = m->plan.next) {
    m->plan.randState = state;
    m->plan.randJumpMul = 1;
    m->plan.randJumpAdd = 0;
    if (m->randomDrawsPerFrame > 0 && m->getNumOutputs() > 0)
      state = rand15Skip(state, uint64_t(m->randomDrawsPerFrame) * numFrames);
    m->tickStamp = tick;
    m->plan.pending.store(m->plan.waits, std::memory_order_relaxed);
  }
  if (!threaded) {
    runSerial(tick, numFrames);
    setRand15State(state);
    return true;
  }
  gTick.tick = tick;
  gTick.numFrames = numFrames;
  gTick.id = gPlan.id;
  gTick.remaining.store(gPlan.count, std::memory_order_relaxed);
  gTick.ready.store(nullptr, std::memory_order_relaxed);
  // Listed in the order, so that the first ready is taken first.
  SyModule* tail = nullptr;
  for (SyModule* m = gPlan.first; m != nullptr; m = m->plan.next) {
    if (m->plan.waits != 0) continue;
    m->plan.readyNext = nullptr;
    if (tail != nullptr) tail->plan.readyNext = m;
    else gTick.ready.store(m, std::memory_order_relaxed);
    tail = m;
  }
  pool.run(work, nullptr);
  setRand15State(state);
  return true;
}
