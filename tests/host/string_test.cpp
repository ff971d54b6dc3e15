// Strings: lending, substrings, appends, the hash, bounded formatting.
#include <gtest/gtest.h>

#include <cstring>

#include "abi/KRO_String.h"
#include "support/StandInHost.h"

namespace {

std::string bytes(const KRO_String& s) { return std::string(s.buffer, s.length); }

TEST(String, VisitLendsTheTextAndFreeLeavesItAlone) {
  StandInHost host;
  char text[] = "abc";
  KRO_String s;
  s.visit(text);
  EXPECT_EQ(s.length, 4u);
  EXPECT_EQ(s.capacity(), 4u);
  EXPECT_EQ(s.bufferSize & KRO_String::kOwnsBuffer, 0u);
  EXPECT_EQ(s.buffer, text);
  s.free();
  EXPECT_EQ(s.buffer, nullptr);
  EXPECT_EQ(s.length, 0u);
  EXPECT_STREQ(text, "abc");
  s.visit(text);  // destroying a visiting string must not free the text either (ASan checks)

  KRO_String none;
  none.visit(nullptr);
  EXPECT_EQ(none.length, 1u);
  EXPECT_EQ(none.buffer, nullptr);
}

TEST(String, Substrings) {
  StandInHost host;
  KRO_String s, d;
  s.copy("abcd");
  struct Case {
    uint32_t start, len, result;
    std::string expected;  // destination bytes, terminating zero included
  } cases[] = {
      {1, 2, 1, std::string("bc\0", 3)},
      {2, 3, 1, std::string("cd\0", 3)},  // the last copied byte is the zero: size 3
      {0, 5, 1, std::string("abcd\0", 5)},
      {0, 0, 0, std::string("\0", 1)},     // empty
      {3, 3, 0, std::string("\0", 1)},     // past the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start * 10 + c.len);
    EXPECT_EQ(s.substring(&d, c.start, c.len), c.result);
    EXPECT_EQ(bytes(d), c.expected);
  }
}

TEST(String, KeyOfAbcIs224AndChangesInvalidateIt) {
  StandInHost host;
  // Hand computation over "abc\0": (97^0)+0 + (98^97)+4 + (99^98)+8 + (0^99)+12 = 97+7+9+111.
  KRO_String s;
  s.copy("abc");
  EXPECT_EQ(s.getKey(), 224u);
  EXPECT_EQ(s.key, 224u);
  EXPECT_EQ(s.append("d"), 1u);
  EXPECT_EQ(s.key, KRO_String::kNoKey);
  EXPECT_EQ(bytes(s), std::string("abcd\0", 5));
  KRO_String empty;
  EXPECT_EQ(empty.sum(), 0u);
}

TEST(String, AppendGrowsOrWritesInPlace) {
  StandInHost host;
  KRO_String s;
  s.alloc(16);  // room to append in place
  s.empty();
  s.append("ab");
  s.append("cd");
  EXPECT_EQ(bytes(s), std::string("abcd\0", 5));
  EXPECT_EQ(s.capacity(), 16u);

  KRO_String t;
  t.copy("x");
  KRO_String nothing;
  EXPECT_EQ(t.append(&nothing), 0u);
  EXPECT_EQ(t.append(static_cast<KRO_String*>(nullptr)), 0u);
  EXPECT_EQ(bytes(t), std::string("x\0", 2));
  t.append("yz");
  EXPECT_EQ(bytes(t), std::string("xyz\0", 4));

  KRO_String fresh;  // no text at all: receives the source at the start
  fresh.append("hi");
  EXPECT_EQ(bytes(fresh), std::string("hi\0", 3));
}

TEST(String, CompareAndSearch) {
  StandInHost host;
  KRO_String a, b;
  a.copy("same");
  b.copy("same");
  EXPECT_EQ(a.compare(&b), 1u);
  b.copy("samf");
  EXPECT_EQ(a.compare(&b), 0u);
  EXPECT_EQ(a.compare("same"), 1u);
  EXPECT_EQ(a.compare("sam"), 0u);
  EXPECT_EQ(a.compare(static_cast<const char*>(nullptr)), 0u);
  EXPECT_EQ(a.indexOf('m', 0), 2);
  EXPECT_EQ(a.indexOf('s', 1), -1);
  EXPECT_EQ(a.lastIndexOf('e', 0), 3);
  KRO_String high;
  high.copy("\xE9t\xE9");
  EXPECT_EQ(high.indexOf('\xE9', 0), -1);  // bytes 128-255 never match
}

TEST(String, PrintfStaysWithinTheBuffer) {
  StandInHost host;
  KRO_String s;
  s.alloc(8);
  s.printf("%s", "much longer than eight");
  EXPECT_EQ(s.length, 8u);
  EXPECT_EQ(std::string(s.buffer), "much lo");
  KRO_String none;
  none.printf("%d", 5);
  EXPECT_EQ(none.length, 0u);
  EXPECT_EQ(none.buffer, nullptr);
}

TEST(String, AllocAndCopyKeepTheMarker) {
  StandInHost host;
  KRO_String a, b;
  a.copy("m");
  a.bufferSize |= KRO_String::kMarker;
  b.copy(&a);
  EXPECT_NE(b.bufferSize & KRO_String::kMarker, 0u);
  EXPECT_EQ(b.alloc(0), 0u);
  EXPECT_EQ(b.buffer, nullptr);
}

}  // namespace

namespace {

// Every writing operation on a string that visits a text leaves that text alone (the texts here
// are string literals: a write into one would crash).
TEST(String, WritesNeverGoIntoALentText) {
  StandInHost host;
  struct Case {
    const char* name;
    void (*op)(KRO_String&);
    const char* expected;
  } cases[] = {
      {"copy", [](KRO_String& s) { s.copy("xyz"); }, "xyz"},
      {"copy string", [](KRO_String& s) { KRO_String o; o.copy("uvw"); s.copy(&o); }, "uvw"},
      {"append", [](KRO_String& s) { s.append("!"); }, "abc!"},
      {"empty", [](KRO_String& s) { s.empty(); }, ""},
      {"alloc same length", [](KRO_String& s) { s.alloc(4); }, ""},
      {"realloc", [](KRO_String& s) { s.realloc(2); s.buffer[0] = 'q'; s.buffer[1] = 0; }, "q"},
      {"printf", [](KRO_String& s) { s.printf("%d", 1); }, "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KRO_String s;
    s.visit("abc");
    c.op(s);
    EXPECT_STREQ(s.chars(), c.expected);
  }
  KRO_String e;
  e.visit("");
  e.empty();
  EXPECT_EQ(e.length, 1u);
}

}  // namespace
