#include "unicode/unicode.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One past the last code point U+10FFFF, so it serves both as the size of a vector indexed by code
// point and as an exclusive loop bound.
constexpr char32_t code_space = 0x110000;

TEST(Unicode, PropertiesOfKnownCharacters) {
  struct Case {
    char32_t c;
    bool white, alpha, numeric, upper, lower;
  };
  // Rows below 0x80 are answered by the ASCII comparisons, the others by the binary search in the
  // range tables. U+10FFFF lies beyond the last range of these properties, so there the search
  // runs to the end and must still answer false.
  const Case cases[] = {
      {U' ', true, false, false, false, false},
      {U'\t', true, false, false, false, false},
      {U'\f', true, false, false, false, false},
      {0x85, true, false, false, false, false},     // NEXT LINE
      {0xA0, true, false, false, false, false},     // NO-BREAK SPACE
      {0x3000, true, false, false, false, false},   // IDEOGRAPHIC SPACE
      {0x200B, false, false, false, false, false},  // ZERO WIDTH SPACE is not White_Space
      {0xFEFF, false, false, false, false, false},
      {U'_', false, false, false, false, false},
      {U'a', false, true, false, false, true},
      {U'Z', false, true, false, true, false},
      {U'7', false, false, true, false, false},
      {0xE7, false, true, false, false, true},      // ç
      {0xC9, false, true, false, true, false},      // É
      {0xAA, false, true, false, false, true},      // ª: Lowercase through Other_Lowercase
      {0xB0, false, false, false, false, false},    // °
      {0xB2, false, false, true, false, false},     // ² is No
      {0x0663, false, false, true, false, false},   // ARABIC-INDIC DIGIT THREE, Nd
      {0x2167, false, true, true, true, false},     // ROMAN NUMERAL EIGHT, Nl and Alphabetic
      {0x4E2D, false, true, false, false, false},   // 中
      {0x1F600, false, false, false, false, false}, // emoji
      {0x10FFFF, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    // The trace shows the code point in decimal: a failure for U+0085 is labelled 133.
    SCOPED_TRACE(static_cast<unsigned>(c.c));
    EXPECT_EQ(unicode::is_white_space(c.c), c.white);
    EXPECT_EQ(unicode::is_alphabetic(c.c), c.alpha);
    EXPECT_EQ(unicode::is_numeric(c.c), c.numeric);
    EXPECT_EQ(unicode::is_uppercase(c.c), c.upper);
    EXPECT_EQ(unicode::is_lowercase(c.c), c.lower);
  }
}

TEST(Unicode, LowercaseMapping) {
  struct Case {
    char32_t c;
    std::u32string want;
  };
  const Case cases[] = {
      {U'A', U"a"},       {U'a', U"a"},           {U'1', U"1"},
      {0xC9, U"\u00E9"},  {0xDF, U"\u00DF"},      // ß has no lower-case change
      {0x130, U"i\u0307"},                        // İ lower-cases to two characters
      {0x3A3, U"\u03C3"},                         // Σ: the contextual final form is not used
      {0x212A, U"k"},                             // KELVIN SIGN
      {0x10400, U"\U00010428"},                   // DESERET CAPITAL LONG I
      {0x4E2D, U"\u4E2D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.c));
    // The leading x shows that the mapping is appended and that existing text stays.
    std::u32string out = U"x";
    unicode::append_lowercase(c.c, out);
    EXPECT_EQ(out, U"x" + c.want);
  }
  // The simple mapping can hold only one character, so U+0130 gives a plain i here, while
  // append_lowercase above adds U+0307 after it.
  EXPECT_EQ(unicode::simple_lowercase(0x130), U'i');
}

TEST(Unicode, WellFormedUtf8) {
  struct Case {
    const char* name;
    std::string bytes;
    bool want;
  };
  // The malformed rows sit just outside the allowed second-byte ranges: E0 9F BF would decode to
  // U+07FF, which has a shorter form, ED A0 80 to the surrogate U+D800, and F4 90 80 80 to
  // 0x110000. The literal "\xC3" "a" is split because a hex escape would otherwise take the a as
  // another digit.
  const Case cases[] = {
      {"empty", "", true},
      {"ascii", "Local nX := 1 // fim", true},
      {"two bytes", "a\xC3\xA7\xC3\xA3o", true},
      {"three bytes", "\xE2\x82\xAC", true},
      {"four bytes", "\xF0\x9F\x98\x80", true},
      {"max scalar", "\xF4\x8F\xBF\xBF", true},
      {"lone continuation", "\x80", false},
      {"overlong two", "\xC0\xAF", false},
      {"overlong C1", "\xC1\xBF", false},
      {"overlong three", "\xE0\x9F\xBF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"last before surrogates", "\xED\x9F\xBF", true},
      {"overlong four", "\xF0\x8F\xBF\xBF", false},
      {"above max", "\xF4\x90\x80\x80", false},
      {"F5 lead", "\xF5\x80\x80\x80", false},
      {"truncated at end", "abcdefgh\xE2\x82", false},
      {"truncated before ascii", "\xC3" "a", false},
      {"latin-1 byte", "caf\xE9", false},
      {"bad byte after ascii run", "0123456789abcdef\xFF", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(unicode::is_well_formed_utf8(c.bytes), c.want);
    // The same bytes at every place of the word-at-a-time scan, between ASCII runs, and
    // between accented letters, answer alike.
    for (std::size_t before = 0; before <= 40; ++before) {
      // Shifting the case by 0 to 40 bytes moves it through the 32-byte loop, the 8-byte loop and
      // the single steps. With 35 before, none after and a three-byte case, the text has 38 bytes:
      // one block of 32 is skipped and the last 6 are too few for a word.
      for (std::size_t after : std::initializer_list<std::size_t>{0, 1, 7, 8, 33}) {
        SCOPED_TRACE(std::to_string(before) + " before, " + std::to_string(after) + " after");
        const std::string ascii = std::string(before, 'x') + c.bytes + std::string(after, 'y');
        EXPECT_EQ(unicode::is_well_formed_utf8(ascii), c.want);
        std::string accented;
        // One step in five adds two bytes, so 10 steps make 12 bytes. The scan then keeps
        // switching between ASCII words and single characters before it reaches the case.
        for (std::size_t i = 0; i < before; ++i) accented += i % 5 == 0 ? "\xC3\xA7" : "a";
        // The C3 right behind the case is not a continuation byte, so a truncated E2 82 stays
        // malformed and cannot be completed by what follows.
        EXPECT_EQ(unicode::is_well_formed_utf8(accented + c.bytes + "\xC3\xA3" + std::string(after, 'o')), c.want);
      }
    }
  }
}

TEST(Unicode, DecodeAppendAndCount) {
  // One character of each UTF-8 length, 1 to 4 bytes, 10 bytes in total.
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  std::u32string decoded;
  // The step is the decoded length, so pos takes the values 0, 1, 3 and 6 and the loop ends at 10.
  for (std::size_t pos = 0; pos < text.size();) {
    unicode::Decoded d = unicode::decode_utf8(text, pos);
    decoded.push_back(d.value);
    pos += d.length;
  }
  EXPECT_EQ(decoded, U"a\u00E9\u20AC\U0001F600");
  EXPECT_EQ(unicode::count_chars(text), 4u);
  std::string back;
  for (char32_t c : decoded) unicode::append_utf8(back, c);
  EXPECT_EQ(back, text);
  // Malformed bytes come back one at a time and never read past the end.
  unicode::Decoded bad = unicode::decode_utf8("\xE2\x82", 0);
  // The value alone looks like U+00E2; only the length of 1 tells a malformed byte from that
  // character, which takes two bytes in UTF-8.
  EXPECT_EQ(bad.value, 0xE2u);
  EXPECT_EQ(bad.length, 1u);
}

TEST(Unicode, LossyUtf8ReplacesEachMaximalIllFormedSubpart) {
  struct Case {
    std::string name, in, want;
  };
  // U+FFFD in UTF-8, expected once for each ill-formed part.
  const std::string r = "\xEF\xBF\xBD";
  // In E2 82 z the 82 could still have continued E2, so both bytes become one replacement. In E0
  // 80 AF the 80 is below the A0 that E0 needs, so E0 stands alone, and so does each byte after
  // it: three replacements. The row with a NUL gives its length, as a string built from the bare
  // literal would end at the NUL.
  const Case cases[] = {
      {"empty", "", ""},
      {"ascii", "abc", "abc"},
      {"nul kept", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"valid multibyte", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"lone continuation", "a\x80" "b", "a" + r + "b"},
      {"two continuations", "\x80\xBF", r + r},
      {"truncated two-byte at end", "a\xC3", "a" + r},
      {"truncated three-byte at end", "a\xE2\x82", "a" + r},
      {"truncated then ascii", "\xE2\x82z", r + "z"},
      {"truncated four-byte then valid", "\xF0\x9F\x98\xF0\x9F\x98\x80", r + "\xF0\x9F\x98\x80"},
      {"truncated then multibyte", "\xE2\xC3\xA9", r + "\xC3\xA9"},
      {"overlong two-byte", "\xC0\xAF", r + r},
      {"overlong three-byte", "\xE0\x80\xAF", r + r + r},
      {"overlong four-byte", "\xF0\x8F\xBF\xBF", r + r + r + r},
      {"surrogate", "\xED\xA0\x80", r + r + r},
      {"last before surrogates", "\xED\x9F\xBF", "\xED\x9F\xBF"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
      {"largest scalar", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"never a lead byte", "\xF5\x80", r + r},
      {"invalid byte", "\xFF", r},
      {"windows-1252 text", "A\xE7\xE3o", "A" + r + r + "o"},
      {"in the middle of long ascii", "abcdefghij\xFFklmnopqrst", "abcdefghij" + r + "klmnopqrst"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(unicode::lossy_utf8(std::string_view(c.in)), c.want);
    // The temporary selects the overload that moves well-formed text through, which must agree
    // with the copying one above.
    EXPECT_EQ(unicode::lossy_utf8(std::string(c.in)), c.want);
    std::string appended = "x";
    unicode::append_lossy_utf8(appended, c.in);
    EXPECT_EQ(appended, "x" + c.want);
    // The results equal c.want, so checking it once confirms that the replaced text is valid
    // UTF-8.
    EXPECT_TRUE(unicode::is_well_formed_utf8(c.want));
  }
}

TEST(Unicode, Trim) {
  EXPECT_EQ(unicode::trim(""), "");
  EXPECT_EQ(unicode::trim(" \t\n"), "");
  // From the end, LF and CR go as ASCII; then the trim steps back from the last 80 to E3 and
  // decodes U+3000. The blank between a and b stays.
  EXPECT_EQ(unicode::trim("\xC2\xA0 a b\xE3\x80\x80\r\n"), "a b");
  EXPECT_EQ(unicode::trim_start("  x  "), "x  ");
  EXPECT_EQ(unicode::trim_end("  x  "), "  x");
  // U+00E9 ends in a byte that is not a blank; U+200B is not White_Space.
  EXPECT_EQ(unicode::trim_end("caf\xC3\xA9"), "caf\xC3\xA9");
  EXPECT_EQ(unicode::trim("\xE2\x80\x8Bx\xE2\x80\x8B"), "\xE2\x80\x8Bx\xE2\x80\x8B");
  // Stray bytes 0x85 and 0xA0 are not NEL and NO-BREAK SPACE; well-formed U+0085 is.
  EXPECT_EQ(unicode::trim("\x85x\x85"), "\x85x\x85");
  EXPECT_EQ(unicode::trim("\xA0x\xA0"), "\xA0x\xA0");
  // C3 85 is the letter U+00C5. Its last byte must not be read as NEL, so the trim has to go back
  // to the lead byte before it decides.
  EXPECT_EQ(unicode::trim_end("x\xC3\x85"), "x\xC3\x85");
  // Once C2 85 is gone, the step back from the four stray bytes is capped at three: start moves
  // from 4 to 1. The single byte found there does not reach end at 5, so the trim stops.
  EXPECT_EQ(unicode::trim_end("x\x80\x80\x80\x80\xC2\x85"), "x\x80\x80\x80\x80");
  EXPECT_EQ(unicode::trim("\xC2\x85x\xC2\x85"), "x");
  EXPECT_EQ(unicode::trim(" \t\r\n\v\f a b \n"), "a b");
  EXPECT_EQ(unicode::trim("\xE2\x80\x8Ax\xE2\x80\xA8\xC2\x85"), "x");  // hair space, LS, NEL
  EXPECT_EQ(unicode::trim("   "), "");
}

// On text that is not valid UTF-8 the ASCII and the well-formed White_Space characters at the
// ends go; a malformed byte stops the trim and stays, wherever it stands.
TEST(Unicode, TrimInvalidUtf8) {
  struct Case {
    std::string_view name, input, want;
  };
  // C0 A0 would give a blank if its bits were simply put together, but C0 never starts a
  // well-formed sequence, so the trim stops at it.
  const Case cases[] = {
      {"blanks around a stray byte", " \t\xFF\n", "\xFF"},
      {"wide spaces around invalid text", "\xE3\x80\x80\xC2\xA0x\xFF\xE3\x80\x80 ", "x\xFF"},
      {"stray bytes at both ends", "\x80 x \xFE", "\x80 x \xFE"},
      {"truncated sequence at the end", "x \xE3\x80", "x \xE3\x80"},
      {"truncated space at the start", "\xE3\x80 x", "\xE3\x80 x"},
      {"overlong blank", "\xC0\xA0x\xC0\xA0", "\xC0\xA0x\xC0\xA0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(unicode::trim(c.input), c.want);
  }
}

// Checks the tables against the UCD files themselves, when the machine has them.
const std::string ucd_dir = "/usr/share/unicode/";

// A file that cannot be opened gives no lines and no error, so callers must notice an empty result
// themselves.
std::vector<std::string> read_lines(const std::string& name) {
  std::ifstream in(ucd_dir + name);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Marks every code point listed with `prop` in a PropList-style file.
std::vector<bool> listed(const std::string& file, const std::string& prop) {
  std::vector<bool> set(code_space);
  for (std::string line : read_lines(file)) {
    // The trailing comment goes first, since it could hold a semicolon or dots of its own. Without
    // a # the whole line is kept.
    line = line.substr(0, line.find('#'));
    size_t semi = line.find(';');
    // Blank and comment-only lines end here.
    if (semi == std::string::npos) continue;
    std::string value = line.substr(semi + 1);
    value.erase(0, value.find_first_not_of(' '));
    // For a value of blanks only, the erase before has emptied it, npos + 1 wraps to 0, and this
    // one has nothing left to remove.
    value.erase(value.find_last_not_of(' ') + 1);
    if (value != prop) continue;
    // stoul stops at the first character that is not a hex digit, so 0009..000D gives lo 9 here
    // and hi 13 from the text after the dots. A line with a single code point keeps hi equal to
    // lo.
    unsigned long lo = std::stoul(line.substr(0, semi), nullptr, 16), hi = lo;
    size_t dots = line.find("..");
    if (dots != std::string::npos && dots < semi) hi = std::stoul(line.substr(dots + 2), nullptr, 16);
    for (unsigned long c = lo; c <= hi; ++c) set[c] = true;
  }
  return set;
}

// Only UnicodeData.txt is probed. If another file is absent, its set comes out empty and the tests
// that use it fail instead of skipping.
bool have_ucd() { return std::ifstream(ucd_dir + "UnicodeData.txt").good(); }

TEST(UnicodeData, PropertiesMatchEveryCodePoint) {
  if (!have_ucd()) GTEST_SKIP() << "no UCD files in " << ucd_dir;
  struct Property {
    const char* file;
    const char* name;
    bool (*fn)(char32_t);
  };
  const Property props[] = {
      {"PropList.txt", "White_Space", unicode::is_white_space},
      {"DerivedCoreProperties.txt", "Alphabetic", unicode::is_alphabetic},
      {"DerivedCoreProperties.txt", "Uppercase", unicode::is_uppercase},
      {"DerivedCoreProperties.txt", "Lowercase", unicode::is_lowercase},
  };
  for (const Property& p : props) {
    SCOPED_TRACE(p.name);
    std::vector<bool> want = listed(p.file, p.name);
    size_t mismatches = 0, members = 0;
    for (char32_t c = 0; c < code_space; ++c) {
      members += want[c];
      // The counter moves only on a mismatch. The first five are named and the rest just counted,
      // so a wrong table does not flood the log.
      if (p.fn(c) != want[c] && ++mismatches <= 5) ADD_FAILURE() << "U+" << std::hex << unsigned(c);
    }
    EXPECT_EQ(mismatches, 0u);
    // An empty set means that the file or the property name was not found, not that the property
    // has no members.
    EXPECT_GT(members, 0u);
  }
}

TEST(UnicodeData, NumericAndLowercaseMatchUnicodeData) {
  if (!have_ucd()) GTEST_SKIP() << "no UCD files in " << ucd_dir;
  std::vector<bool> numeric(code_space);
  std::vector<char32_t> lower(code_space);
  // Code points without a mapping, or not listed in the file, must map to themselves, as
  // simple_lowercase does.
  for (char32_t c = 0; c < code_space; ++c) lower[c] = c;
  unsigned long range_first = 0;
  for (const std::string& line : read_lines("UnicodeData.txt")) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string field; std::getline(ss, field, ';');) f.push_back(field);
    // Field 13, the lower-case mapping, must exist. A line has 15 fields, but getline yields no
    // field after a final semicolon, so an empty last one leaves 14.
    ASSERT_GE(f.size(), 14u) << line;
    unsigned long cp = std::stoul(f[0], nullptr, 16), first = cp;
    if (f[1].find(", First>") != std::string::npos) {
      // Large blocks are given as a First line and a Last line. The start is kept until the Last
      // line, which then fills the whole block with its own category.
      range_first = cp;
      continue;
    }
    if (f[1].find(", Last>") != std::string::npos) first = range_first;
    bool is_num = f[2] == "Nd" || f[2] == "Nl" || f[2] == "No";
    for (unsigned long c = first; c <= cp; ++c) {
      numeric[c] = is_num;
      if (f.size() > 13 && !f[13].empty()) lower[c] = static_cast<char32_t>(std::stoul(f[13], nullptr, 16));
    }
  }
  size_t mismatches = 0;
  for (char32_t c = 0; c < code_space; ++c) {
    if (unicode::is_numeric(c) != numeric[c] && ++mismatches <= 5) ADD_FAILURE() << "numeric U+" << std::hex << unsigned(c);
    // Both checks share one counter, so five reports is the limit for the two together.
    if (unicode::simple_lowercase(c) != lower[c] && ++mismatches <= 5) ADD_FAILURE() << "lower U+" << std::hex << unsigned(c);
  }
  EXPECT_EQ(mismatches, 0u);
}

}  // namespace

namespace {

TEST(Unicode, WordCharactersAndDecimalDigits) {
  struct Case {
    char32_t c;
    bool word, decimal;
  };
  // These rows separate the two sets: marks, connectors and join controls are word characters
  // without being digits, while U+0663 is both and U+00B2 is neither.
  const Case cases[] = {
      {U'a', true, false},    {U'_', true, false},     {U'7', true, true},     {U'-', false, false},
      {U' ', false, false},   {0x301, true, false},    // COMBINING ACUTE ACCENT, Mn
      {0x20DD, true, false},  // COMBINING ENCLOSING CIRCLE, Me
      {0x0903, true, false},  // DEVANAGARI SIGN VISARGA, Mc
      {0x203F, true, false},  // UNDERTIE, Pc
      {0x200C, true, false},  {0x200D, true, false},   // join controls
      {0x200B, false, false}, {0x0663, true, true},    {0xB2, false, false},   // ² is No, not Nd
      {0x2167, true, false},  // ROMAN NUMERAL EIGHT is Alphabetic
      {0xE7, true, false},    {0x1F600, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.c));
    EXPECT_EQ(unicode::is_word(c.c), c.word);
    EXPECT_EQ(unicode::is_decimal_number(c.c), c.decimal);
  }
}

TEST(UnicodeData, WordAndDecimalMatchUnicodeData) {
  if (!have_ucd()) GTEST_SKIP() << "no UCD files in " << ucd_dir;
  // The expected word set starts from Alphabetic; the loop below adds marks, decimal digits and
  // connector punctuation by category, and the join controls are added when comparing.
  std::vector<bool> word = listed("DerivedCoreProperties.txt", "Alphabetic");
  std::vector<bool> joiners = listed("PropList.txt", "Join_Control");
  std::vector<bool> decimal(code_space);
  unsigned long range_first = 0;
  for (const std::string& line : read_lines("UnicodeData.txt")) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string field; std::getline(ss, field, ';');) f.push_back(field);
    ASSERT_GE(f.size(), 3u) << line;
    unsigned long cp = std::stoul(f[0], nullptr, 16), first = cp;
    if (f[1].find(", First>") != std::string::npos) {
      range_first = cp;
      continue;
    }
    if (f[1].find(", Last>") != std::string::npos) first = range_first;
    const std::string& gc = f[2];
    for (unsigned long c = first; c <= cp; ++c) {
      // Nd enters both sets. Letter numbers such as U+2167 are not added here, as they come in
      // through Alphabetic.
      if (gc == "Nd") decimal[c] = true;
      if (gc == "Mn" || gc == "Mc" || gc == "Me" || gc == "Nd" || gc == "Pc") word[c] = true;
    }
  }
  size_t mismatches = 0;
  for (char32_t c = 0; c < code_space; ++c) {
    const bool want_word = word[c] || joiners[c];
    if (unicode::is_word(c) != want_word && ++mismatches <= 5) ADD_FAILURE() << "word U+" << std::hex << unsigned(c);
    if (unicode::is_decimal_number(c) != decimal[c] && ++mismatches <= 5) {
      ADD_FAILURE() << "decimal U+" << std::hex << unsigned(c);
    }
  }
  EXPECT_EQ(mismatches, 0u);
  // The range lists describe the same sets.
  for (auto ranges : {unicode::word_ranges(), unicode::decimal_number_ranges(), unicode::white_space_ranges()}) {
    ASSERT_FALSE(ranges.empty());
    // The + 1 also rules out ranges that touch: 30..39 followed by 3A..3F would fail, since 3A is
    // not greater than 3A and the two should be one range.
    for (std::size_t i = 1; i < ranges.size(); ++i) EXPECT_GT(ranges[i].first, ranges[i - 1].last + 1);
  }
  for (auto [first, last] : unicode::word_ranges()) {
    // Below 0x80 is_word answers by comparison and not from the table, so this also ties the
    // table's ASCII ranges to that shortcut.
    EXPECT_TRUE(unicode::is_word(first) && unicode::is_word(last));
  }
}

TEST(DebugQuoted, EscapesWhatDoesNotPrint) {
  struct Case {
    std::string_view name, in, want;
  };
  const Case cases[] = {
      {"plain", "srv", "\"srv\""},
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"short escapes", std::string_view("\t\n\r\0", 4), "\"\\t\\n\\r\\0\""},
      {"other controls", "\x01\x1f\x7f", "\"\\u{1}\\u{1f}\\u{7f}\""},
      {"letters stay", "çã €", "\"çã €\""},
      {"invisible format character", "a\u200Bb", "\"a\\u{200b}b\""},
      {"C1 control", "a\u0085b", "\"a\\u{85}b\""},
      {"bidi override", "a\u202Eb", "\"a\\u{202e}b\""},
      {"byte that is not UTF-8", "a\xFF" "b", "\"a\\x{ff}b\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(unicode::debug_quoted(c.in), c.want);
  }
}

}  // namespace
