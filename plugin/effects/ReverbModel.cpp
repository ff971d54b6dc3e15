#include "effects/ReverbModel.h"

#include <algorithm>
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

namespace {

// The work of a block goes in runs of frames in which no filter's cell index wraps.
constexpr int32_t kRun = 64;

// One comb's state in locals for a run, and its step at the run's k-th frame, the cell at
// cells[k].
struct CombRun {
  float* cells;
  float filterState;
  const double damp, undamp, feedback;

  explicit CombRun(const ReverbComb& c)
      : cells(c.memory + c.index),
        filterState(c.filterState),
        damp(c.damp),
        undamp(c.undamp),
        feedback(c.feedback) {}

  double step(int32_t k, double x) {
    const float y = flush(cells[k]);
    filterState = flush(keep(float(damp * double(filterState) + undamp * double(y))));
    cells[k] = keep(float(x + feedback * double(filterState)));
    return y;
  }
};

// An all-pass step at a run's k-th frame, as Freeverb runs it (result b - x).
inline double allpassStep(float* cells, double feedback, int32_t k, double x) {
  const float b = flush(cells[k]);
  cells[k] = keep(float(x + feedback * double(b)));
  return double(b) - x;
}

// A filter n frames on.
template <class Filter>
void advanceIndex(Filter& f, int32_t n) {
  f.index += n;
  if (f.index >= f.size) f.index = 0;
}

// One frame of a filter, with the settings it runs on. Kept inline so that the frame-by-frame
// path runs all sixteen combs without a call each: their steps are independent, and the
// processor overlaps them.
[[gnu::always_inline]] inline double combFrame(ReverbComb& c, double x, double feedback,
                                               double damp, double undamp) {
  float* cell = c.memory + c.index;
  const float y = flush(*cell);
  const float state = flush(keep(float(damp * double(c.filterState) + undamp * double(y))));
  c.filterState = state;
  *cell = keep(float(x + feedback * double(state)));
  advanceIndex(c, 1);
  return y;
}

[[gnu::always_inline]] inline double allpassFrame(ReverbAllpass& a, double x, double feedback) {
  const double y = allpassStep(a.memory + a.index, feedback, 0, x);
  advanceIndex(a, 1);
  return y;
}

}  // namespace

double ReverbComb::process(double x) {
  return combFrame(*this, x, double(feedback), double(damp), double(undamp));
}

double ReverbAllpass::process(double x) { return allpassFrame(*this, x, double(feedback)); }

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
  // Filter by filter over a run of frames rather than frame by frame: each filter's state stays
  // in registers, and no cell index is tested for its wrap inside a run. The sums keep their
  // order: a frame's comb outputs are added comb after comb, left and right each from 0.
  const double g = gain, own = wetMain, cross = wetCross, dryLevel = dry;
  if (stride == 0) {
    // One frame at a time (the per-sample path). Pointers that stay on one value may also be an
    // input and an output at once, and then a frame reads what the one before wrote. update()
    // gives every comb the same settings and every all-pass keeps the one feedback it was built
    // with, so a frame loads them once for all sixteen combs and eight all-passes rather than
    // once per filter.
    const double feedback = combLeft[0].feedback, damping = combLeft[0].damp,
                 undamping = combLeft[0].undamp, allpassFeedback = allpassLeft[0].feedback;
    for (int32_t k = 0; k < count; ++k) {
      const double left = *inL, right = *inR;
      const double input = (left + right) * g;
      double l = 0.0, r = 0.0;
      for (int i = 0; i < kNumCombs; ++i) {
        l += combFrame(combLeft[i], input, feedback, damping, undamping);
        r += combFrame(combRight[i], input, feedback, damping, undamping);
      }
      for (int i = 0; i < kNumAllpasses; ++i) {
        l = allpassFrame(allpassLeft[i], l, allpassFeedback);
        r = allpassFrame(allpassRight[i], r, allpassFeedback);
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
    }
    return;
  }
  double left[kRun], right[kRun], input[kRun], l[kRun], r[kRun];
  for (int32_t done = 0; done < count;) {
    int32_t n = count - done < kRun ? count - done : kRun;
    for (int i = 0; i < kNumCombs; ++i) {
      n = std::min(
          {n, combLeft[i].size - combLeft[i].index, combRight[i].size - combRight[i].index});
    }
    for (int i = 0; i < kNumAllpasses; ++i) {
      n = std::min({n, allpassLeft[i].size - allpassLeft[i].index,
                    allpassRight[i].size - allpassRight[i].index});
    }

    for (int32_t k = 0; k < n; ++k) {
      left[k] = inL[k * stride];
      right[k] = inR[k * stride];
      input[k] = (left[k] + right[k]) * g;
      l[k] = 0.0;
      r[k] = 0.0;
    }
    // Two combs of each channel at a time: four independent loops for the processor to overlap.
    for (int i = 0; i < kNumCombs; i += 2) {
      CombRun l0(combLeft[i]), l1(combLeft[i + 1]), r0(combRight[i]), r1(combRight[i + 1]);
      for (int32_t k = 0; k < n; ++k) {
        const double x = input[k];
        const double a = l0.step(k, x), b = r0.step(k, x), c = l1.step(k, x), d = r1.step(k, x);
        l[k] = (l[k] + a) + c;
        r[k] = (r[k] + b) + d;
      }
      combLeft[i].filterState = l0.filterState;
      combLeft[i + 1].filterState = l1.filterState;
      combRight[i].filterState = r0.filterState;
      combRight[i + 1].filterState = r1.filterState;
    }
    for (int i = 0; i < kNumAllpasses; ++i) {
      float* cellsL = allpassLeft[i].memory + allpassLeft[i].index;
      float* cellsR = allpassRight[i].memory + allpassRight[i].index;
      const double fbL = allpassLeft[i].feedback, fbR = allpassRight[i].feedback;
      for (int32_t k = 0; k < n; ++k) {
        l[k] = allpassStep(cellsL, fbL, k, l[k]);
        r[k] = allpassStep(cellsR, fbR, k, r[k]);
      }
    }
    for (int i = 0; i < kNumCombs; ++i) {
      advanceIndex(combLeft[i], n);
      advanceIndex(combRight[i], n);
    }
    for (int i = 0; i < kNumAllpasses; ++i) {
      advanceIndex(allpassLeft[i], n);
      advanceIndex(allpassRight[i], n);
    }

    for (int32_t k = 0; k < n; ++k) {
      const double yL = l[k] * own + left[k] * dryLevel + r[k] * cross;
      const double yR = r[k] * own + l[k] * cross + right[k] * dryLevel;
      if constexpr (kAdding) {
        outL[k * stride] = float(double(outL[k * stride]) + yL);
        outR[k * stride] = float(double(outR[k * stride]) + yR);
      } else {
        outL[k * stride] = float(yL);
        outR[k * stride] = float(yR);
      }
    }
    inL += n * stride;
    inR += n * stride;
    outL += n * stride;
    outR += n * stride;
    done += n;
  }
}
