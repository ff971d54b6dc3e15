// A stream over a byte vector, 16-bit values low byte first, with a read position: the four
// operations the module records use. Reads past the end give 0, as a stream that has run dry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "abi/KRO_Object.h"

class ByteStream : public KRO_Object {
 public:
  uint32_t kroIsStream() override { return 1; }
  void kroStreamWriteI8(uint8_t v) override { bytes.push_back(v); }
  void kroStreamWriteI16(uint16_t v) override {
    bytes.push_back(uint8_t(v & 0xFF));
    bytes.push_back(uint8_t(v >> 8));
  }
  uint8_t kroStreamReadI8() override { return pos < bytes.size() ? bytes[pos++] : 0; }
  uint16_t kroStreamReadI16() override {
    const uint16_t lo = kroStreamReadI8();
    const uint16_t hi = kroStreamReadI8();
    return uint16_t(lo | (hi << 8));
  }

  std::vector<uint8_t> bytes;
  size_t pos = 0;
};
