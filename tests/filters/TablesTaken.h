// Every per-draw table of one filter class taken, for tests of what the filters do beyond the
// plugin's budget of tables.
#pragma once

#include <memory>
#include <vector>

// Kernels of that class holding every table the budget allows, until this is destroyed: a kernel
// made meanwhile keeps none and computes its per-draw values afresh at every sample.
template <class Kernel>
class TablesTaken {
 public:
  TablesTaken() {
    for (auto k = std::make_unique<Kernel>(); k->keepsTable(); k = std::make_unique<Kernel>())
      held.push_back(std::move(k));
  }
  // How many there were to take.
  int count() const { return int(held.size()); }

 private:
  std::vector<std::unique_ptr<Kernel>> held;
};
