/*
 * Joins a logic kernel to the module's ports: the tables describe the ports, init declares them,
 * and both calc paths copy the op, threshold and hyst inputs into the kernel before running it.
 * doCalc makes one result from channel 0 of a and b; doCalcBlock fills a whole buffer, or hands
 * over to defaultBlockCompute when its conditions fail. Both run the same kernel object, so the
 * state it holds carries on from call to call until reset.
 */
#include "control/SyModuleLogic.h"

#include "graph/PortNotes.h"
#include "graph/SyBlockPath.h"
#include "graph/SyParameters.h"

namespace {

// The null name ends the list. An operation added here also needs the op input's maximum and its
// clamp raised, both 5 now.
constexpr KRO_Choice kOps[] = {{"and", 0.0f},     {"or", 1.0f},      {"xor", 2.0f}, {"not", 3.0f},
                               {"compare", 4.0f}, {"trigger", 5.0f}, {nullptr, 0.0f}};
// With threshold 0.5 and hyst 0.2 a gate turns high above 0.6 and low below 0.4, so an input of
// 0.5 leaves it as it was; compare then switches once a - b passes 0.1 or -0.1.
constexpr const char* kOpRows[] = {
    "and, or, xor  of the gates a and b;  not  of a",
    "compare       a against b: 1 once a - b > hyst / 2, 0 once a - b < -hyst / 2",
    "trigger       1 in the frame where a turns high, else 0",
    "(a gate turns high once its input rises above threshold + hyst / 2, low once it falls",
    " below threshold - hyst / 2, and keeps its state in between)",
    nullptr};

// name         mode            min     max    reset
constexpr PortSpec kInputs[] = {
    {"a",         SYPORT_MODE_SE, 0.0f,   1.0f,  0.0f, {.meaning = "the first input, a gate or any signal", .unit = "gate",
      .outside = syAccepted()}},
    {"b",         SYPORT_MODE_SE, 0.0f,   1.0f,  0.0f,
     {.meaning = "the second input (and, or, xor; compare: the level a is compared with)", .unit = "gate",
      .outside = syAccepted()}},
    {"op",        SYPORT_MODE_BE, 0.0f,   5.0f,  0.0f, {.meaning = "the operation", .unit = "choice", .choices = kOps, .rows = kOpRows,
      .outside = syClamped(0.0, 5.0, "rounded to a whole number")}},
    {"threshold", SYPORT_MODE_BE, -10.0f, 10.0f, 0.5f, {.meaning = "where a and b read as high", .unit = "value",
      .outside = syAccepted()}},
    {"hyst",      SYPORT_MODE_BE, 0.0f,   1.0f,  0.0f,
     {.meaning = "the width of the band around the threshold (and around b, for compare) where the state holds", .unit = 
      "value",
      .outside = syClamped(0.0, kSyOpen)}},
};

// name   mode
constexpr OutputSpec kOutputs[] = {
    {"smp", SYPORT_MODE_SE, {"the result, 0 or 1", "gate"}},
};

// The kernel's settings, from these inputs in this order.
constexpr SyParameter<LogicKernel> kParameters[] = {
    {SyModuleLogic::kOp, &LogicKernel::setOp},
    {SyModuleLogic::kThreshold, &LogicKernel::setThreshold},
    {SyModuleLogic::kHyst, &LogicKernel::setHysteresis},
};

}  // namespace

void SyModuleLogic::init() {
  SyModule::init();
  // The enums index the ports in the calc methods, so a table row moved without its enum has to
  // stop the build; otherwise two ports would swap silently.
  static_assert(syPortsAre(kInputs, {{kA, "a"}, {kB, "b"}, {kOp, "op"}, {kThreshold, "threshold"}, {kHyst, "hyst"}}));
  static_assert(syPortsAre(kOutputs, {{kOut, "smp"}}));
  declareInputs(kInputs, kSyReadsAsPrepared);
  declareOutputs(kOutputs);
}

void SyModuleLogic::reset() {
  SyModule::reset();
  kernel.reset();
}

void SyModuleLogic::doCalc(uint32_t) {
  sySetParameters<kParameters>(*this, kernel, false);
  SyOutput* out = outputs[kOut];
  // The kernel gives one value however many channels the output has: it is scaled once, then
  // copied to each.
  const float v = syScale(out)(kernel.process(inputs[kA]->value[0], inputs[kB]->value[0]));
  for (uint32_t ch = 0; ch < out->numChannels; ++ch) out->value[ch] = v;
}

void SyModuleLogic::doCalcBlock(uint32_t numFrames) {
  SyOutput* out = outputs[kOut];
  // The direct path sets the kernel once and writes one value per frame, so it needs settings that
  // hold for the block and a mono output.
  if (!syAllPortsHaveChannels(*this) || out->numChannels != 1 || !syParametersOnePerBlock<kParameters>(*this)) {
    defaultBlockCompute(numFrames);
    return;
  }
  sySetParameters<kParameters>(*this, kernel, true);
  const SyFrameRead a = syFrames(inputs[kA], 0);
  const SyFrameRead b = syFrames(inputs[kB], 0);
  kernel.process(a.p, a.stride, b.p, b.stride, out->buffer, numFrames, syScale(out));
  syLeaveLastFrame(*this, numFrames);
}

int32_t SyModuleLogic::saveStream(KRO_Object* stream) {
  if (stream == nullptr) return 1;
  stream->kroStreamWriteI16(kStreamVersion);
  return 1;
}

// Version 0 is the default record of another class: refused. Later versions' fields are left.
int32_t SyModuleLogic::readStream(KRO_Object* stream) {
  // A null stream fails a load, though saveStream returns 1 for one.
  if (stream == nullptr) return 0;
  return stream->kroStreamReadI16() >= 1 ? 1 : 0;
}

constexpr KRO_ClassNotes kNotes = syClassNotes(
    {.summary = "logic: and, or, xor, not of gates, a comparator with hysteresis, a gate made a "
                "trigger (input op); 0 or 1",
     .flags = KRO_NOTES_SETTINGS_COMPLETE},
    kInputs, kOutputs);

PLEXA_CLASS_INFO(SyModuleLogic, plexa::methodTable(), plexa::constantTable(), kNotes)
