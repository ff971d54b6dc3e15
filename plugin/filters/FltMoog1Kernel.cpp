#include "filters/FltMoog1Kernel.h"

#include "dsp/Numeric.h"
#include "dsp/Rand15.h"
#include "dsp/SyFltJitter.h"

namespace {

// The tuning constants are 32-bit values.
constexpr double kFreqJitter = double(0.2f);
constexpr double kQJitter = double(0.01f);
constexpr double kTuneA = double(1.8f);
constexpr double kTuneB = double(0.8f);
constexpr double kTuneC = double(1.386249f);
// Below this cutoff the gain compensation sets in.
constexpr double kCompensationCutoff = 0.4;
// f / 0.4 rounded to float is f x 2.5 rounded to float for every cutoff f the ladder can have
// (a test checks all of them): a multiplication in place of a division.
constexpr double kInverseCompensationCutoff = 2.5;
constexpr double kCompensationGain = double(1.13f);
constexpr double kCompensationShape = double(3.02f);
// A last stage beyond this has left the soft clip for good: the loop is running away.
constexpr float kRunaway = 10.0f;

// One frame of one channel's ladder at the frame's coefficients (g the gain compensation);
// answers the output.
inline float ladderStep(FltMoog1Kernel::Ladder& L, float in, double P, double K, double R,
                        double g, int32_t mode, OutputScale scale) {
  const float l = kroDenormalGuard(in);
  L.x = kroDenormalGuard(double(l) - R * double(L.y4));
  L.y1 = float(double(L.oldx) * P + double(L.x) * P - K * double(L.y1));
  L.y2 = float(double(L.oldy1) * P + double(L.y1) * P - K * double(L.y2));
  L.y3 = float(double(L.oldy2) * P + double(L.y2) * P - K * double(L.y3));
  const double v = double(L.oldy3) * P + double(L.y3) * P - K * double(L.y4);
  L.y1 = kroDenormalGuard(L.y1);
  L.y2 = kroDenormalGuard(L.y2);
  L.y3 = kroDenormalGuard(L.y3);
  const double z = kroDenormalGuard(v);
  L.y4new = float(z - (z * z) * z / 6.0);
  // The cubic clips softly only up to |z| = sqrt 2; far beyond it turns over and, fed back,
  // grows without bound (high cutoff and resonance with a full-scale signal get there). A last
  // stage beyond any bounded value restarts this channel's ladder from silence.
  if (!(L.y4new >= -kRunaway && L.y4new <= kRunaway)) L = FltMoog1Kernel::Ladder{};

  double w = g * double(L.y4new);
  if (mode == FltMoog1Kernel::kHighPass) w = double(l) - w;
  if (mode == FltMoog1Kernel::kMix) w = w - (double(l) - w);

  // The step's values become the next step's previous ones.
  L.oldx = L.x;
  L.oldy1 = L.y1;
  L.oldy2 = L.y2;
  L.oldy3 = L.y3;
  L.y4 = L.y4new;
  return scale(double(kroDenormalGuard(w)));
}

}  // namespace

void FltMoog1Kernel::reset() {
  p = 0.0f;
  k = 0.0f;
  r = 0.0f;
  ladder[0] = Ladder{};
  ladder[1] = Ladder{};
}

inline void FltMoog1Kernel::coefficients(const int32_t* draws, uint32_t n, Coefficients& c,
                                         uint32_t at) const {
  // A frame's work depends only on its two draws (frequency first) and the held inputs; the loop
  // runs without a branch, so the compiler can take two frames at a time.
  const double fHeld = freq, qHeld = q;
  for (uint32_t i = 0; i < n; ++i) {
    const double u = syFltJitterValue(draws[2 * i]);
    const float f = kroClamp(float(fHeld * (1.0 + kFreqJitter * u)), kSyFltMinFreq, 1.0f);
    const double u2 = syFltJitterValue(draws[2 * i + 1]);
    const float qj = kroClamp(float(qHeld + kQJitter * u2), 0.0f, 1.0f);

    const float p = float(double(f) * (kTuneA - kTuneB * double(f)));
    const float k = float(2.0 * double(p) - 1.0);
    const float t1 = float((1.0 - double(p)) * kTuneC);
    const float t2 = float(double(t1) * double(t1) + 12.0);
    const float r =
        float(double(qj) * (double(t2) + 6.0 * double(t1)) / (double(t2) - 6.0 * double(t1)));

    // The gain compensation below the cutoff where it sets in, 1 above it.
    const float a = float(double(f) * kInverseCompensationCutoff);
    const float h = float((1.0 - double(a)) * double(qj));
    const double hd = h;
    const double lift =
        1.0 + kCompensationGain * double(float((kCompensationShape - 2.0 * hd) * (hd * hd)));
    c.p[at + i] = p;
    c.k[at + i] = k;
    c.r[at + i] = r;
    c.gain[at + i] = double(f) > kCompensationCutoff ? 1.0 : lift;
  }
}

template <uint32_t kChannels>
void FltMoog1Kernel::run(const float* in, float* out, uint32_t numFrames, uint32_t stride,
                         OutputScale scale) {
  // The ladder's state lives in locals for the whole block: stored through the output pointer,
  // a member would have to be reloaded after every sample, and on the serial path at that.
  Ladder s[kChannels > 0 ? kChannels : 1];
  for (uint32_t ch = 0; ch < kChannels; ++ch) s[ch] = ladder[ch];
  const int32_t mode = type;

  // A chunk's draws come first, in their order (two a frame, frequency first), so that no call
  // interrupts the ladder. One channel's ladder is a serial chain that leaves the processor idle
  // most of the time: its coefficients are best computed frame by frame beside it. Two ladders
  // keep it busy: their coefficients are computed ahead for the chunk, two frames at a time.
  int32_t draws[2 * kChunk];
  Coefficients c;
  const double* P = c.p;
  const double* K = c.k;
  const double* R = c.r;
  const double* G = c.gain;
  for (uint32_t done = 0; done < numFrames;) {
    const uint32_t n = numFrames - done < kChunk ? numFrames - done : kChunk;
    rand15Fill(draws, 2 * n);
    if constexpr (kChannels == 2) coefficients(draws, n, c, 0);
    for (uint32_t i = 0; i < n; ++i, in += stride, out += stride) {
      if constexpr (kChannels != 2) coefficients(draws + 2 * i, 1, c, i);
      for (uint32_t ch = 0; ch < kChannels; ++ch)
        out[ch] = ladderStep(s[ch], in[ch], P[i], K[i], R[i], G[i], mode, scale);
    }
    done += n;
    // The last frame's coefficients stay readable as the kernel's.
    p = float(P[n - 1]);
    k = float(K[n - 1]);
    r = float(R[n - 1]);
  }
  for (uint32_t ch = 0; ch < kChannels; ++ch) ladder[ch] = s[ch];
}

template <uint32_t kChannels, uint32_t kLanes>
void FltMoog1Kernel::runLanes(const Lane* lanes, uint32_t numFrames) {
  // As run<kChannels>, with the lanes' ladders interleaved frame by frame. Each lane takes its
  // chunk's draws from its own stream and computes its coefficients ahead; the ladder steps of
  // a frame then follow lane after lane, independent chains the processor overlaps.
  Ladder s[kLanes][kChannels];
  int32_t mode[kLanes];
  OutputScale scale[kLanes];
  const float* in[kLanes];
  float* out[kLanes];
  for (uint32_t l = 0; l < kLanes; ++l) {
    for (uint32_t ch = 0; ch < kChannels; ++ch) s[l][ch] = lanes[l].kernel->ladder[ch];
    mode[l] = lanes[l].kernel->type;
    scale[l] = lanes[l].scale;
    in[l] = lanes[l].in;
    out[l] = lanes[l].out;
  }
  int32_t draws[2 * kChunk];
  Coefficients c[kLanes];
  for (uint32_t done = 0; done < numFrames;) {
    const uint32_t n = numFrames - done < kChunk ? numFrames - done : kChunk;
    for (uint32_t l = 0; l < kLanes; ++l) {
      rand15FillFrom(*lanes[l].stream, draws, 2 * n);
      lanes[l].kernel->coefficients(draws, n, c[l], 0);
    }
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t at = (done + i) * kChannels;
      // Unrolled, so that the ladders' states stay in registers as single ladders' do.
#pragma GCC unroll 8
      for (uint32_t l = 0; l < kLanes; ++l)
#pragma GCC unroll 2
        for (uint32_t ch = 0; ch < kChannels; ++ch)
          out[l][at + ch] = ladderStep(s[l][ch], in[l][at + ch], c[l].p[i], c[l].k[i], c[l].r[i],
                                       c[l].gain[i], mode[l], scale[l]);
    }
    done += n;
    for (uint32_t l = 0; l < kLanes; ++l) {
      FltMoog1Kernel& kernel = *lanes[l].kernel;
      kernel.p = float(c[l].p[n - 1]);
      kernel.k = float(c[l].k[n - 1]);
      kernel.r = float(c[l].r[n - 1]);
    }
  }
  for (uint32_t l = 0; l < kLanes; ++l)
    for (uint32_t ch = 0; ch < kChannels; ++ch) lanes[l].kernel->ladder[ch] = s[l][ch];
}

void FltMoog1Kernel::processBlocks(const Lane* lanes, uint32_t count, uint32_t numFrames,
                                   uint32_t channels) {
  if (numFrames == 0) return;
  using Run = void (*)(const Lane*, uint32_t);
  static constexpr Run kMono[kMaxLanes] = {runLanes<1, 1>, runLanes<1, 2>, runLanes<1, 3>,
                                           runLanes<1, 4>};
  static constexpr Run kStereo[kMaxLanes] = {runLanes<2, 1>, runLanes<2, 2>, runLanes<2, 3>,
                                             runLanes<2, 4>};
  for (uint32_t done = 0; done < count; done += kMaxLanes) {
    const uint32_t n = count - done < kMaxLanes ? count - done : kMaxLanes;
    (channels == 1 ? kMono : kStereo)[n - 1](lanes + done, numFrames);
  }
}

void FltMoog1Kernel::processBlock(const float* in, float* out, uint32_t numFrames, uint32_t channels,
                             OutputScale scale) {
  // Channels beyond the second are left as they are.
  if (numFrames == 1) {
    // One frame (the per-sample path): on the kernel's state, without a block's set-up.
    int32_t draws[2];
    rand15Fill(draws, 2);
    Coefficients c;
    coefficients(draws, 1, c, 0);
    p = float(c.p[0]);
    k = float(c.k[0]);
    r = float(c.r[0]);
    const uint32_t nc = channels < 2 ? channels : 2;
    for (uint32_t ch = 0; ch < nc; ++ch)
      out[ch] = ladderStep(ladder[ch], in[ch], c.p[0], c.k[0], c.r[0], c.gain[0], type, scale);
    return;
  }
  if (channels == 0) run<0>(in, out, numFrames, channels, scale);
  else if (channels == 1) run<1>(in, out, numFrames, channels, scale);
  else run<2>(in, out, numFrames, channels, scale);
}
