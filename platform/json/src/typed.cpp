// Typed reading: nodes that know where their value stood in a text, the conversions of single
// values and the member-by-member reading of records.
#include <limits>

#include "json_internal.hpp"

namespace json {

// --- Document -------------------------------------------------------------------------------

Document::Document(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// The special members are defined here, after the internal header, because destroying the
// unique_ptr needs Impl to be a complete type.
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

base::Result<Document, Error> Document::parse(std::string_view text) {
  auto impl = std::make_unique<Impl>();
  // The parser fills the spans while it builds the tree, so a node's index into them matches the
  // value it points to. A failed parse returns before a Document exists, and impl is freed on the
  // way out.
  auto root = detail::parse_text(text, &impl->spans);
  if (!root) return base::fail(std::move(root).error());
  impl->root = std::move(root).value();
  impl->starts = detail::line_starts(text);
  impl->size = text.size();
  return Document(std::move(impl));
}

// The node keeps the address of this Document as well as that of the root value. The Document must
// therefore stay alive and must not be moved while nodes taken from it are in use. Index 0 is the
// span of the root.
Node Document::root() const { return Node(&impl_->root, this, 0); }

// --- Node -----------------------------------------------------------------------------------

std::vector<Node> Node::elements() const {
  std::vector<Node> out;
  const Array* items = value_->if_array();
  if (!items) return out;
  out.reserve(items->size());
  // A container's first child has the span right after its own. In [[1,2],3] the root is 0, the
  // inner array 1 and its first element 2, so adding one to the inner array's index would not
  // reach the 3; the span's next field skips the whole subtree. Without a document the index stays
  // put and is not used for lookups.
  std::size_t index = index_ + 1;
  for (const Value& item : *items) {
    out.push_back(Node(&item, doc_, index));
    if (doc_) index = doc_->impl().spans[index].next;
  }
  return out;
}

std::vector<MemberNode> Node::members() const {
  std::vector<MemberNode> out;
  const Object* object = value_->if_object();
  if (!object) return out;
  out.reserve(object->size());
  std::size_t index = index_ + 1;
  // Walks the object as stored, without merging repeated keys, so that the indexes stay in step
  // with the spans and read_record can see duplicates.
  for (const Member& m : *object) {
    out.push_back(MemberNode{m.key, &m.value, doc_, index});
    if (doc_) index = doc_->impl().spans[index].next;
  }
  return out;
}

namespace {

// A copy in which every object's repeated keys are merged (first place, last value).
Value merged(const Value& v) {
  if (const Array* items = v.if_array()) {
    Array out;
    out.reserve(items->size());
    for (const Value& item : *items) out.push_back(merged(item));
    return Value(std::move(out));
  }
  if (const Object* object = v.if_object()) {
    Object out;
    out.reserve(object->size());
    // Setting a key that is already there replaces its value, so {"a":1,"b":2,"a":3} becomes
    // {"a":3,"b":2}. Appending would keep both.
    for (const Member& m : *object) out.set(m.key, merged(m.value));
    return Value(std::move(out));
  }
  return v;
}

}  // namespace

// A node without a document is copied as it stands; only parsed values go through the merge.
Value Node::to_value() const { return doc_ ? merged(*value_) : *value_; }

// Points at the last position of the value, where error_at_start points at its beginning. Without
// a document there are no spans, so the error carries the message alone.
Error Node::error(std::string message) const {
  if (!doc_) return Error{std::move(message)};
  const auto& impl = doc_->impl();
  return detail::error_at(impl.starts, impl.size, impl.spans[index_].last, std::move(message));
}

Error Node::error_at_start(std::string message) const {
  if (!doc_) return Error{std::move(message)};
  const auto& impl = doc_->impl();
  return detail::error_at(impl.starts, impl.size, impl.spans[index_].begin, std::move(message));
}

Error Node::invalid_type(std::string_view expected) const {
  return error(invalid_type_message(*value_, expected));
}

Error Node::invalid_value(std::string_view expected) const {
  return error(invalid_value_message(*value_, expected));
}

Node MemberNode::value() const { return Node(value_, doc_, index_); }

Error MemberNode::error_at_key(std::string message) const {
  if (!doc_) return Error{std::move(message)};
  const auto& impl = doc_->impl();
  return detail::error_at(impl.starts, impl.size, impl.spans[index_].key_last, std::move(message));
}

// --- Conversions ----------------------------------------------------------------------------

base::Result<std::string, Error> read_string(const Node& node) {
  if (const std::string* s = node.value().if_string()) return *s;
  return base::fail(node.invalid_type("a string"));
}

base::Result<bool, Error> read_bool(const Node& node) {
  if (node.value().is_bool()) return node.value().as_bool();
  return base::fail(node.invalid_type("a boolean"));
}

namespace {

template <class T>
base::Result<T, Error> read_unsigned(const Node& node, std::string_view name) {
  const Value& v = node.value();
  if (v.is_unsigned()) {
    // The range is checked before the cast, which would otherwise wrap: for u16, 65535 passes,
    // while 65536 would turn into 0 and is refused instead.
    if (v.as_unsigned() <= std::numeric_limits<T>::max()) return static_cast<T>(v.as_unsigned());
    return base::fail(node.invalid_value(name));
  }
  // A number held as signed is refused whatever its amount, but as a wrong value rather than a
  // wrong type. Anything else, such as a string, is a type error.
  if (v.is_signed()) return base::fail(node.invalid_value(name));
  return base::fail(node.invalid_type(name));
}

}  // namespace

base::Result<std::uint16_t, Error> read_u16(const Node& node) {
  return read_unsigned<std::uint16_t>(node, "u16");
}

base::Result<std::uint32_t, Error> read_u32(const Node& node) {
  return read_unsigned<std::uint32_t>(node, "u32");
}

base::Result<std::optional<std::string>, Error> read_optional_string(const Node& node) {
  // Null gives an empty optional, while "" gives an optional that holds an empty string.
  if (node.value().is_null()) return std::optional<std::string>();
  if (const std::string* s = node.value().if_string()) return std::optional<std::string>(*s);
  return base::fail(node.invalid_type("a string"));
}

base::Result<std::vector<std::string>, Error> read_string_list(const Node& node) {
  // This check must come first: elements() returns an empty list for a value that is not an array,
  // which would pass as an empty sequence.
  if (!node.value().is_array()) return base::fail(node.invalid_type("a sequence"));
  std::vector<std::string> out;
  for (const Node& item : node.elements()) {
    auto s = read_string(item);
    // The first bad element ends the reading, and its error carries that element's own position.
    if (!s) return base::fail(std::move(s).error());
    out.push_back(std::move(s).value());
  }
  return out;
}

// --- Records --------------------------------------------------------------------------------

namespace {

template <class T, class Read>
Field bind_with(std::string_view key, T& target, Read read) {
  // The target is captured by reference, so it must outlive the Field. It is assigned only after a
  // successful read and keeps its old value on failure.
  return Field{key, [&target, read](const Node& node) -> base::Result<void, Error> {
                 auto r = read(node);
                 if (!r) return base::fail(std::move(r).error());
                 target = std::move(r).value();
                 return {};
               }};
}

}  // namespace

Field bind(std::string_view key, std::string& target) { return bind_with(key, target, read_string); }
Field bind(std::string_view key, bool& target) { return bind_with(key, target, read_bool); }
Field bind(std::string_view key, std::uint16_t& target) { return bind_with(key, target, read_u16); }
Field bind(std::string_view key, std::uint32_t& target) { return bind_with(key, target, read_u32); }
Field bind(std::string_view key, std::optional<std::string>& target) {
  return bind_with(key, target, read_optional_string);
}
Field bind(std::string_view key, std::vector<std::string>& target) {
  return bind_with(key, target, read_string_list);
}
Field bind(std::string_view key, Value& target) {
  return Field{key, [&target](const Node& node) -> base::Result<void, Error> {
                 target = node.to_value();
                 return {};
               }};
}

// Reads the members in stored order and writes each target as it goes, so a failure part way
// leaves the earlier targets already changed. Optional fields that are absent leave their targets
// untouched.
base::Result<void, Error> read_record(const Node& node, std::string_view expected,
                                      std::span<const Field> fields, Object* foreign) {
  if (!node.value().is_object()) return base::fail(node.invalid_type(expected));
  std::vector<bool> seen(fields.size(), false);
  for (const MemberNode& member : node.members()) {
    std::size_t i = 0;
    // The first field whose key or alias matches wins. An empty alias means there is none; without
    // that test a member with the key "" would match every field lacking an alias.
    while (i < fields.size() && fields[i].key != member.key &&
           (fields[i].alias.empty() || fields[i].alias != member.key)) {
      ++i;
    }
    if (i == fields.size()) {
      // Unknown members are collected if the caller asked for them and skipped otherwise. They are
      // not checked for duplicates: a repeated one replaces the earlier value.
      if (foreign) foreign->set(std::string(member.key), member.value().to_value());
      continue;
    }
    // Key and alias share one slot, so a record that uses both counts as a duplicate, reported
    // under the field's main key. The check precedes the read, so the second value does not reach
    // the target.
    if (seen[i]) return base::fail(member.error_at_key(duplicate_field_message(fields[i].key)));
    seen[i] = true;
    // A field without a reader still counts as seen, which satisfies required and catches repeats,
    // but its value is ignored.
    if (fields[i].read) {
      auto r = fields[i].read(member.value());
      if (!r) return base::fail(std::move(r).error());
    }
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // Presence is what counts here, so a member already read as null is not missing. With several
    // absent, the first in the order of fields is reported, at the end of the record.
    if (fields[i].required && !seen[i]) return base::fail(node.error(missing_field_message(fields[i].key)));
  }
  return {};
}

}  // namespace json
