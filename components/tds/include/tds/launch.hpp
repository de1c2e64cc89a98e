// The debug launch configurations of a workspace's .vscode/launch.json: the document (every
// configuration kept as the JSON value it is), the typed view of one TDS debug configuration,
// loading and saving, and the operations of the `tds debug` commands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "json/json.hpp"
#include "tds/error.hpp"

namespace tds {

// The whole launch.json: other top-level keys and comments are dropped on loading.
struct LaunchFile {
  std::string version;
  std::vector<json::Value> configurations;  // exactly as read, any debugger's
};

// The request of a debug configuration, "launch" or "attach".
enum class DebugRequest : std::uint8_t { Launch = 0, Attach = 1 };

// One TDS debug configuration: 28 fields, in the order their keys are written.
struct DebugConfig {
  std::string type;
  DebugRequest request = DebugRequest::Launch;
  std::string name;
  std::string program;
  bool trace = true;
  std::string smartclient_bin;  // "smartclientBin"
  std::string cwb;
  bool enable_multi_thread = false;      // "enableMultiThread"
  std::uint32_t wait_for_attach = 0;     // "waitForAttach"
  bool enable_profile = false;           // "enableProfile"
  bool is_multi_session = true;          // "isMultiSession"
  bool is_accessibility_mode = false;    // "isAccessibilityMode"
  bool do_not_show_splash = false;       // "doNotShowSplash"
  bool opengl_mode = false;              // "openglMode"
  bool dpi_mode = false;                 // "dpiMode"
  bool olddpi_mode = false;              // "olddpiMode" (read also as "oldDpiMode")
  std::optional<std::string> language;
  std::string log_file;                  // "logFile"
  bool ignore_files = false;             // "ignoreFiles"
  bool enable_table_sync = false;        // "enableTableSync"
  json::Value program_arguments;         // "programArguments"
  std::string extra_parameters;          // "extraParameters"
  json::Value extend_features;           // "extendFeatures"
  std::string smartclient_url;           // "smartclientUrl", written only when not empty
  std::string web_navigator;             // "webNavigator", written only when not empty
  json::Value web_arguments;             // "web.arguments", written only when not null
  std::string web_agent;                 // "webAgent", written only when not empty
  json::Value web_agent_arguments;       // "web-agent.arguments", written only when not null

  // The template with `name` and `program` put in, neither trimmed nor checked.
  static DebugConfig create(std::string name, std::string program);
};

// Number of DebugConfig fields; debug_config_field_index gives it for a key of none.
inline constexpr std::size_t debug_config_field_count = 28;

// The field number (0-27) of a key, compared exactly; "oldDpiMode" is field 15; any other key
// gives debug_config_field_count.
std::size_t debug_config_field_index(std::string_view key);

// The written key of a field number (0-27).
std::string_view debug_config_field_key(std::size_t index);

// The record of every key missing (what reading {} gives, apart from nothing else).
DebugConfig missing_debug_config();
// The template new configurations start from.
DebugConfig default_debug_config();

std::string_view default_launch_version();  // "0.2.0"
std::string_view default_debug_type();      // "totvs_language_debug"
std::string_view default_config_name();     // "Smart Client Debug"
std::string_view default_program();         // "${command:AskForProgramName}"
std::string_view default_smartclient_bin(); // "../totvs/bin/smartclient/smartclient.exe"
std::string_view default_cwb();             // "${workspaceFolder}"
std::string_view default_log_file();        // "${workspaceFolder}/daplog.log"

// The document of a workspace without launch.json: version "0.2.0", no configurations.
LaunchFile default_launch_file();

// <workspace>/.vscode/launch.json; nothing on disk is looked at.
std::string launch_json_path(std::string_view workspace);

// Reads the file; a path whose metadata cannot be read gives default_launch_file(). Fails
// with Io (unreadable, not UTF-8, a folder) or Parse (with line and column).
base::Result<LaunchFile, TdsError> load_launch_file(const std::string& path);

// Writes {"version", "configurations"} with one tab per level and a final LF through a
// temporary file; creates missing parent folders. Fails with Io.
base::Result<void, TdsError> save_launch_file(const LaunchFile& file, const std::string& path);

// The configuration as a JSON object of 23 to 28 keys (these field types cannot fail).
json::Value debug_config_to_json(const DebugConfig& config);

// Reads a configuration from a value in memory; the error text has no line or column.
base::Result<DebugConfig, json::Error> debug_config_from_json(const json::Value& value);

// "launch" or "attach", also as a one-member object with a null value.
base::Result<DebugRequest, json::Error> debug_request_from_json(const json::Value& value);
json::Value debug_request_to_json(DebugRequest request);

// Checks program (not blank, not a placeholder), cwb (not blank) and type; Invalid otherwise.
base::Result<void, TdsError> validate_debug_config(const DebugConfig& config);

// The TDS debug configurations of the document, in file order; Json when one does not read.
base::Result<std::vector<DebugConfig>, TdsError> list_debug_configs(const LaunchFile& file);

// Validates the configuration, then replaces the first element with its name or appends it.
base::Result<void, TdsError> upsert_debug_config(LaunchFile& file, const DebugConfig& config);

}  // namespace tds
