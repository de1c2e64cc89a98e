// The operations on a loaded server list: look up by name, add or update, remove, select,
// the endpoint text and the connection step. None of them touches a file.
#include <string>
#include <utility>

#include "common_internal.hpp"
#include "server_internal.hpp"
#include "tds/server.hpp"
#include "unicode/unicode.hpp"

namespace tds {
namespace {

// Shared by the two refusals of upsert_server, the one on its id path and the one on its name
// path.
TdsError duplicate_name(const std::string& name) {
  return TdsError::invalid("já existe um servidor chamado \"" + name + "\"");
}

// The stored entry's foreign keys in their order, then the new entry's: a key already there
// keeps its place and takes the new value.
json::Object merged_extra(const json::Object& stored, const json::Object& update) {
  // {"a": 1, "b": 2} updated with {"b": 3, "c": 4} gives {"a": 1, "b": 3, "c": 4}; a key missing
  // from the update is kept, so an update cannot remove one.
  json::Object extra = stored;
  for (const auto& [key, value] : update) extra.set(key, value);
  return extra;
}

}  // namespace

// Fills in a fresh id but checks nothing; upsert_server does the checks on name, address and port.
ServerEntry ServerEntry::create(std::string name, ServerType type, std::string address,
                                std::uint16_t port) {
  ServerEntry entry;
  entry.id = new_server_id();
  entry.type = type;
  entry.name = std::move(name);
  entry.address = std::move(address);
  entry.port = port;
  return entry;
}

// Compares names exactly and gives the first match, or nullptr. The pointer goes into
// file.configurations, so adding or removing entries can invalidate it.
const ServerEntry* find_server(const ServersFile& file, std::string_view name) {
  for (const ServerEntry& entry : file.configurations) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

// The checks and the duplicate search come before any write, so a refused entry leaves the file as
// it was. On success the result is the entry as stored, with its generated id or merged values.
base::Result<ServerEntry, TdsError> upsert_server(ServersFile& file, ServerEntry entry) {
  if (unicode::trim(entry.name).empty()) return base::fail(TdsError::invalid("nome do servidor é obrigatório"));
  if (unicode::trim(entry.address).empty()) {
    return base::fail(TdsError::invalid("endereço do servidor é obrigatório"));
  }
  if (entry.port == 0) return base::fail(TdsError::invalid("porta inválida"));

  auto& list = file.configurations;
  if (entry.id.empty()) {
    entry.id = new_server_id();
  } else {
    for (ServerEntry& stored : list) {
      if (stored.id != entry.id) continue;
      // Entries with the same id are left out of the search, so an update may keep its own name
      // but not take that of another server.
      for (const ServerEntry& other : list) {
        if (other.id != entry.id && other.name == entry.name) return base::fail(duplicate_name(entry.name));
      }
      entry.extra = merged_extra(stored.extra, entry.extra);
      // Empty means "not given" for these three fields: the stored value is kept, so an update
      // cannot blank them. Other fields, such as compile_token or username, take the new value
      // even when it is empty.
      if (entry.token.empty()) entry.token = stored.token;
      if (entry.build_version.empty()) entry.build_version = stored.build_version;
      if (entry.includes.empty()) entry.includes = stored.includes;
      stored = entry;
      return entry;
    }
  }
  // Reached with a fresh id or with one that is not in the list. A stored entry of the same name
  // is replaced if it has no id yet; if it has another id, the name is taken.
  for (ServerEntry& stored : list) {
    if (stored.name != entry.name) continue;
    if (!stored.id.empty() && stored.id != entry.id) return base::fail(duplicate_name(entry.name));
    stored = entry;
    return entry;
  }
  list.push_back(entry);
  return entry;
}

// `id` must not be a view into an entry of this list, because erasing moves the entries while it
// is still being compared.
bool remove_server(ServersFile& file, std::string_view id) {
  auto& list = file.configurations;
  size_t before = list.size();
  std::erase_if(list, [&](const ServerEntry& entry) { return entry.id == id; });
  // The selection is cleared even when no entry had this id; the result tells only whether the
  // list shrank.
  if (file.last_connected_server == id) file.last_connected_server.clear();
  return list.size() < before;
}

base::Result<void, TdsError> select_server(ServersFile& file, std::string_view id) {
  for (const ServerEntry& entry : file.configurations) {
    if (entry.id != id) continue;
    file.last_connected_server = std::string(id);
    // A copy of the entry as it is now, tokens included; a later upsert_server does not refresh
    // it. With an unknown id, neither selection field changes.
    file.connected_server = server_entry_to_json(entry);
    return {};
  }
  return base::fail(TdsError::invalid("servidor " + std::string(id) + " não está cadastrado"));
}

std::string server_endpoint(const ServerEntry& entry) {
  return entry.address + ":" + std::to_string(entry.port);
}

std::string ConnectionState::debug_text() const {
  auto field = [](std::string_view name, const std::string& value) {
    return std::string(name) + ": " + unicode::debug_quoted(value);
  };
  switch (kind) {
    case Kind::Disconnected: return "Disconnected";
    case Kind::Connecting: return "Connecting { " + field("server", server) + " }";
    case Kind::Connected:
      return "Connected { " + field("server", server) + ", " + field("environment", environment) + " }";
    case Kind::Failed:
      return "Failed { " + field("server", server) + ", " + field("reason", reason) + " }";
  }
  return {};
}

base::Result<ConnectionState, TdsError> connect_server(const ServerEntry& entry) {
  return base::fail(TdsError::message("conexão com o servidor \"" + entry.name + "\" (" +
                                      server_endpoint(entry) +
                                      ") — o protocolo TDS entra na Fase 2"));
}

}  // namespace tds
