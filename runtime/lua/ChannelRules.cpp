// The classes whose channels follow the signal, from their compute steps: each loops over the
// channels of its signal input and writes the same channel of its output.
#include "lua/ChannelRules.h"

namespace plexa::lua {

namespace {

// The common shape: one signal input into one output, both named "smp".
ChannelRule signalThrough(std::string_view className) { return {className, {{{"smp"}, {"smp"}}}}; }

const std::vector<ChannelRule>& rules() {
  static const std::vector<ChannelRule> kRules = {
      // filters: shared coefficients, per-channel history
      signalThrough("SyModuleFltBiquadRBJ"),
      signalThrough("SyModuleFltMoog1"),
      signalThrough("SyModuleFlt303"),
      signalThrough("SyModuleFltPhaser6St"),
      signalThrough("SyModuleEQ3"),
      // shapers: a fixed curve per sample and channel
      signalThrough("SyModuleWSTanh"),
      signalThrough("SyModuleWSTanhAsym"),
      signalThrough("SyModuleWSSmoothStep"),
      signalThrough("SyModuleWSSin"),
      signalThrough("SyModuleWSHardClip"),
      signalThrough("SyModuleWSHardBounce"),
      {"SyModuleWSRingModulator", {{{"smp", "smp2"}, {"smp"}}}},
      // effects: a delay line per channel; the reverb reads a stereo input as left and right
      signalThrough("SyModuleDlySimple"),
      signalThrough("SyModuleDlyModulate"),
      signalThrough("SyModuleRevFreeverb"),
      // the compressor's side chain is averaged over its channels into one gain
      {"SyModuleDRCCompressor", {{{"smp"}, {"smp"}}, {{"smpctl"}, {}}}},
      // the amplifier scales each channel by the same channel of its control
      {"SyModuleVCA", {{{"smp", "cv"}, {"smp"}}}},
      // outputs that are stereo already: only their inputs' channels matter
      {"SyModuleMix4", {{{"smp1", "smp2", "smp3", "smp4"}, {}}}},
      {"SyModulePan", {{{"smp"}, {}}}},
      {"SyModuleOutFloatArray", {{{"smp"}, {}}}},
      {"SyModuleIO", {}, true},
  };
  return kRules;
}

}  // namespace

const ChannelRule* channelRule(std::string_view className) {
  for (const ChannelRule& r : rules())
    if (r.className == className) return &r;
  return nullptr;
}

}  // namespace plexa::lua
