/*
 * Runs JSON texts through json::parse and json::reformat and checks the fault text, the place of
 * the fault, or the value and its written form. Faults are pinned as whole strings, so a change of
 * wording or of one column fails a test. For accepted texts the reference is mostly json::write
 * applied to the parsed value: reformat takes another route and has to give the same bytes.
 * Repeated keys come back in many tests, because they make reformat go back over an object it has
 * begun, which must change neither the result nor the reported places.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "json/json.hpp"

namespace {

using json::Kind;
using json::Value;

// The whole fault text, or "ok" when the text is accepted.
std::string fault(std::string_view text) {
  // Gives one string for both outcomes, so that a table or a single expectation can state
  // acceptance and refusal alike.
  auto r = json::parse(text);
  return r ? "ok" : r.error().to_string();
}

struct Case {
  std::string_view name;
  // A text that holds a NUL byte is built with an explicit length, since a view made from the bare
  // literal would end at that byte.
  std::string_view input;
  std::string_view want;
};

// Pins the message and place of the reader's faults, for the value route and for reformat.
TEST(Reader, FaultMessagesAndPlaces) {
  const Case cases[] = {
      {"empty text", "", "EOF while parsing a value at line 1 column 0"},
      {"blanks only", " \t\r\n ", "EOF while parsing a value at line 2 column 1"},
      {"byte-order mark", "\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"lone mark", "\xEF\xBB\xBF", "expected value at line 1 column 1"},
      {"open list", "[", "EOF while parsing a list at line 1 column 1"},
      {"list after element", "[1", "EOF while parsing a list at line 1 column 2"},
      {"list after comma", "[1,", "EOF while parsing a value at line 1 column 3"},
      {"open object", "{", "EOF while parsing an object at line 1 column 1"},
      {"object after key", "{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"object after colon", "{\"a\":", "EOF while parsing a value at line 1 column 5"},
      {"object after member", "{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"object after comma", "{\"a\":1,", "EOF while parsing a value at line 1 column 7"},
      {"open string", "\"abc", "EOF while parsing a string at line 1 column 4"},
      {"string after backslash", "\"a\\", "EOF while parsing a string at line 1 column 3"},
      {"string in hex escape", "\"\\u12", "EOF while parsing a string at line 1 column 5"},
      {"cut utf-8 at end", "\"\xC3", "EOF while parsing a string at line 1 column 2"},
      {"missing colon", "{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"missing comma in list", "[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"missing comma in object", "{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"misspelt true", "trux", "expected ident at line 1 column 4"},
      {"misspelt null", "[nil]", "expected ident at line 1 column 3"},
      {"literal cut short", "fals", "EOF while parsing a value at line 1 column 4"},
      {"cannot begin a value", "[+1]", "expected value at line 1 column 2"},
      {"comma first in list", "[,1]", "expected value at line 1 column 2"},
      {"NaN", "NaN", "expected value at line 1 column 1"},
      {"bad escape", "\"a\\x\"", "invalid escape at line 1 column 4"},
      {"leading zero", "01", "invalid number at line 1 column 2"},
      {"minus alone", "-", "invalid number at line 1 column 1"},
      {"minus letter", "-a", "invalid number at line 1 column 2"},
      {"point without digits", "[1.]", "invalid number at line 1 column 4"},
      {"point at end", "1.", "invalid number at line 1 column 2"},
      {"exponent without digits", "1e+x", "invalid number at line 1 column 4"},
      {"exponent at end", "1E", "invalid number at line 1 column 2"},
      {"number too large", "[1e400]", "number out of range at line 1 column 6"},
      {"negative too large", "-1.5e309", "number out of range at line 1 column 8"},
      {"long integer too large", std::string_view("1" "0000000000000000000000000000000000000000000"
                                                  "0000000000000000000000000000000000000000000"
                                                  "0000000000000000000000000000000000000000000"
                                                  "0000000000000000000000000000000000000000000"
                                                  "0000000000000000000000000000000000000000000"
                                                  "0000000000000000000000000000000000000000000"
                                                  "0000000000000000000000000000000000000000000"
                                                  "0000000000000000000000000000000000000000000"),
       "number out of range at line 1 column 345"},
      {"lone trailing surrogate", "\"\\uDC00\"", "invalid unicode code point at line 1 column 7"},
      {"invalid utf-8 lead", "\"a\x80\"", "invalid unicode code point at line 1 column 3"},
      {"invalid utf-8 continuation", "\"\xC3(\"", "invalid unicode code point at line 1 column 3"},
      {"utf-8 surrogate", "\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 3"},
      {"overlong utf-8", "\"\xE0\x80\x80\"", "invalid unicode code point at line 1 column 3"},
      {"utf-8 above U+10FFFF", "\"\xF4\x90\x80\x80\"", "invalid unicode code point at line 1 column 3"},
      {"control character", "\"a\tb\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"raw line feed in string", "\"a\nb\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"NUL byte in string", std::string_view("\"a\0\"", 4),
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"key not a string", "{1:2}", "key must be a string at line 1 column 2"},
      {"key not a string after comma", "{\"a\":1,2:3}", "key must be a string at line 1 column 8"},
      {"lone leading surrogate", "\"\\uD800x\"", "lone leading surrogate in hex escape at line 1 column 8"},
      {"leading surrogate, other escape", "\"\\uD800\\n\"",
       "lone leading surrogate in hex escape at line 1 column 9"},
      {"leading surrogate, not trailing", "\"\\uD800\\u0041\"",
       "lone leading surrogate in hex escape at line 1 column 13"},
      {"leading surrogate at end", "\"\\uD800", "EOF while parsing a string at line 1 column 7"},
      {"trailing comma in list", "[1,]", "trailing comma at line 1 column 4"},
      {"trailing comma in object", "{\"a\":1 , }", "trailing comma at line 1 column 10"},
      {"trailing characters", "{} x", "trailing characters at line 1 column 4"},
      {"second value", "1 2", "trailing characters at line 1 column 3"},
      {"form feed is not a blank", "1\f", "trailing characters at line 1 column 2"},
      {"hex escape cut short", "\"\\u12x4\"", "unexpected end of hex escape at line 1 column 6"},
      {"second line", "[1,\n  2,\n  x]", "expected value at line 3 column 3"},
      {"fault on a line feed is on its line", "[1\n", "EOF while parsing a list at line 2 column 0"},
      {"CR does not end a line", "[1,\r 2 3]", "expected `,` or `]` at line 1 column 8"},
      // Faults after a repeated key, which sends reformat back to the object's opening brace.
      {"fault after a repeated key", "{\"a\":1,\"a\":[1 2]}", "expected `,` or `]` at line 1 column 15"},
      {"end after a repeated key", "[{\"a\":{},\"b\":2,\"a\":3,", "EOF while parsing a value at line 1 column 21"},
      {"repeated key inside a repeated key", "{\"k\":{\"a\":1,\"a\":2},\"k\":{\"x\":1,\"x\":nul}}",
       "expected ident at line 1 column 38"},
  };
  for (const Case& c : cases) {
    // Adds the case name to a failure message, as the expectations in the loop share their source
    // lines.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fault(c.input), c.want);
    auto formatted = json::reformat(c.input);
    // Stops the whole test if reformat accepts the text, because the next line reads an error that
    // would not exist.
    ASSERT_FALSE(formatted);
    EXPECT_EQ(formatted.error().to_string(), c.want);
  }
}

// The limit counts arrays and objects alike: 127 open levels are accepted, and the bracket that
// opens level 128 is refused at its own column.
TEST(Reader, NestingLimit) {
  auto nested = [](int depth, char open, char close) {
    return std::string(static_cast<std::size_t>(depth), open) +
           std::string(static_cast<std::size_t>(depth), close);
  };
  EXPECT_EQ(fault(nested(127, '[', ']')), "ok");
  EXPECT_EQ(fault(nested(128, '[', ']')), "recursion limit exceeded at line 1 column 128");
  std::string objects;
  // One opening is five bytes, so 127 of them fill 635 bytes and the brace that opens level 128
  // stands at column 636.
  for (int i = 0; i < 127; ++i) objects += "{\"a\":";
  EXPECT_EQ(fault(objects + "1" + std::string(127, '}')), "ok");
  EXPECT_EQ(fault(objects + "{}" + std::string(127, '}')),
            "recursion limit exceeded at line 1 column 636");
  // The same limit when an object read again for a repeated key holds the deepest level.
  std::string repeated = "{\"r\":0,\"r\":" + nested(126, '[', ']') + "}";
  // The outer object is level 1 and the 126 arrays reach level 127, just inside the limit.
  EXPECT_EQ(fault(repeated), "ok");
  ASSERT_TRUE(json::reformat(repeated));
  std::string too_deep = "{\"r\":0,\"r\":" + nested(127, '[', ']') + "}";
  // The text before the arrays is 11 bytes long and the object takes one level, so the 127th
  // bracket is level 128 at column 11 + 127 = 138.
  EXPECT_EQ(fault(too_deep), "recursion limit exceeded at line 1 column 138");
  ASSERT_FALSE(json::reformat(too_deep));
  EXPECT_EQ(json::reformat(too_deep).error().to_string(), "recursion limit exceeded at line 1 column 138");
  // Far deeper than any stack would take: refused at level 128 without descending further.
  EXPECT_EQ(fault(std::string(1'000'000, '[')), "recursion limit exceeded at line 1 column 128");
}

// Guards the line count over long runs of line feeds, where the text before the fault is far
// larger than the fault's own line.
TEST(Reader, FaultPlaceAfterManyLines) {
  std::string text = "[" + std::string(200'000, '\n') + "1,\n  -x]";
  EXPECT_EQ(fault(text), "invalid number at line 200002 column 4");
  EXPECT_EQ(json::reformat(text).error().to_string(), "invalid number at line 200002 column 4");
  EXPECT_EQ(fault(std::string(300'000, '\n')), "EOF while parsing a value at line 300001 column 0");
}

// Pins which kind a number gets. Integers from -2^63 to 2^64 - 1 stay integers, and one step
// outside either end gives a double. A point or an exponent makes a double even for a whole number
// such as 1.0 or 1e2.
TEST(Reader, NumbersKeepTheirKind) {
  struct NumberCase {
    std::string_view input;
    Value want;
  };
  // "-0" is expected as a double, since an integer zero has no sign to keep. Numbers too small for
  // a double become a zero with their sign, whereas too large ones are faults. 9007199254740993.0
  // lies halfway between two doubles and goes to the even one, 9007199254740992.
  const NumberCase cases[] = {
      {"0", Value(0)},
      {"18446744073709551615", Value(std::uint64_t{18446744073709551615u})},
      {"-9223372036854775808", Value(std::int64_t{-9223372036854775807} - 1)},
      {"-1", Value(-1)},
      {"18446744073709551616", Value(18446744073709551616.0)},
      {"-9223372036854775809", Value(-9223372036854775809.0)},
      {"-0", Value(-0.0)},
      {"1.0", Value(1.0)},
      {"1e2", Value(100.0)},
      {"2.5E-3", Value(0.0025)},
      {"1e-400", Value(0.0)},
      {"-1e-400", Value(-0.0)},
      {"4.9e-324", Value(4.9e-324)},
      {"1.7976931348623157e308", Value(1.7976931348623157e308)},
      // Correct rounding: the nearest double to a long decimal.
      {"0.1000000000000000055511151231257827021181583404541015625", Value(0.1)},
      {"9007199254740993.0", Value(9007199254740992.0)},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.input);
    auto r = json::parse(c.input);
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(*r, c.want);
    if (c.want.is_double()) {
      // As doubles, 0.0 and -0.0 compare equal, so the sign needs its own check or the "-0" and
      // "-1e-400" cases could lose it unnoticed.
      EXPECT_EQ(std::signbit(r->as_double()), std::signbit(c.want.as_double()));
    }
  }
}

// A repeated key keeps the place of its first appearance and takes the value of its last: "b"
// stays at index 0, but its 1 gives way to the object.
TEST(Reader, ObjectsKeepReadingOrderAndTheLastValueOfARepeatedKey) {
  auto r = json::parse(R"({"b":1,"a":2,"b":{"x":true},"c":null})");
  ASSERT_TRUE(r);
  const json::Object& o = r->as_object();
  ASSERT_EQ(o.size(), 3u);
  EXPECT_EQ(o.at(0).key, "b");
  EXPECT_EQ(o.at(1).key, "a");
  EXPECT_EQ(o.at(2).key, "c");
  EXPECT_TRUE(o.at(0).value.as_object().find("x")->as_bool());
  EXPECT_TRUE(o.find("c")->is_null());
}

TEST(Reader, RepeatedKeysInABigObject) {
  // Past the size at which the reader switches to a hash lookup.
  std::string text = "{";
  // Leaves a comma after the last member, so that the repeats can be added straight behind it.
  for (int i = 0; i < 40; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  text += "\"k3\":\"again\",\"k39\":-1,\"k20\":[]}";
  auto r = json::parse(text);
  ASSERT_TRUE(r);
  const json::Object& o = r->as_object();
  // The text has 43 members, of which three repeat a key, so 40 remain. Because the keys were
  // added in counting order, "k3" must still be at index 3.
  ASSERT_EQ(o.size(), 40u);
  EXPECT_EQ(o.at(3).key, "k3");
  EXPECT_EQ(o.at(3).value, Value("again"));
  EXPECT_EQ(o.at(39).value, Value(-1));
  EXPECT_EQ(o.at(20).value, Value(json::Array{}));
  // An untouched neighbour of "k20" shows that the replacement hit the right member and moved
  // nothing.
  EXPECT_EQ(o.at(21).value, Value(21));
}

TEST(Reader, StringEscapesAndUtf8) {
  auto r = json::parse(R"("q\" b\\ s\/ \b\f\n\r\t \u00e9\u20AC \ud83d\ude00 \u0000")");
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(r->as_string(), std::string("q\" b\\ s/ \b\f\n\r\t \xC3\xA9\xE2\x82\xAC \xF0\x9F\x98\x80 ") +
                                std::string(1, '\0'));
  // UTF-8 written without escapes comes through byte for byte. 0x7F is accepted raw too, as the
  // refused control characters end at 0x1F.
  auto raw = json::parse("\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x7F\"");
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->as_string(), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x7F");
}

// Puts the four JSON blanks before the value and some inside and after it; the written form shows
// that none of them is kept.
TEST(Reader, BlanksAroundTheValue) {
  auto r = json::parse(" \t\r\n[ 1 , {\"a\" : true } ]\r\n ");
  ASSERT_TRUE(r);
  EXPECT_EQ(json::write(*r), "[\n  1,\n  {\n    \"a\": true\n  }\n]");
}

// Reading and writing without the generic value gives the very text of write(parse(text)):
// strings kept as read and strings decoded from escapes, repeated keys (also when spelt with an
// escape, and past the hash-lookup size, with a container value replaced), numbers of each kind.
TEST(Reader, ReformatWritesWhatTheValueWouldWrite) {
  std::string big = "{";
  for (int i = 0; i < 40; ++i) big += "\"k" + std::to_string(i) + "\":[" + std::to_string(i) + "],";
  big += "\"k3\":{\"x\":\"again\"},\"k\\u0033\":[\"last\"],\"k20\":[]}";
  const std::string_view texts[] = {
      R"({"b":1,"a":[1,2,{}],"c":[],"d":{"e":null,"f":[true,false]}})",
      R"({"a":1,"\u0061":{"z":[1]},"b":"x\"y\\ \u0001 \n\ud83d\ude00","a ":"plain Ã©"})",
      R"([0,-1,18446744073709551615,-9223372036854775808,18446744073709551616,-0,1.5e300,1e-400,""])",
      "  \"\\t\"  ",
      big,
      // Repeated keys at several levels: inside an object that is itself repeated, inside an
      // array, and in an object whose earlier members hold objects already written.
      R"({"k":{"a":1,"a":2},"m":[{"x":[],"x":{"y":1,"y":[2]}}],"k":{"b":{"c":1,"c":2},"b":3},"z":{}})",
      R"([{"a":{"q":1},"b":[1,2],"a":{"q":2,"q":3}},{"a":"no repeat"}])",
  };
  for (std::string_view text : texts) {
    SCOPED_TRACE(text);
    auto value = json::parse(text);
    ASSERT_TRUE(value) << value.error().to_string();
    // Both indents are tried because the layout depends on the unit, and the replaced members must
    // come out right under each.
    for (json::Indent indent : {json::Indent::TwoSpaces, json::Indent::Tab}) {
      auto formatted = json::reformat(text, indent);
      ASSERT_TRUE(formatted) << formatted.error().to_string();
      EXPECT_EQ(*formatted, json::write(*value, indent));
    }
  }
  auto merged = json::reformat(R"({"a":1,"b":2,"\u0061":[3]})");
  ASSERT_TRUE(merged);
  // The loop above compares two routes with one another, so a mistake common to both would pass;
  // this literal fixes the text itself. "a" keeps its first place and takes the value [3].
  EXPECT_EQ(*merged, "{\n  \"a\": [\n    3\n  ],\n  \"b\": 2\n}");
}

// Objects nested in objects that each repeat a key after their inner object: reading each of
// them again would read the inner ones once per level; the result and the faults stay the same.
TEST(Reader, ReformatOfNestedObjectsThatRepeatKeys) {
  std::string text = "1";
  // Builds from the inside out, wrapping the text so far in one more object. The first pass gives
  // {"x":1,"b":1,"b":[0]}, and 100 passes stay below the nesting limit of 127.
  for (int level = 0; level < 100; ++level) text = "{\"x\":" + text + ",\"b\":1,\"b\":[" + std::to_string(level) + "]}";
  auto value = json::parse(text);
  ASSERT_TRUE(value);
  auto formatted = json::reformat(text);
  ASSERT_TRUE(formatted);
  EXPECT_EQ(*formatted, json::write(*value));

  // The objects read again outgrow the text before a fault further on.
  const std::string_view faulty = R"([{"a":{"b":1,"b":2},"a":0},{"c":1,"c":2},x])";
  // Column 42 is the x in the original text. The two objects with repeated keys before it must not
  // shift the count, however often they are read.
  EXPECT_EQ(fault(faulty), "expected value at line 1 column 42");
  EXPECT_EQ(json::reformat(faulty).error().to_string(), "expected value at line 1 column 42");
  // Goes in just before the last brace, so the cut literal meets that brace after all 100 levels
  // have been read.
  text.insert(text.size() - 1, ",\"z\":tru");
  // No place is spelt out here: the check is that both routes report the same one.
  EXPECT_EQ(fault(text), json::reformat(text).error().to_string());
}

// Numbers in every form the reader takes: reformat copies integers and short decimals as they
// stand and must give exactly what writing the value read gives.
TEST(Reader, ReformatWritesNumbersAsTheValueWould) {
  // Many of these must not be copied as they stand: 1.10 is written as 1.1, 1e2 as 100.0 and
  // 0.0001 as 1e-04, its shortest form. Others sit at the edges where an integer turns into a
  // double, or where a decimal has too many digits to survive as spelt.
  std::string text = "[0,-0,-0.0,0.5,-0.5,0.05,0.0001,1.0,1.10,-12.5,100.25,0.1,1e2,1E-7,2.5e+3,"
                     "12345678901234.5,123456789012345.5,99999999999999.9,0.123456789012345,"
                     "0.0123456789012345,0.1234567890123456,9007199254740993.5,1.7976931348623157e308,"
                     "1234567890123456789,12345678901234567890,18446744073709551615,"
                     "18446744073709551616,99999999999999999999,-999999999999999999,"
                     "-9223372036854775808,-9223372036854775809,-10000000000000000000";
  // Decimals of 1 to 17 digits with the point at every place, from a fixed sequence.
  std::uint64_t seed = 12345;
  for (int i = 0; i < 3000; ++i) {
    // Unsigned arithmetic wraps modulo 2^64, so the sequence is well defined and the same in each
    // run; a failure can be repeated.
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    // Asks for a length from 1 to 17, and substr shortens it if the number has fewer digits.
    std::string digits = std::to_string(seed >> 4).substr(0, 1 + (seed >> 3) % 17);
    // The remainder is below the digit count, so at least one digit follows the point and the
    // number is valid JSON.
    std::size_t point = (seed >> 8) % digits.size();
    std::string number = (seed & 1) ? "-" : "";
    // With the digits 4072, point 0 gives 0.4072 and point 2 gives 40.72. to_string gives no
    // leading zeros, so the whole part cannot take a refused form such as 01.
    number += point == 0 ? "0" : digits.substr(0, point);
    number += "." + (point == 0 ? digits : digits.substr(point));
    text += "," + number;
  }
  text += "]";
  auto value = json::parse(text);
  ASSERT_TRUE(value) << value.error().to_string();
  auto formatted = json::reformat(text);
  ASSERT_TRUE(formatted) << formatted.error().to_string();
  // The whole array is compared in one go, so on a failure the differing number has to be found in
  // the two texts.
  EXPECT_EQ(*formatted, json::write(*value));
}

TEST(Reader, ErrorWithoutPlaceShowsTheMessageAlone) {
  EXPECT_EQ((json::Error{"missing field `name`"}).to_string(), "missing field `name`");
  // The parentheses keep the commas between the braces from splitting the macro's arguments.
  EXPECT_EQ((json::Error{"x", 3, 7}).to_string(), "x at line 3 column 7");
}

}  // namespace
