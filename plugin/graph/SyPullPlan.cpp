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

}  // namespace

// One module of the plan for the tick: stamped, its inputs formed, computed.
inline void SyPullPlan::evaluate(SyModule* m, int32_t tick, uint32_t steps) {
  m->tickStamp = tick;
  m->preparePlannedInputs();
  if (m->planComputes) m->doCalc(steps);
}

bool SyPullPlan::run(SyModule* root, int32_t tick, uint32_t steps) {
  if (root != gRoot || gBuiltAt != version) build(root);
  if (gAllListed) {
    SyModule* const* const end = gListed + gNumListed;
    for (SyModule* const* p = gListed; p != end; ++p)
      if ((*p)->tickStamp == tick) return false;
    for (SyModule* const* p = gListed; p != end; ++p) evaluate(*p, tick, steps);
    return true;
  }
  for (const SyModule* m = gFirst; m != nullptr; m = m->planNext)
    if (m->tickStamp == tick) return false;
  for (SyModule* m = gFirst; m != nullptr; m = m->planNext) evaluate(m, tick, steps);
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
    for (uint32_t i = 0; i < m->planInputs; ++i)
      for (SyConnection* c = m->inputs[i]->connections; c != nullptr; c = c->next)
        c->planSource = SyModule::sourceOutput(c);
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
}
