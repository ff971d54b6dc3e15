/*
 * Puts an EnvADSRKernel behind a module's ports: a gate and five settings in, the envelope and its
 * end trigger out. Each calculation first passes the settings to the kernel and then runs it on
 * the gate. doCalc() does this for one frame; doCalcBlock() does it for a block in one kernel call
 * when the settings hold still and the outputs are mono, and otherwise falls back to single
 * frames. Both use the same kernel, so a stage begun in one goes on in the other.
 */
#include "control/SyModuleEnvADSR.h"

#include "graph/PortNotes.h"
#include "graph/SyBlockPath.h"
#include "graph/SyParameters.h"

namespace {

// name       mode            min   max    reset
constexpr PortSpec kInputs[] = {
    {"gate",    SYPORT_MODE_SE, 0.0f, 1.0f,  0.0f,
     {.meaning = "high (above 0.5) holds the note: attack, decay, then sustain; low (below 0.5) releases", .unit = "gate",
      .outside = syAccepted()}},
    {"attack",  SYPORT_MODE_BE, 0.0f, 10.0f, 0.01f,
     {.meaning = "time from the current level up to 1 (0: a jump)", .unit = "s",
      .outside = syAccepted()}},
    {"decay",   SYPORT_MODE_BE, 0.0f, 10.0f, 0.1f, {.meaning = "time from 1 down to the sustain level", .unit = "s",
      .outside = syAccepted()}},
    {"sustain", SYPORT_MODE_BE, 0.0f, 1.0f,  0.5f,
     {.meaning = "the level held while the gate stays high", .unit = "0 .. 1",
      .outside = syAccepted()}},
    {"release", SYPORT_MODE_BE, 0.0f, 10.0f, 0.2f,
     {.meaning = "time from the current level down to 0 once the gate falls", .unit = "s",
      .outside = syAccepted()}},
    {"curve",   SYPORT_MODE_BE, 0.0f, 1.0f,  0.0f,
     {.meaning = "stage shape: 0 straight lines, 1 exponential (fast at first, then settling)", .unit = "0 .. 1",
      .outside = syAccepted()}},
};

// name   mode
constexpr OutputSpec kOutputs[] = {
    {"smp", SYPORT_MODE_SE, {"the envelope, 0 .. 1", "level"}},
    {"eoc", SYPORT_MODE_SE, {"1 in the frame where a release reaches 0, otherwise 0", "trigger"}},
};

// One scaled value goes to all channels, so a wider output repeats the envelope instead of leaving
// channels unwritten.
void write(SyOutput* out, float y) {
  const float v = syScale(out)(y);
  for (uint32_t ch = 0; ch < out->numChannels; ++ch) out->value[ch] = v;
}

// The kernel's settings, from these inputs in this order (after the mix rate).
constexpr SyParameter<EnvADSRKernel> kParameters[] = {
    {SyModuleEnvADSR::kAttack, &EnvADSRKernel::setAttack},
    {SyModuleEnvADSR::kDecay, &EnvADSRKernel::setDecay},
    {SyModuleEnvADSR::kSustain, &EnvADSRKernel::setSustain},
    {SyModuleEnvADSR::kRelease, &EnvADSRKernel::setRelease},
    {SyModuleEnvADSR::kCurve, &EnvADSRKernel::setCurve},
};

}  // namespace

void SyModuleEnvADSR::init() {
  SyModule::init();
  // Checks at build time that the enums and the tables agree in order, since inputs and outputs
  // are indexed by enum value everywhere below.
  static_assert(syPortsAre(kInputs, {{kGate, "gate"}, {kAttack, "attack"}, {kDecay, "decay"},
                                     {kSustain, "sustain"}, {kRelease, "release"}, {kCurve, "curve"}}));
  static_assert(syPortsAre(kOutputs, {{kOutSmp, "smp"}, {kOutEoc, "eoc"}}));
  declareInputs(kInputs, kSyReadsAsPrepared);
  declareOutputs(kOutputs);
}

void SyModuleEnvADSR::reset() {
  SyModule::reset();
  // The base class resets first; the kernel then starts from the mix rate the module holds, which
  // turns stage times in seconds into frames.
  kernel.init(mixRate);
}

void SyModuleEnvADSR::doCalc(uint32_t steps) {
  sySetParameters<kParameters>(*this, kernel, false);
  // The kernel hands back two results: the level as its return value and the end trigger through
  // this argument.
  float eoc = 0.0f;
  const float y = kernel.process(inputs[kGate]->value[0], steps, eoc);
  write(outputs[kOutSmp], y);
  write(outputs[kOutEoc], eoc);
}

void SyModuleEnvADSR::doCalcBlock(uint32_t numFrames) {
  // Straight over the buffers where the settings hold one value for the block and both outputs
  // are mono; anything else frame by frame.
  bool direct = syAllPortsHaveChannels(*this) && outputs[kOutSmp]->numChannels == 1 &&
                outputs[kOutEoc]->numChannels == 1;
  // Relies on the settings standing side by side in the enum, from kAttack to kCurve; a setting
  // added outside that run would escape the test. The gate is left out because the kernel reads it
  // frame by frame anyway.
  for (uint32_t i = kAttack; i <= kCurve; ++i) direct = direct && !syPerFrame(inputs[i]);
  if (!direct) {
    defaultBlockCompute(numFrames);
    return;
  }
  sySetParameters<kParameters>(*this, kernel, true);
  // Pointer and stride together let the kernel step through the gate without knowing how the input
  // is laid out.
  const SyFrameRead gate = syFrames(inputs[kGate], 0);
  SyOutput* smp = outputs[kOutSmp];
  SyOutput* eoc = outputs[kOutEoc];
  kernel.process(gate.p, gate.stride, smp->buffer, eoc->buffer, numFrames, syScale(smp), syScale(eoc));
  syLeaveLastFrame(*this, numFrames);
}

// The version is the whole record. A null stream is skipped and still counts as success.
int32_t SyModuleEnvADSR::saveStream(KRO_Object* stream) {
  if (stream == nullptr) return 1;
  stream->kroStreamWriteI16(kStreamVersion);
  return 1;
}

// Version 0 is the default record of another class: refused. Later versions' fields are left.
int32_t SyModuleEnvADSR::readStream(KRO_Object* stream) {
  // Nothing is restored beyond accepting the version, so a refused record leaves the envelope as
  // it was.
  if (stream == nullptr) return 0;
  return stream->kroStreamReadI16() >= 1 ? 1 : 0;
}

// Shares the port tables with init(), so a changed range or meaning shows up in both.
constexpr KRO_ClassNotes kNotes = syClassNotes(
    {.summary = "ADSR envelope: a gate rising above 0.5 starts the attack from the current level, "
                "falling below 0.5 the release; each stage takes its whole time",
     .flags = KRO_NOTES_SETTINGS_COMPLETE},
    kInputs, kOutputs);

PLEXA_CLASS_INFO(SyModuleEnvADSR, plexa::methodTable(), plexa::constantTable(), kNotes)
