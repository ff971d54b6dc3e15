// Brings audio made outside the patch into it: plays the interleaved stereo frames of a float array
// that a script attaches, in a loop, one frame per sample. It can be linked to an outside object,
// its audio generator, whose "name" member then mirrors the module's name and whose numeric id the
// module saves in its stream record.
#pragma once

#include <cstdint>

#include "graph/SyModule.h"
#include "sources/ExtSampleKernel.h"

class SyModuleExtSample : public plexa::ScriptClass<SyModuleExtSample, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleExtSample>);

  static constexpr uint16_t kStreamVersion = 1;
  enum : uint32_t { kOutSmp = 0 };

  SyModuleExtSample() = default;
  ~SyModuleExtSample() override;

  void setName(KRO_Object* text) override;
  // The generator's name when it is a string, otherwise the module's own (a typed view of the
  // script's getName, which hands out any object the generator holds).
  KRO_String* getName() override;
  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;
  void doCalcBlock(uint32_t numFrames) override;
  int32_t saveStream(KRO_Object* stream) override;
  int32_t readStream(KRO_Object* stream) override;

  // --- script methods ----------------------------------------------------------------------------
  // The script's getName: the object in the generator's "name" member, or the module's own name.
  KRO_Object* getNameObject();
  void setSamples(KRO_Object* array);
  void uiSetAudioGenerator(KRO_Object* generator) { audioGenerator = generator; }
  KRO_Object* uiGetAudioGenerator() { return audioGenerator; }
  void uiSetAudioGeneratorId(int32_t id) { audioGeneratorId = id; }
  int32_t uiGetAudioGeneratorId() { return audioGeneratorId; }

  // --- playback: a float array's elements, borrowed -------------------------------------------
  ExtSampleKernel kernel;

  // --- audio generator link ----------------------------------------------------------------------
  KRO_Object* audioGenerator = nullptr;  // not owned, any class
  int32_t audioGeneratorId = 0;          // saved as its low 16 bits

 private:
  // Reads the generator's "name" member; true when it holds an object or a string, stored in
  // `object`.
  bool readGeneratorName(KRO_Object*& object);

  // A name object the generator handed over with its ownership: kept valid for the caller until
  // the next getName or the module's destruction, then deleted.
  KRO_Object* heldName = nullptr;
};
