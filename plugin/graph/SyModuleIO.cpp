#include "graph/SyModuleIO.h"

#include <bit>
#include <cstdio>

#include "dsp/SyUnity.h"
#include "graph/SyPullPlan.h"

namespace {

// The active count for a requested n, read as unsigned: below the declared count it is taken as
// it is (0 meaning 1), anything else is the declared count.
uint32_t activeCount(int32_t n, uint32_t declared) {
  const uint32_t u = uint32_t(n);
  if (u < declared) return u == 0 ? 1 : u;
  return declared;
}

// A trigger on an unconnected input fires in one frame and is cleared for the next, which only
// the per-sample step sees: the pass-through goes sample by sample, never in a run of frames.
const FrameRun kFrameRun = {[](const SyModule*) { return false; }, nullptr};

}  // namespace

void SyModuleIO::init() {
  SyModule::init();
  frameRun = &kFrameRun;
  allocInputs(SYMODULEIO_MAX_IO_CHANNELS);
  allocOutputs(SYMODULEIO_MAX_IO_CHANNELS);
  for (uint32_t k = 1; k <= SYMODULEIO_MAX_IO_CHANNELS; ++k) {
    char name[12];
    std::snprintf(name, sizeof name, "#%u", k);
    addInput(name, SYPORT_MODE_BE, 0.0f, 1.0f, 0.0f);
    addOutput(name, SYPORT_MODE_BE);
  }
  numIoInputs = 1;
  numIoOutputs = 1;
}

// The counts decide which inputs the per-sample pull follows, and whether the module computes.
void SyModuleIO::setNumInputs(int32_t n) {
  numIoInputs = activeCount(n, numInputs);
  SyPullPlan::changed();
}

void SyModuleIO::setNumOutputs(int32_t n) {
  numIoOutputs = activeCount(n, numOutputs);
  SyPullPlan::changed();
}

uint32_t SyModuleIO::numPairs() const {
  uint32_t n = numIoInputs;
  if (n > numInputs) n = numInputs;
  if (n > numOutputs) n = numOutputs;
  return n;
}

void SyModuleIO::doCalc(uint32_t) {
  const uint32_t n = numPairs();
  for (uint32_t i = 0; i < n; ++i) {
    SyInput* in = inputs[i];
    SyOutput* out = outputs[i];
    // The input's channel count decides; the output's is not consulted.
    for (uint32_t ch = 0; ch < in->numChannels; ++ch)
      out->value[ch] = float(double(in->value[ch]) * double(out->level) + double(out->offset));
    // A trigger fires once: the next sample an unconnected input delivers level x 0 + offset.
    if (in->clampMode == SYINPUT_CLAMP_TRIG && std::bit_cast<uint32_t>(in->resetValue) != 0u) {
      in->resetValue = 0.0f;
      SyPullPlan::inputsChanged();
    }
  }
}

void SyModuleIO::doCalcBlock(uint32_t numFrames) {
  const uint32_t n = numPairs();
  for (uint32_t i = 0; i < n; ++i) {
    const SyInput* in = inputs[i];
    SyOutput* out = outputs[i];
    const float* src = in->buffer;
    float* dst = out->buffer;
    const uint32_t count = in->numChannels * numFrames;
    if (syIsUnityGain(out->level) && syIsZeroOffset(out->offset)) {
      for (uint32_t k = 0; k < count; ++k) dst[k] = src[k];
    } else {
      const double level = out->level;
      const double offset = out->offset;
      for (uint32_t k = 0; k < count; ++k) dst[k] = float(double(src[k]) * level + offset);
    }
  }
}

PLEXA_CLASS_INFO(SyModuleIO,
                 plexa::methodTable(plexa::method<&SyModuleIO::setNumInputs>("setNumInputs"),
                                    plexa::method<&SyModuleIO::setNumOutputs>("setNumOutputs")),
                 plexa::constantTable(plexa::Constant{
                     "SYMODULEIO_MAX_IO_CHANNELS", int32_t(SyModuleIO::SYMODULEIO_MAX_IO_CHANNELS)}))
