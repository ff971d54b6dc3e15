// One wire: a source module and the index of one of its outputs, with the wire's own gain and
// offset. The input it feeds owns it. The source does not own it either, but it knows it: every
// module keeps the list of wires that read from it, so that its destruction can leave them without
// a source instead of dangling.
#pragma once

#include <cstdint>

#include "script/ScriptClass.h"

class SyModule;
class SyOutput;

class SyConnection : public plexa::ScriptClass<SyConnection, KRO_Object> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyConnection>);

  SyConnection() = default;
  SyConnection(const SyConnection&) = delete;
  SyConnection& operator=(const SyConnection&) = delete;
  ~SyConnection() override;

  // --- script methods ----------------------------------------------------------------------------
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
  SyModule* getModule() { return module; }
  int32_t getOutputId() { return int32_t(outputId); }
  void replaceSource(KRO_Object* source, int32_t id);
  void setUiPositionX(float x) { uiPositionX = x; }
  float getUiPositionX() { return uiPositionX; }
  void setUiPositionY(float y) { uiPositionY = y; }
  float getUiPositionY() { return uiPositionY; }
  void setUiObject(KRO_Object* object) { uiObject = object; }
  KRO_Object* getUiObject() { return uiObject; }
  void setUiAutoLayout(int32_t flag) { uiAutoLayout = flag; }
  int32_t getUiAutoLayout() { return uiAutoLayout; }

  // Points the wire at a source (entering the source's list of readers), or at none.
  void attachSource(SyModule* source, uint16_t id);
  void detachSource();

  // --- fields ------------------------------------------------------------------------------------
  SyConnection* next = nullptr;  // next wire of the same input
  SyModule* module = nullptr;    // the source, not owned; none for a wire without a source
  uint16_t outputId = 0;
  float level = 1.0f;
  float offset = 0.0f;

  // Range hints.
  float minLevel = 0.0f;
  float maxLevel = 2.0f;
  float minOffset = -1.0f;
  float maxOffset = 1.0f;

  // User-interface data, stored and returned only; uiObject is never deleted by the wire.
  float uiPositionX = 0.0f;
  float uiPositionY = 0.0f;
  int32_t uiAutoLayout = 0;
  KRO_Object* uiObject = nullptr;

  // The output the wire reads (SyModule::sourceOutput), as the per-sample plan found it when it was
  // built (SyPullPlan); valid only while that plan is.
  const SyOutput* planSource = nullptr;

  // The source's list of readers (doubly linked so that a wire leaves it at once).
  SyConnection* prevReader = nullptr;
  SyConnection* nextReader = nullptr;
  // The module whose input owns the wire: the one that waits for the source in a parallel block.
  SyModule* reader = nullptr;
};
