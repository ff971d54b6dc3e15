/*
 * Forwards the thread count that scripts set and read to the shared RenderPool and keeps no copy
 * here, so every script object sees the same number.
 */
#include "graph/SyRenderThreads.h"

#include "graph/RenderPool.h"

// Scripts get this limit as a constant, so it must equal the pool's own.
static_assert(SyRenderThreads::kMaxThreads == RenderPool::kMaxThreads);

void SyRenderThreads::setNumThreads(int32_t n) { RenderPool::instance().setNumThreads(n); }

int32_t SyRenderThreads::getNumThreads() { return RenderPool::instance().numThreads(); }

void SyRenderThreads::shutdown() { RenderPool::instance().stop(); }

PLEXA_CLASS_INFO(SyRenderThreads,
                 plexa::methodTable(plexa::method<&SyRenderThreads::setNumThreads>("setNumThreads"),
                                    plexa::method<&SyRenderThreads::getNumThreads>("getNumThreads")),
                 plexa::constantTable(plexa::Constant{"SYRENDERTHREADS_MAX_THREADS",
                                                      SyRenderThreads::kMaxThreads}))
