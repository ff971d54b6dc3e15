// A module's parameter inputs and the kernel setters they feed, declared once as a table:
//
//   constexpr SyParameter<DlySimpleKernel> kParameters[] = {
//       {SyModuleDlySimple::kAmount, &DlySimpleKernel::setAmount}, ...};
//
// and set in the table's order, from the inputs' values for a frame or from their buffers' first
// cells for a block (a block compute sets its kernel once per block).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>

#include "graph/SyBlockPath.h"
#include "graph/SyModule.h"

// One parameter: the input it comes from and the kernel's setter it goes to.
template <class Kernel>
struct SyParameter {
  uint32_t input;
  void (Kernel::*set)(float);
};

namespace sydetail {
// Each setter named at compile time, so that the calls are plain calls the compiler inlines.
template <const auto& Params, size_t... I, class Kernel>
void setEach(const SyModule& m, Kernel& kernel, bool block, std::index_sequence<I...>) {
  auto value = [&](uint32_t input) { return block ? m.inputs[input]->buffer[0] : m.inputs[input]->value[0]; };
  ((kernel.*std::integral_constant<decltype(Params[I].set), Params[I].set>::value)(value(Params[I].input)), ...);
}
}  // namespace sydetail

// The kernel's settings: the mix rate first where the kernel takes one, then each parameter.
template <const auto& Params, class Kernel>
void sySetParameters(const SyModule& m, Kernel& kernel, bool block) {
  if constexpr (requires { kernel.setRate(m.mixRate); }) kernel.setRate(m.mixRate);
  sydetail::setEach<Params>(m, kernel, block, std::make_index_sequence<std::size(Params)>{});
}

// Whether every parameter holds one value for the block.
template <const auto& Params>
bool syParametersOnePerBlock(const SyModule& m) {
  for (const auto& p : Params)
    if (!syOneValuePerBlock(m.inputs[p.input])) return false;
  return true;
}
