// A Standard MIDI File read into channel messages at times in seconds: formats 0 and 1, division
// in ticks per quarter note, running status, the tempo map (every track's tempo events apply to
// all tracks, as format 1 has it). System exclusive and other meta events are skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plexa::live {

struct MidiMessage {
  enum class Kind { NoteOn, NoteOff, Control, PitchBend };
  double seconds;  // from the file's start, through the tempo map
  Kind kind;
  int channel;     // 1 ... 16
  int a;           // note or controller; pitch bend: -8192 ... 8191
  int b;           // velocity or value (0 for pitch bend)
};

// The most a file may hold: its size, and its channel messages and tempo changes together. The
// messages take sizeof(MidiMessage) each while a render plays them, so the bound keeps a file a
// few hundred megabytes at most; real files stay far below either.
constexpr size_t kMidiFileMaxBytes = size_t(256) << 20;
constexpr size_t kMidiFileMaxEvents = 10000000;

// Reads the file; on failure answers false with a clear message in *error. A note-on with
// velocity 0 is a note-off. The messages come in time order (ties: track, then file order).
bool readMidiFile(const std::string& path, std::vector<MidiMessage>* out, std::string* error);
bool parseMidi(const std::vector<uint8_t>& bytes, std::vector<MidiMessage>* out, std::string* error);

}  // namespace plexa::live
