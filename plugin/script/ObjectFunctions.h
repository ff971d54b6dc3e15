// The exported object functions: kro_object_<operation>(target, ...) drives any object through
// plain arguments instead of virtual calls, so a host can reach every operation by name with only
// integers, floats, objects and KRO_Value results. The list is ObjectFunctions.def; the member
// twins (_kroClassName, ...) are declared from the same list in KRO_Object.h.
#pragma once

#include <cstdint>

#include "abi/KRO_Object.h"

// Prepends the target to a parameter list written without it.
#define KRO_FN_WITH_TARGET(...) (KRO_Object * target __VA_OPT__(, ) __VA_ARGS__)

#define KRO_FN_DECLARE(Ret, name, params, ...) \
  extern "C" KRO_API Ret kro_object_##name KRO_FN_WITH_TARGET params;
#define KRO_FN_FORWARD KRO_FN_DECLARE
#define KRO_FN_CHECKED KRO_FN_DECLARE
#define KRO_FN_COMPUTED KRO_FN_DECLARE
#include "abi/ObjectFunctions.def"
#undef KRO_FN_FORWARD
#undef KRO_FN_CHECKED
#undef KRO_FN_COMPUTED
#undef KRO_FN_DECLARE
