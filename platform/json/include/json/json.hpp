// JSON: a value whose objects keep their members in reading order, a reader with exact
// positioned messages, typed reading of records (defaults, required and duplicate keys,
// foreign keys captured in order) and a writer indented with two spaces or one tab per level.
#pragma once

#include <cstddef>
#include <cstdint>
#include <concepts>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"

namespace json {

class Value;
struct Member;

// The kind of a value. Non-negative integers are always `Unsigned`, negative ones `Signed`.
enum class Kind : std::uint8_t { Null, Bool, Unsigned, Signed, Double, String, Array, Object };

using Array = std::vector<Value>;

// An object: members in the order they were added. Lookups compare keys byte for byte and are
// linear, which suits the small objects the system builds; the reader handles big ones itself.
class Object {
 public:
  using iterator = std::vector<Member>::iterator;
  using const_iterator = std::vector<Member>::const_iterator;

  Object() = default;
  // An object of these members, in this order; the keys are taken to be distinct.
  explicit Object(std::vector<Member> members);

  std::size_t size() const;
  bool empty() const;

  // The value of the first member named `key`, or null when there is none.
  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  bool contains(std::string_view key) const { return find(key) != nullptr; }

  // Gives `key` the value: replaces the value in place (the member keeps its position) when the
  // key is present, appends a member otherwise. Returns the stored value.
  Value& set(std::string key, Value value);
  // Appends a member without looking for the key; use it only when the key is known to be new
  // (a record's fixed keys, token fields) — a repeated key would be written twice.
  Value& append(std::string key, Value value);
  // The value of `key`, appended as null when missing (like set(key, null) but keeps a present value).
  Value& operator[](std::string_view key);
  // Removes the first member named `key`; returns whether one was removed. Later members keep order.
  bool erase(std::string_view key);
  void clear();
  void reserve(std::size_t n);

  // Members in order. Change values through them freely; do not change keys to ones already present.
  iterator begin();
  iterator end();
  const_iterator begin() const;
  const_iterator end() const;
  Member& at(std::size_t i);
  const Member& at(std::size_t i) const;

  // Same members in the same order with equal values.
  bool operator==(const Object& other) const;

 private:
  std::vector<Member> members_;
};

// A JSON value: null, boolean, 64-bit integer (unsigned or signed), double, string, array or
// ordered object. Accessors `as_xxx` require the matching kind (a wrong kind aborts);
// `if_xxx` return null for another kind.
class Value {
 public:
  Value() noexcept;  // null
  Value(std::nullptr_t) noexcept;
  Value(bool b);
  // Any integer type: a non-negative value is stored as `Unsigned`, a negative one as `Signed`.
  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
  Value(T n) {
    if constexpr (std::is_signed_v<T>) {
      if (n < 0) {
        set_signed(static_cast<std::int64_t>(n));
        return;
      }
    }
    set_unsigned(static_cast<std::uint64_t>(n));
  }
  Value(double d);
  Value(std::string s);
  Value(std::string_view s);
  Value(const char* s);
  Value(Array a);
  Value(Object o);

  Value(const Value& other);
  Value(Value&& other) noexcept;
  Value& operator=(const Value& other);
  Value& operator=(Value&& other) noexcept;
  ~Value();

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::Null; }
  bool is_bool() const { return kind_ == Kind::Bool; }
  bool is_unsigned() const { return kind_ == Kind::Unsigned; }
  bool is_signed() const { return kind_ == Kind::Signed; }
  bool is_integer() const { return is_unsigned() || is_signed(); }
  bool is_double() const { return kind_ == Kind::Double; }
  bool is_number() const { return is_integer() || is_double(); }
  bool is_string() const { return kind_ == Kind::String; }
  bool is_array() const { return kind_ == Kind::Array; }
  bool is_object() const { return kind_ == Kind::Object; }

  // A wrong kind aborts the program: it is a fault of the caller, never of the input.
  bool as_bool() const { expect(Kind::Bool); return bool_; }
  std::uint64_t as_unsigned() const { expect(Kind::Unsigned); return unsigned_; }
  std::int64_t as_signed() const { expect(Kind::Signed); return signed_; }
  double as_double() const { expect(Kind::Double); return double_; }
  const std::string& as_string() const { expect(Kind::String); return string_; }
  std::string& as_string() { expect(Kind::String); return string_; }
  const Array& as_array() const { expect(Kind::Array); return array_; }
  Array& as_array() { expect(Kind::Array); return array_; }
  const Object& as_object() const { expect(Kind::Object); return object_; }
  Object& as_object() { expect(Kind::Object); return object_; }

  const std::string* if_string() const { return is_string() ? &string_ : nullptr; }
  const Array* if_array() const { return is_array() ? &array_ : nullptr; }
  Array* if_array() { return is_array() ? &array_ : nullptr; }
  const Object* if_object() const { return is_object() ? &object_ : nullptr; }
  Object* if_object() { return is_object() ? &object_ : nullptr; }

  // Same kind and equal content (an `Unsigned` 1 and a `Double` 1.0 differ; objects compare in order).
  bool operator==(const Value& other) const;

 private:
  void set_signed(std::int64_t n);
  void set_unsigned(std::uint64_t n);
  void expect(Kind k) const {
    if (kind_ != k) [[unlikely]] wrong_kind();
  }
  [[noreturn]] static void wrong_kind();
  void destroy() noexcept;
  void take(Value&& other) noexcept;  // into a destroyed (or fresh) value
  void copy(const Value& other);

  // A tagged union rather than std::variant: reading builds and drops millions of values, and
  // the switch below is cheaper than the variant's visitation.
  Kind kind_ = Kind::Null;
  union {
    bool bool_;
    std::uint64_t unsigned_;
    std::int64_t signed_;
    double double_;
    std::string string_;
    Array array_;
    Object object_;
  };
};

// One member of an object.
struct Member {
  std::string key;
  Value value;
  bool operator==(const Member&) const = default;
};

// Defined here, where Member is complete.
inline Value::Value() noexcept : unsigned_(0) {}
inline Value::Value(std::nullptr_t) noexcept : unsigned_(0) {}
inline Value::Value(bool b) : kind_(Kind::Bool), bool_(b) {}
inline Value::Value(double d) : kind_(Kind::Double), double_(d) {}
inline Value::Value(std::string s) : kind_(Kind::String), string_(std::move(s)) {}
inline Value::Value(std::string_view s) : kind_(Kind::String), string_(s) {}
inline Value::Value(const char* s) : kind_(Kind::String), string_(s) {}
inline Value::Value(Array a) : kind_(Kind::Array), array_(std::move(a)) {}
inline Value::Value(Object o) : kind_(Kind::Object), object_(std::move(o)) {}
inline void Value::set_signed(std::int64_t n) {
  kind_ = Kind::Signed;
  signed_ = n;
}
inline void Value::set_unsigned(std::uint64_t n) {
  kind_ = Kind::Unsigned;
  unsigned_ = n;
}
inline void Value::destroy() noexcept {
  switch (kind_) {
    case Kind::String: string_.~basic_string(); break;
    case Kind::Array: array_.~vector(); break;
    case Kind::Object: object_.~Object(); break;
    default: break;
  }
  kind_ = Kind::Null;
}
inline void Value::take(Value&& other) noexcept {
  switch (other.kind_) {
    case Kind::String: new (&string_) std::string(std::move(other.string_)); break;
    case Kind::Array: new (&array_) Array(std::move(other.array_)); break;
    case Kind::Object: new (&object_) Object(std::move(other.object_)); break;
    default: unsigned_ = other.unsigned_; break;  // the scalars share these 8 bytes
  }
  kind_ = other.kind_;
}
inline void Value::copy(const Value& other) {
  switch (other.kind_) {
    case Kind::String: new (&string_) std::string(other.string_); break;
    case Kind::Array: new (&array_) Array(other.array_); break;
    case Kind::Object: new (&object_) Object(other.object_); break;
    default: unsigned_ = other.unsigned_; break;
  }
  kind_ = other.kind_;
}
inline Value::Value(const Value& other) : unsigned_(0) { copy(other); }
inline Value::Value(Value&& other) noexcept : unsigned_(0) { take(std::move(other)); }
inline Value& Value::operator=(const Value& other) {
  if (this != &other) {
    Value tmp(other);  // copy first: `other` may live inside this value
    destroy();
    take(std::move(tmp));
  }
  return *this;
}
inline Value& Value::operator=(Value&& other) noexcept {
  if (this != &other) {
    Value tmp(std::move(other));  // `other` may live inside this value
    destroy();
    take(std::move(tmp));
  }
  return *this;
}
inline Value::~Value() { destroy(); }
inline bool Value::operator==(const Value& other) const {
  if (kind_ != other.kind_) return false;
  switch (kind_) {
    case Kind::Null: return true;
    case Kind::Bool: return bool_ == other.bool_;
    case Kind::Unsigned: return unsigned_ == other.unsigned_;
    case Kind::Signed: return signed_ == other.signed_;
    case Kind::Double: return double_ == other.double_;
    case Kind::String: return string_ == other.string_;
    case Kind::Array: return array_ == other.array_;
    case Kind::Object: return object_ == other.object_;
  }
  return false;
}
inline Object::Object(std::vector<Member> members) : members_(std::move(members)) {}
inline std::size_t Object::size() const { return members_.size(); }
inline bool Object::empty() const { return members_.empty(); }
inline void Object::clear() { members_.clear(); }
inline void Object::reserve(std::size_t n) { members_.reserve(n); }
inline Object::iterator Object::begin() { return members_.begin(); }
inline Object::iterator Object::end() { return members_.end(); }
inline Object::const_iterator Object::begin() const { return members_.begin(); }
inline Object::const_iterator Object::end() const { return members_.end(); }
inline Member& Object::at(std::size_t i) { return members_[i]; }
inline const Member& Object::at(std::size_t i) const { return members_[i]; }
inline bool Object::operator==(const Object& other) const { return members_ == other.members_; }

// A refused text or a typed-reading fault. `message` is the reader's own text ("trailing comma",
// "invalid type: integer `5`, expected a string", ...); `line` is 0 when the fault is tied to no
// place in a text (typed reading of a value in memory), else line and column as below.
struct Error {
  std::string message;
  std::size_t line = 0;    // counted from 1
  std::size_t column = 0;  // bytes of that line up to and including the byte where the fault was seen
  bool has_place() const { return line != 0; }
  // "{message} at line {line} column {column}", or the message alone when there is no place.
  std::string to_string() const;
};

// Reads one JSON text (RFC 8259) into a value. Only tab, LF, CR and space may stand around the
// value; objects keep members in reading order and a repeated key keeps its first place and takes
// its last value; integers that fit u64 (non-negative) or i64 (negative) stay integers, every other
// number is a correctly rounded double ("-0" is the double -0.0); nesting 128 deep is refused.
// Strings must be valid UTF-8 ("invalid unicode code point" otherwise), so every string read is.
// A fault gives one of the reader's messages ("EOF while parsing a value", "expected `,` or `]`",
// "recursion limit exceeded", ...) with its line and column. An empty text fails with
// "EOF while parsing a value" at line 1 column 0; a byte-order mark with "expected value" at line 1
// column 1 (set a mark aside before calling).
base::Result<Value, Error> parse(std::string_view text);

// ---------------------------------------------------------------------------------------------
// Writer

// One level of indentation: two spaces or one tab.
enum class Indent : std::uint8_t { TwoSpaces, Tab };

// Writes the value indented: "[]" and "{}" for empty containers; otherwise the opening bracket
// ends its line, each element or member stands on its own line one level deeper, "," ends every
// line but the last, the closing bracket stands on its own line at the opener's level; a member is
// the key, ": " and the value. Strings escape '"' and '\' with a backslash, U+0008, U+0009, U+000A,
// U+000C, U+000D as \b \t \n \f \r, other characters below U+0020 as \u00xx (lower-case hex), and
// nothing else (the solidus, U+007F and non-ASCII pass as their UTF-8 bytes). Integers in decimal;
// doubles in the shortest form that reads back to the same double, with ".0" added when that form
// would read as an integer ("1.0", "-0.0", "1e+300"); a non-finite double (never read) as null.
// No line break after the last bracket: callers add "\n". Never fails.
std::string write(const Value& value, Indent indent = Indent::TwoSpaces);
// The same, appended to `out`.
void write_to(std::string& out, const Value& value, Indent indent = Indent::TwoSpaces);
// A string in double quotes with the escapes above (for callers that lay out JSON themselves).
void write_string(std::string& out, std::string_view text);

// Reads one JSON text as `parse` does and writes it as `write` does, without building a `Value`:
// the same text as write(*parse(text), indent), or the same fault. Meant for big documents.
base::Result<std::string, Error> reformat(std::string_view text, Indent indent = Indent::TwoSpaces);

// ---------------------------------------------------------------------------------------------
// Typed reading
//
// A record is read from a `Node`: a value together with where it stood in a text. Read a text
// with `Document::parse` (its nodes carry places, and objects keep every member as written, a
// repeated key included, so that records can refuse duplicated named keys); wrap a value already
// in memory with `Node(value)` (its faults then carry no place).
// A text is read whole before typed reading begins, so a syntax fault anywhere in it is reported
// in place of a typed fault.
//
// Where a typed fault is reported (line and column as for syntax faults):
//   - invalid type, invalid value, unknown variant: at the last byte of the offending value
//     (the closing quote of a string, the last digit of a number, the closing bracket);
//   - duplicate field: at the closing quote of the repeated key;
//   - missing field: at the closing brace of the object;
//   - `Node::error_at_start` (for "expected value", "trailing characters"): the value's first byte.

class Document;

// Describes a found value the way typed-reading messages name it: "null", "boolean `true`",
// "integer `5`", "floating point `1.5`", "string \"x\"" (the text as unicode::debug_quoted writes
// it), "sequence", "map".
std::string describe(const Value& value);

// The message templates.
std::string invalid_type_message(const Value& found, std::string_view expected);   // "invalid type: {}, expected {}"
std::string invalid_value_message(const Value& found, std::string_view expected);  // "invalid value: {}, expected {}"
std::string missing_field_message(std::string_view key);                          // "missing field `{}`"
std::string duplicate_field_message(std::string_view key);                        // "duplicate field `{}`"
std::string unknown_variant_message(std::string_view found, std::string_view expected);  // "unknown variant `{}`, expected {}"

class Node;

// One member of an object node: its key and value, and where the key stood.
struct MemberNode {
  std::string_view key;
  Node value() const;
  // An error placed at the key's closing quote (used for duplicate fields).
  Error error_at_key(std::string message) const;

  const Value* value_;
  const Document* doc_;
  std::size_t index_;  // the value's node number in the document
};

// A value under typed reading. Cheap to copy; valid while the value (and its Document) lives.
class Node {
 public:
  // A value in memory: its faults carry no place.
  explicit Node(const Value& value) : value_(&value) {}

  const Value& value() const { return *value_; }
  Kind kind() const { return value_->kind(); }

  // The elements of an array node (empty for other kinds), in order.
  std::vector<Node> elements() const;
  // The members of an object node (empty for other kinds), in order, repeated keys included when
  // read from a text.
  std::vector<MemberNode> members() const;
  // The value as a plain value: in nested objects a repeated key keeps its first place and its
  // last value. Use it to capture foreign keys and generic values.
  Value to_value() const;

  // An error with `message` placed at this value's last byte (none for a value in memory).
  Error error(std::string message) const;
  // An error with `message` placed at this value's first byte.
  Error error_at_start(std::string message) const;
  // "invalid type: {describe(value)}, expected {expected}", placed as error().
  Error invalid_type(std::string_view expected) const;
  // "invalid value: {describe(value)}, expected {expected}", placed as error().
  Error invalid_value(std::string_view expected) const;

 private:
  friend class Document;
  friend struct MemberNode;
  Node(const Value* value, const Document* doc, std::size_t index)
      : value_(value), doc_(doc), index_(index) {}
  const Value* value_;
  const Document* doc_ = nullptr;
  std::size_t index_ = 0;
};

// A JSON text read for typed reading: the value with the place of every node. Movable; nodes
// taken from it stay valid while it lives (moving it keeps them valid too).
class Document {
 public:
  // Reads the text with the rules and faults of `parse`, except that objects keep every member as
  // written (a repeated key included); `Node::to_value` merges them.
  static base::Result<Document, Error> parse(std::string_view text);

  Node root() const;

  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  ~Document();

 private:
  friend class Node;
  friend struct MemberNode;
  struct Impl;  // the value, the places of its nodes and the line starts of the text
  const Impl& impl() const { return *impl_; }
  explicit Document(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Typed conversions of one node; each fails with the invalid-type (or invalid-value) message
// placed at the node, expecting the text in quotes.
base::Result<std::string, Error> read_string(const Node& node);                      // "a string"
base::Result<bool, Error> read_bool(const Node& node);                               // "a boolean"
// A JSON integer from 0 to 65535: a larger or negative integer is an invalid value "u16"; a double
// or any other kind an invalid type "u16".
base::Result<std::uint16_t, Error> read_u16(const Node& node);
base::Result<std::uint32_t, Error> read_u32(const Node& node);                       // as u16, "u32"
// Null gives none; a string gives the text; anything else the invalid type "a string".
base::Result<std::optional<std::string>, Error> read_optional_string(const Node& node);
// An array of strings: another kind is the invalid type "a sequence", a non-string element the
// invalid type "a string" placed at that element.
base::Result<std::vector<std::string>, Error> read_string_list(const Node& node);

// One named field of a record.
struct Field {
  std::string_view key;  // the key, compared byte for byte
  // Reads the member's value into the record; its error ends the reading.
  std::function<base::Result<void, Error>(const Node&)> read;
  bool required = false;        // a missing key fails with "missing field `{key}`"
  std::string_view alias = {};  // a second key read into the same field (a repeat is reported under `key`)
};

// Binders: a field that reads its value into `target` with the conversion above. The target keeps
// its value (the record's default) when the key is missing.
Field bind(std::string_view key, std::string& target);
Field bind(std::string_view key, bool& target);
Field bind(std::string_view key, std::uint16_t& target);
Field bind(std::string_view key, std::uint32_t& target);
Field bind(std::string_view key, std::optional<std::string>& target);
Field bind(std::string_view key, std::vector<std::string>& target);
Field bind(std::string_view key, Value& target);  // any value, taken whole (`to_value`)

// Reads an object node member by member into a record:
//   1. a node that is not an object fails with invalid_type(expected), e.g. "struct Point";
//   2. each member's key is compared exactly with the fields' keys and aliases; a field seen twice
//      fails with "duplicate field `{key}`" at the repeated key; otherwise its `read` runs;
//   3. a member of no field goes to `foreign` (set: a repeated foreign key keeps its first place and
//      takes its last value) or, when `foreign` is null, is skipped;
//   4. at the end, the first required field (in the order of `fields`) not seen fails with
//      "missing field `{key}`" at the closing brace.
// The first fault ends the reading; the record may then hold part of what was read, so read into a
// scratch record and keep it only on success.
base::Result<void, Error> read_record(const Node& node, std::string_view expected,
                                      std::span<const Field> fields, Object* foreign);

}  // namespace json
