// A single-producer single-consumer ring of interleaved stereo frames. The render thread pushes,
// the audio device's callback pops; neither waits for the other and nothing is allocated after
// construction, so the callback never blocks on the side that runs scripts.
#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

namespace plexa::live {

class FrameRing {
 public:
  static constexpr size_t kChannels = 2;

  // Room for at least `frames` frames (rounded up to a power of two).
  explicit FrameRing(size_t frames);
  FrameRing(const FrameRing&) = delete;
  FrameRing& operator=(const FrameRing&) = delete;

  size_t capacity() const { return mask_ + 1; }
  // Frames waiting to be popped (exact for the consumer, a lower bound for the producer's view of
  // free room).
  size_t available() const;
  size_t room() const { return capacity() - available(); }

  // Producer: copies up to `frames` frames in, answers how many fit.
  size_t push(const float* interleaved, size_t frames);
  // Consumer: copies up to `frames` frames out, answers how many there were.
  size_t pop(float* interleaved, size_t frames);

 private:
  std::vector<float> samples_;
  size_t mask_;
  std::atomic<size_t> head_{0};  // frames pushed so far (written by the producer only)
  std::atomic<size_t> tail_{0};  // frames popped so far (written by the consumer only)
};

}  // namespace plexa::live
