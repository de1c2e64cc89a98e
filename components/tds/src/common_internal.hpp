// Helpers shared by the component's sources: reading and writing the documents.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "files/files.hpp"
#include "json/json.hpp"
#include "tds/error.hpp"

namespace tds {

// The file at `path` read as JSON with comments: none when its metadata cannot be read (the
// caller's default document stands for it); Io when it cannot be read or is not UTF-8; Parse
// with the path when it is not JSON.
base::Result<std::optional<json::Document>, TdsError> read_config_document(const std::string& path);

// Loads a configuration file: `fallback()` when it is missing, else `read` of its document,
// a typed-reading fault becoming Parse with the path.
template <class T>
base::Result<T, TdsError> load_config_file(const std::string& path, T (*fallback)(),
                                           base::Result<T, json::Error> (*read)(const json::Node&)) {
  auto document = read_config_document(path);
  if (!document) return base::fail(std::move(document).error());
  if (!*document) return fallback();
  auto record = read((*document)->root());
  if (!record) return base::fail(TdsError::parse(path, record.error().to_string()));
  return std::move(*record);
}

// Creates the missing parent folders of `path`, then replaces the file with `text` through
// files::write_file (a new file readable as `new_file` says). Fails with Io.
base::Result<void, TdsError> write_document(const std::string& path, std::string_view text,
                                            files::NewFile new_file);

}  // namespace tds
