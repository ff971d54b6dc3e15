// The plugin-wide number of render threads, like the render tick a setting of the whole library:
// every instance reads and sets the same count. 1, the default, is the serial evaluation; with
// more, block-mode renders run independent modules side by side (graph/BlockPlan), with the bits
// of the serial render. Per-sample evaluation always stays on the calling thread.
//
// The threads are started here, when the count is set, and never during a render; they end when
// the count goes back to 1 or the library exits.
#pragma once

#include <cstdint>

#include "script/ScriptClass.h"

class SyRenderThreads : public plexa::ScriptClass<SyRenderThreads, KRO_Object> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyRenderThreads>);

  // The most threads a render uses; a larger count is limited to it, one below 1 taken as 1.
  static constexpr int32_t kMaxThreads = 64;

  // --- script methods ----------------------------------------------------------------------------
  void setNumThreads(int32_t n);
  int32_t getNumThreads();

  // Ends the threads: the library's exit.
  static void shutdown();
};
