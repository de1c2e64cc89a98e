// The operations of the `tds debug` commands on a loaded launch.json: validation, the listing
// of the TDS configurations and storing a configuration by name.
#include <string>

#include "common_internal.hpp"
#include "launch_internal.hpp"
#include "tds/launch.hpp"
#include "unicode/unicode.hpp"

namespace tds {
namespace {

// Both entries are used by position, in is_tds_debug_type and in the refusal text of
// validate_debug_config, so a further type has to be added in both places.
constexpr std::string_view debug_types[] = {"totvs_language_debug", "totvs_language_web_debug"};

bool is_tds_debug_type(std::string_view type) { return type == debug_types[0] || type == debug_types[1]; }

}  // namespace

// The checks run in this order and the first failure decides the message. Trimming serves the test
// alone: surrounding blanks stay in the configuration, and its name is not checked.
base::Result<void, TdsError> validate_debug_config(const DebugConfig& config) {
  if (unicode::trim(config.program).empty()) {
    return base::fail(TdsError::invalid("program é obrigatório na configuração de debug"));
  }
  // Matches anywhere in the text and so catches the template's own "${command:AskForProgramName}".
  // Other variables pass, such as "${workspaceFolder}" in cwb.
  if (config.program.find("${command:") != std::string::npos) {
    return base::fail(TdsError::invalid(
        "program ainda é o placeholder ${command:...} — informe a rotina (ex.: U_ZZTESTE)"));
  }
  if (unicode::trim(config.cwb).empty()) {
    return base::fail(TdsError::invalid("cwb (diretório de trabalho) é obrigatório"));
  }
  if (!is_tds_debug_type(config.type)) {
    return base::fail(TdsError::invalid("tipo de debug \"" + config.type + "\" não é " +
                                        std::string(debug_types[0]) + " nem " +
                                        std::string(debug_types[1])));
  }
  return {};
}

// Elements that are not objects, or whose type is absent, not a string or another debugger's, are
// skipped. A TDS element that does not read ends the whole listing: one with "request": "run"
// yields the error, not the configurations before it.
base::Result<std::vector<DebugConfig>, TdsError> list_debug_configs(const LaunchFile& file) {
  std::vector<DebugConfig> configs;
  for (const json::Value& element : file.configurations) {
    const json::Object* object = element.if_object();
    if (!object) continue;
    const json::Value* type = object->find("type");
    if (!type || !type->is_string() || !is_tds_debug_type(type->as_string())) continue;
    auto config = debug_config_from_json(element);
    if (!config) return base::fail(TdsError::json(config.error().to_string()));
    configs.push_back(std::move(*config));
  }
  return configs;
}

// Validation comes first, so a refused configuration leaves the file untouched. The match is on
// the name alone, whatever the element's type, and the element is replaced whole: keys it had that
// DebugConfig does not know are gone.
base::Result<void, TdsError> upsert_debug_config(LaunchFile& file, const DebugConfig& config) {
  if (auto valid = validate_debug_config(config); !valid) return valid;
  json::Value object = debug_config_to_json(config);
  for (json::Value& element : file.configurations) {
    const json::Object* existing = element.if_object();
    if (!existing) continue;
    const json::Value* name = existing->find("name");
    if (name && name->is_string() && name->as_string() == config.name) {
      element = std::move(object);
      return {};
    }
  }
  file.configurations.push_back(std::move(object));
  return {};
}

}  // namespace tds
