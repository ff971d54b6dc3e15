#include "graph/SampleRun.h"

#include <bit>

#include "dsp/Rand15.h"
#include "graph/SideBySideGroup.h"
#include "graph/SyBlockPath.h"
#include "graph/SyModule.h"
#include "graph/SyPullPlan.h"

namespace {

// Number of the current check; 64 bits, so a module's mark equals it only if this check has
// passed the module already.
uint64_t gCheck = 0;

// After a check that failed, the frames the per-sample evaluation goes on alone before the next
// check, unless the plan or what its inputs deliver changes first: a patch that cannot run (a
// feedback loop, say) is not checked again every frame.
uint32_t gQuietFrames = 0;
uint64_t gFailedVersion = 0;
uint64_t gFailedInputs = 0;

// Whether an unconnected input's buffer holds, in the frames its block compute reads, what the
// settled plan delivers in every frame. It does from its last reset value on; a level or offset
// set since, or the samples of a wire removed since, stay in the buffer for block evaluation,
// which reads them, so the run leaves such a buffer alone and is not taken.
bool holdsItsValue(const SyInput* in, uint32_t numFrames) {
  const uint32_t nc = in->numChannels;
  const uint32_t frames = syPerFrame(in) ? numFrames : 1;
  const float* b = in->buffer;
  uint32_t differ = 0;
  for (uint32_t ch = 0; ch < nc; ++ch) {
    const uint32_t v = std::bit_cast<uint32_t>(in->value[ch]);
    for (uint32_t f = 0; f < frames; ++f) differ |= std::bit_cast<uint32_t>(b[f * nc + ch]) ^ v;
  }
  return differ == 0;
}

bool portFits(const SyPort* p, uint32_t numFrames) {
  return p->numChannels > 0 && uint64_t(p->numChannels) * numFrames <= SyPort::kBufferSize;
}

// Whether the plan from first on can go as a run of numFrames frames (the list in SampleRun.h);
// drawsPerFrame is the draws all its modules take in a frame, where more than one draws.
bool runnable(SyModule* first, uint32_t numFrames, uint64_t& drawsPerFrame) {
  const uint64_t check = ++gCheck;
  uint32_t drawers = 0;
  bool unknown = false;
  drawsPerFrame = 0;
  for (SyModule* m = first; m != nullptr; m = m->planNext) {
    if (m->planInputs != m->numInputs) return false;
    if (m->frameRun != nullptr && m->frameRun->ready != nullptr && !m->frameRun->ready(m)) return false;
    if (m->planComputes && m->randomDrawsPerFrame != 0) {
      ++drawers;
      if (m->randomDrawsPerFrame < 0) unknown = true;
      else drawsPerFrame += uint32_t(m->randomDrawsPerFrame);
      // Draws in numbers that depend on the signal leave no place to the others' draws.
      if (unknown && drawers > 1) return false;
    }
    for (uint32_t i = 0; i < m->numInputs; ++i) {
      const SyInput* in = m->inputs[i];
      if (!portFits(in, numFrames)) return false;
      if (in->connections == nullptr) {
        if (!holdsItsValue(in, numFrames)) return false;
        continue;
      }
      for (const SyConnection* c = in->connections; c != nullptr; c = c->next) {
        const SyOutput* source = c->planSource;
        if (source == nullptr || source->numChannels == 0) continue;  // carries nothing
        if (source->mode != SYPORT_MODE_SE || c->module->runMark != check) return false;
      }
    }
    for (uint32_t o = 0; o < m->numOutputs; ++o)
      if (!portFits(m->outputs[o], numFrames)) return false;
    m->runMark = check;
  }
  if (drawers < 2) drawsPerFrame = 0;
  return true;
}

void computeFrames(SyModule* m, uint32_t numFrames) {
  if (m->frameRun != nullptr && m->frameRun->run != nullptr) m->frameRun->run(m, numFrames);
  else m->computeBlock(numFrames);
}

}  // namespace

uint32_t SampleRun::maxFrames() { return SyPort::kBufferSize / 2; }

uint32_t SampleRun::render(SyModule* root, int32_t tick, uint32_t numFrames) {
  // A single frame is the per-sample step's own work.
  if (numFrames < 2 || !SyPullPlan::settledFor(root, tick)) return 0;
  const uint32_t n = numFrames < maxFrames() ? numFrames : maxFrames();
  const uint64_t version = SyPullPlan::version;
  const uint64_t inputs = SyPullPlan::inputsVersion.load(std::memory_order_relaxed);
  if (gQuietFrames > 0 && version == gFailedVersion && inputs == gFailedInputs) {
    --gQuietFrames;
    return 0;
  }
  SyModule* first = SyPullPlan::firstModule();
  uint64_t drawsPerFrame = 0;
  if (!runnable(first, n, drawsPerFrame)) {
    gQuietFrames = maxFrames();
    gFailedVersion = version;
    gFailedInputs = inputs;
    return 0;
  }
  gQuietFrames = 0;
  const int32_t last = int32_t(uint32_t(tick) + (n - 1));
  // Where several modules draw, each takes its draws of every frame at their place in that
  // frame's share of the sequence: after the draws of the modules before it in the plan. Its
  // stream is the one the block plan hands it (plan.randState), with the jump over the others'.
  const uint32_t start = rand15State();
  uint64_t before = 0;
  auto takeStream = [&](SyModule* m) {
    const uint32_t mine = uint32_t(m->randomDrawsPerFrame);
    m->plan.randState = rand15Skip(start, before);
    rand15SkipFactors(drawsPerFrame - mine, m->plan.randJumpMul, m->plan.randJumpAdd);
    before += mine;
  };
  // Once a module is computed: its inputs as the per-sample pull leaves them.
  auto finish = [n](SyModule* m) {
    for (SyInput* in = m->planFirstLive; in != nullptr; in = in->planNextLive)
      if (in->runForced) in->enableForceSampleExactMode = 0;
    m->finishLiveInputFrames(n);
  };
  // Ladders and the like wait for each other, to be computed side by side, as in a block.
  SideBySideGroup group;
  auto flush = [&] {
    group.compute(n);
    for (uint32_t i = 0; i < group.count; ++i) finish(group.members[i]);
    group.clear();
  };
  for (SyModule* m = first; m != nullptr; m = m->planNext) {
    m->tickStamp = last;
    if (group.readBy(m)) flush();
    m->formLiveInputFrames(n);
    // Formed frame by frame, as the per-sample pull forms them: a block-rate input is read so too
    // for the run (forced, as a script may force it for blocks), and left as it was after.
    for (SyInput* in = m->planFirstLive; in != nullptr; in = in->planNextLive) {
      in->runForced = !syPerFrame(in);
      if (in->runForced) in->enableForceSampleExactMode = 1;
    }
    if (m->planComputes) {
      const bool draws = drawsPerFrame != 0 && m->randomDrawsPerFrame > 0;
      if (draws) takeStream(m);
      if (draws && SideBySideGroup::canJoin(m)) {
        if (group.otherClass(m)) flush();
        group.add(m);
        if (group.full()) flush();
        continue;
      }
      if (draws) {
        const uint32_t mine = uint32_t(m->randomDrawsPerFrame);
        setRand15StridedStream(&m->plan.randState, mine, drawsPerFrame - mine);
      }
      computeFrames(m, n);
      if (draws) setRand15Stream(nullptr);
    }
    finish(m);
  }
  flush();
  if (drawsPerFrame != 0) setRand15State(rand15Skip(start, uint64_t(n) * drawsPerFrame));
  SyPullPlan::ranTo(last);
  return n;
}
