#include <gtest/gtest.h>

#include <array>
#include <string>

#include "json/json.hpp"

namespace {

using json::Value;

// A small record in the shape of the configuration records: required, defaulted, list,
// optional, generic and aliased fields, and captured foreign keys.
struct Entry {
  std::string type;
  std::string name;
  std::uint16_t port = 0;
  std::uint32_t wait = 0;
  bool secure = false;
  std::vector<std::string> includes;
  // Stays empty when the key is absent or its value is null; another value has to be a string.
  std::optional<std::string> group;
  Value extra_value;
  bool old_mode = false;
  json::Object foreign;
};

// The bindings refer to members of the local e, so e has to exist before them and is returned
// after read_record has filled it.
base::Result<Entry, json::Error> read_entry(const json::Node& node) {
  Entry e;
  json::Field mode = json::bind("olddpiMode", e.old_mode);
  // A second spelling for the same member. A record that has both is refused as a duplicate, and
  // the message names the main key.
  mode.alias = "oldDpiMode";
  json::Field type = json::bind("type", e.type);
  type.required = true;
  json::Field name = json::bind("name", e.name);
  name.required = true;
  // The order matters for faults: with both required keys absent, "type" is reported because it
  // stands before "name".
  const std::array fields{
      type, name, json::bind("port", e.port), json::bind("wait", e.wait),
      json::bind("secure", e.secure), json::bind("includes", e.includes),
      json::bind("group", e.group), json::bind("value", e.extra_value), mode,
  };
  // "struct Entry" is the expected text when the node is not an object. Keys that match no field
  // or alias are gathered in e.foreign instead of being refused.
  auto r = json::read_record(node, "struct Entry", fields, &e.foreign);
  if (!r) return base::fail(std::move(r).error());
  return e;
}

// The fault text of reading `text` as an Entry, or "ok".
std::string entry_fault(std::string_view text) {
  auto doc = json::Document::parse(text);
  // The prefix tells a fault of the parser from one of read_entry, which the messages alone would
  // not show.
  if (!doc) return "syntax: " + doc.error().to_string();
  auto e = read_entry(doc->root());
  return e ? "ok" : e.error().to_string();
}

struct Case {
  std::string_view name;
  std::string_view input;
  std::string_view want;
};

TEST(TypedReading, FaultMessagesAndPlacesFromAText) {
  const Case cases[] = {
      {"not an object", "\"x\"", "invalid type: string \"x\", expected struct Entry at line 1 column 3"},
      {"array", "[1]", "invalid type: sequence, expected struct Entry at line 1 column 3"},
      {"type missing before name", "{}", "missing field `type` at line 1 column 2"},
      {"name missing", "{\"type\":\"t\"\n}", "missing field `name` at line 2 column 1"},
      {"duplicate field", "{\"type\":\"a\", \"type\":\"b\"}", "duplicate field `type` at line 1 column 19"},
      {"alias then key", "{\"oldDpiMode\":true,\"olddpiMode\":false}",
       "duplicate field `olddpiMode` at line 1 column 31"},
      {"text not a string", "{\"type\":5}", "invalid type: integer `5`, expected a string at line 1 column 9"},
      {"null text", "{\"type\":null}", "invalid type: null, expected a string at line 1 column 12"},
      {"bool from number", "{\"secure\":1}", "invalid type: integer `1`, expected a boolean at line 1 column 11"},
      {"port too large", "{\"port\":65536}", "invalid value: integer `65536`, expected u16 at line 1 column 13"},
      {"port negative", "{\"port\":-1}", "invalid value: integer `-1`, expected u16 at line 1 column 10"},
      {"port float", "{\"port\":80.0}", "invalid type: floating point `80.0`, expected u16 at line 1 column 12"},
      {"port string", "{\"port\":\"80\"}", "invalid type: string \"80\", expected u16 at line 1 column 12"},
      {"u32 too large", "{\"wait\":4294967296}",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 18"},
      {"list not an array", "{\"includes\":{\"a\":1}}", "invalid type: map, expected a sequence at line 1 column 19"},
      {"list element", "{\"includes\":[\"a\",\n  false]}",
       "invalid type: boolean `false`, expected a string at line 2 column 7"},
      {"optional text", "{\"group\":[]}", "invalid type: sequence, expected a string at line 1 column 11"},
      {"escaped string described", "{\"type\":\"a\",\"name\":\"b\",\"port\":\"q\\\"\\n\\u0001\"}",
       "invalid type: string \"q\\\"\\n\\u{1}\", expected u16 at line 1 column 43"},
      // A control that is not ASCII and a bidi override would reorder or hide the message.
      {"invisible characters described", "{\"type\":\"a\",\"name\":\"b\",\"port\":\"\u0085\u202e\"}",
       "invalid type: string \"\\u{85}\\u{202e}\", expected u16 at line 1 column 37"},
      {"syntax beats typing", "{\"type\":5,", "syntax: EOF while parsing a value at line 1 column 10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(entry_fault(c.input), c.want);
  }
}

TEST(TypedReading, DefaultsForeignKeysAndValues) {
  // "Name" differs from "name" in case, so it counts as a foreign key. "x" may appear twice
  // because it is bound to no field; a repeated bound key would be a fault.
  auto doc = json::Document::parse(R"({
    "Name": "case differs",
    "type": "t", "name": "n",
    "x": 1,
    "port": 65535, "wait": 4294967295,
    "group": null,
    "value": {"k": 1, "k": [2], "j": 3},
    "x": {"y": 1, "y": 2},
    "oldDpiMode": true
  })");
  ASSERT_TRUE(doc) << doc.error().to_string();
  auto e = read_entry(doc->root());
  ASSERT_TRUE(e) << e.error().to_string();
  EXPECT_EQ(e->type, "t");
  EXPECT_EQ(e->name, "n");
  // 65535 and 4294967295 are the largest values their members can hold; one more is refused in the
  // fault table above.
  EXPECT_EQ(e->port, 65535);
  EXPECT_EQ(e->wait, 4294967295u);
  EXPECT_FALSE(e->secure);
  EXPECT_FALSE(e->group.has_value());
  EXPECT_TRUE(e->old_mode);
  EXPECT_TRUE(e->includes.empty());
  // Generic values and foreign keys come merged: first place, last value.
  EXPECT_EQ(json::write(e->extra_value), "{\n  \"k\": [\n    2\n  ],\n  \"j\": 3\n}");
  ASSERT_EQ(e->foreign.size(), 2u);
  EXPECT_EQ(e->foreign.at(0).key, "Name");
  EXPECT_EQ(e->foreign.at(1).key, "x");
  // Merging reaches inside the foreign value too: its "y" appears twice in the text and the last
  // one stays.
  EXPECT_EQ(json::write(e->foreign.at(1).value), "{\n  \"y\": 2\n}");
}

TEST(TypedReading, AValueInMemoryGivesFaultsWithoutPlace) {
  auto value = json::parse(R"({"type":"t","name":"n","secure":"yes"})");
  ASSERT_TRUE(value);
  auto e = read_entry(json::Node(*value));
  ASSERT_FALSE(e);
  EXPECT_FALSE(e.error().has_place());
  EXPECT_EQ(e.error().to_string(), "invalid type: string \"yes\", expected a boolean");

  json::Object o;
  o.append("type", "t");
  // The temporary Value lives until the end of this statement, which covers the whole read.
  auto missing = read_entry(json::Node(Value(o)));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_string(), "missing field `name`");

  // Both spellings of an aliased key are distinct keys of the value and still collide.
  auto both = json::parse(R"({"oldDpiMode":true,"olddpiMode":true,"type":"t","name":"n"})");
  ASSERT_TRUE(both);
  auto dup = read_entry(json::Node(*both));
  ASSERT_FALSE(dup);
  EXPECT_EQ(dup.error().to_string(), "duplicate field `olddpiMode`");
}

TEST(TypedReading, NodesWalkElementsAndMembersWithTheirPlaces) {
  // The second line is laid out for counting: the brace is at column 3, the 2 at 13, the second
  // "a" ends at 19, and the closing brace is at 23.
  auto doc = json::Document::parse("[\n  {\"a\": [1, 2], \"a\": 3},\n  null,\n  \"s\"\n] ");
  ASSERT_TRUE(doc);
  std::vector<json::Node> items = doc->root().elements();
  ASSERT_EQ(items.size(), 3u);
  std::vector<json::MemberNode> members = items[0].members();
  ASSERT_EQ(members.size(), 2u);  // as written: the repeated key is kept
  EXPECT_EQ(members[1].key, "a");
  // A node can report at three places: the end of its key, the start of its value, or the end of
  // its value. The next lines check the other two.
  EXPECT_EQ(members[1].error_at_key("k").to_string(), "k at line 2 column 19");
  EXPECT_EQ(members[0].value().elements()[1].error("e").to_string(), "e at line 2 column 13");
  EXPECT_EQ(items[0].error_at_start("s").to_string(), "s at line 2 column 3");
  EXPECT_EQ(items[0].error("e").to_string(), "e at line 2 column 23");
  EXPECT_EQ(items[2].error_at_start("trailing characters").to_string(),
            "trailing characters at line 4 column 3");
  // to_value merges the repeated key that members() still lists twice.
  EXPECT_EQ(items[0].to_value(), *json::parse("{\"a\":3}"));
  // A null node gives empty lists of members and elements, so a walk over it needs no check of the
  // kind first.
  EXPECT_TRUE(items[1].members().empty());
  EXPECT_TRUE(items[1].elements().empty());

  // Nodes stay valid when the document is moved.
  json::Document moved = std::move(doc).value();
  EXPECT_EQ(moved.root().elements()[2].value(), Value("s"));

  auto bad = json::Document::parse("[1,]");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().to_string(), "trailing comma at line 1 column 4");
}

TEST(TypedReading, DescriptionsOfFoundValues) {
  struct DescribeCase {
    Value value;
    std::string_view want;
  };
  // Scalars are described with their value, containers by kind alone. -0.0 keeps its sign and gets
  // ".0" after the "-0" that to_chars gives.
  const DescribeCase cases[] = {
      {Value(), "null"},
      {Value(true), "boolean `true`"},
      {Value(false), "boolean `false`"},
      {Value(5), "integer `5`"},
      {Value(-7), "integer `-7`"},
      {Value(1.5), "floating point `1.5`"},
      {Value(-0.0), "floating point `-0.0`"},
      {Value("x\ty"), "string \"x\\ty\""},
      {Value(json::Array{}), "sequence"},
      {Value(json::Object{}), "map"},
  };
  for (const DescribeCase& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(json::describe(c.value), c.want);
  }
  // The expected text brings its own backticks, as it names two choices; the found text gets them
  // from the function.
  EXPECT_EQ(json::unknown_variant_message("Launch", "`launch` or `attach`"),
            "unknown variant `Launch`, expected `launch` or `attach`");
  EXPECT_EQ(json::invalid_value_message(Value(json::Object{}), "map with a single key"),
            "invalid value: map, expected map with a single key");
}

}  // namespace
