#include "graph/RenderPool.h"

#include <cstdio>
#include <system_error>

namespace {

// About 20 to 50 microseconds of polling before a worker sleeps: long enough to catch the next
// block of a render, short enough not to burn a core between renders.
constexpr int kSpins = 4000;

inline void pause() {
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
    pause();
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
  // Each worker starts from the generation in force now, so that it takes part in the next job
  // however late the system schedules it.
  const uint32_t current = generation.load(std::memory_order_relaxed);
  for (int32_t k = 0; k < n - 1; ++k) {
    try {
      workers[k] = std::thread([this, current] { workerLoop(current); });
    } catch (const std::system_error&) {
      std::printf("[---] SyRenderThreads::setNumThreads: the system refused thread %d of %d; "
                  "rendering on %d.\n", int(k + 1), int(n), int(k + 1));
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
  finished.store(0, std::memory_order_relaxed);
  generation.fetch_add(1, std::memory_order_release);
  generation.notify_all();
  fn(ctx);
  // Every worker reports, so that none is still in the job when this returns.
  for (int32_t done = finished.load(std::memory_order_acquire); done != numWorkers;)
    done = awaitChange(finished, done);
}

void RenderPool::workerLoop(uint32_t seen) {
  for (;;) {
    seen = awaitChange(generation, seen);
    if (stopping.load(std::memory_order_relaxed)) return;
    job(context);
    finished.fetch_add(1, std::memory_order_acq_rel);
    finished.notify_one();
  }
}
