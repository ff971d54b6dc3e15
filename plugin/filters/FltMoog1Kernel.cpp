#include "filters/FltMoog1Kernel.h"

#include <array>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "dsp/CpuVectors.h"
#include "dsp/Numeric.h"
#include "dsp/Rand15.h"
#include "dsp/SyFltJitter.h"
#include "filters/FltMoog1Batches.h"
#include "filters/FltMoog1Tuning.h"

namespace {

using namespace fltmoog1;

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

// --- ladders as vector lanes ---------------------------------------------------------------------

static_assert(FltMoog1Kernel::kMaxVectors == 8, "the loops come in files of 1 to 4 and 5 to 8 vectors");

fltmoog1::Batch fltmoog1::batch(bool avx2, uint32_t vectors) {
#if defined(__x86_64__)
  if (avx2) return vectors <= 4 ? avx2Batch(vectors) : avx2WideBatch(vectors);
#else
  (void)avx2;  // only x86-64 has the AVX2 loops (CpuVectors::avx2 is false elsewhere)
#endif
  return vectors <= 4 ? sse2Batch(vectors) : sse2WideBatch(vectors);
}

bool FltMoog1Kernel::hasAvx2() { return CpuVectors::avx2(); }

void FltMoog1Kernel::processBlocks(const Lane* lanes, uint32_t count, uint32_t numFrames,
                                   uint32_t channels, Vectors vectors) {
  if (numFrames == 0 || count == 0) return;
  const bool avx2 = vectors != Vectors::kSse2 && hasAvx2();
  const uint32_t width = avx2 ? 4 : 2;
  // As few batches as the vectors allow, of even sizes (a small last batch would be a chain
  // with little beside it), a stereo lane's two ladders in one batch.
  const uint32_t most = width * kMaxVectors / channels;
  const uint32_t batches = (count + most - 1) / most;
  const uint32_t perBatch = (count + batches - 1) / batches;
  for (uint32_t done = 0; done < count; done += perBatch) {
    const uint32_t n = count - done < perBatch ? count - done : perBatch;
    const uint32_t vectorsUsed = (n * channels + width - 1) / width;
    fltmoog1::batch(avx2, vectorsUsed)(lanes + done, n, channels, numFrames);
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
