#include "effects/SyModuleDRCCompressor.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// name           mode            min      max     reset
constexpr PortSpec kInputs[] = {
    {"smp", SYPORT_MODE_SE, -1.0f, 1.0f, 0.0f},
    {"smpctl", SYPORT_MODE_SE, -1.0f, 1.0f, 0.0f},
    {"threshold", SYPORT_MODE_BE, 0.001f, 1.0f, 0.5f},
    {"ratio", SYPORT_MODE_BE, 1.0f, 100.0f, 4.0f},
    {"attackspd", SYPORT_MODE_BE, 0.1f, 500.0f, 2.0f},
    {"releasespd", SYPORT_MODE_BE, 0.1f, 500.0f, 2.0f},
    {"amount", SYPORT_MODE_BE, 0.0f, 1.0f, 1.0f},
};

// name   mode
constexpr OutputSpec kOutputs[] = {
    {"smp", SYPORT_MODE_SE},
    {"env", SYPORT_MODE_SE},
    {"gain", SYPORT_MODE_SE},
};

// pi / 32 as a 32-bit float: the window's angle step.
constexpr float kWindowStep = 0.098174773156642913818359375f;

// A parameter limited to the compute step's own range, which can be narrower than the input's
// declared one (the threshold stops at 0.01). A NaN passes, as it does through the inputs.
double limit(float x, double lo, double hi) { return x < lo ? lo : (x > hi ? hi : double(x)); }

// An output's value for a result y.
float output(const SyOutput* out, double y) {
  return float(y * double(out->level) + double(out->offset));
}

}  // namespace

float SyModuleDRCCompressor::rmsWindow[kHistorySize];

void SyModuleDRCCompressor::buildRmsWindow() {
  float angle = 0.0f;
  float sum = 0.0f;
  for (float& w : rmsWindow) {
    w = float(std::sin(double(angle)));
    sum = float(double(sum) + double(w));
    angle = float(double(angle) + double(kWindowStep));
  }
  const float scale = float(32.0 / double(sum));
  for (float& w : rmsWindow) w = float(double(w) * double(scale));
}

void SyModuleDRCCompressor::init() {
  SyModule::init();
  static_assert(syPortsAre(kInputs, {{kSmp, "smp"}, {kSmpCtl, "smpctl"}, {kThreshold, "threshold"},
                                     {kRatio, "ratio"}, {kAttackSpd, "attackspd"},
                                     {kReleaseSpd, "releasespd"}, {kAmount, "amount"}}));
  declareInputs(kInputs);
  static_assert(syPortsAre(kOutputs, {{kOutSmp, "smp"}, {kOutEnv, "env"}, {kOutGain, "gain"}}));
  declareOutputs(kOutputs);
  buildRmsWindow();
  for (float& h : history) h = 0.0f;
  historyIndex = 0;
  state = kIdle;
}

void SyModuleDRCCompressor::reset() {
  SyModule::reset();
  state = kIdle;
  progress = 0.0f;
}

float SyModuleDRCCompressor::rmsStep(float x) {
  history[historyIndex] = x;
  if (++historyIndex >= kHistorySize) historyIndex -= kHistorySize;

  // Newest first; the window's zero first tap means the newest value does not count yet. The sum
  // runs in 32-bit float, each product and partial sum rounded.
  float s = 0.0f;
  int32_t cell = historyIndex;
  for (int k = 0; k < kHistorySize; ++k) {
    cell = cell == 0 ? kHistorySize - 1 : cell - 1;
    const float v = history[cell];
    const float vv = float(double(v) * double(v));
    s = float(double(s) + double(float(double(vv) * double(rmsWindow[k]))));
  }
  return float(std::sqrt(double(s) * 0.03125));
}

void SyModuleDRCCompressor::doCalc(uint32_t) {
  const double attack = limit(inputs[kAttackSpd]->value[0], 0.1, 500.0);
  const double release = limit(inputs[kReleaseSpd]->value[0], 0.1, 500.0);
  const double ratio = limit(inputs[kRatio]->value[0], 1.0, 100.0);
  const double amount = limit(inputs[kAmount]->value[0], 0.0, 1.0);
  const double threshold = limit(inputs[kThreshold]->value[0], 0.01, 1.0);

  const float attackStep = float(1000.0 / (double(mixRate) * attack));
  const float releaseStep = float(1000.0 / (double(mixRate) * release));

  // Side chain: the channels' mean. No channels gives 0 x (1 / 0), a NaN that never exceeds the
  // threshold.
  const SyInput* ctl = inputs[kSmpCtl];
  float sum = 0.0f;
  for (uint32_t ch = 0; ch < ctl->numChannels; ++ch)
    sum = float(double(sum) + double(ctl->value[ch]));
  const double perChannel = ctl->numChannels > 0 ? 1.0 / double(ctl->numChannels)
                                                 : std::numeric_limits<double>::infinity();
  const float rms = rmsStep(float(double(sum) * perChannel));

  const bool above = threshold < double(rms);
  if (above && state == kIdle) {
    state = kAttack;
    progress = 0.0f;
    damp = float(1.0 / ((double(rms) / threshold) * ratio));
    std::printf("xxx comp rmsSmp=%f ratio=%f damp=%f\n", double(rms), ratio, double(damp));
  }

  // A run counts as over once its progress is past 1 or no number at all (a NaN speed or mix
  // rate), so that no state is held for ever.
  const double p = progress;
  double g = 1.0;
  if (state == kAttack) {
    g = p * double(damp) + (1.0 - p);
    progress = float(p + double(attackStep));
    if (!(progress <= 1.0f)) {
      if (above) {
        progress = 1.0f;  // hold at full compression
      } else {
        state = kRelease;
        progress = 0.0f;
      }
    }
  } else if (state == kRelease) {
    g = p + double(damp) * (1.0 - p);
    progress = float(p + double(releaseStep));
    if (!(progress <= 1.0f)) {
      state = kIdle;
      progress = 0.0f;
    }
  }

  const SyInput* smp = inputs[kSmp];
  SyOutput* out = outputs[kOutSmp];
  for (uint32_t i = 0; i < smp->numChannels; ++i) {
    const double v = smp->value[i];
    const float y = float(amount * double(float(g * v)) + (1.0 - amount) * v);
    out->value[i] = output(out, y);
  }
  outputs[kOutEnv]->value[0] = output(outputs[kOutEnv], rms);
  outputs[kOutGain]->value[0] = output(outputs[kOutGain], g);
}

PLEXA_CLASS_INFO(SyModuleDRCCompressor, plexa::methodTable(), plexa::constantTable())
