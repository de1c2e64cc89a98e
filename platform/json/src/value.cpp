// Object members, error texts and the descriptions of found values used by typed reading.
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "json/json.hpp"
#include "unicode/unicode.hpp"

namespace json {

// Ends the process through std::abort: there is no exception to catch, and control does not come
// back to the caller.
void Value::wrong_kind() { std::abort(); }

// Walks the members in order and stops at the first match, so a later member with the same key
// stays hidden. The pointer leads into members_ and may dangle after an append or erase.
const Value* Object::find(std::string_view key) const {
  for (const Member& m : members_) {
    if (m.key == key) return &m.value;
  }
  return nullptr;
}

Value* Object::find(std::string_view key) {
  for (Member& m : members_) {
    if (m.key == key) return &m.value;
  }
  return nullptr;
}

// A key that is present keeps its position and gets the new value; a new key goes to the end.
// Setting "b" in {"b":1,"a":2} leaves "b" first.
Value& Object::set(std::string key, Value value) {
  if (Value* present = find(key)) {
    *present = std::move(value);
    return *present;
  }
  return append(std::move(key), std::move(value));
}

// Does no lookup, so a key that is already there ends up twice, and find then gives the older one.
// Use set where the key may be present.
Value& Object::append(std::string key, Value value) {
  members_.push_back(Member{std::move(key), std::move(value)});
  return members_.back().value;
}

// A missing key is added with a default value, so even a read through this operator can make the
// object longer.
Value& Object::operator[](std::string_view key) {
  if (Value* present = find(key)) return *present;
  return append(std::string(key), Value());
}

bool Object::erase(std::string_view key) {
  for (auto it = members_.begin(); it != members_.end(); ++it) {
    if (it->key == key) {
      // The erase invalidates the loop's iterator, so the function returns at once and a second
      // member with this key would stay.
      members_.erase(it);
      return true;
    }
  }
  return false;
}

std::string Error::to_string() const {
  if (!has_place()) return message;
  return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

namespace {

// The shortest form of a double that reads back to it, kept recognisable as a floating-point
// number: an integral form gets ".0" so that it is never read back as an integer.
void append_double(std::string& out, double d) {
  char buf[40];
  auto res = std::to_chars(buf, buf + sizeof buf, d);
  std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
  out += text;
  // 80.0 comes out of to_chars as "80" and gets ".0", while "1e+300" stays as it is. An infinity
  // would become "inf.0", which is why describe keeps non-finite values away from here.
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

}  // namespace

std::string describe(const Value& value) {
  std::string out;
  switch (value.kind()) {
    case Kind::Null: return "null";
    case Kind::Bool: return value.as_bool() ? "boolean `true`" : "boolean `false`";
    case Kind::Unsigned: return "integer `" + std::to_string(value.as_unsigned()) + "`";
    case Kind::Signed: return "integer `" + std::to_string(value.as_signed()) + "`";
    case Kind::Double:
      out = "floating point `";
      if (std::isfinite(value.as_double())) {
        append_double(out, value.as_double());
      } else {
        out += std::isnan(value.as_double()) ? "NaN" : (value.as_double() < 0 ? "-inf" : "inf");
      }
      out += '`';
      return out;
    case Kind::String:
      out = "string ";
      out += unicode::debug_quoted(value.as_string());
      return out;
    case Kind::Array: return "sequence";
    case Kind::Object: return "map";
  }
  return out;
}

std::string invalid_type_message(const Value& found, std::string_view expected) {
  return "invalid type: " + describe(found) + ", expected " + std::string(expected);
}

// For a value of a fitting kind but outside the range, such as 65536 for a u16; a wrong kind gets
// invalid_type_message.
std::string invalid_value_message(const Value& found, std::string_view expected) {
  return "invalid value: " + describe(found) + ", expected " + std::string(expected);
}

std::string missing_field_message(std::string_view key) {
  return "missing field `" + std::string(key) + "`";
}

std::string duplicate_field_message(std::string_view key) {
  return "duplicate field `" + std::string(key) + "`";
}

// The expected text goes in without added backticks, so that it can list several quoted choices.
std::string unknown_variant_message(std::string_view found, std::string_view expected) {
  return "unknown variant `" + std::string(found) + "`, expected " + std::string(expected);
}

}  // namespace json
