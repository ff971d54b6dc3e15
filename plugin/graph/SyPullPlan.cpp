#include "graph/SyPullPlan.h"

#include "graph/SyModule.h"

namespace {

SyModule* gRoot = nullptr;     // the module the plan evaluates from
SyModule* gFirst = nullptr;    // the first module to compute
uint64_t gBuiltAt = ~uint64_t(0);  // the version the plan was built at
// Number of the current build walk; 64 bits, so a module's mark equals it only if this walk
// entered the module.
uint64_t gWalk = 0;

// The plan's order once more as an array, while it fits: the tick check before every sample then
// reads the modules' stamps with independent loads instead of following planNext from module to
// module. Fixed in size, so that building a plan never allocates; a longer plan walks the list.
constexpr uint32_t kMaxListed = 4096;
SyModule* gListed[kMaxListed];
uint32_t gNumListed = 0;
bool gAllListed = false;

// The inputs version the unconnected inputs were last formed at, and the samples in a row that
// have formed every input since: from the second on, those inputs hold what forming them gives.
uint64_t gInputsAt = ~uint64_t(0);
uint32_t gFormedInARow = 0;
constexpr uint32_t kSettledAfter = 2;

// The stamps version when the plan's last sample stamped every module of it with lastTick.
uint64_t gStampsAt = ~uint64_t(0);

}  // namespace

// One module of the plan for the tick: stamped, its inputs formed (all, or only those with
// wires), computed.
template <bool kAllInputs>
inline void SyPullPlan::evaluate(SyModule* m, int32_t tick, uint32_t steps) {
  m->tickStamp = tick;
  if constexpr (kAllInputs) m->preparePlannedInputs();
  else if (m->planFirstLive != nullptr) m->prepareLiveInputs();
  if (m->planComputes) m->doCalc(steps);
}

template <bool kAllInputs>
void SyPullPlan::evaluateAll(int32_t tick, uint32_t steps) {
  if (gAllListed) {
    SyModule* const* const end = gListed + gNumListed;
    for (SyModule* const* p = gListed; p != end; ++p) evaluate<kAllInputs>(*p, tick, steps);
  } else {
    for (SyModule* m = gFirst; m != nullptr; m = m->planNext) evaluate<kAllInputs>(m, tick, steps);
  }
}

SyModule* SyPullPlan::firstModule() { return gFirst; }

void SyPullPlan::runSettled(int32_t tick, uint32_t steps) {
  evaluateAll<false>(tick, steps);
  lastTick = tick;
}

bool SyPullPlan::runChecked(SyModule* root, int32_t tick, uint32_t steps) {
  settled.store(false, std::memory_order_relaxed);
  if (root != gRoot || gBuiltAt != version) build(root);
  if (gStampsAt != stampsVersion.load(std::memory_order_relaxed) || tick == lastTick) {
    if (gAllListed) {
      SyModule* const* const end = gListed + gNumListed;
      for (SyModule* const* p = gListed; p != end; ++p)
        if ((*p)->tickStamp == tick) return false;
    } else {
      for (const SyModule* m = gFirst; m != nullptr; m = m->planNext)
        if (m->tickStamp == tick) return false;
    }
  }
  const uint64_t inputsAt = inputsVersion.load(std::memory_order_relaxed);
  if (gInputsAt != inputsAt) {
    gInputsAt = inputsAt;
    gFormedInARow = 0;
  }
  if (gFormedInARow >= kSettledAfter) {
    evaluateAll<false>(tick, steps);
  } else {
    evaluateAll<true>(tick, steps);
    ++gFormedInARow;
  }
  lastTick = tick;
  gStampsAt = stampsVersion.load(std::memory_order_relaxed);
  // A compute step may have announced a change of its inputs (a trigger that fired).
  if (gFormedInARow >= kSettledAfter && gInputsAt == inputsVersion.load(std::memory_order_relaxed)) {
    settled.store(true, std::memory_order_relaxed);
    settledRoot = root;
  }
  return true;
}

// The walk of the full pull, with a mark of its own where the pull has the tick stamp: on a
// sample where no module carries the tick yet, the two enter the same modules in the same order,
// and each module's compute comes once all its sources are done.
void SyPullPlan::build(SyModule* root) {
  ++gWalk;
  SyModule* last = nullptr;
  gFirst = nullptr;
  gNumListed = 0;
  SyModule* m = root;
  m->planMark = gWalk;
  m->beginWalk(nullptr);
  while (m != nullptr) {
    SyModule* source = m->nextSource([](const SyModule* s) { return s->planMark == gWalk; });
    if (source != nullptr) {
      source->planMark = gWalk;
      source->beginWalk(m);
      m = source;
      continue;
    }
    m->planInputs = m->pullInputs;
    // The inputs with wires, in index order, are the ones every sample forms.
    SyInput** live = &m->planFirstLive;
    for (uint32_t i = 0; i < m->planInputs; ++i) {
      SyInput* in = m->inputs[i];
      for (SyConnection* c = in->connections; c != nullptr; c = c->next)
        c->planSource = SyModule::sourceOutput(c);
      if (in->connections != nullptr && in->numChannels != 0) {
        *live = in;
        live = &in->planNextLive;
      }
    }
    *live = nullptr;
    m->planComputes = m->getNumOutputs() > 0;
    m->planNext = nullptr;
    if (last != nullptr) last->planNext = m;
    else gFirst = m;
    last = m;
    if (gNumListed < kMaxListed) gListed[gNumListed] = m;
    ++gNumListed;
    m = m->pullCaller;
  }
  gAllListed = gNumListed <= kMaxListed;
  gRoot = root;
  gBuiltAt = version;
  // A new plan may hold modules no sample has formed or stamped yet.
  gFormedInARow = 0;
  gStampsAt = ~uint64_t(0);
}
