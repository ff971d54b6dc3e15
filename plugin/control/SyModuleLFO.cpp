/*
 * Puts an LFOKernel behind a module's ports and feeds it random numbers. The tables give the
 * ports, the choices and their help text; init() declares the ports and reset() hands the kernel
 * the mix rate. Each frame passes the settings, the clock, the reset and one random draw to the
 * kernel. doCalc() does this singly, while doCalcBlock() works in chunks over the buffers, taking
 * the draws for a chunk just before the kernel uses them. The two paths share the kernel's state
 * and the rule of one draw a frame.
 */
#include "control/SyModuleLFO.h"

#include "dsp/Rand15.h"
#include "graph/PortNotes.h"
#include "graph/SyBlockPath.h"
#include "graph/SyParameters.h"

namespace {

// The numbers are the values the shape input takes, so 4 picks the square. A further shape also
// needs the port's maximum and its clamp, both 5, raised, and a row of help text; the null name
// must stay last.
constexpr KRO_Choice kShapes[] = {{"sine", 0.0f},   {"triangle", 1.0f}, {"sawup", 2.0f}, {"sawdown", 3.0f},
                                  {"square", 4.0f}, {"sh", 5.0f},       {nullptr, 0.0f}};
constexpr KRO_Choice kPolarities[] = {{"bipolar", 0.0f}, {"unipolar", 1.0f}, {nullptr, 0.0f}};
// Counted up to 8, which is also the maximum and the clamp of the sync port.
constexpr KRO_Choice kSyncs[] = {{"off", 0.0f}, {"div8", 1.0f}, {"div4", 2.0f}, {"div3", 3.0f}, {"div2", 4.0f},
                                 {"x1", 5.0f},  {"x2", 6.0f},   {"x3", 7.0f},   {"x4", 8.0f},   {nullptr, 0.0f}};
constexpr const char* kShapeRows[] = {
    "sine      sin(2 pi p), from 0 upwards",
    "triangle  4p to p = 1/4, 2 - 4p to 3/4, 4p - 4 after",
    "sawup     2p - 1;  sawdown  1 - 2p",
    "square    1 while p < width, -1 after",
    "sh        a random value in -1 .. 1 taken where a cycle starts, held through it",
    "(p: the phase in cycles, 0 .. 1, after the offset; unipolar: (wave + 1) / 2)",
    nullptr};
// With clock rises 12000 frames apart, div4 gives a cycle of 48000 frames and x2 one of 6000.
constexpr const char* kSyncRows[] = {
    "off       free at rate",
    "divN      one cycle in N clock periods (N = 8, 4, 3, 2)",
    "xN        N cycles in a clock period (N = 1, 2, 3, 4)",
    "(a period: the frames between the last two clock rises; until two came, free at rate;",
    " cycles start at the first rise after a reset)",
    nullptr};

// name        mode            min   max     reset
constexpr PortSpec kInputs[] = {
    {"rate",     SYPORT_MODE_BE, 0.0f, 100.0f, 1.0f,
     {.meaning = "cycles per second, counted exactly over any length (0 .. half the mix rate)", .unit = "Hz",
      .outside = syClampedAtRate(0.0, 24000.0, 48000.0, 1, "at most half the mix rate")}},
    {"shape",    SYPORT_MODE_BE, 0.0f, 5.0f,   0.0f,
     {.meaning = "the wave", .unit = "choice", .choices = kShapes, .rows = kShapeRows,
      .outside = syClamped(0.0, 5.0, "rounded to a whole number")}},
    {"width",    SYPORT_MODE_BE, 0.0f, 1.0f,   0.5f,
     {.meaning = "the square's high part of each cycle", .unit = "0 .. 1",
      .outside = syClamped(0.0, 1.0)}},
    {"phase",    SYPORT_MODE_BE, 0.0f, 1.0f,   0.0f,
     {.meaning = "added to the phase: 0.25 starts a sine at its top", .unit = "cycles",
      .outside = syDropped(0.0, 1.0, 0.0)}},
    {"polarity", SYPORT_MODE_BE, 0.0f, 1.0f,   0.0f,
     {.meaning = "the output's range: bipolar -1 .. 1, unipolar 0 .. 1", .unit = "choice", .choices = kPolarities,
      .outside = syAccepted()}},
    {"sync",     SYPORT_MODE_BE, 0.0f, 8.0f,   0.0f,
     {.meaning = "follow the clock input instead of rate", .unit = "choice", .choices = kSyncs, .rows = kSyncRows,
      .outside = syClamped(0.0, 8.0, "rounded to a whole number")}},
    {"clock",    SYPORT_MODE_SE, 0.0f, 1.0f,   0.0f,
     {.meaning = "a clock to follow where sync is on: a rise above 0.5 is a pulse", .unit = "trigger",
      .outside = syAccepted()}},
    {"reset",    SYPORT_MODE_SE, 0.0f, 1.0f,   0.0f,
     {.meaning = "a rise above 0.5 restarts the cycle at the phase offset", .unit = "trigger",
      .outside = syAccepted()}},
};

// name    mode
constexpr OutputSpec kOutputs[] = {
    {"smp", SYPORT_MODE_SE, {"the wave, -1 .. 1 (unipolar 0 .. 1), for modulation", "value"}},
};

// The kernel's settings, from these inputs in this order (after the mix rate).
constexpr SyParameter<LFOKernel> kParameters[] = {
    {SyModuleLFO::kRate, &LFOKernel::setFrequency},   {SyModuleLFO::kShape, &LFOKernel::setShape},
    {SyModuleLFO::kWidth, &LFOKernel::setWidth},      {SyModuleLFO::kPhase, &LFOKernel::setPhaseOffset},
    {SyModuleLFO::kPolarity, &LFOKernel::setUnipolar}, {SyModuleLFO::kSync, &LFOKernel::setSync},
};

// Frames a direct block takes its draws for at once.
constexpr uint32_t kDrawChunk = 256;

}  // namespace

void SyModuleLFO::init() {
  SyModule::init();
  // One draw every frame, whatever the shape (LFOKernel.h).
  randomDrawsPerFrame = 1;
  // The parameter table and the code below address ports by enum value, so an order that differs
  // from the tables has to fail the build.
  static_assert(syPortsAre(kInputs, {{kRate, "rate"}, {kShape, "shape"}, {kWidth, "width"}, {kPhase, "phase"},
                                     {kPolarity, "polarity"}, {kSync, "sync"}, {kClock, "clock"}, {kReset, "reset"}}));
  static_assert(syPortsAre(kOutputs, {{kOutSmp, "smp"}}));
  declareInputs(kInputs, kSyReadsAsPrepared);
  declareOutputs(kOutputs);
}

void SyModuleLFO::reset() {
  SyModule::reset();
  kernel.init(mixRate);
}

void SyModuleLFO::doCalc(uint32_t steps) {
  sySetParameters<kParameters>(*this, kernel, false);
  // Drawn even when the shape has no use for it. Drawing only for sample and hold would make the
  // number of draws depend on a setting and break the count declared in init(). A call for several
  // periods still takes a single draw.
  const int32_t draw = rand15();
  SyOutput* out = outputs[kOutSmp];
  const float v = syScale(out)(kernel.process(inputs[kClock]->value[0], inputs[kReset]->value[0], draw, steps));
  // The value is worked out once and repeated, so all channels move together.
  for (uint32_t ch = 0; ch < out->numChannels; ++ch) out->value[ch] = v;
}

void SyModuleLFO::doCalcBlock(uint32_t numFrames) {
  // Straight over the buffers where the settings hold one value for the block and the output is
  // mono; anything else frame by frame.
  SyOutput* out = outputs[kOutSmp];
  // The channel test comes first, before anything reads the ports. More than one output channel
  // rules out the direct path because the kernel writes consecutive mono samples to the buffer.
  if (!syAllPortsHaveChannels(*this) || out->numChannels != 1 || !syParametersOnePerBlock<kParameters>(*this)) {
    defaultBlockCompute(numFrames);
    return;
  }
  sySetParameters<kParameters>(*this, kernel, true);
  const SyFrameRead clock = syFrames(inputs[kClock], 0);
  const SyFrameRead resetIn = syFrames(inputs[kReset], 0);
  // A fixed array on the stack keeps the block path free of allocation, whatever the block's
  // length; longer blocks are split to fit it.
  int32_t draws[kDrawChunk];
  for (uint32_t done = 0; done < numFrames;) {
    // A block of 600 frames runs as 256, 256 and 88; a block of 0 frames skips the loop and takes
    // no draws.
    const uint32_t n = numFrames - done < kDrawChunk ? numFrames - done : kDrawChunk;
    rand15Fill(draws, n);
    // Inputs advance by frames times their stride, the output by frames alone because it is mono.
    // The draws start at index 0 in each chunk, as the array is refilled. Widening to size_t
    // before multiplying keeps the offset from wrapping at 32 bits. Since the kernel keeps its
    // state between calls, the wave runs on across a chunk's edge.
    kernel.process(clock.p + size_t(done) * clock.stride, clock.stride, resetIn.p + size_t(done) * resetIn.stride,
                   resetIn.stride, draws, out->buffer + done, n, syScale(out));
    done += n;
  }
  syLeaveLastFrame(*this, numFrames);
}

// Returns 1 for a null stream too, having written nothing.
int32_t SyModuleLFO::saveStream(KRO_Object* stream) {
  if (stream == nullptr) return 1;
  stream->kroStreamWriteI16(kStreamVersion);
  return 1;
}

// Version 0 is the default record of another class: refused. Later versions' fields are left.
int32_t SyModuleLFO::readStream(KRO_Object* stream) {
  // With no settings in the record, reading it only decides whether it is accepted; the kernel is
  // not touched.
  if (stream == nullptr) return 0;
  return stream->kroStreamReadI16() >= 1 ? 1 : 0;
}

// The random flag belongs with the draw made in every frame; it has to stay for as long as
// doCalc() and doCalcBlock() use the generator.
constexpr KRO_ClassNotes kNotes = syClassNotes(
    {.summary = "low-frequency oscillator: sine, triangle, saws, square, sample and hold; rate in Hz "
                "or synced to a clock; takes one random draw a frame",
     .flags = KRO_NOTES_SETTINGS_COMPLETE | KRO_NOTES_DRAWS_RANDOM,
     .picture = "period"},
    kInputs, kOutputs);

PLEXA_CLASS_INFO(SyModuleLFO, plexa::methodTable(), plexa::constantTable(), kNotes)
