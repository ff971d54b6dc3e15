// The three filters' registration, ports and (default) stream record.
#include <iterator>

#include "FilterTest.h"

namespace {

using FilterPortsTest = FilterTest;

// Walks the host's registrations once with a cursor k into kFilterClasses that moves only on a
// name match. Other classes registered in between are skipped, while a missing or out-of-order
// filter leaves k short and fails the final count.
TEST_F(FilterPortsTest, EachClassIsAModuleWithOnlyTheOperatorEntry) {
  size_t k = 0;
  for (const auto& r : host.registered) {
    // The bound is tested first: once the last name has matched, k equals the array's size and
    // kFilterClasses[k] would read past its end.
    if (k == std::size(kFilterClasses) ||
        std::strcmp(r.templ->kroClassName(), kFilterClasses[k]) != 0)
      continue;
    EXPECT_EQ(r.flag, 1u) << kFilterClasses[k];
    EXPECT_TRUE(kroIsA(r.templ, SyModule::sClassId)) << kFilterClasses[k];
    EXPECT_EQ(r.templ->kroMethodGetNum(), 1u) << kFilterClasses[k];
    ++k;
  }
  EXPECT_EQ(k, std::size(kFilterClasses));  // all three, in this order
}

TEST_F(FilterPortsTest, InitDeclaresThePortsOfEachClass) {
  struct Row { const char* name; int32_t mode; float min, max, reset; };
  constexpr int32_t BE = SYPORT_MODE_BE, SE = SYPORT_MODE_SE;
  // Rows shared by the classes; each list below is in port order, because inputs are compared by
  // index and not looked up by name.
  const Row smp = {"smp", SE, -1, 1, 0}, freq = {"freq", BE, 0, 1, 1}, q = {"q", BE, 0, 1, 0};
  const struct { const char* cls; std::vector<Row> inputs; } cases[] = {
      {"SyModuleFltBiquadRBJ", {smp, {"type", BE, 0, 6, 0}, {"dbgain", BE, 0, 100, 2}, freq, q}},
      {"SyModuleFltMoog1", {smp, {"type", BE, 0, 2, 0}, freq, q}},
      {"SyModuleFlt303",
       {smp, freq, q, {"trigger", BE, -1, 1, -1}, {"envmod", BE, 0, 1.5f, 1},
        {"envdecay", BE, 0, 1, 0.1f}}},
  };
  for (const auto& c : cases) {
    SyModule* m = make(c.cls);
    // Fatal on a mismatch, since the loop runs to numInputs and indexes c.inputs with the same i.
    ASSERT_EQ(m->numInputs, c.inputs.size()) << c.cls;
    for (uint32_t i = 0; i < m->numInputs; ++i) {
      const SyInput* in = m->inputs[i];
      const Row& r = c.inputs[i];
      EXPECT_STREQ(in->name->chars(), r.name) << c.cls << " " << i;
      EXPECT_EQ(in->mode, r.mode) << c.cls << " " << r.name;
      EXPECT_EQ(in->minResetValue, r.min) << c.cls << " " << r.name;
      EXPECT_EQ(in->maxResetValue, r.max) << c.cls << " " << r.name;
      EXPECT_EQ(in->resetValue, r.reset) << c.cls << " " << r.name;
      EXPECT_EQ(in->numChannels, 1u) << c.cls << " " << r.name;
    }
    ASSERT_EQ(m->numOutputs, 1u) << c.cls;
    EXPECT_STREQ(m->outputs[0]->name->chars(), "smp") << c.cls;
    EXPECT_EQ(m->outputs[0]->mode, SE) << c.cls;
    EXPECT_EQ(m->outputs[0]->numChannels, 1u) << c.cls;
  }
}

TEST_F(FilterPortsTest, TheRecordIsTheModuleDefaultVersionZeroAlone) {
  for (const char* cls : kFilterClasses) {
    SyModule* m = make(cls);
    ByteStream saved;
    EXPECT_EQ(m->saveStream(&saved), 1) << cls;
    // The whole record is a 16-bit version of zero, with no parameter values after it.
    EXPECT_EQ(saved.bytes, (std::vector<uint8_t>{0, 0})) << cls;
    EXPECT_EQ(m->readStream(&saved), 1) << cls;

    ByteStream newer;
    // Low byte first, this is version 1, followed by one byte of payload.
    newer.bytes = {1, 0, 7};
    // Capture has to start before the read, which reports the refused version on stdout.
    testing::internal::CaptureStdout();
    EXPECT_EQ(m->readStream(&newer), 0) << cls;
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[---] SyModule::readStream: default implementation called but version(1) != 0.\n");
    // Only the two version bytes are consumed; the 7 stays unread.
    EXPECT_EQ(newer.pos, 2u) << cls;
  }
}

}  // namespace
