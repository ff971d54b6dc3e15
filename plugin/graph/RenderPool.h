// The plugin's render threads. The calling thread runs a job and the workers help with it, tick
// after tick: the pool is started when the thread count is set (never during a render) and
// stopped when the count changes or the library exits.
//
// Between jobs a worker spins briefly, since the next block usually follows at once, then sleeps
// on a futex (an atomic wait), so an idle plugin costs nothing. A worker joins a job only while it
// is open, and the caller does not wait for workers that were too late to join: on a busy machine
// a thread the system has not woken yet costs the tick nothing. So a job must be one the calling
// thread could finish alone. When run() returns, the job is closed and no worker is still in it,
// so the caller may go on to change the patch.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

class RenderPool {
 public:
  static constexpr int32_t kMaxThreads = 64;

  // The one pool of the library.
  static RenderPool& instance();

  RenderPool() = default;
  RenderPool(const RenderPool&) = delete;
  RenderPool& operator=(const RenderPool&) = delete;
  ~RenderPool() { stop(); }

  // The calling thread and n - 1 workers (n limited to 1 ... kMaxThreads). Answers the count in
  // force, which is smaller if the system refused a thread.
  int32_t setNumThreads(int32_t n);
  int32_t numThreads() const { return numWorkers + 1; }

  // Runs job(context) on this thread, and on every worker that wakes before it ends; returns
  // when it has returned everywhere.
  void run(void (*job)(void*), void* context);

  // Ends and joins the workers; one thread remains, the caller's.
  void stop();

 private:
  void workerLoop(uint32_t seen);

  std::thread workers[kMaxThreads - 1];
  int32_t numWorkers = 0;

  // The job, written before it opens and read by the workers that join it.
  void (*job)(void*) = nullptr;
  void* context = nullptr;
  std::atomic<uint32_t> generation{0};  // one more for every job; 32 bits: a futex word
  // Whether workers may join the job, and how many are in it. A worker counts itself in before
  // it looks at `open`, the caller closes before it looks at the count (both sequentially
  // consistent): either the worker sees the job closed, or the caller sees the worker in it.
  std::atomic<bool> open{false};
  std::atomic<int32_t> inside{0};
  std::atomic<bool> stopping{false};
};
