// The updater manifest builder behind `zentrio update-manifest`: the release folder scan,
// the platforms a package serves, the publication time and the manifest document itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "cli.hpp"
#include "json/json.hpp"

namespace zentrio_cli {

// One signed package of the release folder.
struct ReleasePackage {
  std::string file_name;  // the package's file name: the signature file's name without ".sig"
  std::string signature;  // the signature file's whole text, untrimmed
};

// The packages of `folder` that have a ".sig" beside them and serve a platform, in name
// order; fails with "{folder}: {message}" or "{name}.sig: {message}".
base::Result<std::vector<ReleasePackage>> scan_release_folder(const std::string& folder);

// The entry names of an open folder listing as UTF-8 (invalid parts become U+FFFD); entries
// that cannot be read are skipped.
std::vector<std::string> list_dir_names(std::filesystem::directory_iterator listing);

// The platform keys a package file name serves, possibly none.
std::vector<std::string> platforms_for_package(std::string_view name);

// True when the version before its first "+" contains "-".
bool is_prerelease(std::string_view version);

// The system clock's current UTC time as "YYYY-MM-DDTHH:MM:SSZ" (a clock before 1970 counts
// as 1970-01-01T00:00:00Z).
std::string utc_timestamp();

// The UTC time `seconds` after 1970-01-01T00:00:00Z in the form of utc_timestamp.
std::string utc_timestamp_at(std::uint64_t seconds);

// The manifest object {"version", "notes", "pub_date", "platforms"}; the platforms of a merge
// document of the same version come first. Fails when no platform results.
base::Result<json::Value> build_manifest(std::string_view version, std::string_view notes,
                                         std::string_view pub_date, std::string_view base_url,
                                         const std::vector<ReleasePackage>& packages,
                                         const json::Value* merge);

// Appends `name` to `out` with every byte outside A-Z, a-z, 0-9, "-", ".", "_", "~"
// written as "%XX".
void percent_encode_into(std::string_view name, std::string& out);

}  // namespace zentrio_cli
