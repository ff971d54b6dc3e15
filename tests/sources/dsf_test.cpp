// The band-limited saw: the frequency clamp, the DSF terms, the restart on sync, and the spectrum
// of the settled output measured with a DFT: every harmonic below half the mix rate at the
// amplitude the train and the integrator give it, and nothing at any other frequency.
#include <cmath>
#include <complex>
#include <limits>

#include "SourceFixture.h"
#include "sources/SyModuleOscSawDSFBLIT.h"

namespace {

using Saw = SyModuleOscSawDSFBLIT;

class DsfTest : public SourceFixture {
 protected:
  Saw* saw(float pitch, float mixRate = 8000.0f) {
    Saw* m = make<Saw>(mixRate);
    set(m, "pitch", pitch);
    return m;
  }
};

struct ClampCase {
  const char* name;
  float pitch;
  float playsAs;  // the pitch whose render it equals
  double frequency;
};
void PrintTo(const ClampCase& c, std::ostream* os) { *os << c.name; }

// Below 10 Hz, negative or NaN: 10 Hz; above half the mix rate: half the mix rate.
class DsfClampTest : public DsfTest, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(DsfClampTest, PlaysAtTheClampedFrequency) {
  const ClampCase c = GetParam();
  Saw* a = saw(c.pitch);
  Saw* b = saw(c.playsAs);
  const std::vector<float> ra = renderSamples(a, 1000);
  const std::vector<float> rb = renderSamples(b, 1000);
  EXPECT_EQ(a->kernel.inc, c.frequency / 8000.0);
  for (size_t k = 0; k < ra.size(); ++k) ASSERT_EQ(ra[k], rb[k]) << k;
}

INSTANTIATE_TEST_SUITE_P(Pitches, DsfClampTest,
                         ::testing::Values(ClampCase{"Five", 5.0f, 10.0f, 10.0},
                                           ClampCase{"Minus440", -440.0f, 10.0f, 10.0},
                                           ClampCase{"NaN", std::numeric_limits<float>::quiet_NaN(),
                                                     10.0f, 10.0},
                                           ClampCase{"Above4000", 5000.0f, 4000.0f, 4000.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// With a table of k x 10 Hz at note k, note 12.5 is 125 Hz; note -12.5 is -125 Hz, which the
// clamp then lifts to 10 Hz.
TEST_F(DsfTest, ANoteIsLookedUpBeforeTheClamp) {
  StandInFloatArray table(128);
  for (uint32_t k = 0; k < 128; ++k) table.storage[k] = float(k) * 10.0f;
  for (const auto& [note, frequency] : {std::pair{12.5f, 125.0}, std::pair{-12.5f, 10.0}}) {
    Saw* m = saw(note);
    m->setFreqTable(&table);
    m->setEnableLinear(1);
    step(m);
    EXPECT_EQ(m->kernel.inc, frequency / 8000.0) << note;
  }
}

TEST_F(DsfTest, At440And8000TheTrainHasTenTerms) {
  Saw* m = saw(440.0f);
  step(m);
  EXPECT_NEAR(m->kernel.period, 200.0 / 11.0, 1e-12);  // 18.1818...
  EXPECT_EQ(m->kernel.numTerms, 10.0);                 // the constant term and harmonics 1 ... 9
  EXPECT_NEAR(m->kernel.ratio, std::pow(0.5, 0.11), 1e-15);
  EXPECT_NEAR(m->kernel.ratioPow, std::pow(0.5, 1.1), 1e-15);
}

// At half the mix rate N = 2 and M = 2: the train is its one harmonic, 0.25 cos(2 pi x) (rho = 0.5
// over N = 2), read at x = 0, 0.5, 0, ... and moved by the phase input.
TEST_F(DsfTest, AtHalfTheMixRateTheTrainIsASingleCosine) {
  for (const float d : {0.0f, 0.125f}) {
    Saw* m = saw(5000.0f);
    set(m, "phase", d);
    for (int k = 0; k < 8; ++k) {
      step(m);
      EXPECT_EQ(m->kernel.period, 2.0);
      EXPECT_EQ(m->kernel.numTerms, 2.0);
      const double x = double(d) + 0.5 * (k % 2);
      EXPECT_NEAR(m->kernel.v, 0.25 * std::cos(6.283185307179586 * x), 1e-12) << d << " " << k;
    }
    EXPECT_EQ(m->kernel.phase, 0.0);  // the phase input leaves the kept phase alone
  }
}

// After a restart the step sees phase 0 and an empty integrator: y = v / 2 with
// v = sum_{k<M} rho^k / N - P, so smp = -2 v. With P = 0.055, N = 200/11, M = 10,
// rho = 0.5^0.11 (python3, from the series): -0.6893684266698086.
TEST_F(DsfTest, ASyncPulseMidCycleStartsANewRampAtOnce) {
  Saw* m = saw(440.0f);
  Saw* fresh = saw(440.0f);
  renderSamples(m, 9);  // half way through the first cycle of about 18 samples
  set(m, "sync", 0.5f);
  const float restarted = step(m);
  EXPECT_NEAR(restarted, -0.6893684266698086, 1e-6);
  EXPECT_EQ(restarted, step(fresh));
  EXPECT_EQ(m->outputs[1]->value[0], 0.5f);  // no wrap in this step: the pulse passed on
  set(m, "sync", 0.0f);
  const std::vector<float> after = renderSamples(m, 200);
  const std::vector<float> expected = renderSamples(fresh, 200);
  for (size_t k = 0; k < after.size(); ++k) ASSERT_EQ(after[k], expected[k]) << k;
}

TEST_F(DsfTest, BlockEvaluationAndResetAgreeWithAFreshPerSampleRender) {
  Saw* a = saw(440.0f);
  Saw* b = saw(440.0f);
  const std::vector<float> perSample = renderSamples(a, 300);
  const std::vector<float> block = renderBlocks(b, 300, 300);
  for (size_t k = 0; k < perSample.size(); ++k) ASSERT_EQ(block[k], perSample[k]) << k;
  a->reset();
  const std::vector<float> again = renderSamples(a, 300);
  for (size_t k = 0; k < perSample.size(); ++k) ASSERT_EQ(again[k], perSample[k]) << k;
}

struct SpectrumCase {
  const char* name;
  float pitch;
  float mixRate;
  int window;  // a whole number of periods
};
void PrintTo(const SpectrumCase& c, std::ostream* os) { *os << c.name; }

class DsfSpectrumTest : public DsfTest, public ::testing::WithParamInterface<SpectrumCase> {};

// The train's harmonic k has amplitude rho^k / N for k = 1 ... M - 1; the integrator
// y = b0 (v + v[n-1]) - a1 y[n-1] scales it by |b0 (1 + z) / (1 + a1 z)|, z = e^{-i w}, and the
// output by 4. Over a window of whole periods the DFT shows each harmonic at its own bin and,
// since the train is band-limited, nothing in between: an alias of a harmonic above half the mix
// rate would land there. The DC bin is left out: the integrator's gain of about 1600 there lifts
// the rounding of the phase to 32 bits to some 1e-5.
TEST_P(DsfSpectrumTest, HarmonicsUpToHalfTheMixRateAndNothingElse) {
  const SpectrumCase c = GetParam();
  Saw* m = saw(c.pitch, c.mixRate);
  renderSamples(m, 40000);  // the integrator's transient decays as 0.999372^n
  const std::vector<float> w = renderSamples(m, c.window);

  const double P = double(c.pitch) / double(c.mixRate);
  const double N = 1.0 / P;
  const int M = int(std::floor(N / 2.0)) + 1;
  const double rho = std::pow(0.5, 2.0 * P);
  const double thetaC = std::atan(3.141592653589793 * 0.0001);
  const double a1 = -(1.0 - thetaC) / (1.0 + thetaC);
  const int binsPerHarmonic = int(std::lround(c.window * P));
  const double pi2 = 6.283185307179586;

  int harmonics = 0;
  for (int b = 1; b <= c.window / 2; ++b) {
    std::complex<double> X = 0.0;
    for (int n = 0; n < c.window; ++n)
      X += double(w[size_t(n)]) * std::polar(1.0, -pi2 * double(b) * n / c.window);
    const double amplitude = 2.0 * std::abs(X) / c.window;
    const int k = b / binsPerHarmonic;
    if (b % binsPerHarmonic == 0 && k < M) {
      const std::complex<double> z = std::polar(1.0, -pi2 * k * P);
      const double expected =
          4.0 * std::pow(rho, k) / N * std::abs(0.5 * (1.0 + z) / (1.0 + a1 * z));
      EXPECT_NEAR(amplitude, expected, 1e-4 * expected) << "harmonic " << k;
      ++harmonics;
    } else {
      EXPECT_LT(amplitude, 1e-5) << "bin " << b;
    }
  }
  EXPECT_EQ(harmonics, M - 1);
}

// 440 Hz at 8000 Hz: harmonics 1 ... 9 (the 9th at 3960 Hz), 11 periods in 200 samples; at
// 48000 Hz: 1 ... 54 (23760 Hz), 11 periods in 1200 samples; 3000 Hz at 8000 Hz: N = 8/3, M = 2,
// a single harmonic, 3 periods in 8 samples.
INSTANTIATE_TEST_SUITE_P(Rates, DsfSpectrumTest,
                         ::testing::Values(SpectrumCase{"A440At8000", 440.0f, 8000.0f, 200},
                                           SpectrumCase{"A440At48000", 440.0f, 48000.0f, 1200},
                                           SpectrumCase{"OneHarmonic3000At8000", 3000.0f, 8000.0f,
                                                        8}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
