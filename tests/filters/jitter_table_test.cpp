// The per-draw tables of the jittered filters: what a table keeps and when it computes again, the
// plugin-wide budget of live tables (taken with a table, given back with it, on any thread), and
// patches of more filters than the budget, whose filters beyond it compute every value afresh
// and must sound exactly as if they kept a table.
#include <atomic>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "FilterTest.h"
#include "TablesTaken.h"
#include "dsp/Rand15.h"
#include "dsp/SyJitterTable.h"
#include "filters/SyModuleFlt303.h"
#include "filters/SyModuleFltBiquadRBJ.h"

namespace {

#include "FilterReference.inc"

// Values of a kind no filter uses, so that the tests own the whole budget of that kind.
struct Probe {
  int32_t value;
};
using ProbeTable = SyJitterTable<Probe>;

// Tables made until one holds nothing: every one that holds, and that last one.
struct Exhausted {
  std::vector<std::unique_ptr<ProbeTable>> holding;
  std::unique_ptr<ProbeTable> empty;
};
Exhausted exhaust() {
  Exhausted e;
  for (auto t = std::make_unique<ProbeTable>(); t->holds(); t = std::make_unique<ProbeTable>())
    e.holding.push_back(std::move(t));
  e.empty = std::make_unique<ProbeTable>();
  return e;
}

TEST(SyJitterTable, KeepsAValuePerDrawUntilInvalidated) {
  ProbeTable t;
  ASSERT_TRUE(t.holds());
  int calls = 0;
  auto twice = [&](int32_t d) {
    ++calls;
    return Probe{2 * d};
  };
  // Both ends of the draw range, and a draw asked for again.
  EXPECT_EQ(t.get(0, twice).value, 0);
  EXPECT_EQ(t.get(32767, twice).value, 65534);
  EXPECT_EQ(t.get(32767, twice).value, 65534);
  EXPECT_EQ(calls, 2);
  // After an invalidation every draw is computed again, with what the function gives now.
  t.invalidate();
  auto thrice = [&](int32_t d) {
    ++calls;
    return Probe{3 * d};
  };
  EXPECT_EQ(t.get(32767, thrice).value, 98301);
  EXPECT_EQ(t.get(0, thrice).value, 0);
  EXPECT_EQ(calls, 4);
}

TEST(SyJitterTable, ABudgetOfLiveTablesGivenBackWithEach) {
  const int start = ProbeTable::live();
  {
    Exhausted e = exhaust();
    EXPECT_EQ(int(e.holding.size()), ProbeTable::kBudget - start);
    EXPECT_EQ(ProbeTable::live(), ProbeTable::kBudget);
    // One beyond the budget computes every time, and takes nothing.
    int calls = 0;
    auto f = [&](int32_t d) {
      ++calls;
      return Probe{d + 1};
    };
    EXPECT_EQ(e.empty->get(5, f).value, 6);
    EXPECT_EQ(e.empty->get(5, f).value, 6);
    EXPECT_EQ(calls, 2);
    e.empty->invalidate();  // nothing to make stale
    e.empty.reset();
    EXPECT_EQ(ProbeTable::live(), ProbeTable::kBudget);
    // A table given back is there for the next one made.
    e.holding.pop_back();
    EXPECT_EQ(ProbeTable::live(), ProbeTable::kBudget - 1);
    ProbeTable again;
    EXPECT_TRUE(again.holds());
    ProbeTable beyond;
    EXPECT_FALSE(beyond.holds());
  }
  EXPECT_EQ(ProbeTable::live(), start);
}

TEST(SyJitterTable, ThreadsMakingAndDeletingTablesKeepTheCount) {
  // Filters are made and deleted on any thread: the count never passes the budget and comes back.
  const int start = ProbeTable::live();
  std::atomic<int> over{0};
  std::atomic<int> held{0};
  std::vector<std::thread> threads;
  for (int n = 0; n < 8; ++n)
    threads.emplace_back([&] {
      for (int round = 0; round < 40; ++round) {
        std::vector<std::unique_ptr<ProbeTable>> mine;
        for (int k = 0; k < 12; ++k) {
          mine.push_back(std::make_unique<ProbeTable>());
          if (mine.back()->holds()) held.fetch_add(1);
          if (ProbeTable::live() > ProbeTable::kBudget) over.fetch_add(1);
        }
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(over.load(), 0);
  EXPECT_GT(held.load(), 0);
  EXPECT_EQ(ProbeTable::live(), start);
}

// A chain of filters of class T after a feed of the reference signal, longer than the budget of
// tables, rendered once as made (the first filters keep tables, the last ones none) and once with
// every table taken beforehand (none keeps one): the same bits, per sample and in blocks, and the
// tables in use back where they were once the chain is deleted.
class ChainTest : public FilterTest {
 protected:
  template <class T>
  std::vector<float> renderChain(const char* className, bool blocks, bool firstKeepsTable) {
    setRand15State(1);
    std::vector<T*> chain;
    for (int k = 0; k < kSyJitterTableBudget + 6; ++k) {
      T* m = make<T>(className);
      // Cutoffs that differ, a trigger for the 303's envelope (the biquad has no such input).
      set(m, "freq", 0.6f + 0.05f * float(k % 7));
      set(m, "q", 0.4f);
      if (k == 0)
        drive(m, "smp", signal());
      else
        input(m, "smp")->connect(chain.back(), 0);
      chain.push_back(m);
    }
    EXPECT_EQ(chain.front()->kernel.keepsTable(), firstKeepsTable) << className;
    EXPECT_FALSE(chain.back()->kernel.keepsTable()) << className;
    const int n = int(signal().size());
    std::vector<float> out = blocks ? renderBlocks(chain.back(), n, 64) : run(chain.back(), n);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      host.hostDeleteObject(*it);
      forget(*it);
    }
    return out;
  }

  template <class T, class Kernel>
  void checkChain(const char* className) {
    const int start = tablesInUse<Kernel>();
    for (bool blocks : {false, true}) {
      const std::vector<float> partly = renderChain<T>(className, blocks, true);
      EXPECT_EQ(tablesInUse<Kernel>(), start) << className;
      std::vector<float> none;
      {
        TablesTaken<Kernel> taken;
        none = renderChain<T>(className, blocks, false);
      }
      EXPECT_EQ(tablesInUse<Kernel>(), start) << className;
      ASSERT_EQ(partly.size(), none.size());
      size_t heard = 0;
      for (size_t k = 0; k < partly.size(); ++k) {
        EXPECT_EQ(bits(partly[k]), bits(none[k]))
            << className << (blocks ? " in blocks" : " per sample") << ", sample " << k;
        heard += partly[k] != 0.0f;
      }
      EXPECT_GT(heard, partly.size() / 2) << className << ": the chain must carry the signal";
    }
  }

  // 400 samples of the reference signal over and over.
  static std::vector<float> signal() {
    std::vector<float> s;
    for (int k = 0; k < 400; ++k) s.push_back(kInput[size_t(k) % std::size(kInput)]);
    return s;
  }

  // The tables of that class in use now: the budget less those there are to take.
  template <class Kernel>
  static int tablesInUse() {
    return kSyJitterTableBudget - TablesTaken<Kernel>().count();
  }
};

TEST_F(ChainTest, BiquadsBeyondTheBudgetSoundAsIfTheyKeptATable) {
  checkChain<SyModuleFltBiquadRBJ, FltBiquadRBJKernel>("SyModuleFltBiquadRBJ");
}

TEST_F(ChainTest, Flt303sBeyondTheBudgetSoundAsIfTheyKeptATable) {
  checkChain<SyModuleFlt303, Flt303Kernel>("SyModuleFlt303");
}

}  // namespace
