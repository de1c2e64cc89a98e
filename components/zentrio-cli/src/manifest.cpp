// `zentrio update-manifest`: writes the auto-updater manifests of a release folder.
//
// The command reads every input first (notes, merge document, the folder's signed packages),
// builds one manifest object and only then writes it, as two-space indented JSON, to
// "latest-beta.json" and, for a final release, "latest.json". Each target is replaced through
// a temporary file and a rename, so the updater never downloads a half-written manifest.
// A package serves the platforms its file name names (darwin, windows, linux; arm or x86);
// a merge document of the same version contributes the platforms built elsewhere.
#include "manifest.hpp"

#include <algorithm>
#include <chrono>
#include <optional>
#include <system_error>
#include <utility>

#include "console/console.hpp"
#include "files/files.hpp"
#include "options.hpp"
#include "unicode/unicode.hpp"

namespace zentrio_cli {
namespace {

// The system's text for a file whose bytes are not UTF-8.
constexpr std::string_view not_utf8 = "stream did not contain valid UTF-8";

constexpr std::string_view no_packages =
    "nenhum pacote assinado (.app.tar.gz, -setup.exe, .AppImage com .sig ao lado)";

// The most bytes read of a signature file: a signature takes a few hundred.
constexpr std::uintmax_t max_signature_size = std::uintmax_t{1} << 20;

// Reads a file whole as UTF-8 text, within `limit` and of the `kinds` given; failures read
// "{shown}: {message}".
base::Result<std::string> read_utf8_file(const std::string& path, std::string_view shown, std::uintmax_t limit,
                                         files::FileKinds kinds) {
  auto bytes = files::read_file(path, limit, kinds);
  if (!bytes) return base::fail(path_error_text(shown, bytes.error().to_string()));
  if (!unicode::is_well_formed_utf8(*bytes)) return base::fail(path_error_text(shown, not_utf8));
  return std::move(*bytes);
}

std::string_view without_leading_v(std::string_view version) {
  while (!version.empty() && version.front() == 'v') version.remove_prefix(1);
  return version;
}

// The folder joined with an entry name, as UTF-8 text.
std::string joined(std::string_view folder, std::string_view name) {
  return files::path_text(files::native_path(folder) / files::native_path(name));
}

// A folder entry's name as text, each part that is not valid Unicode replaced by U+FFFD.
std::string entry_name(const std::filesystem::path& name) { return unicode::lossy_utf8(files::path_text(name)); }

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

std::string two_digits(unsigned value) {
  return std::string{static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

}  // namespace

std::vector<std::string> list_dir_names(std::filesystem::directory_iterator listing) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto end = std::filesystem::directory_iterator(); listing != end; listing.increment(ec)) {
    if (ec) break;  // the listing cannot go on past an entry it failed to read
    names.push_back(entry_name(listing->path().filename()));
  }
  return names;
}

base::Result<std::vector<ReleasePackage>> scan_release_folder(const std::string& folder) {
  std::error_code ec;
  std::filesystem::directory_iterator listing(files::native_path(folder), ec);
  if (ec) return base::fail(path_error_text(folder, files::error_text(ec)));
  std::vector<std::string> names = list_dir_names(std::move(listing));
  std::sort(names.begin(), names.end());

  std::vector<ReleasePackage> packages;
  for (const std::string& name : names) {
    if (name.size() < 4 || !name.ends_with(".sig")) continue;
    std::string package = name.substr(0, name.size() - 4);
    if (platforms_for_package(package).empty()) continue;
    std::error_code status_ec;
    if (!std::filesystem::is_regular_file(files::native_path(joined(folder, package)), status_ec)) continue;
    // The signature is a file the scan found: only a plain one of a signature's size is read.
    auto signature = read_utf8_file(joined(folder, name), name, max_signature_size, files::FileKinds::Plain);
    if (!signature) return base::fail(std::move(signature).error());
    packages.push_back(ReleasePackage{std::move(package), std::move(*signature)});
  }
  return packages;
}

std::vector<std::string> platforms_for_package(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  bool arm = contains(lower, "aarch64") || contains(lower, "arm64");
  bool x86 = contains(lower, "x86_64") || contains(lower, "x64") || contains(lower, "amd64");
  if (lower.ends_with(".app.tar.gz")) {
    if (arm && !x86) return {"darwin-aarch64"};
    if (x86 && !arm) return {"darwin-x86_64"};
    return {"darwin-aarch64", "darwin-x86_64"};  // a universal package serves both
  }
  if (lower.ends_with(".exe") || lower.ends_with(".msi")) {
    return {arm ? "windows-aarch64" : "windows-x86_64"};
  }
  if (lower.ends_with(".appimage") || lower.ends_with(".appimage.tar.gz")) {
    return {arm ? "linux-aarch64" : "linux-x86_64"};
  }
  return {};
}

bool is_prerelease(std::string_view version) {
  return contains(version.substr(0, version.find('+')), "-");
}

std::string utc_timestamp_at(std::uint64_t seconds) {
  std::uint64_t days = seconds / 86400;
  auto second_of_day = static_cast<unsigned>(seconds % 86400);
  // Days since 1970-01-01 to the proleptic Gregorian calendar, counted in 400-year eras
  // that start on 0000-03-01 so that the leap day falls at the end of each year.
  std::uint64_t z = days + 719468;
  std::uint64_t era = z / 146097;
  std::uint64_t day_of_era = z - era * 146097;
  std::uint64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  std::uint64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  std::uint64_t month_from_march = (5 * day_of_year + 2) / 153;
  auto day = static_cast<unsigned>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
  auto month = static_cast<unsigned>(month_from_march < 10 ? month_from_march + 3
                                                           : month_from_march - 9);
  std::uint64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);

  std::string text = std::to_string(year);
  if (text.size() < 4) text.insert(0, 4 - text.size(), '0');
  text += '-' + two_digits(month) + '-' + two_digits(day);
  text += 'T' + two_digits(second_of_day / 3600) + ':' + two_digits(second_of_day / 60 % 60) +
          ':' + two_digits(second_of_day % 60) + 'Z';
  return text;
}

std::string utc_timestamp() {
  auto since_epoch = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  return utc_timestamp_at(since_epoch < 0 ? 0 : static_cast<std::uint64_t>(since_epoch));
}

void percent_encode_into(std::string_view name, std::string& out) {
  static constexpr char hex_digits[] = "0123456789ABCDEF";
  for (char c : name) {
    auto byte = static_cast<unsigned char>(c);
    bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                      (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                      byte == '_' || byte == '~';
    if (unreserved) {
      out += c;
    } else {
      out += '%';
      out += hex_digits[byte >> 4];
      out += hex_digits[byte & 0x0F];
    }
  }
}

base::Result<json::Value> build_manifest(std::string_view version, std::string_view notes,
                                         std::string_view pub_date, std::string_view base_url,
                                         const std::vector<ReleasePackage>& packages,
                                         const json::Value* merge) {
  version = without_leading_v(version);
  json::Object platforms;
  if (merge != nullptr && merge->is_object()) {
    const json::Object& document = merge->as_object();
    const json::Value* merged_version = document.find("version");
    const json::Value* merged_platforms = document.find("platforms");
    if (merged_version != nullptr && merged_version->is_string() &&
        merged_version->as_string() == version && merged_platforms != nullptr &&
        merged_platforms->is_object()) {
      platforms = merged_platforms->as_object();
    }
  }

  while (!base_url.empty() && base_url.back() == '/') base_url.remove_suffix(1);
  for (const ReleasePackage& package : packages) {
    std::string url(base_url);
    url += '/';
    percent_encode_into(package.file_name, url);
    std::string signature(unicode::trim(package.signature));
    for (const std::string& key : platforms_for_package(package.file_name)) {
      json::Object entry;
      entry.set("signature", json::Value(signature));
      entry.set("url", json::Value(url));
      // A key already present keeps its place and takes the new value.
      platforms.set(key, json::Value(std::move(entry)));
    }
  }
  if (platforms.empty()) return base::fail(std::string(no_packages));

  json::Object manifest;
  manifest.set("version", json::Value(std::string(version)));
  manifest.set("notes", json::Value(std::string(unicode::trim(notes))));
  manifest.set("pub_date", json::Value(std::string(pub_date)));
  manifest.set("platforms", json::Value(std::move(platforms)));
  return json::Value(std::move(manifest));
}

namespace {

// What update-manifest was asked to do.
struct ManifestRequest {
  std::string folder;
  std::string version;  // without its leading "v" characters
  std::string base_url;
  std::optional<std::string> notes_path;
  std::optional<std::string> merge_path;
};

// The options of update-manifest, and where scan_strict reports the value of each.
constexpr std::string_view manifest_options[] = {"--notes", "--merge", "--version", "--base-url"};
enum : std::size_t { notes_value, merge_value, version_value, base_url_value };

// The request the arguments make, or the first usage error.
base::Result<ManifestRequest> parse_manifest_request(const Args& args) {
  auto scanned = scan_strict(args, manifest_options);
  if (!scanned) return base::fail(std::move(scanned).error());
  const std::optional<std::string>& version = scanned->value(version_value);
  const std::optional<std::string>& base_url = scanned->value(base_url_value);
  if (!scanned->positional) return base::fail(std::string("informe a pasta da release"));
  if (!version) return base::fail(std::string("informe --version"));
  if (!base_url) return base::fail(std::string("informe --base-url (onde os pacotes ficam publicados)"));
  if (auto checked = require_utf8_argument(*version, "--version"); !checked) {
    return base::fail(checked.error());
  }
  if (auto checked = require_utf8_argument(*base_url, "--base-url"); !checked) {
    return base::fail(checked.error());
  }
  return ManifestRequest{*scanned->positional, std::string(without_leading_v(*version)), *base_url,
                         scanned->value(notes_value), scanned->value(merge_value)};
}

// Everything the manifest is built from.
struct ManifestInputs {
  std::string notes;
  std::optional<json::Value> merge;
  std::vector<ReleasePackage> packages;
};

// Reads the notes, the merge document and the release folder; nothing is written yet, so a bad
// input leaves the folder as it was.
base::Result<ManifestInputs> read_manifest_inputs(const ManifestRequest& request) {
  ManifestInputs inputs;
  if (request.notes_path) {
    auto text = read_utf8_file(*request.notes_path, *request.notes_path, max_named_file_size, files::FileKinds::Any);
    if (!text) return base::fail(std::move(text).error());
    inputs.notes = std::move(*text);
  }
  if (request.merge_path) {
    auto text = read_utf8_file(*request.merge_path, *request.merge_path, max_named_file_size, files::FileKinds::Any);
    if (!text) return base::fail(std::move(text).error());
    auto document = json::parse(*text);
    if (!document) return base::fail(path_error_text(*request.merge_path, document.error().to_string()));
    inputs.merge = std::move(*document);
  }
  auto packages = scan_release_folder(request.folder);
  if (!packages) return base::fail(std::move(packages).error());
  inputs.packages = std::move(*packages);
  return inputs;
}

// "{version} → {targets} ({platforms})\n", lists joined with ", ".
std::string manifest_summary(std::string_view version, const std::vector<std::string_view>& targets,
                             const json::Value& manifest) {
  std::string summary(version);
  summary += " \u2192 ";
  for (std::size_t i = 0; i < targets.size(); ++i) {
    if (i > 0) summary += ", ";
    summary += targets[i];
  }
  summary += " (";
  bool first = true;
  for (const auto& member : manifest.as_object().find("platforms")->as_object()) {
    if (!first) summary += ", ";
    first = false;
    summary += member.key;
  }
  summary += ")\n";
  return summary;
}

}  // namespace

base::Status run_update_manifest(const Args& args) {
  auto request = parse_manifest_request(args);
  if (!request) return base::fail(std::move(request).error());
  auto inputs = read_manifest_inputs(*request);
  if (!inputs) return base::fail(std::move(inputs).error());

  auto manifest = build_manifest(request->version, inputs->notes, utc_timestamp(), request->base_url,
                                 inputs->packages, inputs->merge ? &*inputs->merge : nullptr);
  if (!manifest) return base::fail(std::move(manifest).error());
  std::string text = json::write(*manifest, json::Indent::TwoSpaces);
  text += '\n';

  std::vector<std::string_view> targets = {"latest-beta.json"};
  if (!is_prerelease(request->version)) targets.push_back("latest.json");
  for (std::string_view target : targets) {
    auto written = files::write_file(joined(request->folder, target), text);
    if (!written) return base::fail(path_error_text(target, written.error().to_string()));
  }
  console::out(manifest_summary(request->version, targets, *manifest));
  return {};
}

}  // namespace zentrio_cli
