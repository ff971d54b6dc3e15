/*
 * Tests a range of inputs; an index past the last fails.
 */
#include "graph/SyBlockPath.h"

bool syOneValuePerBlock(const SyModule& m, uint32_t first, uint32_t last) {
  for (uint32_t i = first; i <= last; ++i)
    if (i >= m.numInputs || !syOneValuePerBlock(m.inputs[i])) return false;
  return true;
}
