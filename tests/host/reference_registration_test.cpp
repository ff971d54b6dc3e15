// Registration and method tables as the reference host sees them.
#include <gtest/gtest.h>

#include <cstring>

#include "ReferenceHost.h"
#include "support/TestClasses.h"

extern "C" void KRO_Init(KRO_Host* host);
extern "C" void KRO_Exit(KRO_Host* host);

namespace {

using plexa::runtime::ReferenceHost;

TEST(ReferenceRegistration, PluginAndTestClassesThroughTheReferenceHost) {
  ReferenceHost host;
  host.setPrintSink([](const char*) {});
  const uint32_t live = object_counter;
  KRO_Init(&host);
  EXPECT_EQ(host.initEndCount(), 1u);
  EXPECT_EQ(host.exceptionTypes().size(), 18u);
  ASSERT_NE(plexa::registerClass(plexa::entry<TestGadget>(plexa::kFlagModule)), nullptr);
  ASSERT_NE(plexa::registerClass(plexa::entry<TestGadgetChild>(plexa::kFlagModule)), nullptr);

  // Registration order as the host recorded it: the plugin's 35 classes ascending (its added
  // ones after them), then the tests'.
  const auto classes = host.registeredClasses();
  ASSERT_GE(classes.size(), 37u);
  for (size_t k = 1; k < 35; ++k)
    EXPECT_LT(classes[k - 1]->name, classes[k]->name);
  EXPECT_EQ(classes[classes.size() - 2]->name, "TestGadget");
  EXPECT_EQ(classes.back()->name, "TestGadgetChild");

  // The template's tables, read through the host's record of it.
  KRO_Object* templ = host.findClass("TestGadget")->templ;
  ASSERT_EQ(templ->kroMethodGetNum(), 7u);
  EXPECT_STREQ(templ->kroMethodGetNames()[0], "operator");
  EXPECT_STREQ(templ->kroMethodGetNames()[1], "setNumInputs");
  EXPECT_STREQ(templ->kroMethodGetNames()[2], "setNumOutputs");
  EXPECT_EQ(templ->kroMethodGetParameterTypes()[1][0], KRO_TYPE_INT);
  EXPECT_EQ(templ->kroMethodGetReturnTypes()[2], KRO_TYPE_VOID);

  // Ancestry rows and the host's own diagonal.
  const uint32_t child = TestGadgetChild::sClassId, gadget = TestGadget::sClassId;
  EXPECT_TRUE(host.isA(child, gadget));
  EXPECT_FALSE(host.isA(gadget, child));
  EXPECT_TRUE(host.isA(child, child));

  // Instances from the host carry the template's id; the string wrapper check uses its matrix.
  KRO_Object* made = host.hostNewObject(gadget);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->classId, gadget);
  auto* s = static_cast<KRO_String*>(host.hostNewObject(KRO_CLASS_STRING));
  s->copy("four");
  KRO_Cell cell;
  cell.o = s;
  EXPECT_EQ(reinterpret_cast<KRO_WrapperInt>(templ->kroMethodGetAdr()[3])(made, _kromemptr{&cell}), 5);
  cell.o = made;  // not a String
  EXPECT_EQ(reinterpret_cast<KRO_WrapperInt>(templ->kroMethodGetAdr()[3])(made, _kromemptr{&cell}), 0);
  host.hostDeleteObject(s);
  host.hostDeleteObject(made);

  KRO_Exit(&host);
  EXPECT_EQ(host.exitEndCount(), 1u);
  EXPECT_EQ(host.lastExitEndValue(), ReferenceHost::kInitEndValue);
  EXPECT_EQ(object_counter, live);
}

}  // namespace
