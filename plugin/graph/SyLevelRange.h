// What ports and wires share: the level and offset they apply to a signal (y = x * level +
// offset), and the range hints beside them for user interfaces, which nothing enforces. It is the
// base of both below the object base, though not a script class of its own: its methods appear in
// the method tables of SyPort and SyConnection, which list them with SY_LEVEL_RANGE_METHODS.
#pragma once

#include "abi/KRO_Object.h"

class SyLevelRange : public KRO_Object {
 public:
  // Not registered: the is-a matrix goes on from here to the object base.
  using ScriptBase = KRO_Object;

  SyLevelRange() = default;
  SyLevelRange(const SyLevelRange&) = delete;
  SyLevelRange& operator=(const SyLevelRange&) = delete;

  // --- script methods ----------------------------------------------------------------------------
  // The per-sample plan forms unconnected inputs and takes wires at unity ahead of time, so a new
  // level or offset is news to it.
  void setLevel(float x);
  float getLevel() { return level; }
  void setOffset(float x);
  float getOffset() { return offset; }
  void setMinLevel(float x) { minLevel = x; }
  float getMinLevel() { return minLevel; }
  void setMaxLevel(float x) { maxLevel = x; }
  float getMaxLevel() { return maxLevel; }
  void setMinOffset(float x) { minOffset = x; }
  float getMinOffset() { return minOffset; }
  void setMaxOffset(float x) { maxOffset = x; }
  float getMaxOffset() { return maxOffset; }

  // --- fields ------------------------------------------------------------------------------------
  float level = 1.0f;
  float offset = 0.0f;  // added after level

  // Range hints for user interfaces; nothing limits level or offset by them.
  float minLevel = 0.0f;
  float maxLevel = 2.0f;
  float minOffset = -1.0f;
  float maxOffset = 1.0f;
};

// The entries of the methods above in a method table, in the order both tables have always had.
#define SY_LEVEL_RANGE_METHODS(Class)                                 \
  plexa::method<&Class::setLevel>("setLevel"),                        \
      plexa::method<&Class::getLevel>("getLevel"),                    \
      plexa::method<&Class::setOffset>("setOffset"),                  \
      plexa::method<&Class::getOffset>("getOffset"),                  \
      plexa::method<&Class::setMinLevel>("setMinLevel"),              \
      plexa::method<&Class::getMinLevel>("getMinLevel"),              \
      plexa::method<&Class::setMaxLevel>("setMaxLevel"),              \
      plexa::method<&Class::getMaxLevel>("getMaxLevel"),              \
      plexa::method<&Class::setMinOffset>("setMinOffset"),            \
      plexa::method<&Class::getMinOffset>("getMinOffset"),            \
      plexa::method<&Class::setMaxOffset>("setMaxOffset"),            \
      plexa::method<&Class::getMaxOffset>("getMaxOffset")
