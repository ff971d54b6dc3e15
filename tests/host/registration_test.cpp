// Class registration: order, ancestry, the start and end handshake, and the plugin's own list.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <span>
#include <string>

#include "support/TestClasses.h"
#include "abi/KRO_Notes.h"
#include "abi/KRO_String.h"
#include "graph/SyModule.h"
#include "script/Registry.h"
#include "support/StandInHost.h"

extern "C" void KRO_Init(KRO_Host* host);
extern "C" void KRO_Exit(KRO_Host* host);

namespace {

// The first release's classes, which never change: by name, in their order.
const char* const kFirstRelease[] = {
    "SyConnection", "SyInput", "SyModule", "SyModuleDRCCompressor", "SyModuleDlyModulate",
    "SyModuleDlySimple", "SyModuleEQ3", "SyModuleExtSample", "SyModuleFlt303",
    "SyModuleFltBiquadRBJ", "SyModuleFltMoog1", "SyModuleFltPhaser6St", "SyModuleIO", "SyModuleOsc",
    "SyModuleOscNoise1", "SyModuleOscPulsePure", "SyModuleOscPulsePureOversample", "SyModuleOscSHI",
    "SyModuleOscSawDSFBLIT", "SyModuleOscSawPure", "SyModuleOscSawPureOversample",
    "SyModuleOscSinePure", "SyModuleOscTriPure", "SyModuleOscTriPureOversample",
    "SyModuleOutFloatArray", "SyModuleRevFreeverb", "SyModuleWSHardBounce", "SyModuleWSHardClip",
    "SyModuleWSRingModulator", "SyModuleWSSin", "SyModuleWSSmoothStep", "SyModuleWSTanh",
    "SyModuleWSTanhAsym", "SyOutput", "SyPort",
};
static_assert(std::size(kFirstRelease) == plexa::kFirstReleaseClasses);

// The classes added since, from the class list: whatever it holds after the first release's.
std::span<const plexa::ListedClass> addedClasses() { return plexa::classList().subspan(plexa::kFirstReleaseClasses); }

// Records what the plugin has left alive when the end handshake comes.
struct HandshakeHost : StandInHost {
  void hostExitEnd(uint32_t value) override {
    StandInHost::hostExitEnd(value);
    liveAtExitEnd = object_counter;
  }
  uint32_t liveAtExitEnd = 0;
};

const plexa::ClassEntry kFamily[] = {
    plexa::entry<TestGadget>(plexa::kFlagBase),
    plexa::entry<TestGadgetChild>(plexa::kFlagModule),
    plexa::entry<TestGadgetGrandChild>(plexa::kFlagModule),
};

TEST(Registration, RegistersInListOrderWithAncestryAndHandshake) {
  HandshakeHost host;
  const uint32_t live = object_counter;
  plexa::initLibrary(&host, kFamily);

  ASSERT_EQ(host.exceptions.size(), 18u);
  EXPECT_EQ(host.exceptions.front(), "CriticalError");
  EXPECT_EQ(host.exceptions.back(), "NotNullConstraintViolation");
  ASSERT_EQ(host.registered.size(), 3u);
  EXPECT_STREQ(host.registered[0].templ->kroClassName(), "TestGadget");
  EXPECT_STREQ(host.registered[2].templ->kroClassName(), "TestGadgetGrandChild");
  EXPECT_EQ(host.registered[0].flag, 2u);
  EXPECT_EQ(host.registered[1].flag, 1u);

  // The ids the host wrote into the templates are the ids the library keeps.
  const uint32_t g = TestGadget::sClassId, c = TestGadgetChild::sClassId,
                 gc = TestGadgetGrandChild::sClassId;
  EXPECT_EQ(host.registered[0].templ->classId, g);
  EXPECT_EQ(host.registered[2].templ->classId, gc);
  EXPECT_EQ(host.isa[c][g], 1);
  EXPECT_EQ(host.isa[gc][c], 1);
  EXPECT_EQ(host.isa[gc][g], 1);  // every ancestor is listed
  EXPECT_EQ(host.isa[g][c], 0);
  EXPECT_EQ(host.isa[c][gc], 0);
  EXPECT_EQ(host.initEnds, 1);
  EXPECT_EQ(object_counter, live + 3);

  plexa::exitLibrary();
  ASSERT_EQ(host.exitEndValues.size(), 1u);
  EXPECT_EQ(host.exitEndValues[0], 0xC0FFEEu);
  EXPECT_EQ(host.liveAtExitEnd, live);  // every template destroyed before the handshake
  EXPECT_EQ(host.initEnds, 1);
}

TEST(Registration, ATemplateThatCannotBeCreatedIsSkippedWithOneLine) {
  StandInHost host;
  const plexa::ClassEntry failing[] = {
      plexa::entry<TestGadget>(plexa::kFlagBase),
      plexa::ClassEntry{plexa::kFlagModule, &plexa::classInfo<TestGadgetChild>,
                        []() -> KRO_Object* { return nullptr; }, &TestGadgetChild::sClassId,
                        [](KRO_Host*) {}},
      plexa::entry<TestGadgetGrandChild>(plexa::kFlagModule),
  };
  plexa::initLibrary(&host, failing);
  EXPECT_EQ(host.registered.size(), 2u);
  EXPECT_EQ(host.console, "[---] KRO_Init: cannot create the template of TestGadgetChild; class not registered.\n");
  EXPECT_EQ(host.initEnds, 1);
  plexa::exitLibrary();
}

// The class list as it stands: the first release's 35 classes, byte-wise ascending and never
// changed, then the added ones in the order they were added, so that none of the 35 changes its
// id; the host registers them in exactly that order, each with its flag.
TEST(Registration, PluginClassesRegisterInTheOrderOfTheClassList) {
  const auto list = plexa::classList();
  ASSERT_GE(list.size(), plexa::kFirstReleaseClasses);
  for (size_t k = 0; k < plexa::kFirstReleaseClasses; ++k) EXPECT_STREQ(list[k].name, kFirstRelease[k]);
  StandInHost host;
  KRO_Init(&host);
  ASSERT_EQ(host.registered.size(), list.size());
  for (size_t k = 0; k < list.size(); ++k) {
    EXPECT_STREQ(host.registered[k].templ->kroClassName(), list[k].name);
    EXPECT_EQ(host.registered[k].flag, list[k].flag) << list[k].name;
  }
  for (size_t k = 1; k < plexa::kFirstReleaseClasses; ++k)
    EXPECT_LT(std::strcmp(host.registered[k - 1].templ->kroClassName(),
                          host.registered[k].templ->kroClassName()),
              0)
        << host.registered[k].templ->kroClassName();
  EXPECT_EQ(host.initEnds, 1);
  KRO_Exit(&host);
  EXPECT_EQ(host.exitEndValues.size(), 1u);
}

TEST(Registration, ATestClassRegistersBesideThePlugins) {
  StandInHost host;
  KRO_Init(&host);
  KRO_Object* templ = plexa::registerClass(plexa::entry<TestGadget>(plexa::kFlagModule));
  ASSERT_NE(templ, nullptr);
  EXPECT_EQ(plexa::findTemplate("TestGadget"), templ);
  KRO_Object* made = host.hostNewObject(TestGadget::sClassId);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->classId, TestGadget::sClassId);
  host.hostDeleteObject(made);
  KRO_Exit(&host);
}

}  // namespace

namespace {

// The whole plugin: among the first release's 35 classes 29 modules and 6 others, with 42
// ancestry entries, none on the diagonal and none in the rows of the roots; then every added class
// a kind of SyModule, or a root of its own (the render threads' setting, the plain evaluation's
// switch, the render state).
TEST(Registration, ThePluginRegistersItsThirtyFiveClassesWithFortyTwoAncestries) {
  StandInHost host;
  KRO_Init(&host);
  const size_t first = plexa::kFirstReleaseClasses;
  ASSERT_EQ(host.registered.size(), plexa::classList().size());
  int modules = 0;
  for (size_t k = 0; k < first; ++k) modules += host.registered[k].flag == plexa::kFlagModule ? 1 : 0;
  EXPECT_EQ(modules, 29);

  auto id = [&](const char* name) { return plexa::findTemplate(name)->classId; };
  int entries = 0;
  for (size_t r = 0; r < first; ++r)
    for (size_t c = 0; c < first; ++c) {
      const auto& row = host.registered[r];
      const auto& column = host.registered[c];
      if (row.templ != column.templ && host.isa[row.templ->classId][column.templ->classId] != 0) ++entries;
    }
  EXPECT_EQ(entries, 42);
  for (const plexa::ListedClass& c : addedClasses()) {
    int ancestors = 0;
    for (const auto& column : host.registered)
      if (column.templ->classId != id(c.name)) ancestors += host.isa[id(c.name)][column.templ->classId];
    EXPECT_TRUE(host.isa[id(c.name)][id("SyModule")] == 1 || ancestors == 0) << c.name;
  }
  EXPECT_EQ(host.isa[id("SyModuleOscSawDSFBLIT")][id("SyModuleOsc")], 1);
  EXPECT_EQ(host.isa[id("SyModuleOscSawDSFBLIT")][id("SyModule")], 1);
  EXPECT_EQ(host.isa[id("SyInput")][id("SyPort")], 1);
  EXPECT_EQ(host.isa[id("SyModuleWSTanh")][id("SyModule")], 1);
  EXPECT_EQ(host.isa[id("SyModuleOsc")][id("SyModule")], 1);
  for (const char* root : {"SyPort", "SyModule", "SyConnection"})
    for (const auto& column : host.registered)
      if (column.templ->classId != id(root)) {
        EXPECT_EQ(host.isa[id(root)][column.templ->classId], 0) << root;
      }
  KRO_Exit(&host);
}

}  // namespace

namespace {

// The notes a host reads by class name: a module's are its port tables, in the order init declares
// them; a class with nothing to say, an unknown name and a null name answer null.
TEST(Registration, TheClassNotesAreTheModulesPortTables) {
  StandInHost host;
  KRO_Init(&host);
  const KRO_ClassNotes* n = KRO_GetClassNotes("SyModuleFltMoog1");
  ASSERT_NE(n, nullptr);
  KRO_Object* made = host.hostNewObject(plexa::findTemplate("SyModuleFltMoog1")->classId);
  auto* m = static_cast<SyModule*>(made);
  m->initOnce();
  ASSERT_EQ(n->numInputs, m->numInputs);
  ASSERT_EQ(n->numOutputs, m->numOutputs);
  for (uint32_t k = 0; k < n->numInputs; ++k) {
    EXPECT_STREQ(n->inputs[k].name, m->inputs[k]->name->chars()) << k;
    EXPECT_EQ(n->inputs[k].resetValue, m->inputs[k]->resetValue) << k;
    EXPECT_NE(n->inputs[k].note.meaning, nullptr) << k;
  }
  EXPECT_EQ(KRO_GetClassNotes("SyPort"), nullptr);
  EXPECT_EQ(KRO_GetClassNotes("SyModuleNoSuch"), nullptr);
  EXPECT_EQ(KRO_GetClassNotes(nullptr), nullptr);
  host.hostDeleteObject(made);
  KRO_Exit(&host);
}

// What a host reads of a class's block compute is what its init declares on each input: every
// class with port tables says which inputs it reads once per block whatever their mode (only the
// sine's controls and the equaliser's settings), and a host that warns of them names no class.
TEST(Registration, TheClassNotesSayWhatTheBlockComputeReadsOncePerBlock) {
  StandInHost host;
  KRO_Init(&host);
  int withTables = 0;
  for (const plexa::ListedClass& c : plexa::classList()) {
    const KRO_ClassNotes* n = KRO_GetClassNotes(c.name);
    if (n == nullptr || n->numInputs == 0) continue;
    KRO_Object* made = host.hostNewObject(plexa::findTemplate(c.name)->classId);
    auto* m = static_cast<SyModule*>(made);
    m->initOnce();
    ASSERT_EQ(n->numInputs, m->numInputs) << c.name;
    for (uint32_t k = 0; k < n->numInputs; ++k)
      EXPECT_EQ(((n->readOncePerBlock >> k) & 1) != 0, m->inputs[k]->readOncePerBlock) << c.name << " input " << k;
    host.hostDeleteObject(made);
    ++withTables;
  }
  EXPECT_GE(withTables, 30);
  EXPECT_EQ(KRO_GetClassNotes("SyModuleOscSinePure")->readOncePerBlock, 0b0111u);  // volume, pitch, phase
  EXPECT_EQ(KRO_GetClassNotes("SyModuleEQ3")->readOncePerBlock, 0b111110u);        // all but smp
  EXPECT_EQ(KRO_GetClassNotes("SyModuleOscSawDSFBLIT")->readOncePerBlock, 0u);
  KRO_Exit(&host);
}

}  // namespace
