/*
 * Moves stereo frames between two threads through counters that only grow. A frame's slot is its
 * counter masked, and head minus tail is the fill. Each side reads its own counter relaxed and the
 * other's with acquire, which pairs with the release store made after the copying.
 */
#include "live/FrameRing.h"

#include <algorithm>

namespace plexa::live {

namespace {

size_t powerOfTwoAtLeast(size_t n) {
  size_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

}  // namespace

// A request for 1280 frames gets 2048 with mask 2047; a request for 0 gets one frame with mask 0.
FrameRing::FrameRing(size_t frames)
    : samples_(powerOfTwoAtLeast(std::max<size_t>(frames, 1)) * kChannels, 0.0f),
      mask_(powerOfTwoAtLeast(std::max<size_t>(frames, 1)) - 1) {}

size_t FrameRing::available() const {
  return head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_acquire);
}

size_t FrameRing::push(const float* interleaved, size_t frames) {
  const size_t head = head_.load(std::memory_order_relaxed);
  const size_t tail = tail_.load(std::memory_order_acquire);
  // Unsigned subtraction keeps the fill right even after the counters wrap; a full ring gives 0.
  const size_t n = std::min(frames, capacity() - (head - tail));
  for (size_t k = 0; k < n; ++k) {
    const size_t at = ((head + k) & mask_) * kChannels;
    samples_[at] = interleaved[k * kChannels];
    samples_[at + 1] = interleaved[k * kChannels + 1];
  }
  head_.store(head + n, std::memory_order_release);
  return n;
}

size_t FrameRing::pop(float* interleaved, size_t frames) {
  const size_t tail = tail_.load(std::memory_order_relaxed);
  const size_t head = head_.load(std::memory_order_acquire);
  const size_t n = std::min(frames, head - tail);
  for (size_t k = 0; k < n; ++k) {
    const size_t at = ((tail + k) & mask_) * kChannels;
    interleaved[k * kChannels] = samples_[at];
    interleaved[k * kChannels + 1] = samples_[at + 1];
  }
  tail_.store(tail + n, std::memory_order_release);
  return n;
}

}  // namespace plexa::live
