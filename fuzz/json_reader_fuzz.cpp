// libFuzzer target for the JSON reader. For every input: the plain reader and the document
// reader agree on acceptance and on the fault; a fault has a place inside the text; an accepted
// value written with either indent reads back to the same value, and writing that again gives the
// same text; reading and writing without the generic value (`reformat`) gives that same text or
// the same fault; typed reading of the document's root never fails outside its messages.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.hpp"
#include "json/json.hpp"

namespace {

// Every member of every object visited through nodes, placing an error at each.
void walk(const json::Node& node, int depth) {
  FUZZ_CHECK(depth < 130);
  (void)node.error("e").to_string();
  (void)node.error_at_start("s").to_string();
  (void)json::describe(node.value());
  for (const json::Node& item : node.elements()) walk(item, depth + 1);
  for (const json::MemberNode& member : node.members()) {
    (void)member.error_at_key("k").to_string();
    walk(member.value(), depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = json::parse(text);
  auto doc = json::Document::parse(text);
  FUZZ_CHECK(value.has_value() == doc.has_value());
  if (!value) {
    const json::Error& e = value.error();
    FUZZ_CHECK(e.message == doc.error().message && e.line == doc.error().line &&
          e.column == doc.error().column);
    FUZZ_CHECK(e.line >= 1 && e.column <= size);
    auto formatted = json::reformat(text);
    FUZZ_CHECK(!formatted.has_value());
    FUZZ_CHECK(formatted.error().message == e.message && formatted.error().line == e.line &&
          formatted.error().column == e.column);
    return 0;
  }
  FUZZ_CHECK(doc->root().to_value() == *value);
  walk(doc->root(), 0);

  std::string bool_field;
  std::uint16_t port = 0;
  json::Object foreign;
  const json::Field fields[] = {json::bind("a", bool_field), json::bind("p", port)};
  (void)json::read_record(doc->root(), "struct Fuzz", fields, &foreign);

  for (json::Indent indent : {json::Indent::TwoSpaces, json::Indent::Tab}) {
    std::string written = json::write(*value, indent);
    auto formatted = json::reformat(text, indent);
    FUZZ_CHECK(formatted.has_value() && *formatted == written);
    auto again = json::parse(written);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(*again == *value);
    FUZZ_CHECK(json::write(*again, indent) == written);
  }
  return 0;
}
