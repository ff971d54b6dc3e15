/*
 * Keeps a zero-terminated text in a buffer that is either the string's own heap memory or a
 * pointer borrowed through visit. `length` counts the terminating zero, so "abc" has length 4.
 * Methods that change the text write in place when writableCapacity suffices; otherwise they get a
 * new owned buffer from alloc or, in append, build one that keeps the old text. A change of text
 * resets `key` to kNoKey, and getKey recomputes it when compare next asks.
 */
#include "abi/KRO_String.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

KRO_String::KRO_String() : bufferSize(0), length(0), key(kNoKey), buffer(nullptr) {
  classId = KRO_CLASS_STRING;
}

KRO_String::~KRO_String() {
  releaseBuffer();
  buffer = nullptr;
  bufferSize = 0;
  length = 0;
  key = kNoKey;
}

// Leaves the fields as they were, so the caller must replace or clear `buffer` afterwards, or a
// second call would free the same memory again. The std:: prefix is needed because the member
// free() hides the library function here.
void KRO_String::releaseBuffer() {
  // Only a buffer the string allocated itself is freed; a lent one never carries the flag.
  if ((bufferSize & kOwnsBuffer) != 0 && buffer != nullptr) std::free(buffer);
}

void KRO_String::free() {
  releaseBuffer();
  buffer = nullptr;
  length = 0;
  bufferSize = 0;
  key = kNoKey;
}

// Borrows the caller's text without copying, so that text must outlive its use here. The mask
// keeps bit 31 clear, which stops releaseBuffer from freeing it.
void KRO_String::visit(const char* text) {
  free();
  if (text == nullptr) {
    length = 1;
    return;
  }
  const uint32_t n = uint32_t(std::strlen(text)) + 1;
  buffer = const_cast<char*>(text);
  length = n;
  bufferSize = n & kCapacityMask;
}

// When n equals the current length and the buffer is not lent, buffer, contents and key all stay,
// so callers write their text and reset the key themselves. Otherwise the old text is lost and the
// new bytes are zero.
uint32_t KRO_String::alloc(uint32_t n) {
  // A lent text is never kept as the string's own buffer, whatever its length.
  const bool lent = buffer != nullptr && (bufferSize & kOwnsBuffer) == 0;
  if (n != length || lent) {
    releaseBuffer();
    buffer = nullptr;
    key = kNoKey;
    bufferSize = (n & kCapacityMask) | kOwnsBuffer;
    length = n;
    if (n > 0) {
      buffer = static_cast<char*>(std::calloc(n, 1));
      // The capacity field has 24 bits, so a size above 16777215 could not be recorded; it ends
      // like a failed calloc, with the string emptied.
      if (buffer == nullptr || n > kCapacityMask) {
        std::free(buffer);
        buffer = nullptr;
        bufferSize = 0;
        length = 0;
      }
    } else {
      bufferSize = 0;
    }
  }
  return buffer != nullptr ? 1 : 0;
}

// Unlike the C function, growing does not carry the old text over, because alloc discards it.
// Shrinking keeps the capacity: 10 owned bytes and n = 4 give length 4 and still 10 writable
// bytes.
uint32_t KRO_String::realloc(uint32_t n) {
  if (writableCapacity() > 0 && writableCapacity() >= n) {
    length = n;
    key = kNoKey;
    return n != 0 ? 1 : 0;
  }
  return alloc(n);
}

uint32_t KRO_String::createEmpty() {
  if (alloc(1) == 0) return 0;
  buffer[0] = 0;
  key = kNoKey;
  return 1;
}

uint32_t KRO_String::empty() {
  if (writableCapacity() >= 1) {
    length = 1;
    buffer[0] = 0;
    key = kNoKey;
    return 1;
  }
  return createEmpty();
}

uint32_t KRO_String::copy(const KRO_String* source) {
  if (source == nullptr) return 0;
  if (source->length == 0 || source->buffer == nullptr) return createEmpty();
  const uint32_t n = source->length;
  if (writableCapacity() >= n && n > 0) {
    length = n;
  } else if (alloc(n) == 0) {
    return 0;
  }
  std::memmove(buffer, source->buffer, n);
  // Must follow alloc, which rewrites `bufferSize` and would wipe the marker.
  if ((source->bufferSize & kMarker) != 0) bufferSize |= kMarker;
  key = kNoKey;
  return 1;
}

uint32_t KRO_String::copy(const char* text) {
  if (text == nullptr) return createEmpty();
  const uint32_t chars = uint32_t(std::strlen(text));
  const uint32_t n = chars + 1;
  if (writableCapacity() >= n && n > 0) {
    length = n;
  } else if (alloc(n) == 0) {
    return 0;
  }
  std::memmove(buffer, text, chars);
  buffer[chars] = 0;
  key = kNoKey;
  return 1;
}

// On failure the current text stays intact. `needed` counts both terminating zeros, one more than
// the joined text uses: "ab" and "cd" need 6, and the resulting length is 5.
uint32_t KRO_String::append(const KRO_String* source) {
  if (source == nullptr || source->buffer == nullptr || source->length == 0) return 0;
  const uint32_t needed = length + source->length;
  if (writableCapacity() < needed) {
    char* grown = static_cast<char*>(std::malloc(needed));
    if (grown == nullptr || needed > kCapacityMask) {
      std::free(grown);
      return 0;
    }
    uint32_t used = length;
    if (buffer != nullptr && length > 0) {
      std::memcpy(grown, buffer, length - 1);  // the current text without its terminating zero
      used = length - 1;
    } else {
      used = 0;
    }
    std::memcpy(grown + used, source->buffer, source->length);
    // Freed only after both copies, because `source` may be this very string.
    releaseBuffer();
    buffer = grown;
    bufferSize = (needed & kCapacityMask) | kOwnsBuffer | (bufferSize & kMarker);
    length = used + source->length;
  } else {
    // In place: the source, zero included, overwrites the current terminating zero.
    const uint32_t at = length > 0 ? length - 1 : 0;
    std::memmove(buffer + at, source->buffer, source->length);
    length = at + source->length;
  }
  key = kNoKey;
  return 1;
}

uint32_t KRO_String::append(const char* text) {
  KRO_String lent;
  lent.visit(text);
  return append(&lent);
}

uint32_t KRO_String::substring(KRO_String* dst, uint32_t start, uint32_t len) const {
  if (dst == nullptr) return 0;
  if (len == 0) {
    dst->empty();
    return 0;
  }
  // The 64-bit sum cannot wrap: start 0xFFFFFFFF with len 2 would be 1 in 32 bits and pass the
  // check.
  if (buffer == nullptr || uint64_t(start) + len > length) {
    dst->empty();
    return 0;
  }
  // Adds room for a zero only if the range does not end in one. In "hello", start 1 and len 3 need
  // 4 bytes for "ell", while start 3 and len 3 already include the zero.
  const uint32_t size = buffer[start + len - 1] == 0 ? len : len + 1;
  if (dst == this) return 0;  // would copy over its own source
  if (dst->realloc(size) == 0) return 0;
  std::memmove(dst->buffer, buffer + start, len);
  if (size == len + 1) dst->buffer[len] = 0;
  dst->key = kNoKey;
  return 1;
}

// Length and key are cheap filters; the bytes decide, since different texts can share a key.
uint32_t KRO_String::compare(KRO_String* other) {
  if (other == nullptr) return 0;
  if (length != other->length) return 0;
  if (getKey() != other->getKey()) return 0;
  if (buffer == nullptr || other->buffer == nullptr) return 0;
  return std::memcmp(buffer, other->buffer, length) == 0 ? 1 : 0;
}

uint32_t KRO_String::compare(const char* text) const {
  if (text == nullptr) return 0;
  // An empty text, and a string that holds no text, both count as a match.
  if (text[0] == 0 || buffer == nullptr || length <= 1) return 1;
  const size_t n = std::strlen(text) + 1;
  if (n != length || buffer == nullptr) return 0;
  return std::memcmp(buffer, text, n) == 0 ? 1 : 0;
}

int32_t KRO_String::indexOf(char ch, uint32_t start) const {
  if (buffer == nullptr) return -1;
  // The byte is read unsigned and the character signed, so bytes 128-255 never match.
  for (uint32_t k = start; k < length; ++k)
    if (int(uint8_t(buffer[k])) == int(ch)) return int32_t(k);
  return -1;
}

int32_t KRO_String::lastIndexOf(char ch, uint32_t start) const {
  if (buffer == nullptr) return -1;
  // k stays one above the index examined, so the unsigned counter can reach index 0 without
  // wrapping.
  for (uint32_t k = length; k > start; --k)
    if (int(uint8_t(buffer[k - 1])) == int(ch)) return int32_t(k - 1);
  return -1;
}

// Mixes each byte with its predecessor and position, terminating zero included. "ab" gives 97 + 7
// + 106 = 210, and "ba" gives 98 + 7 + 105 = 210 too.
uint32_t KRO_String::sum() const {
  if (buffer == nullptr) return 0;
  uint32_t key = 0;
  uint32_t previous = 0;
  for (uint32_t k = 0; k < length; ++k) {
    const uint32_t b = uint8_t(buffer[k]);
    key += (b ^ previous) + 4u * k;
    previous = b;
  }
  return key;
}

void KRO_String::genKey() { key = sum(); }

uint32_t KRO_String::getKey() {
  if (key == kNoKey) genKey();
  return key;
}

void KRO_String::fixLength() {
  const uint32_t cap = capacity();
  if (buffer == nullptr || cap == 0) {
    length = 0;
  } else {
    const void* zero = std::memchr(buffer, 0, cap);
    if (zero == nullptr) {
      // No terminator within the capacity: end the text at the last byte so it stays inside.
      buffer[cap - 1] = 0;
      length = cap;
    } else {
      length = uint32_t(static_cast<const char*>(zero) - buffer) + 1;
    }
  }
  key = kNoKey;
}

// Never allocates: output is cut to the capacity already owned, and without an owned buffer the
// call does nothing. fixLength then derives the length from the zero vsnprintf wrote.
void KRO_String::printf(const char* format, ...) {
  if (writableCapacity() == 0 || format == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, writableCapacity(), format, args);
  va_end(args);
  fixLength();
}
