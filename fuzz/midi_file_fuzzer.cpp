// A coverage-guided fuzzer of the Standard MIDI File reader (`plexa render --midi`): the input is
// the file, read through its public entry point as the host reads a user's file. A file is either
// refused with a message, or read into messages that keep the reader's promises: in time order
// from zero, finite times, channels 1 to 16, data bytes in their ranges. Anything else, and every
// sanitizer report, is a finding.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "MemoryFile.h"
#include "live/MidiFile.h"

namespace {

using plexa::live::MidiMessage;

[[noreturn]] void finding(const char* what, size_t index) {
  std::fprintf(stderr, "plexa midi fuzzer: %s (message %zu)\n", what, index);
  std::abort();
}

bool inRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemoryFile file;
  file.set(data, size);
  std::vector<MidiMessage> messages;
  std::string error;
  if (!plexa::live::readMidiFile(file.path(), &messages, &error)) {
    if (error.empty()) finding("a file was refused without a message", 0);
    return 0;
  }
  double last = 0;
  for (size_t i = 0; i < messages.size(); ++i) {
    const MidiMessage& m = messages[i];
    if (!std::isfinite(m.seconds) || m.seconds < 0) finding("a time that is negative or not finite", i);
    if (m.seconds < last) finding("messages out of time order", i);
    last = m.seconds;
    if (!inRange(m.channel, 1, 16)) finding("a channel outside 1 ... 16", i);
    switch (m.kind) {
      case MidiMessage::Kind::NoteOn:
        if (!inRange(m.a, 0, 127) || !inRange(m.b, 1, 127)) finding("a note-on's note or velocity", i);
        break;
      case MidiMessage::Kind::NoteOff:
      case MidiMessage::Kind::Control:
        if (!inRange(m.a, 0, 127) || !inRange(m.b, 0, 127)) finding("a data byte outside 0 ... 127", i);
        break;
      case MidiMessage::Kind::PitchBend:
        if (!inRange(m.a, -8192, 8191) || m.b != 0) finding("a pitch bend outside -8192 ... 8191", i);
        break;
      default:
        finding("a message of no known kind", i);
    }
  }
  return 0;
}
