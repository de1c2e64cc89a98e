#include "advpl-syntax/encoding.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using advpl_syntax::decode_source;
using advpl_syntax::encode_source;
using advpl_syntax::SourceEncoding;

TEST(Encoding, DecodeChoosesTheEncoding) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
    SourceEncoding encoding;
  };
  // Validity is judged over the whole input, so one bad byte turns everything before it into
  // Windows-1252 too: in "mark and bad byte" the mark EF BB BF is not stripped but becomes three
  // characters. Sources with a NUL pass their length, because a plain literal would end at the
  // zero byte.
  const Case cases[] = {
      {"empty", "", "", SourceEncoding::Utf8},
      {"ascii", "User Function A()\r\n", "User Function A()\r\n", SourceEncoding::Utf8},
      {"utf-8", "a\xC3\xA9", "a\xC3\xA9", SourceEncoding::Utf8},
      {"mark only", "\xEF\xBB\xBF", "", SourceEncoding::Utf8Bom},
      {"mark and text", "\xEF\xBB\xBFx\xC3\xA9", "x\xC3\xA9", SourceEncoding::Utf8Bom},
      {"second mark stays", "\xEF\xBB\xBF\xEF\xBB\xBF", "\xEF\xBB\xBF", SourceEncoding::Utf8Bom},
      {"mark and bad byte", "\xEF\xBB\xBF\xE9", "\xC3\xAF\xC2\xBB\xC2\xBF\xC3\xA9",
       SourceEncoding::Windows1252},
      {"0x80 is euro", "\x80", "\xE2\x82\xAC", SourceEncoding::Windows1252},
      {"0x81 undefined", "\x81", "\xC2\x81", SourceEncoding::Windows1252},
      {"0x9F", "\x9F", "\xC5\xB8", SourceEncoding::Windows1252},
      {"latin-1 byte", "\xE9", "\xC3\xA9", SourceEncoding::Windows1252},
      {"NUL and bad byte", std::string("\0\xFF", 2), std::string("\0\xC3\xBF", 3),
       SourceEncoding::Windows1252},
      {"truncated sequence", "ok\xE2\x82", "ok\xC3\xA2\xE2\x80\x9A", SourceEncoding::Windows1252},
      {"surrogate bytes", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC", SourceEncoding::Windows1252},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    advpl_syntax::DecodedSource d = decode_source(c.bytes);
    EXPECT_EQ(d.text, c.text);
    EXPECT_EQ(d.encoding, c.encoding);
    // The overload that takes the bytes over decodes alike.
    advpl_syntax::DecodedSource moved = decode_source(std::string(c.bytes));
    EXPECT_EQ(moved.text, c.text);
    EXPECT_EQ(moved.encoding, c.encoding);
  }
}

TEST(Encoding, Windows1252Bytes) {
  struct Case {
    char32_t c;
    std::uint8_t byte;
  };
  // U+20AC and U+0080 both give byte 0x80, so going from text to bytes cannot always be reversed;
  // decoding 0x80 yields the euro. Characters with no byte, such as U+0100, become '?'.
  const Case cases[] = {
      {U'A', 0x41},     {0x00, 0x00},   {0x20AC, 0x80}, {0x201A, 0x82}, {0x0178, 0x9F},
      {0x2122, 0x99},   {0x0081, 0x81}, {0x0080, 0x80}, {0x009D, 0x9D}, {0x00A0, 0xA0},
      {0x00E9, 0xE9},   {0x00FF, 0xFF}, {0x0100, '?'},  {0x4E2D, '?'},  {0x1F600, '?'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.c));
    EXPECT_EQ(advpl_syntax::windows1252_byte(c.c), c.byte);
  }
  // Eight bytes of UTF-8 hold three characters here and shrink to three bytes: '?' for U+4E2D, E9,
  // and 80 for the euro.
  EXPECT_EQ(encode_source("\xE4\xB8\xAD\xC3\xA9\xE2\x82\xAC", SourceEncoding::Windows1252),
            "?\xE9\x80");
  EXPECT_EQ(encode_source("", SourceEncoding::Windows1252), "");
  EXPECT_EQ(encode_source("", SourceEncoding::Utf8Bom), "\xEF\xBB\xBF");
  EXPECT_EQ(encode_source("a\xC3\xA9", SourceEncoding::Utf8), "a\xC3\xA9");
}

// A failed ASSERT returns from this helper only, so the calling loops go on with their remaining
// inputs.
void expect_round_trip(const std::string& bytes) {
  advpl_syntax::DecodedSource d = decode_source(bytes);
  ASSERT_EQ(encode_source(d.text, d.encoding), bytes)
      << "encoding " << advpl_syntax::encoding_name(d.encoding);
}

TEST(Encoding, RoundTripsEveryByteSequence) {
  // Every single byte and every pair of bytes, behind a mark and without one.
  for (int a = 0; a < 256; ++a) {
    std::string one(1, static_cast<char>(a));
    expect_round_trip(one);
    expect_round_trip("\xEF\xBB\xBF" + one);
    for (int b = 0; b < 256; ++b) expect_round_trip(one + static_cast<char>(b));
  }
  // Longer random sequences, biased toward bytes that start or continue UTF-8 sequences.
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> byte(0, 255), len(0, 40), pick(0, 3);
  for (int n = 0; n < 5000; ++n) {
    std::string bytes = n % 3 == 0 ? "\xEF\xBB\xBF" : "";
    for (int i = len(rng); i > 0; --i) {
      int v = byte(rng);
      // Moves about one byte in four into the continuation range 0x80 to 0xBF; 0xC5 becomes 0x85.
      if (pick(rng) == 0) v = 0x80 | (v & 0x3F);
      bytes.push_back(static_cast<char>(v));
    }
    expect_round_trip(bytes);
  }
}

TEST(Encoding, NamesAndIoError) {
  EXPECT_EQ(advpl_syntax::encoding_name(SourceEncoding::Utf8), "utf-8");
  EXPECT_EQ(advpl_syntax::encoding_name(SourceEncoding::Utf8Bom), "utf-8-bom");
  EXPECT_EQ(advpl_syntax::encoding_name(SourceEncoding::Windows1252), "cp1252");
  advpl_syntax::SourceIoError error{"No such file or directory"};
  EXPECT_EQ(error.to_string(), "io: No such file or directory");
}

}  // namespace
