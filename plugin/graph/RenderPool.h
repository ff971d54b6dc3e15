// The plugin's render threads. The calling thread and every worker run one job together, tick
// after tick: the pool is started when the thread count is set (never during a render) and
// stopped when the count changes or the library exits.
//
// Between jobs a worker spins briefly, since the next block usually follows at once, then sleeps
// on a futex (an atomic wait), so an idle plugin costs nothing. Every worker takes part in every
// job and reports back before run() returns: no worker is still inside a job when the caller
// goes on to change the patch.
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

  // Runs job(context) on this thread and on every worker at once; returns when all have returned.
  void run(void (*job)(void*), void* context);

  // Ends and joins the workers; one thread remains, the caller's.
  void stop();

 private:
  void workerLoop(uint32_t seen);

  std::thread workers[kMaxThreads - 1];
  int32_t numWorkers = 0;

  // The job, written before the generation moves on and read by the workers after.
  void (*job)(void*) = nullptr;
  void* context = nullptr;
  std::atomic<uint32_t> generation{0};  // 32 bits: a futex word of its own
  std::atomic<int32_t> finished{0};
  std::atomic<bool> stopping{false};
};
