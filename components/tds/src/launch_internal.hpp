// The pieces of launch.json that its loading, saving and the debug operations share: the
// field table of a debug configuration, the defaults, the JSON form and the validation.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/result.hpp"
#include "json/json.hpp"
#include "tds/error.hpp"
#include "tds/launch.hpp"

namespace tds {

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

// The configuration as a JSON object of 23 to 28 keys (these field types cannot fail).
json::Value debug_config_to_json(const DebugConfig& config);

// Reads a configuration from a value in memory; the error text has no line or column.
base::Result<DebugConfig, json::Error> debug_config_from_json(const json::Value& value);

// "launch" or "attach", also as a one-member object with a null value.
base::Result<DebugRequest, json::Error> debug_request_from_json(const json::Value& value);
json::Value debug_request_to_json(DebugRequest request);

// Checks program (not blank, not a placeholder), cwb (not blank) and type; Invalid otherwise.
base::Result<void, TdsError> validate_debug_config(const DebugConfig& config);

}  // namespace tds
