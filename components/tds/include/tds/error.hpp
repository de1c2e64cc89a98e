// TdsError: the failure of every operation on servers.json and launch.json, holding its parts
// and rendering its display text in one place.
#pragma once

#include <string>
#include <system_error>
#include <utility>

namespace tds {

class TdsError {
 public:
  enum class Kind { Io, Json, Parse, Invalid, Message };

  // An empty Message; the named constructors below build the others.
  TdsError() = default;

  // A failed file operation, with the system's text of the error.
  static TdsError io(std::string system_text);
  static TdsError io(std::error_code code);
  // A JSON error not tied to a file (turning a record into a tree or back).
  static TdsError json(std::string error_text);
  // A file that did not parse: the path as displayed and the reader's message.
  static TdsError parse(std::string path, std::string error_text);
  // Input refused by a validation rule.
  static TdsError invalid(std::string reason);
  // Any other failure, shown as its text alone.
  static TdsError message(std::string text);

  Kind kind() const { return kind_; }
  // The text the error holds: system text, JSON message, reason or message.
  const std::string& text() const { return text_; }
  // The path of a Parse error; empty for the others.
  const std::string& path() const { return path_; }

  // The display text: "io: {}", "json: {}", "{}: {}", "dados inválidos: {}" or "{}".
  std::string to_string() const;

 private:
  TdsError(Kind kind, std::string text, std::string path = {})
      : kind_(kind), text_(std::move(text)), path_(std::move(path)) {}

  Kind kind_ = Kind::Message;
  std::string text_;
  std::string path_;
};

}  // namespace tds
