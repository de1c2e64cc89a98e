/*
 * Checks the exact text the JSON writer produces and how values and objects behave when edited,
 * copied, moved and compared. Inputs are either parsed from a literal by a small helper or built
 * in place, and the output is compared byte for byte with a literal or with a string built in a
 * loop. One test closes the circle by reading the written text back and writing it again. The
 * tests share no state beyond that helper, so they may run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "json/json.hpp"

namespace {

using json::Value;

// A parse error is recorded as a non-fatal failure and a null Value is returned, so the calling
// test runs on without dereferencing a failed result.
Value read(std::string_view text) {
  auto r = json::parse(text);
  EXPECT_TRUE(r) << r.error().to_string();
  return r ? *r : Value();
}

// Members are expected in input order, "b" before "a", and empty containers stay on one line both
// as array items and as members.
TEST(Writer, TwoSpacesPerLevel) {
  EXPECT_EQ(json::write(read(R"({"b":1,"a":[1,2,{}],"c":[],"d":{"e":null,"f":[true,false]}})")),
            "{\n"
            "  \"b\": 1,\n"
            "  \"a\": [\n"
            "    1,\n"
            "    2,\n"
            "    {}\n"
            "  ],\n"
            "  \"c\": [],\n"
            "  \"d\": {\n"
            "    \"e\": null,\n"
            "    \"f\": [\n"
            "      true,\n"
            "      false\n"
            "    ]\n"
            "  }\n"
            "}");
}

// The two blanks inside "x  y" must survive: the unit applies to indentation, not to string
// contents.
TEST(Writer, OneTabPerLevel) {
  EXPECT_EQ(json::write(read(R"({"version":"0.2.0","configurations":[{"a":"x  y"}],"e":{}})"),
                        json::Indent::Tab),
            "{\n\t\"version\": \"0.2.0\",\n\t\"configurations\": [\n\t\t{\n\t\t\t\"a\": \"x  y\"\n"
            "\t\t}\n\t],\n\t\"e\": {}\n}");
}

// Every line of a deeply nested document is indented by exactly its level, with both units.
TEST(Writer, DeepIndentation) {
  std::string text = std::string(60, '[') + "\"x\"" + std::string(60, ']');
  for (json::Indent indent : {json::Indent::TwoSpaces, json::Indent::Tab}) {
    std::string unit = indent == json::Indent::Tab ? "\t" : "  ";
    std::string want;
    // Bracket i stands at level i, counted from 0. With two spaces the innermost bracket has 59 *
    // 2 = 118 blanks before it, and the string below it has 120.
    for (int i = 0; i < 60; ++i) {
      for (int j = 0; j < i; ++j) want += unit;
      want += "[\n";
    }
    for (int j = 0; j < 60; ++j) want += unit;
    want += "\"x\"";
    // The closing brackets go from level 59 back to 0, each after its newline, so the text ends on
    // a bracket and not on a newline.
    for (int i = 59; i >= 0; --i) {
      want += "\n";
      for (int j = 0; j < i; ++j) want += unit;
      want += "]";
    }
    EXPECT_EQ(json::write(read(text), indent), want);
    // Formatting the text directly must give the same bytes as parsing it and writing the value.
    auto formatted = json::reformat(text, indent);
    ASSERT_TRUE(formatted);
    EXPECT_EQ(*formatted, want);
  }
}

TEST(Writer, Scalars) {
  struct Case {
    Value value;
    std::string_view want;
  };
  // The two long integers are 2^64 - 1 and -2^63, the ends of the 64-bit ranges. 1.0 keeps its
  // fraction because Value(1) and Value(1.0) are different values, and NaN, which JSON cannot
  // express, becomes null.
  const Case cases[] = {
      {Value(), "null"},
      {Value(true), "true"},
      {Value(42), "42"},
      {Value(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
      {Value(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {Value(1.5), "1.5"},
      {Value(1.0), "1.0"},
      {Value(-0.0), "-0.0"},
      {Value(0.1), "0.1"},
      {Value(1e300), "1e+300"},
      {Value(5e-324), "5e-324"},
      {Value(std::nan("")), "null"},
      {Value(json::Array{}), "[]"},
      {Value(json::Object{}), "{}"},
      {Value(""), "\"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(json::write(c.value), c.want);
  }
}

TEST(Writer, StringEscapes) {
  std::string all_controls;
  // The string starts with a NUL, so the writer has to go by length and not stop at the first zero
  // byte.
  for (int c = 0; c < 0x20; ++c) all_controls += static_cast<char>(c);
  EXPECT_EQ(json::write(Value(all_controls)),
            "\"\\u0000\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\b\\t\\n\\u000b\\f\\r"
            "\\u000e\\u000f\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019"
            "\\u001a\\u001b\\u001c\\u001d\\u001e\\u001f\"");
  // Only the quote and the backslash besides: the solidus, DEL and non-ASCII pass unchanged.
  EXPECT_EQ(json::write(Value("a\"b\\c/d\x7F\xC3\xA9\xF0\x9F\x98\x80")),
            "\"a\\\"b\\\\c/d\x7F\xC3\xA9\xF0\x9F\x98\x80\"");
  // Keys need the same escaping as string values.
  json::Object keyed;
  keyed.append("k\"\t", 1);
  EXPECT_EQ(json::write(Value(std::move(keyed))), "{\n  \"k\\\"\\t\": 1\n}");
}

// Appending to a buffer that already holds text and has spare room: each call adds just its
// bytes after what is there.
TEST(Writer, AppendsAfterExistingText) {
  std::string out = "head:";
  out.reserve(1 << 16);
  json::write_string(out, "a\tb");
  out += ' ';
  json::write_string(out, "");
  json::write_to(out, read(R"({"k":[1,"x"]})"), json::Indent::Tab);
  EXPECT_EQ(out, "head:\"a\\tb\" \"\"{\n\t\"k\": [\n\t\t1,\n\t\t\"x\"\n\t]\n}");
  // Many small items into a small buffer grow it as needed.
  std::string many;
  // Lengths cycle through 0 to 6 and each item adds two quotes. 2000 items are 285 full cycles of
  // 21 letters plus 0+1+2+3+4, so 5995 letters and 4000 quotes make 9995 bytes.
  for (int i = 0; i < 2000; ++i) json::write_string(many, std::string(static_cast<std::size_t>(i % 7), 'z'));
  std::size_t want = 0;
  for (int i = 0; i < 2000; ++i) want += 2 + static_cast<std::size_t>(i % 7);
  EXPECT_EQ(many.size(), want);
  // The first three items take 2, 3 and 4 bytes, which are the 9 compared here.
  EXPECT_EQ(many.substr(0, 9), "\"\"\"z\"\"zz\"");
}

TEST(Writer, RoundTripReadsBackTheSameValue) {
  const std::string_view texts[] = {
      R"({"a":[1,-2,3.25,-0.0,1e-7,123456789012345678901234567890,0.30000000000000004],"b":"\u0001\u00ff"})",
      R"([[[]],{},{"":""},"\ud83d\ude00",18446744073709551615,-9223372036854775808])",
      R"([2.5e-308,1.7976931348623157e308,100000000000000000000.0,4.9e-324])",
  };
  for (std::string_view text : texts) {
    SCOPED_TRACE(text);
    Value first = read(text);
    for (json::Indent indent : {json::Indent::TwoSpaces, json::Indent::Tab}) {
      std::string written = json::write(first, indent);
      EXPECT_EQ(read(written), first);
      // The comparison is with the first written text, not the input, whose spelling may change:
      // 4.9e-324 is the same double that the writer prints as 5e-324.
      EXPECT_EQ(json::write(read(written), indent), written);
    }
  }
}

TEST(Writer, ObjectEditsKeepPlaces) {
  json::Object o;
  o.append("a", 1);
  o.append("b", 2);
  // Setting an existing key replaces the value where it stands, even with another type, while a
  // new key goes to the end. Merely indexing a missing key, as with "d" below, adds it with a null
  // value.
  o.set("a", "one");
  o.set("c", 3);
  o["b"] = Value(json::Array{Value(true)});
  o["d"];
  EXPECT_EQ(json::write(Value(o)),
            "{\n  \"a\": \"one\",\n  \"b\": [\n    true\n  ],\n  \"c\": 3,\n  \"d\": null\n}");
  // The second call finds nothing and reports false. The entries left are a, c and d, so "c" has
  // moved up to index 1.
  EXPECT_TRUE(o.erase("b"));
  EXPECT_FALSE(o.erase("b"));
  ASSERT_EQ(o.size(), 3u);
  EXPECT_EQ(o.at(1).key, "c");
  EXPECT_EQ(o.find("zz"), nullptr);
}

}  // namespace

namespace {

TEST(Value, CopiesMovesAndAssignmentFromInside) {
  Value v = read(R"({"a":[1,{"b":"a long string that does not fit inline"}],"c":2.5})");
  Value copy = v;
  EXPECT_EQ(copy, v);
  copy.as_object().find("a")->as_array()[0] = Value("changed");
  EXPECT_NE(copy, v);  // a deep copy

  Value moved = std::move(copy);
  EXPECT_EQ(moved.as_object().find("a")->as_array()[0], Value("changed"));

  // Assigning a part of a value to the value itself, by copy and by move.
  Value inner = v;
  // The right side lives inside the tree being replaced, so the assignment must secure it before
  // the old contents are destroyed.
  inner = inner.as_object().find("a")->as_array()[1];
  EXPECT_EQ(inner, read(R"({"b":"a long string that does not fit inline"})"));
  inner = std::move(inner.as_object().at(0).value);
  EXPECT_EQ(inner, Value("a long string that does not fit inline"));
  const Value& same = inner;
  inner = same;  // self-assignment keeps the value
  EXPECT_EQ(inner, Value("a long string that does not fit inline"));

  // Equality respects the kind of number: an integer and a floating value differ even when
  // numerically equal. Non-negative integers are stored as Unsigned even when built from a signed
  // type.
  EXPECT_NE(Value(1), Value(1.0));
  EXPECT_NE(Value(1), Value(-1));
  EXPECT_EQ(Value(-1).kind(), json::Kind::Signed);
  EXPECT_EQ(Value(std::int64_t{5}).kind(), json::Kind::Unsigned);
  EXPECT_EQ(Value(nullptr), Value());
}

}  // namespace
