// The debug launch configurations of a workspace's .vscode/launch.json: the document (every
// configuration kept as the JSON value it is), the typed view of one TDS debug configuration,
// loading and saving, and the operations of the `tds debug` commands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "json/json.hpp"
#include "tds/error.hpp"

namespace tds {

// The whole launch.json; only its comments are dropped on loading.
struct LaunchFile {
  std::string version;
  std::vector<json::Value> configurations;  // exactly as read, any debugger's
  // Every other top-level key with its value ("compounds", "inputs", ...), in file order.
  json::Object extra;
  // Where "version" and "configurations" are written among those keys: before the `extra` key
  // of this index (from extra.size() on, after all of them); version first when both share one.
  std::size_t version_at = 0;
  std::size_t configurations_at = 0;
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

// <workspace>/.vscode/launch.json; nothing on disk is looked at.
std::string launch_json_path(std::string_view workspace);

// Reads the file, waiting while another zentrio process saves it; a path whose metadata
// cannot be read gives version "0.2.0" and no configurations. Fails with Io (unreadable, not UTF-8, a folder) or Parse (with line and
// column).
base::Result<LaunchFile, TdsError> load_launch_file(const std::string& path);

// Writes {"version", "configurations"} with one tab per level and a final LF through a
// temporary file; creates missing parent folders. Fails with Io.
base::Result<void, TdsError> save_launch_file(const LaunchFile& file, const std::string& path);

// One load-change-save of the file as a single step: other zentrio processes wait for it (and
// their loads never see it half-written), and a change by any other program between the load
// and the save is noticed just before the file is replaced, and the load and `change` are done
// again, five times at most. `change` may thus run more than once, each time on a
// fresh load; it says whether the document is to be saved. Fails with what loading, `change`
// or saving fails with, or with Message when the file kept changing.
base::Result<void, TdsError> update_launch_file(const std::string& path,
    const std::function<base::Result<bool, TdsError>(LaunchFile&)>& change);

// The TDS debug configurations of the document, in file order; Json when one does not read.
base::Result<std::vector<DebugConfig>, TdsError> list_debug_configs(const LaunchFile& file);

// Validates the configuration, then replaces the first element with its name or appends it.
base::Result<void, TdsError> upsert_debug_config(LaunchFile& file, const DebugConfig& config);

}  // namespace tds
