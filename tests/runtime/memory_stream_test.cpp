// The host's memory stream: every width in both byte orders, strings and lines, EOF, seeking, and
// the object base's class-name check, which reads a name and seeks back over it.
#include <gtest/gtest.h>

#include <vector>

#include "RuntimeTestSupport.h"
#include "builtins/HostMemoryStream.h"
#include "support/TestClasses.h"

using plexa::runtime::HostMemoryStream;
using plexa::runtime::ReferenceHost;
using plexa::runtime::test::newString;
using plexa::runtime::test::textOf;

namespace {

HostMemoryStream* newStream(ReferenceHost& host) {
  return static_cast<HostMemoryStream*>(host.hostNewObject(KRO_CLASS_BUFFER));
}

std::vector<uint8_t> bytesOf(const HostMemoryStream* s) {
  return std::vector<uint8_t>(s->data(), s->data() + s->byteSize());
}

struct OrderCase {
  uint32_t order;
  std::vector<uint8_t> bytes;
};

}  // namespace

TEST(HostMemoryStream, RoundTripsEveryWidthInBothByteOrders) {
  // Expected bytes from Python: struct.pack(o + 'BHIQfd', 0xAB, 0x1234, 0x89ABCDEF,
  // 0x0102030405060708, -1.5, 0.1) + b'abc\0' with o = '<' and '>'.
  const OrderCase cases[] = {
      {0, {0xAB, 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x00,
           0x00, 0xC0, 0xBF, 0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F, 0x61, 0x62, 0x63, 0x00}},
      {1, {0xAB, 0x12, 0x34, 0x89, 0xAB, 0xCD, 0xEF, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xBF,
           0xC0, 0x00, 0x00, 0x3F, 0xB9, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9A, 0x61, 0x62, 0x63, 0x00}},
  };
  for (const OrderCase& c : cases) {
    ReferenceHost host;
    HostMemoryStream* s = newStream(host);
    EXPECT_EQ(s->kroStreamGetByteOrder(), 0u);  // little-endian until told otherwise
    s->kroStreamSetByteOrder(c.order);
    EXPECT_EQ(s->kroStreamGetByteOrder(), c.order);
    EXPECT_NE(s->kroIsStream(), 0u);
    EXPECT_EQ(s->kroStreamGetErrorCode(), 0);

    KRO_String* text = newString(host, "abc");
    s->kroStreamWriteI8(0xAB);
    s->kroStreamWriteI16(0x1234);
    s->kroStreamWriteI32(int32_t(0x89ABCDEFu));
    s->kroStreamWriteI64(int64_t(0x0102030405060708));
    s->kroStreamWriteF32(-1.5f);
    s->kroStreamWriteF64(0.1);
    EXPECT_EQ(s->kroStreamWriteString(text, 0, text->length), 4);
    EXPECT_EQ(bytesOf(s), c.bytes) << "byte order " << c.order;
    EXPECT_EQ(s->kroStreamGetSize(), uint32_t(c.bytes.size()));
    EXPECT_NE(s->kroStreamEOF(), 0u);

    s->kroStreamSeek(0, 0);
    EXPECT_EQ(s->kroStreamEOF(), 0u);
    EXPECT_EQ(s->kroStreamReadI8(), 0xAB);
    EXPECT_EQ(s->kroStreamReadI16(), 0x1234);
    EXPECT_EQ(s->kroStreamReadI32(), 0x89ABCDEFu);
    EXPECT_EQ(s->kroStreamReadI64(), 0x0102030405060708u);
    EXPECT_EQ(s->kroStreamReadF32(), -1.5f);
    EXPECT_EQ(s->kroStreamReadF64(), 0.1);
    KRO_String* back = newString(host, "");
    EXPECT_EQ(s->kroStreamReadString(back, 64), 4);
    EXPECT_EQ(textOf(back), "abc");
    EXPECT_NE(s->kroStreamEOF(), 0u);

    // Past the end: zeros, and the position stays at the end.
    EXPECT_EQ(s->kroStreamReadI32(), 0u);
    EXPECT_EQ(s->kroStreamGetOffset(), s->kroStreamGetSize());
    for (KRO_Object* o : std::initializer_list<KRO_Object*>{s, text, back}) host.hostDeleteObject(o);
  }
}

TEST(HostMemoryStream, SeeksStayWithinTheStream) {
  ReferenceHost host;
  HostMemoryStream* s = newStream(host);
  for (int k = 0; k < 10; ++k) s->kroStreamWriteI8(uint8_t(k));
  struct SeekCase {
    int32_t offset;
    uint32_t mode;
    uint32_t from;
    uint32_t expected;
  };
  const SeekCase cases[] = {
      {3, 0, 7, 3},   {-2, 1, 7, 5},  {2, 1, 7, 9},  {-4, 2, 0, 6},
      {-20, 1, 5, 0}, {20, 0, 5, 10}, {5, 2, 0, 10}, {1, 7, 4, 4},  // an unknown mode does nothing
  };
  for (const SeekCase& c : cases) {
    s->kroStreamSetOffset(c.from);
    s->kroStreamSeek(c.offset, c.mode);
    EXPECT_EQ(s->kroStreamGetOffset(), c.expected) << c.offset << " mode " << c.mode << " from " << c.from;
  }
  // Writing in the middle overwrites; past the old end it extends.
  s->kroStreamSetOffset(8);
  s->kroStreamWriteI32(-5);
  EXPECT_EQ(s->kroStreamGetSize(), 12u);
  s->kroStreamSeek(-4, 2);
  EXPECT_EQ(s->kroStreamReadI32(), 0xFFFFFFFBu);
  s->kroStreamSetOffset(7);
  EXPECT_EQ(s->kroStreamReadI8(), 7);
  host.hostDeleteObject(s);
}

TEST(HostMemoryStream, StringsStopAtTheirZeroOrTheMaximumLength) {
  ReferenceHost host;
  HostMemoryStream* s = newStream(host);
  KRO_String* name = newString(host, "abcdef");
  // Without the zero in the requested bytes a zero is added; a string without text writes one.
  EXPECT_EQ(s->kroStreamWriteString(name, 0, 3), 4);
  EXPECT_EQ(s->kroStreamWriteString(name, 0, name->length), 7);
  auto* none = static_cast<KRO_String*>(host.hostNewObject(KRO_CLASS_STRING));
  EXPECT_EQ(s->kroStreamWriteString(none, 0, 10), 1);
  EXPECT_EQ(s->kroStreamGetSize(), 12u);

  s->kroStreamSetOffset(0);
  KRO_String* r = newString(host, "");
  EXPECT_EQ(s->kroStreamReadString(r, 64), 4);
  EXPECT_EQ(textOf(r), "abc");
  // A zero right after the maximum length is consumed with the text.
  EXPECT_EQ(s->kroStreamReadString(r, 6), 7);
  EXPECT_EQ(textOf(r), "abcdef");
  EXPECT_EQ(s->kroStreamReadString(r, 64), 1);
  EXPECT_EQ(textOf(r), "");
  // Shorter than the text: the rest stays for the next read.
  s->kroStreamSetOffset(4);
  EXPECT_EQ(s->kroStreamReadString(r, 2), 2);
  EXPECT_EQ(textOf(r), "ab");
  EXPECT_EQ(s->kroStreamReadString(r, 64), 5);
  EXPECT_EQ(textOf(r), "cdef");
  for (KRO_Object* o : std::initializer_list<KRO_Object*>{s, name, none, r}) host.hostDeleteObject(o);
}

TEST(HostMemoryStream, LinesEndAtLineFeeds) {
  ReferenceHost host;
  HostMemoryStream* s = newStream(host);
  const char text[] = "one\r\ntwo\nlast";
  s->kroStreamWrite(reinterpret_cast<const uint8_t*>(text), sizeof text - 1);
  s->kroStreamSetOffset(0);
  KRO_String* line = newString(host, "");
  EXPECT_EQ(s->kroStreamReadLine(line, 100), 5);
  EXPECT_EQ(textOf(line), "one");
  EXPECT_EQ(s->kroStreamReadLine(line, 100), 4);
  EXPECT_EQ(textOf(line), "two");
  EXPECT_EQ(s->kroStreamReadLine(line, 100), 4);
  EXPECT_EQ(textOf(line), "last");
  EXPECT_NE(s->kroStreamEOF(), 0u);
  EXPECT_EQ(s->kroStreamReadLine(line, 100), 0);
  EXPECT_EQ(textOf(line), "");
  host.hostDeleteObject(s);
  host.hostDeleteObject(line);
}

TEST(HostMemoryStream, ByteArrayAllocEmptiesAndBuffersCopy) {
  ReferenceHost host;
  HostMemoryStream* a = newStream(host);
  HostMemoryStream* b = newStream(host);
  for (int k = 0; k < 6; ++k) a->kroStreamWriteI8(uint8_t(10 + k));
  EXPECT_EQ(a->kroArrayGetWidth(), 6u);
  EXPECT_EQ(a->kroArrayGetPointer(), a->data());

  EXPECT_EQ(b->kroStreamWriteBuffer(a, 2, 3), 3);
  EXPECT_EQ(bytesOf(b), (std::vector<uint8_t>{12, 13, 14}));
  a->kroStreamSetOffset(4);
  EXPECT_EQ(a->kroStreamReadBuffer(b, 1, 100, 0), 2);  // into b from its byte 1, up to a's end
  EXPECT_EQ(bytesOf(b), (std::vector<uint8_t>{12, 14, 15}));

  EXPECT_EQ(a->kroArrayAlloc(16, 0, 0, 0), 1u);
  EXPECT_EQ(a->kroStreamGetSize(), 0u);
  EXPECT_EQ(a->kroStreamGetOffset(), 0u);
  host.hostDeleteObject(a);
  host.hostDeleteObject(b);
}

TEST(HostMemoryStream, ClassNameCheckSeeksBackOverAnotherName) {
  // The object base reads a name of at most 64 characters and, when it is not its class's,
  // seeks back by the name's length; the temporary string goes back to the host either way.
  ReferenceHost host;
  const size_t live = host.objects().liveCount();
  TestGadget gadget;
  HostMemoryStream* s = newStream(host);
  KRO_String* other = newString(host, "SomethingElse");
  KRO_String* mine = newString(host, "TestGadget");
  s->kroStreamWriteString(other, 0, other->length);
  s->kroStreamWriteString(mine, 0, mine->length);
  s->kroStreamSetOffset(0);

  EXPECT_EQ(gadget.kroCanDeserializeClass(s), 0u);
  EXPECT_EQ(s->kroStreamGetOffset(), 0u);
  s->kroStreamSetOffset(other->length);
  EXPECT_EQ(gadget.kroCanDeserializeClass(s), 1u);
  EXPECT_NE(s->kroStreamEOF(), 0u);

  // What kroSerializeClassName writes is what the check reads.
  s->kroArrayAlloc(0, 0, 0, 0);
  gadget.kroSerializeClassName(s);
  s->kroStreamSetOffset(0);
  EXPECT_EQ(gadget.kroCanDeserializeClass(s), 1u);

  for (KRO_Object* o : std::initializer_list<KRO_Object*>{s, other, mine}) host.hostDeleteObject(o);
  EXPECT_EQ(host.objects().liveCount(), live);
}
