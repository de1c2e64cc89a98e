// The `tds` command family: servers of servers.json (list, add, remove, select, connect) and
// the TDS debug configurations of a workspace's launch.json (debug list, debug add). Each
// sub-command checks its arguments before any file is read, loads the file, applies one
// operation and saves the file only when that operation changed it; a change is one
// load-change-save, which other zentrio processes wait for and which starts again should
// another program change the file meanwhile.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli.hpp"
#include "console/console.hpp"
#include "files/files.hpp"
#include "options.hpp"
#include "tds/error.hpp"
#include "tds/launch.hpp"
#include "tds/server.hpp"
#include "unicode/unicode.hpp"

namespace zentrio_cli {
namespace {

// The "{}" is filled by replace_braces with what was received, so the text must keep that
// placeholder.
constexpr std::string_view tds_usage =
    "uso: zentrio tds <list|add|remove|select|connect|debug> (recebeu {})";
constexpr std::string_view add_usage =
    "uso: tds add <nome> <endereco> <porta> [--type protheus|logix|totvstec] [--env P11,P12] "
    "[--file arq]";
constexpr std::string_view debug_usage = "uso: zentrio tds debug <list|add> ...";
constexpr std::string_view debug_list_usage = "uso: tds debug list <workspace>";
constexpr std::string_view debug_add_usage =
    "uso: tds debug add <workspace> <nome> <programa> [--cwb dir]";

// Replaces the first "{}" only. The template must contain one: with none, find gives npos and
// replace throws std::out_of_range.
std::string replace_braces(std::string_view templ, std::string_view value) {
  std::string text(templ);
  size_t at = text.find("{}");
  text.replace(at, 2, value);
  return text;
}

// The options of a sub-command: the arguments after the sub-command word (args[0]).
Options sub_command_options(const Args& args) { return Options(args, 1); }

// The argument at `position`, or none.
const std::string* positional(const Args& args, size_t position) {
  // Slots are counted over the raw arguments, options included, so an option typed before a
  // positional argument takes its slot. The pointer refers into `args` and is valid only as long
  // as that vector is.
  return position < args.size() ? &args[position] : nullptr;
}

std::string display_path(const std::string& path) { return files::path_text(files::native_path(path)); }

}  // namespace

std::string tds_error_text(const tds::TdsError& error) { return error.to_string(); }

// The search starts after args[0], so under `debug` it also passes over the "add" word, which
// cannot equal the flag.
bool has_table_sync_flag(const Args& args) { return sub_command_options(args).flag("--table-sync"); }

std::optional<std::string> find_cwb_option(const Args& args) {
  return sub_command_options(args).value("--cwb");
}

// Splits on commas, trims each part and drops the empty ones, keeping order and duplicates: "P11,
// ,P12," gives P11 and P12, and an empty value gives an empty list.
std::vector<std::string> parse_env_list(std::string_view value) {
  std::vector<std::string> environments;
  size_t start = 0;
  while (true) {
    size_t comma = value.find(',', start);
    std::string_view part =
        unicode::trim(value.substr(start, comma == std::string_view::npos ? value.npos : comma - start));
    if (!part.empty()) environments.emplace_back(part);
    if (comma == std::string_view::npos) break;
    // After a trailing comma `start` equals the size, which substr accepts as an empty part, so
    // the loop still ends through the break above.
    start = comma + 1;
  }
  return environments;
}

namespace {

// An optional '+' then decimal digits, at most 65535.
std::optional<std::uint16_t> parse_port(std::string_view text) {
  // Only one sign is removed: "+8080" gives 8080, while "+" alone and "++1" are refused. Zero and
  // leading zeros are accepted.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Checking after each digit keeps the sum from overflowing: a value of at most 65535 grows to
    // at most 655359 before the next check. "65536" reaches 6553 and then fails on its last digit.
    if (value > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

// The match is exact and case-sensitive; "totvstec" and "totvs_tec" name the same type.
std::optional<tds::ServerType> parse_server_type(std::string_view text) {
  if (text == "protheus") return tds::ServerType::Protheus;
  if (text == "logix") return tds::ServerType::Logix;
  if (text == "totvstec" || text == "totvs_tec") return tds::ServerType::Totvstec;
  return std::nullopt;
}

// An explicit --file wins, then the path the tds library gives, and last a servers.json relative
// to the current directory. Commands resolve the path once and use it for both loading and saving,
// so the file read is the file written.
std::string servers_file_path(const Args& args) {
  if (auto file = sub_command_options(args).value("--file")) return *file;
  if (auto path = tds::servers_json_path()) return *path;
  return "servers.json";
}

base::Status fail_with(const tds::TdsError& error) { return base::fail(tds_error_text(error)); }

// Turns the library's error into the command's error text, so callers pass it on as it stands,
// while errors from later operations go through fail_with.
base::Result<tds::ServersFile> load_servers(const std::string& path) {
  auto file = tds::load_servers_file(path);
  if (!file) return base::fail(tds_error_text(file.error()));
  return std::move(*file);
}

base::Status run_list(const Args& args) {
  std::string path = servers_file_path(args);
  auto file = load_servers(path);
  if (!file) return base::fail(file.error());
  std::string out = "arquivo: " + display_path(path) + "\n";
  // An empty list still prints the file's path and succeeds, which shows the user which file was
  // consulted.
  if (file->configurations.empty()) out += "(nenhum servidor cadastrado)\n";
  for (const tds::ServerEntry& entry : file->configurations) {
    // Entries without an id would all match an empty lastConnectedServer.
    bool current = !entry.id.empty() && entry.id == file->last_connected_server;
    out += "- " + entry.name + (current ? " *" : "") + "  " + tds::server_endpoint(entry) + "  [" +
           std::string(tds::server_type_name(entry.type)) + "]";
    if (!entry.environment.empty()) out += "  ambiente " + entry.environment;
    out += "\n";
  }
  console::out(out);
  return {};
}

base::Status run_add(const Args& args) {
  const std::string* name = positional(args, 1);
  const std::string* address = positional(args, 2);
  const std::string* port_text = positional(args, 3);
  if (!name) return base::fail(std::string(add_usage));
  if (!address) return base::fail(std::string("falta o endereço"));
  if (!port_text) return base::fail(std::string("falta a porta"));
  auto port = parse_port(*port_text);
  if (!port) return base::fail(std::string("porta inválida"));
  tds::ServerType type = tds::ServerType::Protheus;
  if (auto type_text = sub_command_options(args).value("--type")) {
    auto parsed = parse_server_type(*type_text);
    if (!parsed) return base::fail("tipo desconhecido: " + *type_text);
    type = *parsed;
  }
  const std::optional<std::string> env = sub_command_options(args).value("--env");
  const std::optional<std::string> build = sub_command_options(args).value("--build");
  if (auto checked = require_utf8_argument(*name, "<nome>"); !checked) return checked;
  if (auto checked = require_utf8_argument(*address, "<endereco>"); !checked) return checked;
  if (env) {
    if (auto checked = require_utf8_argument(*env, "--env"); !checked) return checked;
  }
  if (build) {
    if (auto checked = require_utf8_argument(*build, "--build"); !checked) return checked;
  }
  std::string path = servers_file_path(args);
  // Run again on a fresh load should another program change the file meanwhile.
  auto saved = tds::update_servers_file(path, [&](tds::ServersFile& file) -> base::Result<bool, tds::TdsError> {
    tds::ServerEntry entry = tds::ServerEntry::create(*name, type, *address, *port);
    if (env) entry.environments = parse_env_list(*env);
    if (build) entry.build_version = *build;
    if (auto stored = tds::upsert_server(file, std::move(entry)); !stored) return base::fail(stored.error());
    return true;
  });
  if (!saved) return fail_with(saved.error());
  console::out(*name + " salvo em " + display_path(path) + "\n");
  return {};
}

// remove, select and connect: look the typed name up, then act on the entry found.
base::Status run_by_name(const Args& args, std::string_view usage) {
  const std::string* name = positional(args, 1);
  if (!name) return base::fail(std::string(usage));
  std::string path = servers_file_path(args);
  const std::string not_found = "servidor \"" + *name + "\" não está cadastrado";
  const std::string& word = args[0];
  if (word == "connect") {
    auto file = load_servers(path);
    if (!file) return base::fail(file.error());
    const tds::ServerEntry* found = tds::find_server(*file, *name);
    if (!found) return base::fail(not_found);
    auto state = tds::connect_server(*found);
    if (!state) return fail_with(state.error());
    console::out(state->debug_text() + "\n");
    return {};
  }
  auto saved = tds::update_servers_file(path, [&](tds::ServersFile& file) -> base::Result<bool, tds::TdsError> {
    const tds::ServerEntry* found = tds::find_server(file, *name);
    if (!found) return base::fail(tds::TdsError::message(not_found));
    // Entries without an id share the empty id, so an id would not single this one out: give
    // it a fresh id first, which the save then keeps.
    const auto index = static_cast<size_t>(found - file.configurations.data());
    if (found->id.empty()) file.configurations[index].id = tds::new_server_id();
    const std::string id = file.configurations[index].id;
    if (word == "select") {
      if (auto selected = tds::select_server(file, id); !selected) return base::fail(selected.error());
    } else {
      tds::remove_server(file, id);
    }
    return true;
  });
  if (!saved) return fail_with(saved.error());
  console::out((word == "select" ? "último servidor: " : "removido: ") + *name + "\n");
  return {};
}

base::Status run_debug(const Args& args) {
  const std::string* word = positional(args, 1);
  if (!word || (*word != "list" && *word != "ls" && *word != "add")) {
    return base::fail(std::string(debug_usage));
  }
  const std::string* workspace = positional(args, 2);
  if (*word != "add") {
    if (!workspace) return base::fail(std::string(debug_list_usage));
    std::string path = tds::launch_json_path(*workspace);
    auto file = tds::load_launch_file(path);
    if (!file) return fail_with(file.error());
    auto configs = tds::list_debug_configs(*file);
    if (!configs) return fail_with(configs.error());
    std::string out = "arquivo: " + display_path(path) + "\n";
    if (configs->empty()) out += "(nenhuma configuração totvs_language_debug)\n";
    for (const tds::DebugConfig& config : *configs) {
      out += "- " + config.name + "  programa " + config.program + "  cwb " + config.cwb + "\n";
    }
    console::out(out);
    return {};
  }
  const std::string* name = positional(args, 3);
  const std::string* program = positional(args, 4);
  if (!workspace) return base::fail(std::string(debug_add_usage));
  if (!name) return base::fail(std::string("falta o nome da configuração"));
  if (!program) return base::fail(std::string("falta o programa (ex.: U_ZZTESTE)"));
  const std::optional<std::string> cwb = find_cwb_option(args);
  if (auto checked = require_utf8_argument(*name, "<nome>"); !checked) return checked;
  if (auto checked = require_utf8_argument(*program, "<programa>"); !checked) return checked;
  if (cwb) {
    if (auto checked = require_utf8_argument(*cwb, "--cwb"); !checked) return checked;
  }
  std::string path = tds::launch_json_path(*workspace);
  tds::DebugConfig config = tds::DebugConfig::create(*name, *program);
  if (cwb) config.cwb = *cwb;
  if (has_table_sync_flag(args)) config.enable_table_sync = true;
  auto saved = tds::update_launch_file(path, [&](tds::LaunchFile& file) -> base::Result<bool, tds::TdsError> {
    if (auto stored = tds::upsert_debug_config(file, config); !stored) return base::fail(stored.error());
    return true;
  });
  if (!saved) return fail_with(saved.error());
  console::out("configuração \"" + *name + "\" salva em " + display_path(path) + "\n");
  return {};
}

}  // namespace

base::Status run_tds_command(const Args& args) {
  if (args.empty()) return base::fail(replace_braces(tds_usage, "None"));
  const std::string& word = args[0];
  if (word == "list" || word == "ls") return run_list(args);
  if (word == "add") return run_add(args);
  if (word == "remove" || word == "rm") return run_by_name(args, "uso: tds remove <nome> [--file arq]");
  if (word == "select") return run_by_name(args, "uso: tds select <nome> [--file arq]");
  if (word == "connect") return run_by_name(args, "uso: tds connect <nome> [--file arq]");
  if (word == "debug") return run_debug(args);
  return base::fail(replace_braces(tds_usage, "Some(" + unicode::debug_quoted(word) + ")"));
}

}  // namespace zentrio_cli
