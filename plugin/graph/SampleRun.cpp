#include "graph/SampleRun.h"

#include "dsp/PlainEvaluation.h"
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

// What a run computes goes into buffers of its own, lent to the ports for the run: the ports' own
// buffers keep what block evaluation left in them, which it reads again where a wire has gone or
// a feedback loop has come since (as the per-sample pull, which never writes them, leaves them).
constexpr uint32_t kScratchFloats = uint32_t(1) << 20;
alignas(64) float gScratch[kScratchFloats];
uint32_t gScratchUsed = 0;

uint64_t gFramesRendered = 0;

float* lend(SyPort* p, uint32_t count) {
  p->keptBuffer = p->buffer;
  p->buffer = gScratch + gScratchUsed;
  gScratchUsed += (count + 15u) & ~15u;  // whole cache lines
  return p->buffer;
}

// Buffers for every port of m for numFrames frames; an unconnected input's holds the value it
// delivers, in every frame where its block compute reads every frame (where it is sample-exact or
// forced, or its class reads it so whatever its mode).
void lendBuffers(SyModule* m, uint32_t numFrames) {
  for (uint32_t i = 0; i < m->numInputs; ++i) {
    SyInput* in = m->inputs[i];
    const uint32_t nc = in->numChannels;
    float* b = lend(in, nc * numFrames);
    if (in->connections != nullptr) continue;
    const uint32_t frames = syPerFrame(in) || in->readEveryFrame ? numFrames : 1;
    for (uint32_t f = 0; f < frames; ++f)
      for (uint32_t ch = 0; ch < nc; ++ch) b[f * nc + ch] = in->value[ch];
  }
  for (uint32_t o = 0; o < m->numOutputs; ++o) lend(m->outputs[o], m->outputs[o]->numChannels * numFrames);
}

void giveBackBuffers(SyModule* m) {
  for (uint32_t i = 0; i < m->numInputs; ++i) m->inputs[i]->buffer = m->inputs[i]->keptBuffer;
  for (uint32_t o = 0; o < m->numOutputs; ++o) m->outputs[o]->buffer = m->outputs[o]->keptBuffer;
}

bool portFits(const SyPort* p, uint32_t numFrames) {
  return p->numChannels > 0 && uint64_t(p->numChannels) * numFrames <= SyPort::kBufferSize;
}

// Whether the plan from first on can go as a run of numFrames frames (the list in SampleRun.h);
// drawsPerFrame is the draws all its modules take in a frame, where more than one draws, and
// channels and ports the channels and the ports of all of them.
bool runnable(SyModule* first, uint32_t numFrames, uint64_t& drawsPerFrame, uint64_t& channels,
              uint64_t& ports) {
  const uint64_t check = ++gCheck;
  uint32_t drawers = 0;
  bool unknown = false;
  drawsPerFrame = 0;
  channels = 0;
  ports = 0;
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
    ports += m->numInputs + m->numOutputs;
    for (uint32_t i = 0; i < m->numInputs; ++i) {
      const SyInput* in = m->inputs[i];
      if (!portFits(in, numFrames)) return false;
      channels += in->numChannels;
      for (const SyConnection* c = in->connections; c != nullptr; c = c->next) {
        const SyOutput* source = c->planSource;
        if (source == nullptr || source->numChannels == 0) continue;  // carries nothing
        if (source->mode != SYPORT_MODE_SE || c->module->runMark != check) return false;
      }
    }
    for (uint32_t o = 0; o < m->numOutputs; ++o) {
      if (!portFits(m->outputs[o], numFrames)) return false;
      channels += m->outputs[o]->numChannels;
    }
    m->runMark = check;
  }
  if (drawers < 2) drawsPerFrame = 0;
  return true;
}

// m's frames of a run: its class's run compute where it has one (which reads every input frame
// by frame), else its block compute, which reads the inputs with wires frame by frame unless its
// class says it reads one of them once per block (BlockReads): then its single steps, one by one.
void computeFrames(SyModule* m, uint32_t numFrames, bool readsWiredOnce) {
  if (m->frameRun != nullptr && m->frameRun->run != nullptr) m->frameRun->run(m, numFrames);
  else if (readsWiredOnce) m->defaultBlockCompute(numFrames);
  else m->computeBlock(numFrames);
}

}  // namespace

uint32_t SampleRun::maxFrames() { return SyPort::kBufferSize / 2; }

uint64_t SampleRun::framesRendered() { return gFramesRendered; }

uint32_t SampleRun::render(SyModule* root, int32_t tick, uint32_t numFrames, const float** rootFrames) {
  // A single frame is the per-sample step's own work; the plain evaluation has no runs.
  if (numFrames < 2 || syPlainEvaluation() || !SyPullPlan::settledFor(root, tick)) return 0;
  const uint64_t version = SyPullPlan::version;
  const uint64_t inputs = SyPullPlan::inputsVersion.load(std::memory_order_relaxed);
  if (gQuietFrames > 0 && version == gFailedVersion && inputs == gFailedInputs) {
    --gQuietFrames;
    return 0;
  }
  SyModule* first = SyPullPlan::firstModule();
  uint64_t drawsPerFrame = 0;
  uint64_t channels = 0;
  uint64_t ports = 0;
  const bool can = runnable(first, maxFrames(), drawsPerFrame, channels, ports) && channels > 0;
  // As many frames as the buffers hold for all the ports (less than a block for a large patch);
  // a cache line's rounding per port is within 16 x the ports' count.
  uint64_t fit = numFrames < maxFrames() ? numFrames : maxFrames();
  if (can) {
    const uint64_t room = kScratchFloats > 16 * ports ? kScratchFloats - 16 * ports : 0;
    if (room / channels < fit) fit = room / channels;
  }
  if (!can || fit < 2) {
    gQuietFrames = maxFrames();
    gFailedVersion = version;
    gFailedInputs = inputs;
    return 0;
  }
  gQuietFrames = 0;
  gScratchUsed = 0;
  const uint32_t n = uint32_t(fit);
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
    lendBuffers(m, n);
    m->formLiveInputFrames(n);
    // Formed frame by frame, as the per-sample pull forms them: a block-rate input is read so too
    // for the run (forced, as a script may force it for blocks), and left as it was after. What
    // the class's block compute reads once per block, whatever the mode, it would not see change.
    bool readsWiredOnce = false;
    for (SyInput* in = m->planFirstLive; in != nullptr; in = in->planNextLive) {
      in->runForced = !syPerFrame(in);
      if (in->runForced) in->enableForceSampleExactMode = 1;
      if (in->readOncePerBlock) readsWiredOnce = true;
    }
    if (m->planComputes) {
      const bool draws = drawsPerFrame != 0 && m->randomDrawsPerFrame > 0;
      if (draws) takeStream(m);
      if (draws && !readsWiredOnce && SideBySideGroup::canJoin(m)) {
        if (group.otherClass(m)) flush();
        group.add(m);
        if (group.full()) flush();
        continue;
      }
      if (draws) {
        const uint32_t mine = uint32_t(m->randomDrawsPerFrame);
        setRand15StridedStream(&m->plan.randState, mine, drawsPerFrame - mine);
      }
      computeFrames(m, n, readsWiredOnce);
      if (draws) setRand15Stream(nullptr);
    }
    finish(m);
  }
  flush();
  *rootFrames = root->numInputs > 0 ? root->inputs[0]->buffer : nullptr;
  for (SyModule* m = first; m != nullptr; m = m->planNext) giveBackBuffers(m);
  if (drawsPerFrame != 0) setRand15State(rand15Skip(start, uint64_t(n) * drawsPerFrame));
  SyPullPlan::ranTo(last);
  gFramesRendered += n;
  return n;
}
