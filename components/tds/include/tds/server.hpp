// The TDS server list servers.json in the tds-vscode format: the document model, where the
// file lives, loading (comments tolerated, unknown keys kept in order) and saving, and the
// operations that find, add, remove, select and connect servers.
#pragma once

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

// The kind of application server; written as its text (server_type_name).
enum class ServerType : std::uint8_t { Protheus = 0, Logix = 1, Totvstec = 2 };

// "totvs_server_protheus", "totvs_server_logix" or "totvs_server_totvstec".
std::string_view server_type_name(ServerType type);

// One server of `configurations`. Field order is the order in which the keys are written.
struct ServerEntry {
  std::string id;  // 32 lower-case hex digits when made here; any text when read
  ServerType type = ServerType::Protheus;
  std::string name;
  std::string address;
  std::uint16_t port = 0;
  bool secure = false;
  std::string build_version;  // key "buildVersion"
  std::vector<std::string> includes;
  std::optional<std::string> group;
  std::vector<std::string> environments;
  std::string username;
  std::string environment;
  std::string token;          // written only when not empty; never shown
  std::string compile_token;  // key "compileToken"; written only when not empty; never shown
  json::Object extra;         // every other key of the entry, in file order

  // A new entry with a fresh id and every other field empty.
  static ServerEntry create(std::string name, ServerType type, std::string address,
                            std::uint16_t port);
};

// The whole servers.json document; field order is the written key order.
struct ServersFile {
  std::string version;
  std::vector<std::string> includes;
  std::vector<ServerEntry> configurations;
  std::vector<json::Value> saved_tokens;  // key "savedTokens"
  std::string last_connected_server;      // key "lastConnectedServer": a server id
  json::Value connected_server;           // key "connectedServer"
  json::Object extra;                     // every other top-level key, in file order
};

// $HOME/.totvsls/servers.json, else $USERPROFILE/.totvsls/servers.json; none when neither
// variable is set (an empty value counts as set).
std::optional<std::string> servers_json_path();

// Reads the file, waiting while another zentrio process saves it; a path whose metadata
// cannot be read gives default_servers_file(). Fails with Io (unreadable, not UTF-8, a
// folder) or Parse (JSON or typed-reading error).
base::Result<ServersFile, TdsError> load_servers_file(const std::string& path);

// Writes the document with one tab per level and a final LF, through a temporary file that
// replaces the target; creates missing parent folders. Fails with Io.
base::Result<void, TdsError> save_servers_file(const ServersFile& file, const std::string& path);

// One load-change-save of the file as a single step: other zentrio processes wait for it (and
// their loads never see it half-written), and a change by any other program between the load
// and the save is noticed just before the file is replaced, and the load and `change` are done
// again, five times at most. `change` may thus run more than once, each time on a
// fresh load; it says whether the document is to be saved. Fails with what loading, `change`
// or saving fails with, or with Message when the file kept changing.
base::Result<void, TdsError> update_servers_file(const std::string& path,
    const std::function<base::Result<bool, TdsError>(ServersFile&)>& change);

// The first entry whose name equals `name` byte for byte, or none.
const ServerEntry* find_server(const ServersFile& file, std::string_view name);

// Adds the entry, or updates the one with its id (merging what it lacks) or the id-less one
// with its name. Returns the stored entry; fails with Invalid (empty name or address, port 0,
// name used by another server) and leaves the list unchanged.
base::Result<ServerEntry, TdsError> upsert_server(ServersFile& file, ServerEntry entry);

// Removes every entry with this id and clears lastConnectedServer when it holds it; true when
// the list became shorter.
bool remove_server(ServersFile& file, std::string_view id);

// Records the entry with this id as lastConnectedServer and connectedServer; fails with
// Invalid when no entry has the id.
base::Result<void, TdsError> select_server(ServersFile& file, std::string_view id);

// "{address}:{port}".
std::string server_endpoint(const ServerEntry& entry);

// The outcome of a connection attempt.
struct ConnectionState {
  enum class Kind { Disconnected, Connecting, Connected, Failed };
  Kind kind = Kind::Disconnected;
  std::string server;
  std::string environment;  // Connected only
  std::string reason;       // Failed only

  // "Disconnected", or e.g. "Connected { server: \"a\", environment: \"b\" }".
  std::string debug_text() const;
};

// Always fails with Message: the TDS protocol is not available yet.
base::Result<ConnectionState, TdsError> connect_server(const ServerEntry& entry);

// 32 lower-case hex digits from a freshly seeded generator.
std::string new_server_id();
}  // namespace tds
