/*
 * Stores a level or offset, then announces it, even if unchanged.
 */
#include "graph/SyLevelRange.h"

#include "graph/SyPullPlan.h"

void SyLevelRange::setLevel(float x) {
  level = x;
  SyPullPlan::inputsChanged();
}

void SyLevelRange::setOffset(float x) {
  offset = x;
  SyPullPlan::inputsChanged();
}
