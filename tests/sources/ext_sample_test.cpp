// The external sample player: looping playback of an attached float array, detaching on bad
// arguments and on reset, its stream record, and the link to an audio generator whose "name"
// member it reaches through the meta-class member operations.
#include "SourceFixture.h"
#include "sources/SyModuleExtSample.h"
#include "sources/SyModuleOscNoise1.h"
#include "sources/SyModuleOscSHI.h"
#include "sources/SyModuleOscSawDSFBLIT.h"

namespace {

using Ext = SyModuleExtSample;

// An outside object with one meta-class member, "name". It takes a value over by assignment, as
// the component interface does, and hands its content out without ownership, or, when `fresh` is
// set, as a new owned string on every read (a generator that formats its name on demand).
class Generator : public KRO_Object {
 public:
  static constexpr uint32_t kNameKey = 7;
  static constexpr uint32_t kNoKey = 0xFFFFFFFFu;

  ~Generator() override { stored.unset(); }

  uint32_t kroMetaClassMemberGetAccessKeyByName(const char* n) override {
    return std::strcmp(n, "name") == 0 ? kNameKey : kNoKey;
  }
  void kroMetaClassMemberSet(uint32_t key, KRO_Value* value) override {
    ++sets;
    if (key != kNameKey || ignoreSets) return;
    stored.unset();
    stored = value;
  }
  void kroMetaClassMemberGet(uint32_t key, KRO_Value* result) override {
    if (key != kNameKey) return;
    if (fresh) {
      auto* s = static_cast<KRO_String*>(kro_host->hostNewObject(KRO_CLASS_STRING));
      s->copy("formatted");
      result->initString(s, 1);
      return;
    }
    *result = stored;
    result->ownsValue = 0;
  }

  KRO_Value stored;
  int sets = 0;
  bool ignoreSets = false;
  bool fresh = false;
};

class ExtSampleTest : public SourceFixture {
 protected:
  Ext* ext() { return make<Ext>(); }
  Generator* generator() {
    auto* g = new Generator;
    g->stored.initVoid();
    created.push_back(g);
    return g;
  }
  std::pair<float, float> frame(Ext* m, int32_t steps = 1) {
    m->calc(tick++, steps);
    return {m->outputs[0]->value[0], m->outputs[0]->value[1]};
  }
  static const char* chars(KRO_Object* s) {
    return kroIsA(s, KRO_CLASS_STRING) ? static_cast<KRO_String*>(s)->chars() : "(not a string)";
  }
};

// The four classes register as modules, in byte-wise name order among the others; the three
// sources count as oscillators, the player as a plain module.
TEST_F(ExtSampleTest, TheFourClassesAreRegisteredAsModules) {
  const char* const names[] = {"SyModule",          "SyModuleExtSample", "SyModuleOsc",
                               "SyModuleOscNoise1", "SyModuleOscSHI",    "SyModuleOscSawDSFBLIT"};
  size_t k = 0;
  for (const auto& r : host.registered) {
    if (k < std::size(names) && std::strcmp(r.templ->kroClassName(), names[k]) == 0) {
      EXPECT_EQ(r.flag, k == 0 || k == 2 ? 2u : 1u) << names[k];
      ++k;
    }
  }
  EXPECT_EQ(k, std::size(names));
  // The 35 classes of the first release are ascending; the classes added since follow them.
  for (size_t r = 1; r < 35 && r < host.registered.size(); ++r)
    EXPECT_LT(std::strcmp(host.registered[r - 1].templ->kroClassName(),
                          host.registered[r].templ->kroClassName()),
              0);
  EXPECT_TRUE(kroIsA(make<SyModuleOscNoise1>(), SyModuleOsc::sClassId));
  EXPECT_TRUE(kroIsA(make<SyModuleOscSHI>(), SyModuleOsc::sClassId));
  EXPECT_TRUE(kroIsA(make<SyModuleOscSawDSFBLIT>(), SyModuleOsc::sClassId));
  Ext* m = ext();
  EXPECT_TRUE(kroIsA(m, SyModule::sClassId));
  EXPECT_FALSE(kroIsA(m, SyModuleOsc::sClassId));
}

TEST_F(ExtSampleTest, ConstructionAndInitLeaveNothingUnset) {
  auto* m = static_cast<Ext*>(host.hostNewObject(Ext::sClassId));
  created.push_back(m);
  EXPECT_EQ(m->kernel.samples, nullptr);
  EXPECT_EQ(m->kernel.sampleFrames, 0u);
  EXPECT_EQ(m->kernel.playPos, 0u);
  EXPECT_EQ(m->audioGenerator, nullptr);
  EXPECT_EQ(m->audioGeneratorId, 0);

  m->uiSetAudioGenerator(generator());
  m->initOnce();
  EXPECT_EQ(m->uiGetAudioGenerator(), nullptr);  // init clears the link
  ASSERT_EQ(m->getNumInputs(), 0u);
  ASSERT_EQ(m->getNumOutputs(), 1u);
  SyOutput* smp = m->getOutputByName(text("smp"));
  ASSERT_NE(smp, nullptr);
  EXPECT_EQ(smp->getMode(), SYPORT_MODE_SE);
  EXPECT_EQ(smp->getNumChannels(), 2);
  // Evaluated before anything is attached: the output's offset.
  EXPECT_EQ(frame(m), std::make_pair(0.0f, 0.0f));
}

TEST_F(ExtSampleTest, PlaysTheFramesInALoopOnePerCall) {
  Ext* m = ext();
  StandInFloatArray fa(6);
  fa.storage = {0.1f, -0.1f, 0.2f, -0.2f, 0.3f, -0.3f};
  fa.elements = fa.storage.data();
  m->setSamples(&fa);
  EXPECT_EQ(m->kernel.sampleFrames, 3u);
  const int order[] = {0, 1, 2, 0, 1, 2, 0};
  for (int f : order) EXPECT_EQ(frame(m), std::make_pair(fa.storage[2 * f], fa.storage[2 * f + 1]));

  // A call standing for 4 samples still plays one frame; the output's level halves every value.
  m->outputs[0]->setLevel(0.5f);
  EXPECT_EQ(frame(m, 4), std::make_pair(0.1f, -0.1f));  // frame 1, halved
  EXPECT_EQ(frame(m), std::make_pair(0.15f, -0.15f));   // frame 2, halved
  // A new array restarts at its frame 0.
  m->setSamples(&fa);
  EXPECT_EQ(frame(m), std::make_pair(0.05f, -0.05f));
}

TEST_F(ExtSampleTest, BlockEvaluationPlaysOneFramePerBlockFrame) {
  Ext* m = ext();
  StandInFloatArray fa(4);
  fa.storage = {1.0f, 2.0f, 3.0f, 4.0f};
  fa.elements = fa.storage.data();
  m->setSamples(&fa);
  EXPECT_EQ(renderBlocks(m, 5, 5),
            (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f, 1.0f, 2.0f, 3.0f, 4.0f, 1.0f, 2.0f}));
}

// The block loop plays into the output's buffer in its channel count; the module's force flag
// makes block evaluation play frame by frame through doCalc instead. Both leave the same buffer,
// values and position, also detached after a reset, when the offset alone plays on.
TEST_F(ExtSampleTest, TheBlockLoopPlaysAsFrameByFrameInEveryChannelCount) {
  StandInFloatArray fa(6);
  fa.storage = {0.5f, -0.5f, 0.25f, -0.25f, 0.75f, -0.75f};
  fa.elements = fa.storage.data();
  for (int32_t channels : {2, 1, 0}) {
    Ext* pair[2];
    for (int32_t forced = 0; forced < 2; ++forced) {
      Ext* m = ext();
      m->outputs[0]->setNumChannels(channels);
      m->outputs[0]->setLevel(0.5f);
      m->outputs[0]->setOffset(0.125f);
      m->setSamples(&fa);
      m->setEnableForceSampleExactMode(forced);
      pair[forced] = m;
    }
    for (int round = 0; round < 2; ++round) {
      for (int n : {1, 4, 0, 7}) {
        for (Ext* m : pair) m->calcBlock(tick++, n);
        for (int k = 0; k < n * channels; ++k)
          ASSERT_EQ(pair[0]->outputs[0]->buffer[k], pair[1]->outputs[0]->buffer[k])
              << channels << " " << round << " " << n << " " << k;
        EXPECT_EQ(pair[0]->outputs[0]->value[0], pair[1]->outputs[0]->value[0]) << channels;
        EXPECT_EQ(pair[0]->outputs[0]->value[1], pair[1]->outputs[0]->value[1]) << channels;
        EXPECT_EQ(pair[0]->kernel.playPos, pair[1]->kernel.playPos) << channels;
      }
      for (Ext* m : pair) m->reset();
    }
  }
}

// Null, a one-element array, an int array and a string all detach; so does reset. Detached, the
// output carries its offset on both channels.
TEST_F(ExtSampleTest, BadArgumentsAndResetDetachTheSamples) {
  Ext* m = ext();
  m->outputs[0]->setOffset(0.25f);
  StandInFloatArray good(6, 0.5f);
  StandInFloatArray one(1, 0.5f);
  StandInFloatArray ints(6, 0.5f);
  ints.classId = KRO_CLASS_INTARRAY;
  KRO_Object* const bad[] = {nullptr, &one, &ints, text("samples")};
  for (KRO_Object* arg : bad) {
    m->setSamples(&good);
    frame(m);
    m->setSamples(arg);
    EXPECT_EQ(m->kernel.samples, nullptr);
    EXPECT_EQ(m->kernel.sampleFrames, 0u);
    EXPECT_EQ(m->kernel.playPos, 0u);
    EXPECT_EQ(frame(m), std::make_pair(0.25f, 0.25f));
  }
  m->setSamples(&good);
  EXPECT_EQ(frame(m), std::make_pair(0.75f, 0.75f));
  m->reset();
  EXPECT_EQ(m->kernel.samples, nullptr);
  EXPECT_EQ(m->kernel.playPos, 0u);
  EXPECT_EQ(frame(m), std::make_pair(0.25f, 0.25f));
}

// 70000 = 0x11170: the record keeps 0x1170 = 4464.
TEST_F(ExtSampleTest, TheRecordKeepsTheLow16BitsOfTheGeneratorId) {
  Ext* a = ext();
  Ext* b = ext();
  a->uiSetAudioGeneratorId(70000);
  EXPECT_EQ(a->uiGetAudioGeneratorId(), 70000);
  ByteStream s;
  EXPECT_EQ(a->saveStream(&s), 1);
  EXPECT_EQ(s.bytes, (std::vector<uint8_t>{1, 0, 0x70, 0x11}));
  EXPECT_EQ(b->readStream(&s), 1);
  EXPECT_EQ(b->uiGetAudioGeneratorId(), 4464);
}

struct RecordCase {
  const char* name;
  std::vector<uint8_t> bytes;
  int32_t result;
  int32_t id;
  size_t consumed;
};
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class ExtSampleRecordTest : public ExtSampleTest,
                            public ::testing::WithParamInterface<RecordCase> {};

// Version 0 (the default record) is refused after its version word; a later version's appended
// bytes are left in the stream.
TEST_P(ExtSampleRecordTest, ReadsVersionOneAndLaterOnly) {
  const RecordCase c = GetParam();
  Ext* m = ext();
  m->uiSetAudioGeneratorId(12);
  ByteStream s;
  s.bytes = c.bytes;
  EXPECT_EQ(m->readStream(&s), c.result);
  EXPECT_EQ(m->uiGetAudioGeneratorId(), c.id);
  EXPECT_EQ(s.pos, c.consumed);
}

INSTANTIATE_TEST_SUITE_P(Versions, ExtSampleRecordTest,
                         ::testing::Values(RecordCase{"Version0", {0, 0, 5, 0}, 0, 12, 2},
                                           RecordCase{"Version1", {1, 0, 0xFF, 0xFF}, 1, 65535, 4},
                                           RecordCase{"Version2", {2, 0, 5, 0, 9, 9}, 1, 5, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExtSampleTest, ANullStreamWritesNothingAndIsRefused) {
  Ext* m = ext();
  EXPECT_EQ(m->saveStream(nullptr), 1);
  EXPECT_EQ(m->readStream(nullptr), 0);
}

// setName renames the module and, through a new string that the generator takes over, the
// generator's "name"; getName then reads it back from the generator.
TEST_F(ExtSampleTest, TheNameGoesToTheGeneratorAndComesBackFromIt) {
  Ext* m = ext();
  Generator* g = generator();
  m->uiSetAudioGenerator(g);
  EXPECT_EQ(m->uiGetAudioGenerator(), g);
  m->setName(text("lead"));
  EXPECT_STREQ(m->SyModule::getName()->chars(), "lead");
  ASSERT_EQ(g->stored.type, KRO_Value::STRING);
  EXPECT_EQ(g->stored.ownsValue, 1u);
  EXPECT_NE(g->stored.value.s, m->SyModule::getName());
  EXPECT_STREQ(g->stored.value.s->chars(), "lead");

  g->stored.value.s->copy("bass");  // the generator renames itself
  EXPECT_EQ(m->getNameObject(), g->stored.value.o);
  EXPECT_EQ(m->getName(), g->stored.value.s);
  EXPECT_STREQ(m->SyModule::getName()->chars(), "lead");

  // Through the published method table, as a host calls it.
  KRO_Object* templ = plexa::findTemplate("SyModuleExtSample");
  ASSERT_NE(templ, nullptr);
  const uint32_t n = templ->kroMethodGetNum();
  const char* const* names = templ->kroMethodGetNames();
  const char* const published[] = {"operator",
                                   "setName",
                                   "getName",
                                   "setSamples",
                                   "uiSetAudioGenerator",
                                   "uiGetAudioGenerator",
                                   "uiSetAudioGeneratorId",
                                   "uiGetAudioGeneratorId"};
  ASSERT_EQ(n, std::size(published));
  for (uint32_t k = 0; k < n; ++k) EXPECT_STREQ(names[k], published[k]);
  auto getName = reinterpret_cast<KRO_WrapperObject>(templ->kroMethodGetAdr()[2]);
  EXPECT_EQ(getName(m, _kromemptr{}), g->stored.value.o);
}

// An int member, no generator, or a generator without a "name" member: the module's own name.
// A member holding another kind of object is handed out by the script's getName as it is.
TEST_F(ExtSampleTest, WithoutAnObjectInTheMemberTheModulesOwnNameIsReturned) {
  Ext* m = ext();
  EXPECT_EQ(m->getNameObject(), nullptr);  // no name yet
  m->setName(text("pad"));
  KRO_String* own = m->SyModule::getName();
  EXPECT_EQ(m->getNameObject(), own);

  Generator* g = generator();
  m->uiSetAudioGenerator(g);
  g->stored.initInt(3);
  EXPECT_EQ(m->getNameObject(), own);
  EXPECT_EQ(m->getName(), own);

  StandInFloatArray other(2);
  g->stored.initObject(&other, 0);
  EXPECT_EQ(m->getNameObject(), &other);
  EXPECT_EQ(m->getName(), own);  // the typed view answers with a string only
  g->stored.initVoid();
}

// A name handed out with its ownership stays valid until the next getName, then goes; whatever
// the module still holds goes with it. A string that a generator does not take over is released
// at once. Nothing is left behind either way.
TEST_F(ExtSampleTest, OwnedNamesAreKeptUntilTheNextReadAndNothingLeaks) {
  const uint32_t before = object_counter;
  auto* m = static_cast<Ext*>(host.hostNewObject(Ext::sClassId));
  m->initOnce();
  auto* g = new Generator;
  g->stored.initVoid();
  m->uiSetAudioGenerator(g);

  g->fresh = true;
  KRO_Object* first = m->getNameObject();
  EXPECT_STREQ(chars(first), "formatted");
  const uint32_t holding = object_counter;
  KRO_Object* second = m->getNameObject();
  EXPECT_STREQ(chars(second), "formatted");
  EXPECT_EQ(object_counter, holding);  // the first one went, the second is held

  g->fresh = false;
  g->ignoreSets = true;
  KRO_String* name = text("unkept");
  forget(name);
  m->setName(name);
  EXPECT_EQ(g->sets, 1);
  EXPECT_EQ(g->stored.type, KRO_Value::VOID);

  host.hostDeleteObject(name);
  host.hostDeleteObject(m);
  host.hostDeleteObject(g);
  EXPECT_EQ(object_counter, before);
}

}  // namespace
