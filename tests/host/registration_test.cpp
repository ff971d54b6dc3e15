// Class registration: order, ancestry, the start and end handshake, and the plugin's own list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TestClasses.h"
#include "host/Registry.h"
#include "support/StandInHost.h"

extern "C" void KRO_Init(KRO_Host* host);
extern "C" void KRO_Exit(KRO_Host* host);

namespace {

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

TEST(Registration, PluginClassesRegisterInByteWiseAscendingOrder) {
  StandInHost host;
  KRO_Init(&host);
  for (size_t k = 1; k < host.registered.size(); ++k)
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
