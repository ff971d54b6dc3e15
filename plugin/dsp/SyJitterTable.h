// A value per 15-bit jitter draw, for a filter whose per-sample quantity depends only on inputs it
// holds and on one draw of the shared random source: at most kSyFltJitterValues distinct values,
// each computed the first time its draw comes and read back while the held inputs stay.
//
// A table is 512 KB, so a patch of thousands of filters cannot have one each. Every kind of table
// has a budget of live tables across the plugin; a table made beyond it holds nothing and computes
// each value afresh with the same function, so the bits are the same either way. The table (or
// its absence) is settled when it is made, with the filter, never during a render; filters are
// made and deleted on any thread, so the count is atomic.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "dsp/PlainEvaluation.h"
#include "dsp/SyFltJitter.h"

// Live tables of one kind of value at most: 32 MB of them.
inline constexpr int kSyJitterTableBudget = 64;

template <class Value>
class SyJitterTable {
 public:
  static constexpr int kBudget = kSyJitterTableBudget;

  SyJitterTable() {
    if (!take()) return;
    // Out of memory the filter still works: it computes every value.
    entries.reset(new (std::nothrow) Entry[size_t(kSyFltJitterValues)]);
    if (!entries) give();
  }
  ~SyJitterTable() {
    if (entries) give();
  }
  // A copy would have to take a table of its own or share one; nothing needs either.
  SyJitterTable(const SyJitterTable&) = delete;
  SyJitterTable& operator=(const SyJitterTable&) = delete;

  // Whether this one holds values (it was made within the budget).
  bool holds() const { return entries != nullptr; }
  // The tables of this kind alive now.
  static int live() { return count.load(); }

  // The held inputs changed: every value kept so far is stale.
  void invalidate() {
    if (++generation == 0) {  // after 2^32 - 1 changes the stamps start again from none
      if (entries)
        for (size_t i = 0; i < size_t(kSyFltJitterValues); ++i) entries[i].stamp = 0;
      generation = 1;
    }
  }

  // The value of this draw: compute(draw) the first time it comes since the last invalidate(),
  // then the kept one; always compute(draw) in a table that holds nothing. Valid until the next
  // call. The plain evaluation keeps nothing.
  template <class Compute>
  const Value& get(int32_t draw, const Compute& compute) {
    if (!entries || syPlainEvaluation()) {
      latest = compute(draw);
      return latest;
    }
    Entry& e = entries[size_t(draw)];
    if (e.stamp != generation) {
      e.value = compute(draw);
      e.stamp = generation;
    }
    return e.value;
  }

 private:
  // An entry is valid while its stamp is the current generation; 0 is never one.
  struct Entry {
    Value value{};
    uint32_t stamp = 0;
  };

  static bool take() {
    int n = count.load();
    while (n < kBudget && !count.compare_exchange_weak(n, n + 1)) {
    }
    return n < kBudget;
  }
  static void give() { count.fetch_sub(1); }

  std::unique_ptr<Entry[]> entries;
  uint32_t generation = 1;
  Value latest{};  // the value computed last, without a table
  static inline std::atomic<int> count{0};
};
