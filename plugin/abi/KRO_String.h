// The host's string object (class 12), with the plugin's own implementation of its operations.
// `bufferSize` packs the capacity (bits 0-23), a marker that copy carries over (bit 24) and
// whether the string owns its buffer (bit 31).
#pragma once

#include <cstdint>

#include "abi/KRO_Object.h"

class KRO_API KRO_String : public KRO_Object {
 public:
  static constexpr uint32_t kCapacityMask = 0x00FFFFFFu;
  static constexpr uint32_t kMarker = 1u << 24;
  static constexpr uint32_t kOwnsBuffer = 1u << 31;
  static constexpr uint32_t kNoKey = 0xFFFFFFFFu;

  KRO_String();
  KRO_String(const KRO_String&) = default;  // member-wise, buffer ownership included
  KRO_String& operator=(const KRO_String&) = default;
  ~KRO_String() override;

  void free();
  void visit(const char* text);
  uint32_t alloc(uint32_t n);
  uint32_t realloc(uint32_t n);
  uint32_t createEmpty();
  uint32_t empty();
  uint32_t copy(const KRO_String* source);
  uint32_t copy(const char* text);
  uint32_t append(const KRO_String* source);
  uint32_t append(const char* text);
  uint32_t substring(KRO_String* dst, uint32_t start, uint32_t len) const;
  uint32_t compare(KRO_String* other);
  uint32_t compare(const char* text) const;
  int32_t indexOf(char ch, uint32_t start) const;
  int32_t lastIndexOf(char ch, uint32_t start) const;
  uint32_t sum() const;
  void genKey();
  uint32_t getKey();
  void fixLength();
  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  uint32_t capacity() const { return bufferSize & kCapacityMask; }
  // Room the string may write into: only a buffer it owns. A text lent by visit is never written,
  // so an operation that would reuse it allocates a buffer of its own instead.
  uint32_t writableCapacity() const {
    return (buffer != nullptr && (bufferSize & kOwnsBuffer) != 0) ? capacity() : 0;
  }
  // The text, or "" when there is none: for readers that want a C string.
  const char* chars() const { return (buffer != nullptr && length > 0) ? buffer : ""; }

  uint32_t bufferSize;
  uint32_t length;
  uint32_t key;
  char* buffer;

 private:
  void releaseBuffer();
};
