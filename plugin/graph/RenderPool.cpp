#include "graph/RenderPool.h"

#include <system_error>

#include "abi/KRO_Host.h"

namespace {

// Polls before a worker sleeps, a few hundred microseconds at most: long enough to catch the
// next block of a render, short enough not to burn a core between renders.
constexpr int kSpins = 4000;

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Waits until the value differs from `old`: polls first, then sleeps.
template <class T>
T awaitChange(const std::atomic<T>& value, T old) {
  for (int k = 0; k < kSpins; ++k) {
    const T now = value.load(std::memory_order_acquire);
    if (now != old) return now;
    cpuRelax();
  }
  for (;;) {
    value.wait(old, std::memory_order_acquire);
    const T now = value.load(std::memory_order_acquire);
    if (now != old) return now;
  }
}

}  // namespace

RenderPool& RenderPool::instance() {
  static RenderPool pool;
  return pool;
}

int32_t RenderPool::setNumThreads(int32_t n) {
  if (n < 1) n = 1;
  if (n > kMaxThreads) n = kMaxThreads;
  if (n == numThreads()) return n;
  stop();
  stopping.store(false, std::memory_order_relaxed);
  // Each worker starts from the generation in force now, so that the next job wakes it however
  // late the system first schedules it.
  const uint32_t current = generation.load(std::memory_order_relaxed);
  for (int32_t k = 0; k < n - 1; ++k) {
    try {
      workers[k] = std::thread([this, current] { workerLoop(current); });
    } catch (const std::system_error&) {
      kro_host->printf("[---] SyRenderThreads::setNumThreads: the system refused thread %d of %d; "
                       "rendering on %d.\n", int(k + 2), int(n), int(k + 1));
      break;
    }
    ++numWorkers;
  }
  return numThreads();
}

void RenderPool::stop() {
  if (numWorkers == 0) return;
  stopping.store(true, std::memory_order_relaxed);
  generation.fetch_add(1, std::memory_order_release);
  generation.notify_all();
  for (int32_t k = 0; k < numWorkers; ++k) workers[k].join();
  numWorkers = 0;
}

void RenderPool::run(void (*fn)(void*), void* ctx) {
  if (numWorkers == 0) {
    fn(ctx);
    return;
  }
  job = fn;
  context = ctx;
  open.store(true);
  generation.fetch_add(1);
  generation.notify_all();
  fn(ctx);
  open.store(false);
  // The workers still in the job leave it at once: it is done. One the system preempted inside
  // is waited for.
  for (int k = 0; inside.load() != 0; ++k) {
    if (k < kSpins) cpuRelax();
    else std::this_thread::yield();
  }
}

void RenderPool::workerLoop(uint32_t seen) {
  for (;;) {
    seen = awaitChange(generation, seen);
    if (stopping.load(std::memory_order_relaxed)) return;
    inside.fetch_add(1);
    if (open.load()) job(context);
    inside.fetch_sub(1);
  }
}
