#include "graph/SyModule.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "dsp/ExactMath.h"
#include "dsp/SyUnity.h"
#include "graph/BlockPlan.h"
#include "graph/PortNotes.h"
#include "graph/SyPullPlan.h"
#include "dsp/Numeric.h"
#include "abi/KRO_Host.h"
#include "abi/KRO_String.h"

// --- life cycle ----------------------------------------------------------------------------------

SyModule::~SyModule() {
  BlockPlan::patchChanged();
  SyPullPlan::changed();
  // Wires that still read from this module stay with their inputs (scripts may hold them), but
  // without a source: evaluation skips them from now on.
  while (firstReader != nullptr) firstReader->detachSource();
  // Every port allocated, also one a class allocated but never declared.
  for (uint32_t k = 0; k < maxInputs; ++k)
    if (inputs[k] != nullptr) kro_host->hostDeleteObject(inputs[k]);
  std::free(inputs);
  inputs = nullptr;
  numInputs = maxInputs = 0;
  for (uint32_t k = 0; k < maxOutputs; ++k)
    if (outputs[k] != nullptr) kro_host->hostDeleteObject(outputs[k]);
  std::free(outputs);
  outputs = nullptr;
  numOutputs = maxOutputs = 0;
  if (name != nullptr) kro_host->hostDeleteObject(name);
  name = nullptr;
}

void SyModule::initOnce() {
  if (initialised != 0) {
    kro_host->printf("[---] SyModule::init: module already initialised, init ignored (class=\"%s\").\n",
                     kroClassName());
    return;
  }
  initialised = 1;
  init();
  BlockPlan::patchChanged();
}

// --- default virtual operations -------------------------------------------------------------------

void SyModule::setName(KRO_Object* text) {
  if (name == nullptr) name = static_cast<KRO_String*>(kro_host->hostNewObject(KRO_CLASS_STRING));
  if (name != nullptr) name->kroCopy(text);
}

KRO_String* SyModule::getName() { return name; }
uint32_t SyModule::getNumInputs() { return numInputs; }
uint32_t SyModule::getNumOutputs() { return numOutputs; }
void SyModule::init() {}

namespace {

// The reset walk under way: the modules it has reached but not yet reset, listed through their
// checkNext. A list rather than a recursion, so that no chain is too long for the stack.
bool gResetWalk = false;
SyModule* gResetPending = nullptr;

}  // namespace

void SyModule::reset() {
  // The -2 stamp, set as a module is reached, stops the walk at modules already reached, loops
  // included. The module the walk started from resets its own ports last, after all it reaches.
  tickStamp = -2;
  SyPullPlan::stamped();
  const bool first = !gResetWalk;
  gResetWalk = true;
  for (uint32_t i = 0; i < numInputs; ++i)
    for (SyConnection* c = inputs[i]->connections; c != nullptr; c = c->next)
      if (c->module != nullptr && c->module->tickStamp != -2) {
        c->module->tickStamp = -2;
        c->module->checkNext = gResetPending;
        gResetPending = c->module;
      }
  if (first) {
    while (gResetPending != nullptr) {
      SyModule* m = gResetPending;
      gResetPending = m->checkNext;
      m->reset();
    }
    gResetWalk = false;
  }
  for (uint32_t i = 0; i < numInputs; ++i) inputs[i]->refresh();
  for (uint32_t o = 0; o < numOutputs; ++o) {
    SyOutput* out = outputs[o];
    // level x 0 + offset: the offset itself.
    out->value[0] = out->value[1] = out->offset;
    for (uint32_t k = 0; k < SyPort::kBufferSize; ++k) out->buffer[k] = 0.0f;
  }
}

// The default compute step's and stream reader's lines go to the process's standard output, where
// hosts of these classes have always looked for them; the checks this library added beyond them
// (a second init, a block too long) speak through the host's console.
void SyModule::doCalc(uint32_t) {
  std::printf("[~~~] SyModule::doCalc: NO-OP default implementation called! (class=\"%s\")\n",
              kroClassName());
}

void SyModule::doCalcBlock(uint32_t numFrames) { defaultBlockCompute(numFrames); }

// The default record is the version word 0 alone. A null stream is treated like an object that
// does not implement streams: nothing is written and the version reads as 0.
int32_t SyModule::saveStream(KRO_Object* stream) {
  if (stream != nullptr) stream->kroStreamWriteI16(0);
  return 1;
}

int32_t SyModule::readStream(KRO_Object* stream) {
  const uint32_t version = stream != nullptr ? stream->kroStreamReadI16() : 0;
  if (version == 0) return 1;
  std::printf("[---] SyModule::readStream: default implementation called but version(%d) != 0.\n",
              int(version));
  return 0;
}

void SyModule::setTickDuration(float) {}

// --- script methods ------------------------------------------------------------------------------

SyInput* SyModule::getInputById(int32_t index) {
  return uint32_t(index) < numInputs ? inputs[uint32_t(index)] : nullptr;
}

int32_t SyModule::getInputIdByName(KRO_String* text) {
  for (uint32_t i = 0; i < numInputs; ++i)
    if (inputs[i]->name != nullptr && inputs[i]->name->kroEquals(text) != 0) return int32_t(i);
  return -1;
}

SyInput* SyModule::getInputByName(KRO_String* text) {
  const int32_t i = getInputIdByName(text);
  return i >= 0 ? inputs[i] : nullptr;
}

SyOutput* SyModule::getOutputById(int32_t index) {
  return uint32_t(index) < numOutputs ? outputs[uint32_t(index)] : nullptr;
}

int32_t SyModule::getOutputIdByName(KRO_String* text) {
  for (uint32_t o = 0; o < numOutputs; ++o)
    if (outputs[o]->name != nullptr && outputs[o]->name->kroEquals(text) != 0) return int32_t(o);
  return -1;
}

SyOutput* SyModule::getOutputByName(KRO_String* text) {
  const int32_t o = getOutputIdByName(text);
  return o >= 0 ? outputs[o] : nullptr;
}

void SyModule::setMixRate(float rate) {
  // Not a number is no rate: the module keeps the one it has, so that every compute step that
  // divides by it stays finite.
  if (std::isnan(rate)) return;
  if (rate < kMinMixRate) mixRate = kMinMixRate;
  else if (rate > kMaxMixRate) mixRate = kMaxMixRate;
  else mixRate = rate;
}

// --- port declaration ----------------------------------------------------------------------------

namespace {

template <class Port>
Port** allocPorts(SyModule* module, uint32_t count, uint32_t classId) {
  auto** ports = static_cast<Port**>(std::calloc(count > 0 ? count : 1, sizeof(Port*)));
  if (ports == nullptr) return nullptr;
  for (uint32_t k = 0; k < count; ++k) {
    auto* p = static_cast<Port*>(kro_host->hostNewPooledObject(classId, 0));
    if (p == nullptr) continue;
    p->module = module;
    p->name = static_cast<KRO_String*>(kro_host->hostNewObject(KRO_CLASS_STRING));
    ports[k] = p;
  }
  return ports;
}

}  // namespace

// A second allocation is ignored: it would orphan the ports already declared.
void SyModule::allocInputs(uint32_t count) {
  if (inputs != nullptr) return;
  inputs = allocPorts<SyInput>(this, count, SyInput::sClassId);
  SyPullPlan::changed();
  if (inputs != nullptr) maxInputs = count;
}

void SyModule::allocOutputs(uint32_t count) {
  if (outputs != nullptr) return;
  outputs = allocPorts<SyOutput>(this, count, SyOutput::sClassId);
  SyPullPlan::changed();
  if (outputs != nullptr) maxOutputs = count;
}

// Past the allocated room, or where a port could not be created, nothing is declared and the
// result is null: the ports declared so far stay contiguous.
SyInput* SyModule::addInput(const char* text, int32_t mode, float minResetValue, float maxResetValue,
                            float resetValue) {
  if (numInputs >= maxInputs || inputs[numInputs] == nullptr) return nullptr;
  SyInput* in = inputs[numInputs++];
  SyPullPlan::changed();
  if (in->name != nullptr) in->name->copy(text);
  in->mode = mode;
  in->minResetValue = minResetValue;
  in->maxResetValue = maxResetValue;
  in->resetValue = resetValue;
  return in;
}

SyOutput* SyModule::addOutput(const char* text, int32_t mode) {
  if (numOutputs >= maxOutputs || outputs[numOutputs] == nullptr) return nullptr;
  SyOutput* out = outputs[numOutputs++];
  SyPullPlan::changed();
  if (out->name != nullptr) out->name->copy(text);
  out->mode = mode;
  return out;
}

void SyModule::declareInputs(std::span<const PortSpec> specs, BlockReads reads) {
  allocInputs(uint32_t(specs.size()));
  for (const PortSpec& s : specs) {
    const uint32_t index = numInputs;
    SyInput* in = addInput(s.name, s.mode, s.minResetValue, s.maxResetValue, s.resetValue);
    if (in == nullptr) continue;
    in->setNumChannels(int32_t(s.numChannels));
    in->readOncePerBlock = reads.once(index);
    in->readEveryFrame = reads.every(index);
  }
}

void SyModule::declareOutputs(std::span<const OutputSpec> specs) {
  allocOutputs(uint32_t(specs.size()));
  for (const OutputSpec& s : specs) {
    SyOutput* out = addOutput(s.name, s.mode);
    if (out != nullptr) out->setNumChannels(int32_t(s.numChannels));
  }
}

// --- per-sample evaluation -----------------------------------------------------------------------

namespace {

// The clamp of one connection sum; every intermediate is a 32-bit float.
float clampSample(const SyInput* in, float x) {
  const float min = in->minResetValue;
  const float max = in->maxResetValue;
  switch (in->clampMode) {
    case SYINPUT_CLAMP_CLIP:
      // NaN passes unchanged.
      if (x > max) return max;
      if (x < min) return min;
      return x;
    case SYINPUT_CLAMP_TANH: {
      const float r = float(double(max) - double(min));
      if (!(r > 0.0f)) return min;
      const float t = float((double(x) - double(min)) / double(r));
      const float w = float(2.0 * (double(t) - 0.5));
      const float u =
          kroDenormalGuard(ExactMath::tanhToFloat(double(w), [](double t) { return 0.5 * t + 0.5; }));
      return float(double(r) * double(u) + double(min));
    }
    case SYINPUT_CLAMP_TANH2: {
      const float r = float(double(max) - double(min));
      const float t = r > 0.0f ? float((double(x) - double(min)) / double(r)) : 0.0f;
      return ExactMath::tanhToFloat(double(t), [&](double v) { return v * double(r) + double(min); });
    }
    default:  // NONE, TRIG and unknown modes
      return x;
  }
}

// One wire's sample added to the sum of the wires before it, in the wires' order: the sample
// scaled by the wire's level and offset, the sum added, in double, rounded once.
inline float addWire(float sum, float v, double level, double offset) {
  return float(double(v) * level + offset + double(sum));
}

// The value for channel ch from the wires' sum: clamp, the input's level and offset, and the
// smoothing from the previous value.
inline float finishValue(const SyInput* in, float sum, float previous) {
  const float y = in->clampMode == SYINPUT_CLAMP_NONE ? sum : clampSample(in, sum);
  const double target = double(y) * double(in->level) + double(in->offset);
  const double interpol = in->interpol;
  // Without smoothing the previous value has no weight. Skipping its term gives the same bits for
  // every finite previous value, and keeps one NaN or infinite sample from staying in the input
  // for ever (NaN x 0 is NaN).
  if (interpol == 1.0) return float(target);
  return float(double(previous) * (1.0 - interpol) + interpol * target);
}

// The input's value for channel ch from its wires' sum: clamp, the input's level and offset, and
// the smoothing from the previous value.
inline float finishSample(const SyInput* in, uint32_t ch, float sum) {
  return finishValue(in, sum, in->prevValue[ch]);
}

}  // namespace

// The pull is depth-first, but keeps its stack in the modules rather than on the machine's: a
// module on the path is stamped, so it is on it at most once, and its resumption point (caller,
// input, wire) fits in fields of its own. No chain is too long for it, and nothing is allocated.
//
// A module's visit has two passes. The first walks its wires and descends into every source not
// yet stamped with the tick, in input and wire order: that is the order in which the sources are
// computed. The second forms the input values from the sources' outputs. Forming them only once
// every source is computed reads the same values as forming each input right after its own
// sources: a compute step writes only its own module's outputs, and a source still on the path
// (a feedback loop) is computed only after this module.
void SyModule::pull(int32_t tick, uint32_t steps) {
  SyModule* m = this;
  m->beginCalc(tick, nullptr);
  while (m != nullptr) {
    SyModule* source = m->pullSources(tick);
    if (source != nullptr) {
      source->beginCalc(tick, m);
      m = source;
      continue;
    }
    m->finishCalc(steps);
    m = m->pullCaller;
  }
}

void SyModule::beginCalc(int32_t tick, SyModule* caller) {
  // Stamped first, so that a loop leading back here finds this module evaluated.
  tickStamp = tick;
  SyPullPlan::stamped();
  beginWalk(caller);
}

void SyModule::beginWalk(SyModule* caller) {
  pullCaller = caller;
  uint32_t n = getNumInputs();
  if (n > numInputs) n = numInputs;
  pullInputs = n;
  pullInput = 0;
  pullWire = nullptr;
}

SyModule* SyModule::pullSources(int32_t tick) {
  return nextSource([tick](const SyModule* s) { return s->tickStamp == tick; });
}

void SyModule::finishCalc(uint32_t steps) {
  prepareInputs();
  if (getNumOutputs() > 0) doCalc(steps);
}

// Forms the value of each of the first count inputs from its wires, or from its reset value where
// it has none. The value it had becomes the previous one first, for the smoothing and the
// oscillators' sync test. Copying it here rather than when the pull entered the module is the
// same: the sources computed in between write only their own outputs. sourceOf(c) is the output
// wire c reads, or null.
template <class SourceOf>
void SyModule::formInputs(uint32_t count, SourceOf sourceOf) {
  for (uint32_t i = 0; i < count; ++i) formInput(inputs[i], sourceOf);
}

template <class SourceOf>
inline void SyModule::formInput(SyInput* in, SourceOf sourceOf) {
  const uint32_t nc = in->numChannels;
  if (nc == 0) return;  // no channel: nothing kept, nothing formed
  in->prevValue[0] = in->value[0];
  if (nc > 1) in->prevValue[1] = in->value[1];
  if (in->connections == nullptr) {
    // No clamp, no smoothing: straight to the reset value.
    const float v = float(double(in->resetValue) * double(in->level) + double(in->offset));
    in->value[0] = v;
    if (nc > 1) in->value[1] = v;
    return;
  }
  // Both channels' sums in one walk of the wires, each in the wires' order.
  float sum0 = 0.0f;
  float sum1 = 0.0f;
  for (const SyConnection* c = in->connections; c != nullptr; c = c->next) {
    const SyOutput* source = sourceOf(c);
    if (source == nullptr || source->numChannels == 0) continue;  // nothing to carry
    const double level = c->level;
    const double offset = c->offset;
    const float v0 = source->value[0];
    sum0 = addWire(sum0, v0, level, offset);
    if (nc > 1) {
      const float v1 = source->numChannels == 2 ? source->value[1] : v0;
      sum1 = addWire(sum1, v1, level, offset);
    }
  }
  in->value[0] = finishSample(in, 0, sum0);
  if (nc > 1) in->value[1] = finishSample(in, 1, sum1);
}

void SyModule::prepareInputs() { formInputs(pullInputs, sourceOutput); }

namespace {

const SyOutput* plannedSource(const SyConnection* c) { return c->planSource; }

// One wire at unity gain and zero offset, from a source with channels, into an input at unity,
// neither limited nor smoothed: the commonest input there is. The sums then come to the source's
// value plus 0 (which makes -0 +0, as the sum from 0 does) exactly; added in float, they keep
// the source's value off the long path through double and back.
bool formsAtUnity(const SyInput* in) {
  const SyConnection* c = in->connections;
  const SyOutput* source = c->planSource;
  return c->next == nullptr && source != nullptr && source->numChannels != 0 && c->level == 1.0f &&
         c->offset == 0.0f && in->level == 1.0f && in->offset == 0.0f && in->interpol == 1.0f &&
         in->clampMode == SYINPUT_CLAMP_NONE;
}

}  // namespace

void SyModule::preparePlannedInputs() {
  formInputs(planInputs, plannedSource);
  // Every setting the test reads announces its changes (SyPullPlan::inputsChanged), after which
  // the plan comes here again.
  for (SyInput* in = planFirstLive; in != nullptr; in = in->planNextLive)
    in->planAtUnity = formsAtUnity(in);
}

void SyModule::formPlannedInput(SyInput* in) { formInput(in, plannedSource); }

void SyModule::formLiveInputFrames(uint32_t numFrames) {
  for (SyInput* in = planFirstLive; in != nullptr; in = in->planNextLive) {
    const uint32_t nc = in->numChannels;
    float* b = in->buffer;
    // What the input held before the run is its previous value for the compute (the oscillators'
    // sync test reads it); finishLiveInputFrames leaves the last two frames' values.
    const float before[2] = {in->value[0], in->value[1]};
    if (in->planAtUnity) {
      // The source's value plus 0, frame by frame, as prepareLiveInputs forms it.
      const SyOutput* source = in->connections->planSource;
      const float* s = source->buffer;
      const uint32_t snc = source->numChannels;
      if (nc == snc) {
        for (uint32_t k = 0; k < nc * numFrames; ++k) b[k] = s[k] + 0.0f;
      } else if (nc == 1) {  // the first of two channels
        for (uint32_t f = 0; f < numFrames; ++f) b[f] = s[2 * f] + 0.0f;
      } else {  // one channel on both
        for (uint32_t f = 0; f < numFrames; ++f) b[2 * f] = b[2 * f + 1] = s[f] + 0.0f;
      }
    } else {
      // Each frame's sums over the wires, in the wires' order, as formInput adds them (a channel
      // the source lacks reads its first); then each frame's value from its sum, the smoothing
      // running on from frame to frame.
      const uint32_t count = nc * numFrames;
      for (uint32_t k = 0; k < count; ++k) b[k] = 0.0f;
      for (const SyConnection* c = in->connections; c != nullptr; c = c->next) {
        const SyOutput* source = c->planSource;
        if (source == nullptr || source->numChannels == 0) continue;  // nothing to carry
        const double level = c->level;
        const double offset = c->offset;
        const float* s = source->buffer;
        const uint32_t snc = source->numChannels;
        if (nc == snc) {
          for (uint32_t k = 0; k < count; ++k) b[k] = addWire(b[k], s[k], level, offset);
        } else if (nc == 1) {
          for (uint32_t f = 0; f < numFrames; ++f) b[f] = addWire(b[f], s[2 * f], level, offset);
        } else {
          for (uint32_t f = 0; f < numFrames; ++f) {
            b[2 * f] = addWire(b[2 * f], s[f], level, offset);
            b[2 * f + 1] = addWire(b[2 * f + 1], s[f], level, offset);
          }
        }
      }
      if (in->clampMode == SYINPUT_CLAMP_NONE && in->interpol == 1.0f) {
        const double inLevel = in->level;
        const double inOffset = in->offset;
        for (uint32_t k = 0; k < count; ++k) b[k] = float(double(b[k]) * inLevel + inOffset);
      } else {
        for (uint32_t ch = 0; ch < nc; ++ch) {
          float previous = before[ch];
          for (uint32_t f = 0; f < numFrames; ++f) {
            float& v = b[f * nc + ch];
            v = finishValue(in, v, previous);
            previous = v;
          }
        }
      }
    }
    for (uint32_t ch = 0; ch < nc; ++ch) in->prevValue[ch] = before[ch];
  }
}

void SyModule::finishLiveInputFrames(uint32_t numFrames) {
  for (SyInput* in = planFirstLive; in != nullptr; in = in->planNextLive) {
    const uint32_t nc = in->numChannels;
    const float* b = in->buffer;
    for (uint32_t ch = 0; ch < nc; ++ch) {
      if (numFrames >= 2) in->prevValue[ch] = b[(numFrames - 2) * nc + ch];
      in->value[ch] = b[(numFrames - 1) * nc + ch];
    }
  }
}

// --- block evaluation ----------------------------------------------------------------------------

namespace {

bool fitsBuffer(const SyPort* p, uint32_t numFrames) {
  return uint64_t(p->numChannels) * numFrames <= SyPort::kBufferSize;
}

// Number of the current size check. 64 bits: it never comes round again, so a module's mark
// equals it only if this very walk passed the module.
uint64_t gBlockCheckWalk = 0;

// Visits what evaluateBlock(tick, numFrames) on root reaches, as the evaluation would (a module
// already stamped with the tick is read, not evaluated), and tests every port it writes or reads.
// The modules still to visit form a list through their checkNext; the mark, set as a module
// joins the list, makes the walk cycle-safe and keeps the list free of repeats.
bool blockFits(SyModule* root, int32_t tick, uint32_t numFrames) {
  root->blockCheckMark = gBlockCheckWalk;
  root->checkNext = nullptr;
  SyModule* pending = root;
  while (pending != nullptr) {
    SyModule* m = pending;
    pending = m->checkNext;
    for (uint32_t i = 0; i < m->numInputs; ++i)
      if (!fitsBuffer(m->inputs[i], numFrames)) return false;
    for (uint32_t o = 0; o < m->numOutputs; ++o)
      if (!fitsBuffer(m->outputs[o], numFrames)) return false;
    for (uint32_t i = 0; i < m->numInputs; ++i) {
      for (SyConnection* c = m->inputs[i]->connections; c != nullptr; c = c->next) {
        SyOutput* source = SyModule::sourceOutput(c);
        if (source == nullptr) continue;
        if (!fitsBuffer(source, numFrames)) return false;
        SyModule* s = c->module;
        if (s->blockCheckMark != gBlockCheckWalk && s->tickStamp != tick) {
          s->blockCheckMark = gBlockCheckWalk;
          s->checkNext = pending;
          pending = s;
        }
      }
    }
  }
  return true;
}

// Adds one wire's contribution into the input's buffer b. in, src: channel counts of the input and
// the source output; count: the samples prepared.
void addContribution(float* b, uint32_t in, const SyOutput* source, const SyConnection* c,
                     bool sampleExact, bool sameMode, uint32_t numFrames, uint32_t count) {
  const uint32_t src = source->numChannels;
  if (in == 0 || src == 0) return;  // a zero-channel port carries nothing
  const float* s = source->buffer;
  const double L = c->level;
  const double O = c->offset;
  const uint32_t F = numFrames;

  if (sampleExact && sameMode) {
    if (in == src) {
      if (syIsUnityGain(c->level) && syIsZeroOffset(c->offset)) {
        for (uint32_t k = 0; k < count; ++k) b[k] = float(double(b[k]) + double(s[k]));
      } else {
        for (uint32_t k = 0; k < count; ++k) b[k] = float(double(b[k]) + (double(s[k]) * L + O));
      }
    } else if (in == 1) {  // stereo into mono: the mean of the two channels
      for (uint32_t f = 0; f < F; ++f)
        b[f] = float(double(b[f]) + ((double(s[2 * f]) + double(s[2 * f + 1])) * 0.5 * L + O));
    } else {  // mono into stereo: the sample on both channels
      for (uint32_t f = 0; f < F; ++f) {
        const float v = float(double(s[f]) * L + O);
        b[2 * f] = float(double(b[2 * f]) + double(v));
        b[2 * f + 1] = float(double(b[2 * f + 1]) + double(v));
      }
    }
  } else if (sampleExact) {
    // The source holds one value per channel at the start of its buffer: spread over the block.
    float v[2];
    if (in == src) {
      for (uint32_t ch = 0; ch < in; ++ch) v[ch] = float(double(s[ch]) * L + O);
    } else if (in == 1) {
      v[0] = float((double(s[1]) + double(s[0])) * 0.5 * L + O);
    } else {
      v[0] = v[1] = float(double(s[0]) * L + O);
    }
    for (uint32_t f = 0; f < F; ++f)
      for (uint32_t ch = 0; ch < in; ++ch)
        b[f * in + ch] = float(double(b[f * in + ch]) + double(v[ch]));
  } else {
    // Block-rate: one value per channel, from the source's first frame whatever its mode.
    if (in == src) {
      for (uint32_t ch = 0; ch < in; ++ch) b[ch] = float(double(b[ch]) + (double(s[ch]) * L + O));
    } else if (in == 1) {
      b[0] = float(double(b[0]) + ((double(s[1]) + double(s[0])) * 0.5 * L + O));
    } else {
      const float v = float(double(s[0]) * L + O);
      b[0] = float(double(b[0]) + double(v));
      b[1] = float(double(b[1]) + double(v));
    }
  }
}

// The clamp of the count prepared samples; the same curves as per sample, with the division by
// the range replaced by a multiplication with its inverse.
void clampBlock(SyInput* in, uint32_t count) {
  float* b = in->buffer;
  const float min = in->minResetValue;
  const float max = in->maxResetValue;
  const float r = float(double(max) - double(min));
  switch (in->clampMode) {
    case SYINPUT_CLAMP_CLIP:
      for (uint32_t k = 0; k < count; ++k) {
        if (b[k] > max) b[k] = max;
        else if (b[k] < min) b[k] = min;
      }
      break;
    case SYINPUT_CLAMP_TANH:
      if (r > 0.0f) {
        const float q = float(1.0 / double(r));
        for (uint32_t k = 0; k < count; ++k) {
          const float t = float((double(b[k]) - double(min)) * double(q));
          const float w = float(2.0 * (double(t) - 0.5));
          const float u =
              kroDenormalGuard(ExactMath::tanhToFloat(double(w), [](double t) { return 0.5 * t + 0.5; }));
          b[k] = float(double(r) * double(u) + double(min));
        }
      } else {
        for (uint32_t k = 0; k < count; ++k) b[k] = min;
      }
      break;
    case SYINPUT_CLAMP_TANH2:
      if (r > 0.0f) {
        const float q = float(1.0 / double(r));
        for (uint32_t k = 0; k < count; ++k)
          b[k] = ExactMath::tanhToFloat((double(b[k]) - double(min)) * double(q),
                                        [&](double v) { return v * double(r) + double(min); });
      } else {
        for (uint32_t k = 0; k < count; ++k) b[k] = min;
      }
      break;
    default:
      break;
  }
}

// The input's level, offset and smoothing along the count prepared samples; the smoothing
// carries prevValue from block to block.
void levelAndSmoothBlock(SyInput* in, uint32_t count) {
  float* b = in->buffer;
  const double level = in->level;
  const double offset = in->offset;
  if (syIsUnityGain(in->interpol)) {
    for (uint32_t k = 0; k < count; ++k) b[k] = float(double(b[k]) * level + offset);
    return;
  }
  const uint32_t nc = in->numChannels;
  const double interpol = in->interpol;
  float p[2] = {in->prevValue[0], in->prevValue[1]};
  uint32_t ch = 0;
  for (uint32_t k = 0; k < count; ++k) {
    const float y = float((double(b[k]) * level + offset) * interpol + (1.0 - interpol) * double(p[ch]));
    b[k] = y;
    p[ch] = y;
    if (++ch == nc) ch = 0;
  }
  in->prevValue[0] = p[0];
  in->prevValue[1] = p[1];
}

}  // namespace

void SyModule::calcBlock(int32_t tick, int32_t numFrames) {
  // Read as unsigned: a negative count is a huge one. No block is longer than a buffer.
  const uint32_t frames = uint32_t(numFrames);
  ++gBlockCheckWalk;
  if (frames > SyPort::kBufferSize || !blockFits(this, tick, frames)) {
    kro_host->printf("[---] SyModule::calcBlock: %u frames do not fit the %u-sample port buffers of the "
                     "graph (class=\"%s\"); block refused.\n",
                     frames, SyPort::kBufferSize, kroClassName());
    return;
  }
  evaluateBlock(tick, frames);
}

// Depth-first like the per-sample pull, with the same stack kept in the modules.
void SyModule::evaluateBlock(int32_t tick, uint32_t numFrames) {
  // A block leaves in the inputs' values what its last frame read, not what the per-sample pull
  // formed, and stamps the modules it reaches (in the block plan too). Said here, on the calling
  // thread, once for the whole block: the computes themselves may run on the render threads.
  SyPullPlan::inputsChanged();
  SyPullPlan::stamped();
  if (!syPlainEvaluation() && BlockPlan::evaluate(this, tick, numFrames)) return;
  SyModule* m = this;
  m->beginBlock(tick, nullptr);
  while (m != nullptr) {
    SyModule* source = m->prepareBlockInputs(tick, numFrames);
    if (source != nullptr) {
      source->beginBlock(tick, m);
      m = source;
      continue;
    }
    m->computeBlock(numFrames);
    m = m->pullCaller;
  }
}

void SyModule::evaluatePlannedBlock(int32_t tick, uint32_t numFrames) {
  preparePlannedBlock(tick, numFrames);
  computeBlock(numFrames);
}

void SyModule::preparePlannedBlock(int32_t tick, uint32_t numFrames) {
  pullInput = 0;
  pullWire = nullptr;
  prepareBlockInputs(tick, numFrames);
}

void SyModule::computeBlock(uint32_t numFrames) {
  if (getNumOutputs() == 0) return;
  if (enableForceSampleExactMode != 0 || (syPlainEvaluation() && !blockComputeDefinesBits))
    defaultBlockCompute(numFrames);
  else doCalcBlock(numFrames);
}

void SyModule::beginBlock(int32_t tick, SyModule* caller) {
  tickStamp = tick;
  SyPullPlan::stamped();
  pullCaller = caller;
  pullInput = 0;
  pullWire = nullptr;
}

SyModule* SyModule::prepareBlockInputs(int32_t tick, uint32_t numFrames) {
  // Every declared input, whatever the class's virtual count says.
  for (; pullInput < numInputs; ++pullInput, pullWire = nullptr) {
    SyInput* in = inputs[pullInput];
    // An unconnected input keeps what reset or setResetValue last wrote into its buffer.
    if (in->connections == nullptr) continue;
    const uint32_t nc = in->numChannels;
    float* b = in->buffer;
    const bool sampleExact = in->mode == SYPORT_MODE_SE || in->enableForceSampleExactMode != 0;
    const uint32_t count = sampleExact ? nc * numFrames : nc;
    if (pullWire == nullptr) {
      for (uint32_t k = 0; k < nc * numFrames; ++k) b[k] = 0.0f;
      pullWire = in->connections;
    }
    for (; pullWire != nullptr; pullWire = pullWire->next) {
      const SyConnection* c = pullWire;
      SyOutput* source = sourceOutput(c);
      if (source == nullptr) continue;
      if (c->module->tickStamp != tick) return c->module;
      addContribution(b, nc, source, c, sampleExact, in->mode == source->mode, numFrames, count);
    }
    clampBlock(in, count);
    levelAndSmoothBlock(in, count);
  }
  return nullptr;
}

void SyModule::defaultBlockCompute(uint32_t numFrames) {
  uint32_t ni = getNumInputs();
  if (ni > numInputs) ni = numInputs;
  uint32_t no = getNumOutputs();
  if (no > numOutputs) no = numOutputs;
  for (uint32_t f = 0; f < numFrames; ++f) {
    for (uint32_t i = 0; i < ni; ++i) {
      SyInput* in = inputs[i];
      const uint32_t nc = in->numChannels;
      const bool sampleExact = in->mode == SYPORT_MODE_SE || in->enableForceSampleExactMode != 0;
      // A block-rate input holds the block's single value per channel.
      const float* b = in->buffer + (sampleExact ? f * nc : 0);
      for (uint32_t ch = 0; ch < nc; ++ch) in->value[ch] = b[ch];
    }
    doCalc(1);
    for (uint32_t o = 0; o < no; ++o) {
      SyOutput* out = outputs[o];
      const uint32_t nc = out->numChannels;
      float* b = out->buffer + f * nc;
      for (uint32_t ch = 0; ch < nc; ++ch) b[ch] = out->value[ch];
    }
  }
}

// The settings every module has, as init leaves them.
constexpr KRO_Setting kSettings[] = {{"EnableForceSampleExactMode", 0}, {"UiInstanceId", -1},
                                     {"UiLayoutStyle", 0}, {"UiPositionX", 0}, {"UiPositionY", 0}};
constexpr KRO_ClassNotes kNotes = syClassNotes({.settings = kSettings});

PLEXA_CLASS_INFO(SyModule,
                 plexa::methodTable(
                     plexa::method<&SyModule::setName>("setName"),
                     plexa::method<&SyModule::getName>("getName"),
                     plexa::method<&SyModule::setUiInstanceId>("setUiInstanceId"),
                     plexa::method<&SyModule::getUiInstanceId>("getUiInstanceId"),
                     plexa::method<&SyModule::setUiPositionX>("setUiPositionX"),
                     plexa::method<&SyModule::getUiPositionX>("getUiPositionX"),
                     plexa::method<&SyModule::setUiPositionY>("setUiPositionY"),
                     plexa::method<&SyModule::getUiPositionY>("getUiPositionY"),
                     plexa::method<&SyModule::setUiLayoutStyle>("setUiLayoutStyle"),
                     plexa::method<&SyModule::getUiLayoutStyle>("getUiLayoutStyle"),
                     plexa::method<&SyModule::getNumInputs>("getNumInputs"),
                     plexa::method<&SyModule::getInputById>("getInputById"),
                     plexa::method<&SyModule::getInputByName>("getInputByName"),
                     plexa::method<&SyModule::getInputIdByName>("getInputIdByName"),
                     plexa::method<&SyModule::getNumOutputs>("getNumOutputs"),
                     plexa::method<&SyModule::getOutputById>("getOutputById"),
                     plexa::method<&SyModule::getOutputByName>("getOutputByName"),
                     plexa::method<&SyModule::getOutputIdByName>("getOutputIdByName"),
                     plexa::method<&SyModule::initOnce>("init"),
                     plexa::method<&SyModule::reset>("reset"),
                     plexa::method<&SyModule::calc>("calc"),
                     plexa::method<&SyModule::calcBlock>("calcBlock"),
                     plexa::method<&SyModule::saveStream>("saveStream"),
                     plexa::method<&SyModule::readStream>("readStream"),
                     plexa::method<&SyModule::setEnableForceSampleExactMode>("setEnableForceSampleExactMode"),
                     plexa::method<&SyModule::getEnableForceSampleExactMode>("getEnableForceSampleExactMode"),
                     plexa::method<&SyModule::setMixRate>("setMixRate"),
                     plexa::method<&SyModule::getMixRate>("getMixRate"),
                     plexa::method<&SyModule::setTickDuration>("setTickDuration")),
                 plexa::constantTable(),
                 kNotes)
