#include "tds/error.hpp"

#include <utility>

#include "files/files.hpp"

namespace tds {

TdsError TdsError::io(std::string system_text) { return TdsError(Kind::Io, std::move(system_text)); }
TdsError TdsError::io(std::error_code code) { return TdsError(Kind::Io, files::error_text(code)); }
TdsError TdsError::json(std::string error_text) { return TdsError(Kind::Json, std::move(error_text)); }
TdsError TdsError::parse(std::string path, std::string error_text) {
  return TdsError(Kind::Parse, std::move(error_text), std::move(path));
}
TdsError TdsError::invalid(std::string reason) { return TdsError(Kind::Invalid, std::move(reason)); }
TdsError TdsError::message(std::string text) { return TdsError(Kind::Message, std::move(text)); }

std::string TdsError::to_string() const {
  switch (kind_) {
    case Kind::Io: return "io: " + text_;
    case Kind::Json: return "json: " + text_;
    case Kind::Parse: return path_ + ": " + text_;
    case Kind::Invalid: return "dados inválidos: " + text_;
    case Kind::Message: return text_;
  }
  return text_;
}

}  // namespace tds
