// One wire: a source module and the index of one of its outputs, with the wire's own gain and
// offset. The input it feeds owns it. The source does not own it either, but it knows it: every
// module keeps the list of wires that read from it, so that its destruction can leave them without
// a source instead of dangling.
#pragma once

#include <cstdint>

#include "graph/SyLevelRange.h"
#include "script/ScriptClass.h"

class SyModule;
class SyOutput;

class SyConnection : public plexa::ScriptClass<SyConnection, SyLevelRange> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyConnection>);

  SyConnection() = default;
  SyConnection(const SyConnection&) = delete;
  SyConnection& operator=(const SyConnection&) = delete;
  ~SyConnection() override;

  // --- script methods ----------------------------------------------------------------------------
  // setLevel ... getMaxOffset: SyLevelRange's, the wire's own gain and offset.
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
