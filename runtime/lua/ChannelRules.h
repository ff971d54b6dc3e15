// Which module classes carry every channel of their signal inputs through alike, so that the
// host's patch helpers (plexa.module, plexa.connect, plexa.chain, instruments, in Lua and in
// Python) can let a stereo signal stay stereo down a chain. Both hosts read this one table.
//
// A class's rule is a list of groups. The inputs of a group are read channel by channel (a mono
// input feeds both channels of the step); the outputs of a group carry, channel for channel, what
// the step made of those inputs. So the outputs of a group want as many channels as its widest
// input, and its inputs as many as the group carries (the ring modulator reads its second input
// at the channel index of its first). A group without outputs marks inputs whose channels matter
// to what the module makes (a mixer's inputs, the compressor's side chain) though the outputs do
// not follow them. A class not listed reads channel 0 of its inputs only (the oscillators, the
// envelope, the sequencer) or fixes its own output channels (the sample players).
#pragma once

#include <string_view>
#include <vector>

namespace plexa::lua {

struct ChannelGroup {
  std::vector<std::string_view> inputs;
  std::vector<std::string_view> outputs;
};

struct ChannelRule {
  std::string_view className;
  std::vector<ChannelGroup> groups;
  // The pass-through module: input k feeds output k, for every k (a group per pair).
  bool pairs = false;
};

// The rule of a class, or null for a class whose outputs never follow its inputs' channels.
const ChannelRule* channelRule(std::string_view className);

}  // namespace plexa::lua
