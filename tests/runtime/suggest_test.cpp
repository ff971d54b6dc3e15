// "Did you mean": the edit distance, the closest name within a slip, and what is offered.
// Distances worked out by hand: each names the edits that turn one word into the other.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "lua/Suggest.h"

namespace {

using plexa::lua::closest;
using plexa::lua::editDistance;
using plexa::lua::suggestions;
using Names = std::vector<std::string_view>;
using Offered = std::vector<std::string>;

TEST(SuggestTest, EditDistanceCountsInsertionsDeletionsAndSubstitutions) {
  const struct {
    const char* a;
    const char* b;
    size_t distance;
  } cases[] = {
      {"setLevel", "setLevel", 0},
      {"", "abc", 3},             // three insertions
      {"abc", "", 3},             // three deletions
      {"kitten", "sitting", 3},   // k -> s, e -> i, + g
      {"setLevl", "setLevel", 1},   // one insertion
      {"setLeevl", "setLevel", 2},  // a swap is two edits
      {"getLevel", "setLevel", 1},
      {"setlevel", "setLevel", 1},  // only the case differs: one, never zero
      {"SETLEVL", "setLevel", 1},   // case aside, one insertion
  };
  for (const auto& c : cases) {
    EXPECT_EQ(editDistance(c.a, c.b), c.distance) << c.a << " / " << c.b;
    EXPECT_EQ(editDistance(c.b, c.a), c.distance) << c.b << " / " << c.a;
  }
}

TEST(SuggestTest, TheClosestNameIsOneWithinASlip) {
  const Names methods = {"getLevel", "setLevel", "setOffset", "getOffset"};
  EXPECT_EQ(closest("setLevl", methods), "setLevel");
  EXPECT_EQ(closest("setLvel", methods), "setLevel");
  // Equally close: the first.
  EXPECT_EQ(closest("xetLevel", methods), "getLevel");
  // The slip allowed grows with the name, a third of it: two edits in seven letters pass, three
  // do not; a short name gets one.
  EXPECT_EQ(closest("seLvl", {"setLevel"}), "");           // 3 edits, 5 letters: at most 1
  EXPECT_EQ(closest("setLv", {"setLevel"}), "");           // 3 edits
  EXPECT_EQ(closest("stLvel", {"setLevel"}), "setLevel");  // 2 edits, 6 letters: at most 2
  EXPECT_EQ(closest("ab", {"abc"}), "abc");
  EXPECT_EQ(closest("ab", {"xyz"}), "");
  EXPECT_EQ(closest("anything", {}), "");
}

TEST(SuggestTest, OneSlipBeatsTheNamesItStarts) {
  const Names classes = {"SyModuleOscSawPure", "SyModuleOscSawDSFBLIT", "SyModuleOscSawPureOversample",
                         "SyModuleOscSinePure", "SyModuleOsc"};
  // One slip away: that name alone, although it starts others too.
  EXPECT_EQ(suggestions("SyModuleOs", classes), Offered{"SyModuleOsc"});
  EXPECT_EQ(suggestions("SyModuleOscSawPur", classes), Offered{"SyModuleOscSawPure"});
  // The start of several: the shortest three, whatever the case.
  EXPECT_EQ(suggestions("SyModuleOscSaw", classes),
            (Offered{"SyModuleOscSawPure", "SyModuleOscSawDSFBLIT", "SyModuleOscSawPureOversample"}));
  EXPECT_EQ(suggestions("symoduleoscsaw", classes),
            (Offered{"SyModuleOscSawPure", "SyModuleOscSawDSFBLIT", "SyModuleOscSawPureOversample"}));
  EXPECT_EQ(suggestions("SyModuleO", classes),
            (Offered{"SyModuleOsc", "SyModuleOscSawPure", "SyModuleOscSinePure"}));
}

TEST(SuggestTest, ShortStartsAndFarNamesOfferNothingOrTheClosest) {
  const Names methods = {"getLevel", "setLevel", "setOffset", "getOffset"};
  // Two letters are too few to stand for the names they start.
  EXPECT_EQ(suggestions("se", methods), Offered{});
  // Not the start of any: the closest within a slip.
  EXPECT_EQ(suggestions("setOfset_", methods), Offered{"setOffset"});
  EXPECT_EQ(suggestions("connect", methods), Offered{});
  EXPECT_EQ(suggestions("setLevel", {}), Offered{});
}

}  // namespace

// A lower-case getter is one step from its setter and one (its case) from itself: the name with the
// same letters wins the tie, wherever it stands in the list.
TEST(SuggestTest, TheSameLettersInAnotherCaseWinATie) {
  const Names methods = {"setName", "getName", "setLevel", "getLevel"};
  EXPECT_EQ(suggestions("getname", methods), Offered{"getName"});
  EXPECT_EQ(closest("getname", methods), "getName");
  EXPECT_EQ(suggestions("GETLEVEL", methods), Offered{"getLevel"});
  // Without such a name, still the first of equally close ones.
  EXPECT_EQ(suggestions("xetName", methods), Offered{"setName"});
}
