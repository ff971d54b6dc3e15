// The host's memory stream (class 31): a growing byte buffer with a read/write position, in the
// layout of KRO_Buffer (size, byte pointer), through which modules save and read their records.
//
// Byte order 0 is little-endian (the default), anything else big-endian. Writes overwrite at the
// position and extend the stream; reads past the end yield 0 and leave the position at the end.
// Strings are written with their terminating zero. The memory grows with malloc/realloc; a write
// that cannot grow it writes nothing and sets error code 1 (0 means no error).
#pragma once

#include <cstdint>

#include "builtins/BuiltinClass.h"
#include "abi/KRO_Helpers.h"

namespace plexa::runtime {

class HostMemoryStream : public BuiltinClass<HostMemoryStream, KRO_Buffer, KRO_CLASS_BUFFER> {
 public:
  static constexpr const char* kName = "Buffer";
  static constexpr uint32_t kLittleEndian = 0;
  static constexpr uint32_t kBigEndian = 1;
  static constexpr int32_t kErrorNone = 0;
  static constexpr int32_t kErrorNoMemory = 1;
  // Positions are handed around as signed 32-bit offsets, so the stream stays below 2 GiB.
  static constexpr uint32_t kMaxSize = 0x7FFFFFFFu;

  HostMemoryStream();
  ~HostMemoryStream() override;

  const uint8_t* data() const { return bytes; }
  uint32_t byteSize() const { return size; }

  // As an array: empties the stream and makes room for `count` bytes (what the exported byte
  // transfer asks for before it writes). 1 on success, 0 when the memory cannot be had.
  uint32_t kroArrayAlloc(uint32_t count, uint32_t a, uint32_t b, uint32_t c) override;

  uint32_t kroIsStream() override { return 1; }
  void kroStreamClose() override {}  // the bytes stay readable: nothing to close in memory
  uint32_t kroStreamGetByteOrder() override { return byteOrder_; }
  void kroStreamSetByteOrder(uint32_t order) override;
  uint32_t kroStreamEOF() override { return offset_ >= size ? 1 : 0; }
  // Mode 0 from the start, 1 from the position, 2 from the end; the result is kept within the
  // stream (0 … size). Another mode does nothing.
  void kroStreamSeek(int32_t offset, uint32_t mode) override;
  uint32_t kroStreamGetOffset() override { return offset_; }
  void kroStreamSetOffset(uint32_t offset) override { offset_ = offset < size ? offset : size; }
  uint32_t kroStreamGetSize() override { return size; }

  int32_t kroStreamRead(uint8_t* out, uint32_t count) override;
  uint8_t kroStreamReadI8() override;
  uint16_t kroStreamReadI16() override;
  uint32_t kroStreamReadI32() override;
  uint64_t kroStreamReadI64() override;
  float kroStreamReadF32() override;
  double kroStreamReadF64() override;
  // The object reads itself from this stream (its kroDeserialize with flags 0).
  void kroStreamReadObject(KRO_Object* object) override;
  // Reads characters up to a zero byte (consumed, not stored), the end of the stream, or
  // `maxLength` characters; a zero right after `maxLength` characters is consumed as well, so a
  // name read back whole has consumed exactly its length. Answers the bytes consumed.
  int32_t kroStreamReadString(KRO_String* string, uint32_t maxLength) override;
  // Reads up to `count` bytes into another stream buffer at its byte `offset`; answers the bytes
  // moved.
  int32_t kroStreamReadBuffer(KRO_Buffer* buffer, uint32_t offset, uint32_t count, uint32_t unused) override;
  // Reads up to a line feed (consumed; a carriage return before it is dropped), a zero byte, the
  // end, or `maxLength` characters. Answers the bytes consumed.
  int32_t kroStreamReadLine(KRO_String* string, uint32_t maxLength) override;

  int32_t kroStreamWrite(const uint8_t* in, uint32_t count) override;
  void kroStreamWriteI8(uint8_t value) override;
  void kroStreamWriteI16(uint16_t value) override;
  void kroStreamWriteI32(int32_t value) override;
  void kroStreamWriteI64(int64_t value) override;
  void kroStreamWriteF32(float value) override;
  void kroStreamWriteF64(double value) override;
  // The object writes itself into this stream (its kroSerialize with flags 0).
  void kroStreamWriteObject(KRO_Object* object) override;
  // Writes up to `length` bytes of the string's text from byte `offset` (the terminating zero
  // counts as text) and a terminating zero unless the written bytes already end with one.
  // Answers the bytes written.
  int32_t kroStreamWriteString(KRO_String* string, uint32_t offset, uint32_t length) override;
  // Writes up to `length` bytes of another buffer's contents from its byte `offset`.
  int32_t kroStreamWriteBuffer(KRO_Buffer* buffer, uint32_t offset, uint32_t length) override;

  int32_t kroStreamGetErrorCode() override { return error_; }
  // A host string describing the code, owned by the result.
  void kroStreamGetErrorStringByCode(int32_t code, KRO_Value* result) override;

 private:
  bool reserve(uint64_t needed);
  bool writeBytes(const void* in, uint32_t count);
  bool readBytes(void* out, uint32_t count);
  void writeUnsigned(uint64_t value, unsigned width);
  uint64_t readUnsigned(unsigned width);

  uint32_t capacity_;
  uint32_t offset_;
  uint32_t byteOrder_;
  int32_t error_;
};

}  // namespace plexa::runtime
