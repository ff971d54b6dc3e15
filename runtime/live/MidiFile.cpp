#include "live/MidiFile.h"

#include <algorithm>
#include <fstream>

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

// One track read an event at a time. The file is read twice this way: once to check every
// track and collect the tempo map, once to merge the tracks' messages in time order straight
// into the result, so that nothing but the result grows with the number of messages.
struct Track {
  Reader r;
  uint32_t number;  // from 1, for messages
  uint64_t tick = 0;
  uint8_t status = 0;
};

enum class Step { Message, Tempo, End, Bad };

Step next(Track& t, MidiMessage* m, uint32_t* micros, std::string* error) {
  Reader& tr = t.r;
  auto bad = [&](const char* what) {
    *error = "track " + std::to_string(t.number) + " of the MIDI file: " + what;
    return Step::Bad;
  };
  while (tr.at < tr.end) {
    uint32_t delta = 0;
    if (!tr.vlq(&delta)) return bad("a delta time is cut short");
    t.tick += delta;
    if (!tr.has(1)) return bad("an event is cut short");
    const uint8_t first = tr.bytes[tr.at];
    if (first == 0xff) {
      ++tr.at;
      if (!tr.has(1)) return bad("a meta event is cut short");
      const uint8_t type = tr.bytes[tr.at++];
      uint32_t n = 0;
      if (!tr.vlq(&n) || !tr.has(n)) return bad("a meta event is cut short");
      if (type == 0x51 && n == 3) {
        *micros = tr.be(3);
        if (*micros == 0) return bad("a tempo of 0 microseconds per quarter note");
        return Step::Tempo;
      }
      tr.at += n;
      if (type == 0x2f) break;  // end of track
      continue;
    }
    if (first == 0xf0 || first == 0xf7) {
      ++tr.at;
      uint32_t n = 0;
      if (!tr.vlq(&n) || !tr.has(n)) return bad("a system exclusive message is cut short");
      tr.at += n;
      t.status = 0;
      continue;
    }
    if (first & 0x80) {
      t.status = first;
      ++tr.at;
    } else if (t.status == 0) {
      return bad("a data byte without a status (running status before any)");
    }
    const uint8_t kind = t.status & 0xf0;
    const int channel = (t.status & 0x0f) + 1;
    const int size = kind == 0xc0 || kind == 0xd0 ? 1 : 2;
    if (!tr.has(size_t(size))) return bad("a channel message is cut short");
    const int a = tr.bytes[tr.at++] & 0x7f;
    const int b = size == 2 ? tr.bytes[tr.at++] & 0x7f : 0;
    *m = {0, MidiMessage::Kind::NoteOn, channel, a, b};
    if (kind == 0x90 && b > 0) m->kind = MidiMessage::Kind::NoteOn;
    else if (kind == 0x80 || kind == 0x90) m->kind = MidiMessage::Kind::NoteOff;
    else if (kind == 0xb0) m->kind = MidiMessage::Kind::Control;
    else if (kind == 0xe0) *m = {0, MidiMessage::Kind::PitchBend, channel, (b << 7 | a) - 8192, 0};
    else continue;  // program change, aftertouch: not bound
    return Step::Message;
  }
  tr.at = tr.end;
  return Step::End;
}

struct Tempo {
  uint64_t tick;
  uint32_t microsPerQuarter;
};

// A track's next message waiting to be merged.
struct Head {
  uint64_t tick;
  uint32_t track;
  MidiMessage message;
};

// The next message of a track (tempo events are in the tempo map already); false at its end.
bool headOf(Track& t, uint32_t index, Head* h) {
  uint32_t micros = 0;
  std::string unused;
  for (;;) {
    const Step s = next(t, &h->message, &micros, &unused);
    if (s == Step::Message) {
      h->tick = t.tick;
      h->track = index;
      return true;
    }
    if (s != Step::Tempo) return false;
  }
}

}  // namespace

bool parseMidi(const std::vector<uint8_t>& bytes, std::vector<MidiMessage>* out, std::string* error) {
  out->clear();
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
  const uint32_t trackCount = r.be(2);
  const uint32_t division = r.be(2);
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
  // First pass: every track checked, the tempo map collected, the messages counted.
  std::vector<Track> tracks;
  std::vector<Tempo> tempos;
  size_t messages = 0;
  for (uint32_t t = 0; t < trackCount; ++t) {
    if (!r.has(8)) {
      *error = "the MIDI file ends before track " + std::to_string(t + 1) + " of " + std::to_string(trackCount);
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
      --t;
      continue;
    }
    const Track track{Reader{bytes, r.at, r.at + length}, t + 1};
    r.at += length;
    Track scan = track;
    MidiMessage m{};
    uint32_t micros = 0;
    for (Step s; (s = next(scan, &m, &micros, error)) != Step::End;) {
      if (s == Step::Bad) return false;
      if (messages + tempos.size() >= kMidiFileMaxEvents) {
        *error = "the MIDI file holds more than " + std::to_string(kMidiFileMaxEvents) +
                 " notes, controllers, pitch bends and tempo changes, the most plexa plays from one file";
        return false;
      }
      if (s == Step::Tempo) tempos.push_back({scan.tick, micros});
      else ++messages;
    }
    tracks.push_back(track);
  }
  // A tempo change applies from its own tick on, also to messages of earlier tracks at that
  // tick; among changes at one tick the last in track and file order wins.
  std::stable_sort(tempos.begin(), tempos.end(), [](const Tempo& x, const Tempo& y) { return x.tick < y.tick; });

  // Second pass: the tracks merged, earliest tick first, ties by track and then file order.
  auto later = [](const Head& x, const Head& y) { return x.tick != y.tick ? x.tick > y.tick : x.track > y.track; };
  std::vector<Head> heads;
  for (uint32_t k = 0; k < tracks.size(); ++k) {
    Head h;
    if (headOf(tracks[k], k, &h)) heads.push_back(h);
  }
  std::make_heap(heads.begin(), heads.end(), later);
  out->reserve(messages);
  // Seconds through the tempo map: each segment's ticks at its tempo (120 bpm until the first).
  double seconds = 0;
  uint64_t lastTick = 0;
  double secondsPerTick = 500000.0 / (double(division) * 1e6);
  size_t tempo = 0;
  while (!heads.empty()) {
    std::pop_heap(heads.begin(), heads.end(), later);
    Head& h = heads.back();
    for (; tempo < tempos.size() && tempos[tempo].tick <= h.tick; ++tempo) {
      seconds += double(tempos[tempo].tick - lastTick) * secondsPerTick;
      lastTick = tempos[tempo].tick;
      secondsPerTick = double(tempos[tempo].microsPerQuarter) / (double(division) * 1e6);
    }
    seconds += double(h.tick - lastTick) * secondsPerTick;
    lastTick = h.tick;
    h.message.seconds = seconds;
    out->push_back(h.message);
    if (headOf(tracks[h.track], h.track, &h)) std::push_heap(heads.begin(), heads.end(), later);
    else heads.pop_back();
  }
  return true;
}

bool readMidiFile(const std::string& path, std::vector<MidiMessage>* out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot open the MIDI file " + path;
    return false;
  }
  // Read in pieces up to the bound, and no further than the first piece when it is no MIDI file:
  // a device or a huge file named by mistake is refused, not read into memory whole.
  std::vector<uint8_t> bytes;
  char piece[1 << 16];
  while (in.read(piece, sizeof piece) || in.gcount() > 0) {
    bytes.insert(bytes.end(), piece, piece + in.gcount());
    if (bytes.size() >= 4 && (bytes[0] != 'M' || bytes[1] != 'T' || bytes[2] != 'h' || bytes[3] != 'd')) break;
    if (bytes.size() > kMidiFileMaxBytes) {
      *error = path + ": the MIDI file is larger than " + std::to_string(kMidiFileMaxBytes >> 20) +
               " MB, the most plexa reads";
      return false;
    }
  }
  if (in.bad()) {
    *error = "cannot read the MIDI file " + path;
    return false;
  }
  if (!parseMidi(bytes, out, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

}  // namespace plexa::live
