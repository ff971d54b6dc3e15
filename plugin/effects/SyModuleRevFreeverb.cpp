/*
 * Runs a ReverbModel on a mono or stereo signal and scales its two output channels by the output's
 * level and offset. Each compute path first passes the six controls through feedModel, which skips
 * the setters when nothing has changed, and then processes into the output. The block path handles
 * stereo input and output with constant controls, and other layouts take the default block
 * computation. The model is a separate heap object that may be null, so the paths check it before
 * use.
 */
#include "effects/SyModuleRevFreeverb.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "dsp/PlainEvaluation.h"
#include "dsp/SyUnity.h"
#include "graph/PortNotes.h"
#include "graph/SyBlockPath.h"

namespace {

// The entry with the null name ends the list, so new choices belong before it.
constexpr KRO_Choice kModeChoices[] = {{"normal", 0.0f}, {"freeze", 1.0f}, {nullptr, 0.0f}};

// name         mode            min    max    reset
constexpr PortSpec kInputs[] = {
    {"smp", SYPORT_MODE_SE, -1.0f, 1.0f, 0.0f, kSignalIn},
    {"roomsize", SYPORT_MODE_BE, 0.0f, 1.0f, 0.89f,
     {.meaning = "room size: comb feedback 0.7 + 0.28 x value, longer tails towards 1", .unit = "0 .. 1",
      .outside = syAccepted()}},
    {"damp", SYPORT_MODE_BE, 0.0f, 1.0f, 0.85f,
     {.meaning = "damping of the highs in the tail (0.4 x value)", .unit = "0 .. 1",
      .outside = syAccepted()}},
    {"wet", SYPORT_MODE_BE, 0.0f, 1.0f, 0.1f, {.meaning = "reverb level (x 3)", .unit = "0 .. 1",
      .outside = syAccepted()}},
    {"dry", SYPORT_MODE_BE, 0.0f, 1.0f, 0.4f,
     {.meaning = "direct level (x 2: 0.5 passes the input unchanged)", .unit = "0 .. 1",
      .outside = syAccepted()}},
    {"width", SYPORT_MODE_BE, 0.0f, 1.0f, 0.8f,
     {.meaning = "stereo width: 1 no cross-feed, 0 both channels alike", .unit = "0 .. 1",
      .outside = syAccepted()}},
    {"mode", SYPORT_MODE_BE, 0.0f, 1.0f, 0.0f,
     {.meaning = "freeze at 0.5 or more: the tail holds for ever and the input stops entering",
      .unit = "switch",
      .choices = kModeChoices,
      .outside = syAccepted()}},
};

// name  mode
constexpr OutputSpec kOutputs[] = {
    {"smp", SYPORT_MODE_SE,
     {.meaning = "the reverb, left and right (the right reaches others once the output has 2 channels)",
      .unit = "signal", .channelGroup = 1}},
};

}  // namespace

// The model holds 25450 float cells, about 100 KB, so it is kept outside the module. With nothrow
// a failed allocation leaves a null pointer instead of throwing, and the module then outputs only
// its offset.
SyModuleRevFreeverb::SyModuleRevFreeverb() : model(new (std::nothrow) ReverbModel()) {}

SyModuleRevFreeverb::~SyModuleRevFreeverb() { delete model; }

void SyModuleRevFreeverb::init() {
  SyModule::init();
  blockComputeDefinesBits = true;  // its own block compute defines its blocks
  static_assert(syPortsAre(kInputs, {{kSmp, "smp"}, {kRoomSize, "roomsize"}, {kDamp, "damp"},
                                     {kWet, "wet"}, {kDry, "dry"}, {kWidth, "width"},
                                     {kMode, "mode"}}));
  // The block compute reads the signal every frame, whatever its mode.
  declareInputs(kInputs, syBlockReads({}, {kSmp}));
  static_assert(syPortsAre(kOutputs, {{kOutSmp, "smp"}}));
  declareOutputs(kOutputs);
}

void SyModuleRevFreeverb::reset() {
  SyModule::reset();
  // The fed flag stays as it is, so unchanged controls are not sent again after a reset. This
  // relies on mute() leaving the model's settings in place.
  if (model != nullptr) model->mute();
  std::printf("xxx SyModuleRevFreeverb::reset\n");
}

// Needs a non-null model, which both callers have checked by then.
void SyModuleRevFreeverb::feedModel(float roomSize, float damp, float wet, float dry, float width,
                                    float mode) {
  const float values[6] = {roomSize, damp, wet, dry, width, mode};
  uint32_t bits[6];
  // Comparing bits instead of floats lets a NaN control match itself; with a float comparison it
  // would count as changed on each call. The price is that 0 and -0 count as different, which
  // merely runs the setters once more.
  std::memcpy(bits, values, sizeof bits);
  // The plain evaluation feeds the model at every step.
  if (fed && !syPlainEvaluation() && std::memcmp(bits, fedBits, sizeof bits) == 0) return;
  std::memcpy(fedBits, bits, sizeof bits);
  fed = true;
  // By the port notes, the reset values give a comb feedback of 0.7 + 0.28 x 0.89 = 0.9492, a
  // damping of 0.4 x 0.85 = 0.34, a wet gain of 0.3 and a dry gain of 0.8.
  model->setRoomSize(roomSize);
  model->setDamp(damp);
  model->setWet(wet);
  model->setDry(dry);
  model->setWidth(width);
  model->setMode(mode);
}

void SyModuleRevFreeverb::doCalc(uint32_t) {
  const SyInput* smp = inputs[kSmp];
  const float left = smp->value[0];
  // Any channel count other than 2 feeds the first channel to both sides.
  const float right = smp->numChannels == 2 ? smp->value[1] : smp->value[0];

  SyOutput* out = outputs[kOutSmp];
  // The model adds its result to these, so they have to start at zero. They also stand as the
  // output when there is no model.
  float yL = 0.0f, yR = 0.0f;
  if (model != nullptr) {
    feedModel(inputs[kRoomSize]->value[0], inputs[kDamp]->value[0], inputs[kWet]->value[0],
              inputs[kDry]->value[0], inputs[kWidth]->value[0], inputs[kMode]->value[0]);
    model->processAdding(&left, &right, &yL, &yR, 1, 0);
  }
  out->value[0] = float(double(yL) * double(out->level) + double(out->offset));
  // Written whatever the output's channel count, so value needs room for two floats even on a mono
  // output.
  out->value[1] = float(double(yR) * double(out->level) + double(out->offset));
}

bool SyModuleRevFreeverb::blockFastPathApplies() const {
  if (model == nullptr) return false;
  // The fast path walks both buffers as interleaved pairs, so a mono buffer on either side would
  // be misread or overrun.
  if (inputs[kSmp]->numChannels != 2 || outputs[kOutSmp]->numChannels != 2) return false;
  // A parameter forced sample-exact carries a value per frame, which the fast path would read
  // only at its first frame.
  for (uint32_t i = kRoomSize; i <= kMode; ++i)
    if (inputs[i]->mode != SYPORT_MODE_BE || inputs[i]->enableForceSampleExactMode != 0)
      return false;
  return true;
}

void SyModuleRevFreeverb::doCalcBlock(uint32_t numFrames) {
  if (!blockFastPathApplies()) {
    defaultBlockCompute(numFrames);
    return;
  }
  feedModel(inputs[kRoomSize]->buffer[0], inputs[kDamp]->buffer[0], inputs[kWet]->buffer[0],
            inputs[kDry]->buffer[0], inputs[kWidth]->buffer[0], inputs[kMode]->buffer[0]);

  const float* in = inputs[kSmp]->buffer;
  SyOutput* out = outputs[kOutSmp];
  float* y = out->buffer;
  // Left samples sit at even positions and right ones at odd, hence the start one float apart and
  // the stride of 2.
  model->processReplacing(in, in + 1, y, y + 1, int32_t(numFrames), 2);

  // The model wrote unscaled samples, so level and offset are applied afterwards over both
  // channels, 128 values for 64 frames. The arithmetic is the same double-precision formula as in
  // doCalc, and the pass is skipped when it would change nothing.
  if (!syIsUnityGain(out->level) || !syIsZeroOffset(out->offset)) {
    const double level = out->level, offset = out->offset;
    for (uint32_t k = 0; k < 2 * numFrames; ++k) y[k] = float(double(y[k]) * level + offset);
  }
  // Comes after the scaling, so that the frame left behind is the final one.
  syLeaveLastFrame(*this, numFrames);
}

constexpr KRO_ClassNotes kNotes = syClassNotes(
    {.summary = "stereo reverb of eight combs and four all-passes per channel (set smp and the "
                "output to 2 channels for stereo)"},
    kInputs, kOutputs);

PLEXA_CLASS_INFO(SyModuleRevFreeverb, plexa::methodTable(), plexa::constantTable(), kNotes)
