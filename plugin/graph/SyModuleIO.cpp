#include "graph/SyModuleIO.h"

#include <array>
#include <bit>

#include "dsp/SyUnity.h"
#include "graph/PortNotes.h"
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

// The bank's port tables, "#1" to "#48" with what each passes on, made once at compile time.
constexpr uint32_t kBank = SyModuleIO::SYMODULEIO_MAX_IO_CHANNELS;

struct BankTexts {
  char names[kBank][4];
  char inputMeanings[kBank][64];
  char outputMeanings[kBank][48];
};

// `text` with every '@' replaced by the number k, into `out`.
constexpr void numbered(char* out, const char* text, uint32_t k) {
  for (; *text != '\0'; ++text) {
    if (*text != '@') {
      *out++ = *text;
      continue;
    }
    if (k >= 10) *out++ = char('0' + k / 10);
    *out++ = char('0' + k % 10);
  }
  *out = '\0';
}

constexpr BankTexts makeBankTexts() {
  BankTexts t{};
  for (uint32_t k = 0; k < kBank; ++k) {
    numbered(t.names[k], "#@", k + 1);
    numbered(t.inputMeanings[k], "passed to output #@ (while among the active inputs)", k + 1);
    numbered(t.outputMeanings[k], "input #@ x this output's level + offset", k + 1);
  }
  return t;
}
constexpr BankTexts kBankTexts = makeBankTexts();

// name  mode            min   max   reset
constexpr auto kInputs = [] {
  std::array<PortSpec, kBank> rows{};
  for (uint32_t k = 0; k < kBank; ++k)
    rows[k] = {kBankTexts.names[k], SYPORT_MODE_BE, 0.0f, 1.0f, 0.0f,
               {.meaning = kBankTexts.inputMeanings[k], .unit = "value", .channelGroup = k + 1,
                .outside = syAccepted()}};
  return rows;
}();

// name  mode
constexpr auto kOutputs = [] {
  std::array<OutputSpec, kBank> rows{};
  for (uint32_t k = 0; k < kBank; ++k)
    rows[k] = {kBankTexts.names[k], SYPORT_MODE_BE,
               {.meaning = kBankTexts.outputMeanings[k], .unit = "value", .channelGroup = k + 1}};
  return rows;
}();

constexpr KRO_Setting kSettings[] = {{"NumInputs", 1}, {"NumOutputs", 1}};

}  // namespace

void SyModuleIO::init() {
  SyModule::init();
  frameRun = &kFrameRun;
  blockComputeDefinesBits = true;  // its own block compute defines its blocks
  allocInputs(SYMODULEIO_MAX_IO_CHANNELS);
  allocOutputs(SYMODULEIO_MAX_IO_CHANNELS);
  // Input k, then output k: the order in which the ports have always been made.
  for (uint32_t k = 0; k < kBank; ++k) {
    const PortSpec& in = kInputs[k];
    addInput(in.name, in.mode, in.minResetValue, in.maxResetValue, in.resetValue);
    addOutput(kOutputs[k].name, kOutputs[k].mode);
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

constexpr KRO_ClassNotes kNotes = syClassNotes(
    {.summary = "passes input k to output k; 48 of each, of which setNumInputs / setNumOutputs make 1 .. 48 "
                "active",
     .flags = KRO_NOTES_SETTINGS_COMPLETE,
     .settings = kSettings,
     // Its ports are made one by one (addInput), which reads them both ways: the safe reading.
     .reads = BlockReads{~uint64_t(0), ~uint64_t(0)}},
    kInputs, kOutputs);

PLEXA_CLASS_INFO(SyModuleIO,
                 plexa::methodTable(plexa::method<&SyModuleIO::setNumInputs>("setNumInputs"),
                                    plexa::method<&SyModuleIO::setNumOutputs>("setNumOutputs")),
                 plexa::constantTable(plexa::Constant{
                     "SYMODULEIO_MAX_IO_CHANNELS", int32_t(SyModuleIO::SYMODULEIO_MAX_IO_CHANNELS)}),
                 kNotes)
