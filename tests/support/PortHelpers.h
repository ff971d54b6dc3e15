// Ports by name, for module tests: the input of a module with that name, and setting an
// unconnected input's reset value (which also refreshes its value and block buffer).
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "graph/SyModule.h"

inline SyInput* input(SyModule* m, const char* name) {
  for (uint32_t i = 0; i < m->numInputs; ++i)
    if (std::strcmp(m->inputs[i]->name->chars(), name) == 0) return m->inputs[i];
  ADD_FAILURE() << "no input " << name;
  return nullptr;
}

inline void set(SyModule* m, const char* name, float x) { input(m, name)->setResetValue(x); }
