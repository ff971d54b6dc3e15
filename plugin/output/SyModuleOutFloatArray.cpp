#include "output/SyModuleOutFloatArray.h"

#include <cstring>

#include "dsp/SyUnity.h"
#include "graph/PortNotes.h"
#include "graph/SampleRun.h"
#include "abi/KRO_Helpers.h"

namespace {

// Shared by all instances, so that two outputs feeding from the same sources never hand them the
// same tick. It wraps around instead of overflowing.
int32_t gRenderTick = 1;

void advanceTick(uint32_t n = 1) { gRenderTick = int32_t(uint32_t(gRenderTick) + n); }

constexpr KRO_Setting kSettings[] = {{"EnableBlockMode", 0}, {"Level", 1}, {"NumIterations", 1}};

// name    mode            min    max   reset  channels
constexpr PortSpec kInputs[] = {
    {"smp", SYPORT_MODE_SE, -1.0f, 1.0f, 0.0f,
     {.meaning = "what is rendered, left and right (the module's setLevel scales it)", .unit = "signal",
      .channelGroup = 1,
      .outside = syAccepted("a file of 16 or 24 bits clips it at -1 .. 1")},
     2},
};

}  // namespace

int32_t SyModuleOutFloatArray::renderTick() { return gRenderTick; }

void SyModuleOutFloatArray::setRenderTick(int32_t tick) { gRenderTick = tick; }

void SyModuleOutFloatArray::init() {
  SyModule::init();
  declareInputs(kInputs, kSyReadsAsPrepared);
}

void SyModuleOutFloatArray::setNumIterations(int32_t n) {
  if (n == 0) numIterations = 1;
  else if (n < 0 || uint32_t(n) > kMaxIterations) numIterations = kMaxIterations;
  else numIterations = uint32_t(n);
}

void SyModuleOutFloatArray::calcStereoFloatArray(KRO_Object* array) {
  if (!kroIsA(array, KRO_CLASS_FLOATARRAY)) return;
  // Without its input (before init) there is nothing to render from.
  if (numInputs == 0) return;
  auto* fa = static_cast<KRO_FloatArray*>(array);
  float* out = fa->elements;
  // An odd last element is left untouched.
  const uint32_t frames = out != nullptr ? fa->numElements / 2 : 0;
  if (enableBlockMode == 0) renderPerSample(out, frames);
  else renderBlocks(out, frames);
}

void SyModuleOutFloatArray::renderPerSample(float* out, uint32_t frames) {
  const SyInput* smp = inputs[0];
  const double gain = level;
  uint32_t f = 0;
  while (f < frames) {
    // Many frames at once where the patch allows it, with the same bits (graph/SampleRun), which
    // hands over the frames the input's value held one by one.
    const float* b = nullptr;
    const uint32_t run = numIterations == 1 ? SampleRun::render(this, gRenderTick, frames - f, &b) : 0;
    if (run > 0) {
      float* o = out + 2 * size_t(f);
      if (smp->numChannels == 2) {
        // At a level of exactly 1 the product is the value itself (a formed input holds no
        // signalling NaN, which the product would quieten).
        if (level == 1.0f) std::memcpy(o, b, 2 * size_t(run) * sizeof(float));
        else for (uint32_t k = 0; k < 2 * run; ++k) o[k] = float(double(b[k]) * gain);
      } else {
        for (uint32_t k = 0; k < run; ++k) o[2 * k] = o[2 * k + 1] = float(double(b[k]) * gain);
      }
      advanceTick(run);
      f += run;
      continue;
    }
    // The further iterations find the sources stamped and only re-prepare smp, so each one
    // smooths once more toward the same target.
    for (uint32_t k = 0; k < numIterations; ++k) calc(gRenderTick, 1);
    if (smp->numChannels == 2) {
      out[2 * f] = float(double(smp->value[0]) * gain);
      out[2 * f + 1] = float(double(smp->value[1]) * gain);
    } else {
      out[2 * f] = out[2 * f + 1] = float(double(smp->value[0]) * gain);
    }
    advanceTick();
    ++f;
  }
}

void SyModuleOutFloatArray::renderBlocks(float* out, uint32_t frames) {
  const SyInput* smp = inputs[0];
  const double gain = level;
  const bool unity = syIsUnityGain(level);
  // At least one block, also for zero frames: every call advances the tick.
  uint32_t start = 0;
  do {
    const uint32_t n = frames - start < kBlockFrames ? frames - start : kBlockFrames;
    evaluateBlock(gRenderTick, n);
    float* o = out + 2 * size_t(start);
    const float* b = smp->buffer;
    if (smp->numChannels == 2) {
      if (unity) {
        if (n > 0) std::memcpy(o, b, 2 * size_t(n) * sizeof(float));
      } else {
        for (uint32_t k = 0; k < 2 * n; ++k) o[k] = float(double(b[k]) * gain);
      }
    } else {
      for (uint32_t f = 0; f < n; ++f) o[2 * f] = o[2 * f + 1] = float(double(b[f]) * gain);
    }
    advanceTick();
    start += n;
  } while (start < frames);
}

constexpr KRO_ClassNotes kNotes = syClassNotes(
    {.summary = "the output: renders the patch into float arrays (calcStereoFloatArray), what "
                "plexa render pulls",
     .flags = KRO_NOTES_SETTINGS_COMPLETE,
     .settings = kSettings},
    kInputs);

PLEXA_CLASS_INFO(SyModuleOutFloatArray,
                 plexa::methodTable(
                     plexa::method<&SyModuleOutFloatArray::setLevel>("setLevel"),
                     plexa::method<&SyModuleOutFloatArray::getLevel>("getLevel"),
                     plexa::method<&SyModuleOutFloatArray::setNumIterations>("setNumIterations"),
                     plexa::method<&SyModuleOutFloatArray::getNumIterations>("getNumIterations"),
                     plexa::method<&SyModuleOutFloatArray::setEnableBlockMode>("setEnableBlockMode"),
                     plexa::method<&SyModuleOutFloatArray::getEnableBlockMode>("getEnableBlockMode"),
                     plexa::method<&SyModuleOutFloatArray::calcStereoFloatArray>("calcStereoFloatArray")),
                 plexa::constantTable(),
                 kNotes)
