/*
 * A growable byte buffer in memory with one cursor, offset_, shared by reads and writes. Typed
 * writes pass through writeUnsigned to writeBytes, which grows the block through reserve; typed
 * reads mirror that through readUnsigned and readBytes. The methods keep offset_ <= size <=
 * capacity_, so size - offset_ never wraps below zero. To read back what was just written, seek
 * back first.
 */
#include "builtins/HostMemoryStream.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "builtins/HostString.h"

namespace plexa::runtime {

HostMemoryStream::HostMemoryStream() : capacity_(0), offset_(0), byteOrder_(kLittleEndian), error_(kErrorNone) {
  value = 0;
  size = 0;
  word0 = 0;
  bytes = nullptr;
  word1 = 0;
}

// The block comes from realloc in reserve, so free must release it.
HostMemoryStream::~HostMemoryStream() {
  std::free(bytes);
  bytes = nullptr;
  size = capacity_ = offset_ = 0;
}

// Empties the stream but keeps a block that is already large enough; count only reserves room, and
// size stays 0 until something is written.
uint32_t HostMemoryStream::kroArrayAlloc(uint32_t count, uint32_t, uint32_t, uint32_t) {
  size = 0;
  offset_ = 0;
  error_ = kErrorNone;
  return reserve(count) ? 1 : 0;
}

// Every value but kLittleEndian selects big-endian. The change affects later numeric reads and
// writes, not bytes already stored.
void HostMemoryStream::kroStreamSetByteOrder(uint32_t order) {
  byteOrder_ = order == kLittleEndian ? kLittleEndian : kBigEndian;
}

// Modes 0, 1 and 2 count from the start, the cursor and the end; another mode leaves the cursor
// alone. The sum is made in 64 bits and clamped to 0 ... size: with size 10 and the cursor at 4,
// mode 1 and -6 gives 0, mode 2 and +5 gives 10.
void HostMemoryStream::kroStreamSeek(int32_t offset, uint32_t mode) {
  int64_t base = 0;
  switch (mode) {
    case 0: base = 0; break;
    case 1: base = offset_; break;
    case 2: base = size; break;
    default: return;
  }
  const int64_t target = base + offset;
  offset_ = target < 0 ? 0 : target > int64_t(size) ? size : uint32_t(target);
}

// Makes room without changing size. From a capacity of 64, a need of 65 grows to 128 and a need of
// 200 to exactly 200, with kMaxSize as the ceiling.
bool HostMemoryStream::reserve(uint64_t needed) {
  if (needed <= capacity_) return true;
  if (needed > kMaxSize) return false;
  // Doubling keeps a record written byte by byte from reallocating at every byte.
  uint64_t grown = capacity_ < 64 ? 64 : uint64_t(capacity_) * 2;
  if (grown < needed) grown = needed;
  if (grown > kMaxSize) grown = kMaxSize;
  void* memory = std::realloc(bytes, size_t(grown));
  // After a failed realloc the old block is still valid, so bytes is replaced only on success.
  if (memory == nullptr) return false;
  bytes = static_cast<uint8_t*>(memory);
  capacity_ = uint32_t(grown);
  return true;
}

// Overwrites at the cursor and extends size only when the write passes the old end. On failure the
// contents and cursor stay as they were. The sum is taken in 64 bits so that it cannot wrap before
// reserve checks it.
bool HostMemoryStream::writeBytes(const void* in, uint32_t count) {
  if (count == 0) return true;
  if (!reserve(uint64_t(offset_) + count)) {
    error_ = kErrorNoMemory;
    return false;
  }
  std::memcpy(bytes + offset_, in, count);
  offset_ += count;
  if (offset_ > size) size = offset_;
  return true;
}

// All or nothing: with 3 bytes left, a 4-byte read yields zeros and moves the cursor to the end.
bool HostMemoryStream::readBytes(void* out, uint32_t count) {
  if (size - offset_ < count) {
    std::memset(out, 0, count);
    offset_ = size;
    return false;
  }
  std::memcpy(out, bytes + offset_, count);
  offset_ += count;
  return true;
}

void HostMemoryStream::writeUnsigned(uint64_t value, unsigned width) {
  uint8_t out[8];
  for (unsigned k = 0; k < width; ++k) {
    // For 0x1234 in two bytes the shifts are 0, 8 in little-endian order (34 12) and 8, 0 in
    // big-endian order (12 34), whatever the machine's own order.
    const unsigned shift = 8 * (byteOrder_ == kLittleEndian ? k : width - 1 - k);
    out[k] = uint8_t(value >> shift);
  }
  writeBytes(out, width);
}

uint64_t HostMemoryStream::readUnsigned(unsigned width) {
  uint8_t in[8];
  if (!readBytes(in, width)) return 0;
  uint64_t value = 0;
  for (unsigned k = 0; k < width; ++k) {
    const unsigned shift = 8 * (byteOrder_ == kLittleEndian ? k : width - 1 - k);
    value |= uint64_t(in[k]) << shift;
  }
  return value;
}

// Unlike readBytes, hands over whatever is left and returns that count.
int32_t HostMemoryStream::kroStreamRead(uint8_t* out, uint32_t count) {
  if (out == nullptr) return 0;
  const uint32_t n = count < size - offset_ ? count : size - offset_;
  if (n > 0) std::memcpy(out, bytes + offset_, n);
  offset_ += n;
  return int32_t(n);
}

uint8_t HostMemoryStream::kroStreamReadI8() { return uint8_t(readUnsigned(1)); }
uint16_t HostMemoryStream::kroStreamReadI16() { return uint16_t(readUnsigned(2)); }
uint32_t HostMemoryStream::kroStreamReadI32() { return uint32_t(readUnsigned(4)); }
uint64_t HostMemoryStream::kroStreamReadI64() { return readUnsigned(8); }

// The bits travel as an integer, so the byte order applies to floats too; a short read gives 0.
float HostMemoryStream::kroStreamReadF32() {
  const uint32_t bits = uint32_t(readUnsigned(4));
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

double HostMemoryStream::kroStreamReadF64() {
  const uint64_t bits = readUnsigned(8);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void HostMemoryStream::kroStreamReadObject(KRO_Object* object) {
  if (object != nullptr) object->kroDeserialize(this, 0);
}

// Returns the bytes consumed, terminator included. The zero test precedes the length test, so
// "abc" and its zero read with maxLength 3 consume 4 bytes; with maxLength 2 they consume 2 and
// the cursor stays on 'c'.
int32_t HostMemoryStream::kroStreamReadString(KRO_String* string, uint32_t maxLength) {
  if (string == nullptr) return 0;
  const uint32_t start = offset_;
  std::string text;
  while (offset_ < size) {
    const uint8_t b = bytes[offset_];
    if (b == 0) {
      ++offset_;
      break;
    }
    if (text.size() == maxLength) break;
    text.push_back(char(b));
    ++offset_;
  }
  string->copy(text.c_str());
  return int32_t(offset_ - start);
}

int32_t HostMemoryStream::kroStreamReadLine(KRO_String* string, uint32_t maxLength) {
  if (string == nullptr) return 0;
  const uint32_t start = offset_;
  std::string text;
  while (offset_ < size && text.size() < maxLength) {
    const uint8_t b = bytes[offset_++];
    if (b == '\n' || b == 0) break;
    text.push_back(char(b));
  }
  // Drops the carriage return of a CR LF ending, though the returned count still includes it:
  // "ab\r\n" gives "ab" and 4.
  if (!text.empty() && text.back() == '\r') text.pop_back();
  string->copy(text.c_str());
  return int32_t(offset_ - start);
}

int32_t HostMemoryStream::kroStreamReadBuffer(KRO_Buffer* buffer, uint32_t offset, uint32_t count, uint32_t) {
  if (buffer == nullptr || buffer == this) return 0;
  buffer->kroStreamSetOffset(offset);
  const uint32_t n = count < size - offset_ ? count : size - offset_;
  const int32_t moved = buffer->kroStreamWrite(bytes + offset_, n);
  // Advances only by what the target accepted, so the rest can be read again.
  if (moved > 0) offset_ += uint32_t(moved);
  return moved;
}

int32_t HostMemoryStream::kroStreamWrite(const uint8_t* in, uint32_t count) {
  if (in == nullptr) return 0;
  return writeBytes(in, count) ? int32_t(count) : 0;
}

void HostMemoryStream::kroStreamWriteI8(uint8_t value) { writeUnsigned(value, 1); }
void HostMemoryStream::kroStreamWriteI16(uint16_t value) { writeUnsigned(value, 2); }
void HostMemoryStream::kroStreamWriteI32(int32_t value) { writeUnsigned(uint32_t(value), 4); }
void HostMemoryStream::kroStreamWriteI64(int64_t value) { writeUnsigned(uint64_t(value), 8); }

void HostMemoryStream::kroStreamWriteF32(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  writeUnsigned(bits, 4);
}

void HostMemoryStream::kroStreamWriteF64(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  writeUnsigned(bits, 8);
}

void HostMemoryStream::kroStreamWriteObject(KRO_Object* object) {
  if (object != nullptr) object->kroSerialize(this, 0);
}

// Clamps the range to the string, then adds a zero unless the last byte copied is one, so that
// kroStreamReadString finds the end. Offset 2 and length 2 of "hello" write "ll" and a zero, and
// return 3. An empty range still writes the zero.
int32_t HostMemoryStream::kroStreamWriteString(KRO_String* string, uint32_t offset, uint32_t length) {
  if (string == nullptr) return 0;
  const uint32_t have = string->buffer != nullptr ? string->length : 0;
  const uint32_t from = offset < have ? offset : have;
  const uint32_t n = length < have - from ? length : have - from;
  if (!writeBytes(string->buffer + from, n)) return 0;
  uint32_t written = n;
  if (n == 0 || string->buffer[from + n - 1] != 0) {
    const uint8_t zero = 0;
    if (!writeBytes(&zero, 1)) return int32_t(written);
    ++written;
  }
  return int32_t(written);
}

int32_t HostMemoryStream::kroStreamWriteBuffer(KRO_Buffer* buffer, uint32_t offset, uint32_t length) {
  if (buffer == nullptr || buffer->bytes == nullptr) return 0;
  const uint32_t have = buffer->size;
  const uint32_t from = offset < have ? offset : have;
  const uint32_t n = length < have - from ? length : have - from;
  // Source and destination may also overlap here, which memcpy does not allow.
  if (buffer == this) {
    // Growing may move our own bytes: copy them out first.
    const std::vector<uint8_t> copy(bytes + from, bytes + from + n);
    return writeBytes(copy.data(), n) ? int32_t(n) : 0;
  }
  return writeBytes(buffer->bytes + from, n) ? int32_t(n) : 0;
}

void HostMemoryStream::kroStreamGetErrorStringByCode(int32_t code, KRO_Value* result) {
  if (result == nullptr) return;
  const char* text = code == kErrorNone       ? "no error"
                     : code == kErrorNoMemory ? "out of memory"
                                              : "unknown error";
  auto* s = static_cast<KRO_String*>(kro_host->hostNewPooledObject(KRO_CLASS_STRING, 0));
  if (s != nullptr) s->copy(text);
  // Without a string object the result is still initialised, with null and 0.
  result->initString(s, s != nullptr ? 1 : 0);
}

}  // namespace plexa::runtime
