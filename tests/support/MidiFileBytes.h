// Standard MIDI Files built byte by byte for tests: a header and tracks from their event bytes.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace plexa::test {

using Bytes = std::vector<uint8_t>;

inline void appendBigEndian(Bytes* b, uint32_t v, int n) {
  for (int k = n - 1; k >= 0; --k) b->push_back(uint8_t(v >> (8 * k)));
}

// A file of these track bodies (delta times and events, each track without its end-of-track
// event, which is added).
inline Bytes midiFile(uint32_t format, uint32_t division, const std::vector<Bytes>& tracks) {
  Bytes b = {'M', 'T', 'h', 'd'};
  appendBigEndian(&b, 6, 4);
  appendBigEndian(&b, format, 2);
  appendBigEndian(&b, uint32_t(tracks.size()), 2);
  appendBigEndian(&b, division, 2);
  for (const Bytes& t : tracks) {
    b.insert(b.end(), {'M', 'T', 'r', 'k'});
    appendBigEndian(&b, uint32_t(t.size() + 4), 4);
    b.insert(b.end(), t.begin(), t.end());
    b.insert(b.end(), {0x00, 0xff, 0x2f, 0x00});
  }
  return b;
}

// One track of n running-status messages on a channel (1 ... 16), `delta` ticks apart: note-ons
// of note 60 ... 83 in turn, every second one with velocity 0 (a note-off).
inline Bytes runningNotes(size_t n, uint8_t delta, int channel) {
  Bytes t = {0x00, uint8_t(0x90 | (channel - 1))};
  t.reserve(3 * n + 2);
  for (size_t k = 0; k < n; ++k) {
    if (k > 0) t.push_back(delta);
    t.push_back(uint8_t(60 + k / 2 % 24));
    t.push_back(k % 2 == 0 ? 100 : 0);
  }
  return t;
}

inline void writeBytes(const std::string& path, const Bytes& b) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

}  // namespace plexa::test
