// Helpers shared by the component's sources: reading and writing the documents, alone or as
// one load-change-save.
#pragma once

#include <functional>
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

// Creates the missing parent folders of `path`. Fails with Io.
base::Result<void, TdsError> make_parent_folders(const std::string& path);

// The lock of `path` for a load alone: shared with other loads, kept out while a save is under
// way (so that no half-written file is read). Where it cannot be had, the load goes ahead
// without it, and meets whatever kept it from being had (a refused link, a folder it may not
// enter) on its own.
files::FileLock lock_for_loading(const std::string& path);

// How often a load-change-save starts again when another program changes the file meanwhile.
inline constexpr int update_attempts = 5;

// The failure of a load-change-save after update_attempts changes by another program.
TdsError changed_by_others(const std::string& path);

// One load-change-save of a configuration file under the exclusive lock of every zentrio
// process; the file's version is taken before the load and must still hold at the save,
// otherwise it all starts again, update_attempts times at most. `change` says whether the
// document is to be saved at all; `text` gives the saved form.
template <class T>
base::Result<void, TdsError> update_config_file(const std::string& path,
                                                base::Result<T, TdsError> (*load)(const std::string&),
                                                std::string (*text)(const T&), files::NewFile new_file,
                                                const std::function<base::Result<bool, TdsError>(T&)>& change) {
  auto lock = files::lock_file(path, files::LockMode::Exclusive);
  if (!lock) return base::fail(TdsError::io(lock.error().code));
  for (int attempt = 0; attempt < update_attempts; ++attempt) {
    auto seen = files::file_version(path);
    if (!seen) return base::fail(TdsError::io(seen.error().code));
    auto document = load(path);
    if (!document) return base::fail(std::move(document).error());
    auto changed = change(*document);
    if (!changed) return base::fail(std::move(changed).error());
    if (!*changed) return {};
    if (auto made = make_parent_folders(path); !made) return made;
    auto written = files::write_file_unchanged(path, text(*document), new_file, *seen);
    if (written) return {};
    if (written.error().code != files::changed_meanwhile()) return base::fail(TdsError::io(written.error().code));
  }
  return base::fail(changed_by_others(path));
}

}  // namespace tds
