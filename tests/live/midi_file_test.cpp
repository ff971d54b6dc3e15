// Reading Standard MIDI Files: the tracks merged in time order through the tempo map, and the
// bound on what one file may hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../support/MidiFileBytes.h"
#include "live/MidiFile.h"

namespace plexa::live {
namespace {

using test::Bytes;
using test::midiFile;

TEST(MidiFile, TracksMergeInTimeOrderThroughEveryTracksTempoChanges) {
  // 100 ticks per quarter note. Track 1: 1 s per quarter from tick 0, 0.5 s from tick 200.
  // Track 3 changes it to 0.25 s at tick 300, which the other tracks' later ticks follow too.
  const Bytes tempoTrack = {0x00, 0xff, 0x51, 0x03, 0x0f, 0x42, 0x40,   // tick 0: 1,000,000 us
                            0x81, 0x48, 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20};  // tick 200: 500,000 us
  const Bytes notes = {0x64, 0x90, 60, 100,        // tick 100: note on, channel 1
                       0x64, 60, 0,                // tick 200, running status: velocity 0 is a note-off
                       0x00, 0xc0, 5,              // a program change: not bound
                       0x64, 0xb0, 7, 90,          // tick 300: controller 7
                       0x00, 0xf0, 0x01, 0xf7,     // system exclusive, which ends running status
                       0x64, 0x90, 64, 80};        // tick 400
  const Bytes others = {0x64, 0xe2, 0x00, 0x50,                   // tick 100: pitch bend, channel 3
                        0x81, 0x48, 0xff, 0x51, 0x03, 0x03, 0xd0, 0x90,  // tick 300: 250,000 us
                        0x64, 0x92, 67, 70};                     // tick 400
  std::vector<MidiMessage> got;
  std::string error;
  ASSERT_TRUE(parseMidi(midiFile(1, 100, {tempoTrack, notes, others}), &got, &error)) << error;
  using K = MidiMessage::Kind;
  // Seconds by hand: 100 ticks at 10 ms, then 100 at 10 ms, 100 at 5 ms, 100 at 2.5 ms. Ties go
  // by track.
  const std::vector<MidiMessage> want = {
      {1.0, K::NoteOn, 1, 60, 100}, {1.0, K::PitchBend, 3, 2048, 0}, {2.0, K::NoteOff, 1, 60, 0},
      {2.5, K::Control, 1, 7, 90},  {2.75, K::NoteOn, 1, 64, 80},     {2.75, K::NoteOn, 3, 67, 70},
  };
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < want.size(); ++k) {
    EXPECT_NEAR(got[k].seconds, want[k].seconds, 1e-12) << k;
    EXPECT_EQ(got[k].kind, want[k].kind) << k;
    EXPECT_EQ(got[k].channel, want[k].channel) << k;
    EXPECT_EQ(got[k].a, want[k].a) << k;
    EXPECT_EQ(got[k].b, want[k].b) << k;
  }
}

// A file may be as dense as it likes up to its own bound, which counts the messages and tempo
// changes of all its tracks together; one more is refused with a message about the file.
TEST(MidiFile, AFileBeyondItsBoundOfMessagesAndTempoChangesIsRefused) {
  const size_t tempos = 3;
  const size_t notes = kMidiFileMaxEvents - tempos + 1;
  Bytes tempoTrack;
  // Byte by byte: inserting a braced list into the empty track makes GCC 12 at -O3 warn falsely
  // (-Wstringop-overflow) of a write into a region of size 0.
  const uint8_t tempo[] = {0x00, 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20};
  for (size_t k = 0; k < tempos; ++k)
    for (uint8_t byte : tempo) tempoTrack.push_back(byte);
  Bytes track = {0x00, 0x90, 60, 100};
  track.reserve(notes * 3 + 4);
  for (size_t k = 1; k < notes; ++k) track.insert(track.end(), {0x00, 60, uint8_t(k % 2 ? 0 : 100)});
  std::vector<MidiMessage> got;
  std::string error;
  EXPECT_FALSE(parseMidi(midiFile(1, 480, {tempoTrack, track}), &got, &error));
  EXPECT_EQ(error, "the MIDI file holds more than 10000000 notes, controllers, pitch bends and tempo changes, "
                   "the most plexa plays from one file");
}

}  // namespace
}  // namespace plexa::live
