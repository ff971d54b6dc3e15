/*
 * Turns the bytes of a MIDI file into one list of channel messages stamped in seconds. parseMidi
 * walks the chunks with one bounded Reader and each track with a second, collecting messages and
 * tempo changes as Timed events in absolute ticks. It then sorts them across tracks and walks them
 * once, turning ticks into seconds at the tempo in force. readMidiFile loads the file and puts the
 * path in front of a parse error.
 */
#include "live/MidiFile.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

namespace plexa::live {

namespace {

struct Reader {
  const std::vector<uint8_t>& bytes;
  size_t at;
  size_t end;

  bool has(size_t n) const { return at + n <= end; }
  // Reads n bytes, most significant first, and moves past them: 01 e0 gives 480. It checks no
  // bounds, so callers ask has() first.
  uint32_t be(int n) {
    uint32_t v = 0;
    for (int k = 0; k < n; ++k) v = (v << 8) | bytes[at++];
    return v;
  }
  // A variable-length quantity: at most 4 bytes of 7 bits.
  bool vlq(uint32_t* v) {
    *v = 0;
    // Bytes 81 48 give 1 << 7 | 72 = 200; the clear top bit of the second ends the number. Four
    // bytes that all have the top bit set fail.
    for (int k = 0; k < 4; ++k) {
      if (!has(1)) return false;
      const uint8_t c = bytes[at++];
      *v = (*v << 7) | (c & 0x7f);
      if ((c & 0x80) == 0) return true;
    }
    return false;
  }
};

struct Timed {
  uint64_t tick;
  int track;
  size_t order;
  bool tempo;
  uint32_t microsPerQuarter;
  MidiMessage message;
};

}  // namespace

bool parseMidi(const std::vector<uint8_t>& bytes, std::vector<MidiMessage>* out, std::string* error) {
  Reader r{bytes, 0, bytes.size()};
  if (!r.has(14) || r.be(4) != 0x4d546864) {
    *error = "not a Standard MIDI File (no MThd header)";
    return false;
  }
  const uint32_t headerLength = r.be(4);
  if (headerLength < 6 || !r.has(headerLength)) {
    *error = "the MIDI file's header is cut short";
    return false;
  }
  const uint32_t format = r.be(2);
  const uint32_t tracks = r.be(2);
  const uint32_t division = r.be(2);
  // The header may be longer than the six bytes read above; the rest is skipped so that the first
  // chunk is found.
  r.at += headerLength - 6;
  if (format > 1) {
    *error = "MIDI file format " + std::to_string(format) + " is not supported (only 0 and 1)";
    return false;
  }
  if (division & 0x8000) {
    *error = "MIDI files timed in SMPTE frames are not supported (only ticks per quarter note)";
    return false;
  }
  if (division == 0) {
    *error = "the MIDI file gives 0 ticks per quarter note";
    return false;
  }
  std::vector<Timed> events;
  size_t order = 0;
  for (uint32_t t = 0; t < tracks; ++t) {
    if (!r.has(8)) {
      *error = "the MIDI file ends before track " + std::to_string(t + 1) + " of " + std::to_string(tracks);
      return false;
    }
    const uint32_t id = r.be(4);
    const uint32_t length = r.be(4);
    if (!r.has(length)) {
      *error = "track " + std::to_string(t + 1) + " of the MIDI file is cut short";
      return false;
    }
    if (id != 0x4d54726b) {  // not MTrk: a chunk of another kind, skipped
      r.at += length;
      // A foreign chunk does not count toward the tracks. At t = 0 this wraps, and the loop's ++t
      // brings it back to 0.
      --t;
      continue;
    }
    // tr ends with the chunk, so a damaged event fails there instead of running into the next
    // track. r moves past the chunk at once, whatever tr leaves unread.
    Reader tr{bytes, r.at, r.at + length};
    r.at += length;
    uint64_t tick = 0;
    uint8_t status = 0;
    auto bad = [&](const char* what) {
      *error = std::string("track ") + std::to_string(t + 1) + " of the MIDI file: " + what;
      return false;
    };
    while (tr.at < tr.end) {
      uint32_t delta = 0;
      if (!tr.vlq(&delta)) return bad("a delta time is cut short");
      tick += delta;
      if (!tr.has(1)) return bad("an event is cut short");
      // Only peeked at, because under running status this byte is already data. After 90 3c 64,
      // the bytes 00 40 64 are a delta of 0 and a second note-on, note 64 with velocity 100.
      uint8_t first = tr.bytes[tr.at];
      if (first == 0xff) {
        ++tr.at;
        if (!tr.has(1)) return bad("a meta event is cut short");
        const uint8_t type = tr.bytes[tr.at++];
        uint32_t n = 0;
        if (!tr.vlq(&n) || !tr.has(n)) return bad("a meta event is cut short");
        if (type == 0x51 && n == 3) {
          const uint32_t micros = tr.be(3);
          if (micros == 0) return bad("a tempo of 0 microseconds per quarter note");
          events.push_back({tick, int(t), order++, true, micros, {}});
        } else {
          tr.at += n;
        }
        if (type == 0x2f) break;  // end of track
        continue;
      }
      if (first == 0xf0 || first == 0xf7) {
        ++tr.at;
        uint32_t n = 0;
        if (!tr.vlq(&n) || !tr.has(n)) return bad("a system exclusive message is cut short");
        tr.at += n;
        status = 0;
        continue;
      }
      if (first & 0x80) {
        status = first;
        ++tr.at;
      } else if (status == 0) {
        return bad("a data byte without a status (running status before any)");
      }
      const uint8_t kind = status & 0xf0;
      const int channel = (status & 0x0f) + 1;
      const int size = kind == 0xc0 || kind == 0xd0 ? 1 : 2;
      if (!tr.has(size_t(size))) return bad("a channel message is cut short");
      const int a = tr.bytes[tr.at++] & 0x7f;
      const int b = size == 2 ? tr.bytes[tr.at++] & 0x7f : 0;
      // Pitch bend joins two 7-bit halves, b the high one: a = 0 with b = 64 gives 8192 - 8192 =
      // 0, and 127 with 127 gives 8191.
      MidiMessage m{0, MidiMessage::Kind::NoteOn, channel, a, b};
      if (kind == 0x90 && b > 0) m.kind = MidiMessage::Kind::NoteOn;
      else if (kind == 0x80 || kind == 0x90) m.kind = MidiMessage::Kind::NoteOff;
      else if (kind == 0xb0) m.kind = MidiMessage::Kind::Control;
      else if (kind == 0xe0) m = {0, MidiMessage::Kind::PitchBend, channel, (b << 7 | a) - 8192, 0};
      else continue;  // program change, aftertouch: not bound
      events.push_back({tick, int(t), order++, false, 0, m});
    }
  }
  std::stable_sort(events.begin(), events.end(), [](const Timed& x, const Timed& y) {
    if (x.tick != y.tick) return x.tick < y.tick;
    if (x.tempo != y.tempo) return x.tempo;  // a tempo change applies from its own tick on
    return x.track != y.track ? x.track < y.track : x.order < y.order;
  });
  // Seconds through the tempo map: each segment's ticks at its tempo (120 bpm until the first).
  double seconds = 0;
  uint64_t lastTick = 0;
  double secondsPerTick = 500000.0 / (double(division) * 1e6);
  // Cleared only here, so a failed parse leaves the caller's list as it was.
  out->clear();
  // With 480 ticks per quarter, 960 ticks at the starting tempo take 1 s. If a tempo of 250000
  // microseconds stands at tick 960, a note at tick 1440 adds 480 ticks at half the length, 0.25
  // s, and lands at 1.25 s.
  for (const Timed& e : events) {
    seconds += double(e.tick - lastTick) * secondsPerTick;
    lastTick = e.tick;
    if (e.tempo) {
      secondsPerTick = double(e.microsPerQuarter) / (double(division) * 1e6);
      continue;
    }
    MidiMessage m = e.message;
    m.seconds = seconds;
    out->push_back(m);
  }
  return true;
}

bool readMidiFile(const std::string& path, std::vector<MidiMessage>* out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot open the MIDI file " + path;
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!parseMidi(bytes, out, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

}  // namespace plexa::live
