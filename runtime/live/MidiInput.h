// Live MIDI in through RtMidi (ALSA sequencer or JACK MIDI). RtMidi's own thread hands each
// channel message into a fixed single-producer single-consumer queue; the render thread takes
// them between buffers, so a message runs at the frame the render has reached when it is taken
// (within one buffer of its arrival). Nothing here runs Lua.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class RtMidiIn;

namespace plexa::live {

class MidiInput {
 public:
  struct Message {
    uint8_t status;
    uint8_t a;
    uint8_t b;
  };

  MidiInput();
  ~MidiInput();
  MidiInput(const MidiInput&) = delete;
  MidiInput& operator=(const MidiInput&) = delete;

  // The first input whose name contains `name` (any input when empty); false with a message.
  bool open(const std::string& name, std::string* error);
  const std::string& portName() const { return portName_; }
  // Render thread: the next waiting message, if any.
  bool take(Message* m);
  uint64_t dropped() const { return dropped_.load(); }

 private:
  static void arrived(double delta, std::vector<unsigned char>* bytes, void* self);

  static constexpr size_t kSize = 1024;
  std::unique_ptr<RtMidiIn> in_;
  std::string portName_;
  std::array<Message, kSize> queue_{};
  std::atomic<size_t> head_{0};
  std::atomic<size_t> tail_{0};
  std::atomic<uint64_t> dropped_{0};
};

}  // namespace plexa::live
