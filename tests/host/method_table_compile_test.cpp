/*
 * Checks that TestGadget builds, constructs and reports its table size.
 */
#include <gtest/gtest.h>
#include "TestClasses.h"
#include "../support/StandInHost.h"
TEST(Tmp, Compiles) {
  StandInHost host;
  TestGadget g;
  EXPECT_EQ(g.kroMethodGetNum(), 7u);
  EXPECT_STREQ(g.kroClassName(), "TestGadget");
}
