// launch.json: the document, the typed view of one TDS debug configuration and the file
// operations. The document keeps every configuration as the generic value it read, so other
// debuggers' configurations and unknown keys survive a save; a DebugConfig is read from such a
// value (faults without a place) or turned into one before it is stored.
#include "tds/launch.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <utility>

#include "common_internal.hpp"
#include "files/files.hpp"
#include "launch_internal.hpp"

namespace tds {
namespace {

// The position in this table is the field's identity: read_debug_config binds by it,
// debug_config_to_json writes by it, and debug_config_field_index returns it. Inserting a key in
// the middle means renumbering all three, including the literal 15 for the second spelling of
// "olddpiMode". The array's size is fixed, so a surplus key does not compile, but a forgotten one
// leaves an empty key at the end.
constexpr std::array<std::string_view, debug_config_field_count> field_keys = {
    "type",           "request",         "name",          "program",
    "trace",          "smartclientBin",  "cwb",           "enableMultiThread",
    "waitForAttach",  "enableProfile",   "isMultiSession", "isAccessibilityMode",
    "doNotShowSplash", "openglMode",     "dpiMode",       "olddpiMode",
    "language",       "logFile",         "ignoreFiles",   "enableTableSync",
    "programArguments", "extraParameters", "extendFeatures", "smartclientUrl",
    "webNavigator",   "web.arguments",   "webAgent",      "web-agent.arguments",
};

constexpr std::string_view request_expected = "`launch` or `attach`";

// Compares exactly, so "Launch" gives none; the callers turn that into an error that names the
// text.
std::optional<DebugRequest> debug_request_from_str(std::string_view text) {
  if (text == "launch") return DebugRequest::Launch;
  if (text == "attach") return DebugRequest::Attach;
  return std::nullopt;
}

// Accepts two shapes: the plain string "launch", or an object whose single key is the request and
// whose value is null, as in {"launch": null}. An unknown name is reported at the string or at the
// key, and a value other than null, as in {"launch": 1}, at that value.
base::Result<DebugRequest, json::Error> read_debug_request(const json::Node& node) {
  if (node.kind() == json::Kind::String) {
    const std::string& text = node.value().as_string();
    if (auto request = debug_request_from_str(text)) return *request;
    return base::fail(node.error(json::unknown_variant_message(text, request_expected)));
  }
  if (node.kind() == json::Kind::Object) {
    auto members = node.members();
    if (members.size() != 1) return base::fail(node.invalid_value("map with a single key"));
    auto request = debug_request_from_str(members[0].key);
    if (!request) {
      return base::fail(
          members[0].error_at_key(json::unknown_variant_message(members[0].key, request_expected)));
    }
    json::Node value = members[0].value();
    if (value.kind() != json::Kind::Null) return base::fail(value.invalid_type("unit"));
    return *request;
  }
  return base::fail(node.invalid_type("string or map"));
}

// Starts from missing_debug_config, so a member that no binding writes keeps its default. The
// bindings refer to members of the local c, which is returned only after the read has succeeded.
base::Result<DebugConfig, json::Error> read_debug_config(const json::Node& node) {
  DebugConfig c = missing_debug_config();
  const json::Field fields[] = {
      json::bind(field_keys[0], c.type),
      {field_keys[1],
       [&](const json::Node& n) -> base::Result<void, json::Error> {
         auto request = read_debug_request(n);
         if (!request) return base::fail(std::move(request).error());
         c.request = *request;
         return {};
       }},
      json::bind(field_keys[2], c.name),
      json::bind(field_keys[3], c.program),
      json::bind(field_keys[4], c.trace),
      json::bind(field_keys[5], c.smartclient_bin),
      json::bind(field_keys[6], c.cwb),
      json::bind(field_keys[7], c.enable_multi_thread),
      json::bind(field_keys[8], c.wait_for_attach),
      json::bind(field_keys[9], c.enable_profile),
      json::bind(field_keys[10], c.is_multi_session),
      json::bind(field_keys[11], c.is_accessibility_mode),
      json::bind(field_keys[12], c.do_not_show_splash),
      json::bind(field_keys[13], c.opengl_mode),
      json::bind(field_keys[14], c.dpi_mode),
      {field_keys[15], json::bind(field_keys[15], c.olddpi_mode).read, false, "oldDpiMode"},
      json::bind(field_keys[16], c.language),
      json::bind(field_keys[17], c.log_file),
      json::bind(field_keys[18], c.ignore_files),
      json::bind(field_keys[19], c.enable_table_sync),
      json::bind(field_keys[20], c.program_arguments),
      json::bind(field_keys[21], c.extra_parameters),
      json::bind(field_keys[22], c.extend_features),
      json::bind(field_keys[23], c.smartclient_url),
      json::bind(field_keys[24], c.web_navigator),
      json::bind(field_keys[25], c.web_arguments),
      json::bind(field_keys[26], c.web_agent),
      json::bind(field_keys[27], c.web_agent_arguments),
  };
  // The nullptr stands where read_launch_file passes an object to collect other keys: here unknown
  // keys are not kept.
  auto read = json::read_record(node, "struct DebugConfig", fields, nullptr);
  if (!read) return base::fail(std::move(read).error());
  return c;
}

base::Result<LaunchFile, json::Error> read_launch_file(const json::Node& node) {
  LaunchFile file = default_launch_file();
  auto read_version = [&](const json::Node& n) -> base::Result<void, json::Error> {
    auto version = json::read_string(n);
    if (!version) return base::fail(std::move(version).error());
    file.version = std::move(*version);
    // The number of other keys seen so far is the position. For the keys "inputs", "version",
    // "compounds", "configurations" in that order, version_at becomes 1 and configurations_at 2,
    // which save_launch_file uses to restore the order.
    file.version_at = file.extra.size();
    return {};
  };
  auto read_configurations = [&](const json::Node& n) -> base::Result<void, json::Error> {
    file.configurations_at = file.extra.size();
    if (n.kind() != json::Kind::Array) return base::fail(n.invalid_type("a sequence"));
    // Copied without typed reading, so a faulty debug configuration does not stop the file from
    // loading; it shows up in list_debug_configs.
    for (const json::Node& element : n.elements()) file.configurations.push_back(element.to_value());
    return {};
  };
  if (node.kind() == json::Kind::Array) {
    // The positional form of the record: version, then configurations.
    auto elements = node.elements();
    if (elements.size() > 2) return base::fail(elements[2].error_at_start("trailing characters"));
    if (elements.size() > 0) {
      if (auto r = read_version(elements[0]); !r) return base::fail(std::move(r).error());
    }
    if (elements.size() > 1) {
      if (auto r = read_configurations(elements[1]); !r) return base::fail(std::move(r).error());
    }
    // An empty array keeps the default version and no configurations. Both positions are 0 in this
    // form, and a later save writes an object with the version first.
    return file;
  }
  const json::Field fields[] = {{"version", read_version}, {"configurations", read_configurations}};
  // The other keys are captured as they come, so the count so far places the two named ones.
  auto read = json::read_record(node, "struct LaunchFile", fields, &file.extra);
  if (!read) return base::fail(std::move(read).error());
  return file;
}

}  // namespace

// Returns debug_config_field_count, one past the last valid index, for a key that is not in the
// table; callers have to test for it before using the result as an index.
std::size_t debug_config_field_index(std::string_view key) {
  for (std::size_t i = 0; i < field_keys.size(); ++i) {
    if (key == field_keys[i]) return i;
  }
  // The second spelling maps to the position of "olddpiMode", matching the alias in
  // read_debug_config. Writing goes through field_keys, so a stored configuration has only the
  // first spelling.
  if (key == "oldDpiMode") return 15;
  return debug_config_field_count;
}

// at() throws std::out_of_range for a bad index, including the count that debug_config_field_index
// returns for an unknown key.
std::string_view debug_config_field_key(std::size_t index) { return field_keys.at(index); }

std::string_view default_launch_version() { return "0.2.0"; }
std::string_view default_debug_type() { return "totvs_language_debug"; }
std::string_view default_config_name() { return "Smart Client Debug"; }
// Contains "${command:", which validate_debug_config refuses, so a configuration that still has
// this program cannot be stored by upsert_debug_config.
std::string_view default_program() { return "${command:AskForProgramName}"; }
std::string_view default_smartclient_bin() { return "../totvs/bin/smartclient/smartclient.exe"; }
std::string_view default_cwb() { return "${workspaceFolder}"; }
std::string_view default_log_file() { return "${workspaceFolder}/daplog.log"; }

// The starting point for reading. Only the texts with a default are set here; the flags come from
// the initializers in DebugConfig, where trace and is_multi_session are true and the others false.
DebugConfig missing_debug_config() {
  DebugConfig c;
  c.type = std::string(default_debug_type());
  c.name = std::string(default_config_name());
  c.program = std::string(default_program());
  c.smartclient_bin = std::string(default_smartclient_bin());
  c.cwb = std::string(default_cwb());
  c.log_file = std::string(default_log_file());
  return c;
}

// Adds the program arguments and features that only a new configuration starts with. Set in
// missing_debug_config instead, they would also become the starting values of every configuration
// that is read.
DebugConfig default_debug_config() {
  DebugConfig c = missing_debug_config();
  c.program_arguments = "${command:AskForProgramArguments}";
  json::Object features;
  features.append("charDetails", false);
  c.extend_features = std::move(features);
  return c;
}

DebugConfig DebugConfig::create(std::string name, std::string program) {
  DebugConfig c = default_debug_config();
  c.name = std::move(name);
  c.program = std::move(program);
  return c;
}

// Serves both as the result for a missing file and as the starting value of read_launch_file, so a
// document without "version" gets this one.
LaunchFile default_launch_file() {
  LaunchFile file;
  file.version = std::string(default_launch_version());
  return file;
}

std::string launch_json_path(std::string_view workspace) {
  return files::path_text(files::native_path(workspace) / ".vscode" / "launch.json");
}

namespace {

// The loading itself, for a caller that holds the lock.
base::Result<LaunchFile, TdsError> load_launch_unlocked(const std::string& path) {
  return load_config_file(path, &default_launch_file, &read_launch_file);
}

std::string launch_file_text(const LaunchFile& file) {
  json::Object object;
  object.reserve(file.extra.size() + 2);
  const std::size_t others = file.extra.size();
  for (std::size_t i = 0; i <= others; ++i) {
    if (std::min(file.version_at, others) == i) object.append("version", file.version);
    if (std::min(file.configurations_at, others) == i) {
      object.append("configurations", json::Array(file.configurations));
    }
    if (i < others) object.set(file.extra.at(i).key, file.extra.at(i).value);
  }
  std::string text = json::write(object, json::Indent::Tab);
  text += '\n';
  return text;
}

}  // namespace

base::Result<LaunchFile, TdsError> load_launch_file(const std::string& path) {
  files::FileLock lock = lock_for_loading(path);
  return load_launch_unlocked(path);
}

base::Result<void, TdsError> save_launch_file(const LaunchFile& file, const std::string& path) {
  return write_document(path, launch_file_text(file), files::NewFile::Shared);
}

base::Result<void, TdsError> update_launch_file(const std::string& path,
                                                const std::function<base::Result<bool, TdsError>(LaunchFile&)>& change) {
  return update_config_file(path, &load_launch_unlocked, &launch_file_text, files::NewFile::Shared, change);
}

json::Value debug_request_to_json(DebugRequest request) {
  return request == DebugRequest::Attach ? "attach" : "launch";
}

// The node is built from the value alone, with no file behind it; the same reader thus serves
// parsed files and values in memory.
base::Result<DebugRequest, json::Error> debug_request_from_json(const json::Value& value) {
  return read_debug_request(json::Node(value));
}

base::Result<DebugConfig, json::Error> debug_config_from_json(const json::Value& value) {
  return read_debug_config(json::Node(value));
}

// Writes fields 0 to 22 in every case and the last five only when they hold something. The index
// and member in each call must pair up as in read_debug_config, or a value would be saved under
// one key and read back into another member.
json::Value debug_config_to_json(const DebugConfig& c) {
  json::Object o;
  auto put = [](json::Object& object, std::size_t field, json::Value value) {
    object.append(std::string(field_keys[field]), std::move(value));
  };
  put(o, 0, c.type);
  put(o, 1, debug_request_to_json(c.request));
  put(o, 2, c.name);
  put(o, 3, c.program);
  put(o, 4, c.trace);
  put(o, 5, c.smartclient_bin);
  put(o, 6, c.cwb);
  put(o, 7, c.enable_multi_thread);
  put(o, 8, c.wait_for_attach);
  put(o, 9, c.enable_profile);
  put(o, 10, c.is_multi_session);
  put(o, 11, c.is_accessibility_mode);
  put(o, 12, c.do_not_show_splash);
  put(o, 13, c.opengl_mode);
  put(o, 14, c.dpi_mode);
  put(o, 15, c.olddpi_mode);
  // An absent language is written as null, not left out.
  put(o, 16, c.language ? json::Value(*c.language) : json::Value());
  put(o, 17, c.log_file);
  put(o, 18, c.ignore_files);
  put(o, 19, c.enable_table_sync);
  put(o, 20, c.program_arguments);
  put(o, 21, c.extra_parameters);
  put(o, 22, c.extend_features);
  // From here on a field at its empty value leaves no key, so an emptied smartclient_url removes
  // "smartclientUrl" from the stored element.
  if (!c.smartclient_url.empty()) put(o, 23, c.smartclient_url);
  if (!c.web_navigator.empty()) put(o, 24, c.web_navigator);
  if (!c.web_arguments.is_null()) put(o, 25, c.web_arguments);
  if (!c.web_agent.empty()) put(o, 26, c.web_agent);
  if (!c.web_agent_arguments.is_null()) put(o, 27, c.web_agent_arguments);
  return o;
}

}  // namespace tds
