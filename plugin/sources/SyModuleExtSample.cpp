#include "sources/SyModuleExtSample.h"

#include "abi/KRO_Helpers.h"
#include "abi/KRO_Host.h"
#include "graph/PortNotes.h"
#include "graph/SyBlockPath.h"

namespace {

constexpr KRO_Setting kSettings[] = {{"uiAudioGeneratorId", 0}};

// name    mode            channels
constexpr OutputSpec kOutputs[] = {
    {"smp", SYPORT_MODE_SE, {"the attached frames, left and right", "signal"}, 2},
};

constexpr const char* kNameMember = "name";

}  // namespace

SyModuleExtSample::~SyModuleExtSample() {
  if (heldName != nullptr) kro_host->hostDeleteObject(heldName);
  heldName = nullptr;
}

void SyModuleExtSample::init() {
  SyModule::init();
  static_assert(syPortsAre(kOutputs, {{kOutSmp, "smp"}}));
  declareOutputs(kOutputs);
  audioGenerator = nullptr;
}

// The attached frames are dropped: a script that resets the graph attaches them again.
void SyModuleExtSample::reset() {
  SyModule::reset();
  kernel.reset();
}

void SyModuleExtSample::setSamples(KRO_Object* array) {
  kernel.detach();
  if (!kroIsA(array, KRO_CLASS_FLOATARRAY)) return;
  const auto* fa = static_cast<const KRO_FloatArray*>(array);
  const uint32_t frames = fa->numElements / 2;
  if (frames < 1 || fa->elements == nullptr) return;
  kernel.attach(fa->elements, frames);
}

// One frame per call whatever the step count: the frames are the outside world's samples. Both
// channels' values are written, whatever the output's channel count.
void SyModuleExtSample::doCalc(uint32_t) {
  SyOutput* out = outputs[kOutSmp];
  kernel.process(out->value, syScale(out));
}

// No inputs: the kernel plays straight into the output's buffer, in its channel count.
void SyModuleExtSample::doCalcBlock(uint32_t numFrames) {
  if (numOutputs != 1 || getNumOutputs() != 1 || getNumInputs() != 0) {
    defaultBlockCompute(numFrames);
    return;
  }
  SyOutput* out = outputs[kOutSmp];
  kernel.processBlock(out->buffer, out->numChannels, syScale(out), numFrames, out->value);
}

void SyModuleExtSample::setName(KRO_Object* text) {
  SyModule::setName(text);
  if (audioGenerator == nullptr) return;
  const uint32_t key = audioGenerator->kroMetaClassMemberGetAccessKeyByName(kNameMember);
  auto* copy = static_cast<KRO_String*>(kro_host->hostNewObject(KRO_CLASS_STRING));
  if (copy == nullptr) return;
  copy->kroCopy(text);
  KRO_Value value;
  value.initString(copy, 1);
  audioGenerator->kroMetaClassMemberSet(key, &value);
  // A generator that takes the value over clears its ownership; one that did not leaves the
  // string with us, and nobody else would ever delete it.
  if (value.ownsValue != 0) value.unset();
}

bool SyModuleExtSample::readGeneratorName(KRO_Object*& object) {
  KRO_Object* previous = heldName;
  heldName = nullptr;
  object = nullptr;
  bool found = false;
  if (audioGenerator != nullptr) {
    const uint32_t key = audioGenerator->kroMetaClassMemberGetAccessKeyByName(kNameMember);
    KRO_Value value;
    value.initVoid();
    audioGenerator->kroMetaClassMemberGet(key, &value);
    if (value.type == KRO_Value::OBJECT || value.type == KRO_Value::STRING) {
      found = true;
      object = value.value.o;
      // Handed over with its ownership: the caller only borrows what is returned, so the module
      // keeps it alive until the next call.
      if (value.ownsValue != 0) heldName = object;
    }
  }
  if (previous != nullptr) {
    if (previous == object) heldName = previous;  // still the same object, still ours
    else kro_host->hostDeleteObject(previous);
  }
  return found;
}

KRO_Object* SyModuleExtSample::getNameObject() {
  KRO_Object* object = nullptr;
  if (readGeneratorName(object)) return object;
  return SyModule::getName();
}

KRO_String* SyModuleExtSample::getName() {
  KRO_Object* object = nullptr;
  if (readGeneratorName(object) && kroIsA(object, KRO_CLASS_STRING))
    return static_cast<KRO_String*>(object);
  return SyModule::getName();
}

// The record: version 1, then the generator id's low 16 bits. A null stream is treated like an
// object without stream operations: nothing is written, and the version reads as 0.
int32_t SyModuleExtSample::saveStream(KRO_Object* stream) {
  if (stream == nullptr) return 1;
  stream->kroStreamWriteI16(kStreamVersion);
  stream->kroStreamWriteI16(uint16_t(audioGeneratorId));
  return 1;
}

// Version 0 is another class's record (the default one): refused. Later versions' appended
// fields are left unread.
int32_t SyModuleExtSample::readStream(KRO_Object* stream) {
  if (stream == nullptr) return 0;
  const uint32_t version = stream->kroStreamReadI16();
  if (version < 1) return 0;
  audioGeneratorId = int32_t(stream->kroStreamReadI16());
  return 1;
}

constexpr KRO_ClassNotes kNotes = syClassNotes(
    {.summary = "plays the stereo frames of a float array in a loop, one frame per sample: "
                "setSamples(array), or plexa.loadsamples(path, {into = module}); reset detaches "
                "them",
     .flags = KRO_NOTES_SETTINGS_COMPLETE,
     .settings = kSettings},
    {}, kOutputs);

PLEXA_CLASS_INFO(SyModuleExtSample,
                 plexa::methodTable(
                     plexa::method<&SyModuleExtSample::setName>("setName"),
                     plexa::method<&SyModuleExtSample::getNameObject>("getName"),
                     plexa::method<&SyModuleExtSample::setSamples>("setSamples"),
                     plexa::method<&SyModuleExtSample::uiSetAudioGenerator>("uiSetAudioGenerator"),
                     plexa::method<&SyModuleExtSample::uiGetAudioGenerator>("uiGetAudioGenerator"),
                     plexa::method<&SyModuleExtSample::uiSetAudioGeneratorId>(
                         "uiSetAudioGeneratorId"),
                     plexa::method<&SyModuleExtSample::uiGetAudioGeneratorId>(
                         "uiGetAudioGeneratorId")),
                 plexa::constantTable(),
                 kNotes)
