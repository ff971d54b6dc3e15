#include "effects/ReverbModel.h"

#include <cstring>
#include <initializer_list>

namespace {

constexpr uint32_t kExponentBits = 0x7f800000u;

uint32_t bitsOf(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// Zeros and denormals (no exponent bits) become exact zeros: a decaying tail would otherwise
// crawl through the slow denormal range for a long time.
float flush(float v) { return (bitsOf(v) & kExponentBits) == 0 ? 0.0f : v; }

// What a filter keeps from step to step is always finite: one infinity or NaN met on the input
// would otherwise recirculate for ever, and in freeze mode not even a reset would clear it.
// Finite values pass unchanged.
float keep(float v) { return (bitsOf(v) & kExponentBits) == kExponentBits ? 0.0f : v; }

constexpr int32_t totalLength() {
  int32_t n = 0;
  for (int32_t len : ReverbModel::kCombLengths) n += 2 * len + ReverbModel::kStereoSpread;
  for (int32_t len : ReverbModel::kAllpassLengths) n += 2 * len + ReverbModel::kStereoSpread;
  return n;
}
static_assert(totalLength() == ReverbModel::kMemorySize);

// The model's levels and its input gain.
constexpr double kRoomScale = 0.28;
constexpr double kRoomOffset = 0.7;
constexpr double kDampScale = 0.4;
constexpr double kWetScale = 3.0;
constexpr double kInputGain = 0.015;
constexpr float kAllpassFeedback = 0.5f;

}  // namespace

double ReverbComb::process(double x) {
  const float y = flush(memory[index]);
  filterState = flush(keep(float(double(damp) * double(filterState) + double(undamp) * double(y))));
  memory[index] = keep(float(x + double(feedback) * double(filterState)));
  if (++index >= size) index = 0;
  return y;
}

double ReverbAllpass::process(double x) {
  const float b = flush(memory[index]);
  memory[index] = keep(float(x + double(feedback) * double(b)));
  if (++index >= size) index = 0;
  return double(b) - x;
}

ReverbModel::ReverbModel() {
  // Cells are handed out pairwise, left then right, combs first.
  float* cell = memory;
  auto take = [&cell](auto& filter, int32_t length) {
    filter.memory = cell;
    filter.size = length;
    cell += length;
  };
  for (int i = 0; i < kNumCombs; ++i) {
    take(combLeft[i], kCombLengths[i]);
    take(combRight[i], kCombLengths[i] + kStereoSpread);
  }
  for (int i = 0; i < kNumAllpasses; ++i) {
    take(allpassLeft[i], kAllpassLengths[i]);
    take(allpassRight[i], kAllpassLengths[i] + kStereoSpread);
    allpassLeft[i].feedback = kAllpassFeedback;
    allpassRight[i].feedback = kAllpassFeedback;
  }

  // The classic start values (room 0.5, damping 0.5, wet 1/3, no dry, full width); every
  // compute step feeds its inputs first, so they never reach an output.
  setWet(0.33333334f);
  setRoomSize(0.5f);
  setDry(0.0f);
  setDamp(0.5f);
  setWidth(1.0f);
  setMode(0.0f);
  mute();
}

void ReverbModel::setRoomSize(float v) {
  roomSize = float(double(v) * kRoomScale + kRoomOffset);
  update();
}

void ReverbModel::setDamp(float v) {
  damp = float(double(v) * kDampScale);
  update();
}

void ReverbModel::setWet(float v) {
  wet = float(double(v) * kWetScale);
  update();
}

void ReverbModel::setDry(float v) { dry = float(double(v) + double(v)); }

void ReverbModel::setWidth(float v) {
  width = v;
  update();
}

void ReverbModel::setMode(float v) {
  mode = v;
  update();
}

void ReverbModel::update() {
  wetMain = float(((double(width) + 1.0) * 0.5) * double(wet));
  wetCross = float(((1.0 - double(width)) * 0.5) * double(wet));
  if (frozen()) {
    // The tail recirculates undamped and unfed.
    roomFeedback = 1.0f;
    dampInForce = 0.0f;
    gain = 0.0f;
  } else {
    roomFeedback = roomSize;
    dampInForce = damp;
    gain = float(kInputGain);
  }
  const float undamp = float(1.0 - double(dampInForce));
  for (ReverbComb* combs : {combLeft, combRight}) {
    for (int i = 0; i < kNumCombs; ++i) {
      combs[i].feedback = roomFeedback;
      combs[i].damp = dampInForce;
      combs[i].undamp = undamp;
    }
  }
}

void ReverbModel::mute() {
  // A frozen tail survives.
  if (frozen()) return;
  std::memset(memory, 0, sizeof memory);
}

void ReverbModel::processReplacing(const float* inL, const float* inR, float* outL, float* outR,
                                   int32_t count, int32_t stride) {
  process<false>(inL, inR, outL, outR, count, stride);
}

void ReverbModel::processAdding(const float* inL, const float* inR, float* outL, float* outR,
                                int32_t count, int32_t stride) {
  process<true>(inL, inR, outL, outR, count, stride);
}

template <bool kAdding>
void ReverbModel::process(const float* inL, const float* inR, float* outL, float* outR,
                          int32_t count, int32_t stride) {
  const double g = gain, own = wetMain, cross = wetCross, dryLevel = dry;
  for (int32_t k = 0; k < count; ++k) {
    const double left = *inL, right = *inR;
    const double input = (left + right) * g;

    double l = 0.0, r = 0.0;
    for (int i = 0; i < kNumCombs; ++i) {
      l += combLeft[i].process(input);
      r += combRight[i].process(input);
    }
    for (int i = 0; i < kNumAllpasses; ++i) {
      l = allpassLeft[i].process(l);
      r = allpassRight[i].process(r);
    }

    const double yL = l * own + left * dryLevel + r * cross;
    const double yR = r * own + l * cross + right * dryLevel;
    if constexpr (kAdding) {
      *outL = float(double(*outL) + yL);
      *outR = float(double(*outR) + yR);
    } else {
      *outL = float(yL);
      *outR = float(yR);
    }
    inL += stride;
    inR += stride;
    outL += stride;
    outR += stride;
  }
}
