/*
 * Exposes a side-chain compressor as a graph module: it declares the ports and hands their buffers
 * to a DRCCompressorKernel, which does the signal work. Both compute paths pass the five settings
 * through kParameters, then call the same processBlock, with a frame count of 1 on the current
 * values or with the whole block on the buffers. They share one kernel member, so its state
 * carries over when blocks alternate between the paths. init has to come first, since it declares
 * the ports and builds the RMS window.
 */
#include "effects/SyModuleDRCCompressor.h"

#include "graph/PortNotes.h"
#include "graph/SyBlockPath.h"
#include "graph/SyParameters.h"

namespace {

// name           mode            min      max     reset
constexpr PortSpec kInputs[] = {
    {"smp", SYPORT_MODE_SE, -1.0f, 1.0f, 0.0f, {.meaning = "the signal to compress", .unit = "signal", .channelGroup = 1,
      .outside = syAccepted()}},
    {"smpctl", SYPORT_MODE_SE, -1.0f, 1.0f, 0.0f,
     {.meaning = "the side chain whose level (RMS of the last 32 samples) is measured",
      .unit = "signal", .channelGroup = 2,
      .outside = syAccepted()}},
    {"threshold", SYPORT_MODE_BE, 0.001f, 1.0f, 0.5f,
     {.meaning = "level above which compression starts (at least 0.01)", .unit = "level",
      .outside = syClamped(0.01, 1.0)}},
    {"ratio", SYPORT_MODE_BE, 1.0f, 100.0f, 4.0f,
     {.meaning = "how hard: the gain at full compression is threshold / (level x ratio)", .unit = "factor",
      .outside = syClamped(1.0, 100.0)}},
    {"attackspd", SYPORT_MODE_BE, 0.1f, 500.0f, 2.0f, {.meaning = "attack time", .unit = "ms",
      .outside = syClamped(0.1, 500.0)}},
    {"releasespd", SYPORT_MODE_BE, 0.1f, 500.0f, 2.0f, {.meaning = "release time", .unit = "ms",
      .outside = syClamped(0.1, 500.0)}},
    {"amount", SYPORT_MODE_BE, 0.0f, 1.0f, 1.0f,
     {.meaning = "share of the compressed signal in the output: 0 passes smp", .unit = "0 .. 1",
      .outside = syClamped(0.0, 1.0)}},
};

// name   mode
constexpr OutputSpec kOutputs[] = {
    {"smp", SYPORT_MODE_SE, kSignalOut},
    {"env", SYPORT_MODE_SE, {"the measured level of the side chain", "level"}},
    {"gain", SYPORT_MODE_SE, {"the gain in force, 1 when not compressing", "factor"}},
};

// The kernel's settings, from these inputs in this order (after the mix rate).
constexpr SyParameter<DRCCompressorKernel> kParameters[] = {
    {SyModuleDRCCompressor::kThreshold, &DRCCompressorKernel::setThreshold},
    {SyModuleDRCCompressor::kRatio, &DRCCompressorKernel::setRatio},
    {SyModuleDRCCompressor::kAttackSpd, &DRCCompressorKernel::setAttack},
    {SyModuleDRCCompressor::kReleaseSpd, &DRCCompressorKernel::setRelease},
    {SyModuleDRCCompressor::kAmount, &DRCCompressorKernel::setAmount},
};

}  // namespace

void SyModuleDRCCompressor::init() {
  SyModule::init();
  // The code addresses ports by enum index while the tables declare them by position. A port added
  // or moved in only one of the two stops the build here instead of silently reading another
  // input.
  static_assert(syPortsAre(kInputs, {{kSmp, "smp"}, {kSmpCtl, "smpctl"}, {kThreshold, "threshold"},
                                     {kRatio, "ratio"}, {kAttackSpd, "attackspd"},
                                     {kReleaseSpd, "releasespd"}, {kAmount, "amount"}}));
  declareInputs(kInputs, kSyReadsAsPrepared);
  static_assert(syPortsAre(kOutputs, {{kOutSmp, "smp"}, {kOutEnv, "env"}, {kOutGain, "gain"}}));
  declareOutputs(kOutputs);
  // Called on the class, not on the kernel member, so the window is not this instance's own data,
  // and every module's init asks for it again.
  DRCCompressorKernel::buildRmsWindow();
  kernel.clear();
}

void SyModuleDRCCompressor::reset() {
  SyModule::reset();
  kernel.reset();
}

// Computes one frame from the value fields and ignores the step count, so the kernel moves on by
// one sample per call.
void SyModuleDRCCompressor::doCalc(uint32_t) {
  sySetParameters<kParameters>(*this, kernel, false);
  const SyInput* smp = inputs[kSmp];
  const SyInput* ctl = inputs[kSmpCtl];
  SyOutput* out = outputs[kOutSmp];
  SyOutput* env = outputs[kOutEnv];
  SyOutput* gain = outputs[kOutGain];
  // The two channel counts are passed separately because the side chain need not match the
  // signal's layout, for example a mono smpctl steering a stereo smp.
  kernel.processBlock(smp->value, smp->numChannels, ctl->value, ctl->numChannels, out->value,
                 env->value, gain->value, 1, syScale(out), syScale(env), syScale(gain));
}

void SyModuleDRCCompressor::doCalcBlock(uint32_t numFrames) {
  const SyInput* smp = inputs[kSmp];
  const SyInput* ctl = inputs[kSmpCtl];
  SyOutput* out = outputs[kOutSmp];
  SyOutput* env = outputs[kOutEnv];
  SyOutput* gain = outputs[kOutGain];
  // The level and the gain are written to channel 0 alone: the direct path needs them mono.
  if (!sySameFrames(smp, out) || !syPerFrame(ctl) || env->numChannels != 1 ||
      gain->numChannels != 1 || !syOneValuePerBlock(*this, kThreshold, kAmount)) {
    // The choice falls before any setting or sample reaches the kernel, so a block that takes the
    // default route is not also run through it here.
    defaultBlockCompute(numFrames);
    return;
  }
  // Settings are handed over once for the whole block, which is why the guard asks for one value
  // per block from kThreshold to kAmount. That range relies on the five settings staying adjacent
  // in the enum.
  sySetParameters<kParameters>(*this, kernel, true);
  kernel.processBlock(smp->buffer, smp->numChannels, ctl->buffer, ctl->numChannels, out->buffer,
                 env->buffer, gain->buffer, numFrames, syScale(out), syScale(env), syScale(gain));
  syLeaveLastFrame(*this, numFrames);
}

constexpr KRO_ClassNotes kNotes = syClassNotes(
    {.summary = "compressor: lowers smp while the side chain smpctl is loud (nothing wired to "
                "smpctl: no compression)",
     .picture = "compressor"},
    kInputs, kOutputs);

PLEXA_CLASS_INFO(SyModuleDRCCompressor, plexa::methodTable(), plexa::constantTable(), kNotes)
