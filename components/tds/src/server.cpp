// servers.json: where it lives, loading and saving. Loading strips comments and trailing commas,
// reads the text into a positioned document and then reads the records field by field, so that
// every typed fault carries its line and column; keys the model does not name are captured in
// order and written back after the named ones.
#include "tds/server.hpp"

#include <filesystem>
#include <utility>

#include "common_internal.hpp"
#include "files/files.hpp"
#include "process/process.hpp"
#include "server_internal.hpp"
#include "unicode/unicode.hpp"

namespace tds {
namespace {

// The position of a name is the value of its ServerType: server_type_from_name casts the index to
// the enum and server_type_name indexes with the enum. A new order here would give a type the name
// of another one without raising an error.
constexpr std::string_view server_type_names[] = {
    "totvs_server_protheus", "totvs_server_logix", "totvs_server_totvstec"};
// Repeats the names of the array for the fault text, so a name added or changed there has to be
// changed here too.
constexpr std::string_view server_type_expected =
    "one of `totvs_server_protheus`, `totvs_server_logix`, `totvs_server_totvstec`";

// Compares exactly: a name in another letter case or with blanks around it gives nullopt, which
// read_server_type turns into a positioned fault.
std::optional<ServerType> server_type_from_name(std::string_view text) {
  for (size_t i = 0; i < std::size(server_type_names); ++i) {
    if (text == server_type_names[i]) return static_cast<ServerType>(i);
  }
  return std::nullopt;
}

// A string naming the type, or the one-member form {"totvs_server_logix": null}.
base::Result<ServerType, json::Error> read_server_type(const json::Node& node) {
  if (node.kind() == json::Kind::String) {
    const std::string& text = node.value().as_string();
    if (auto type = server_type_from_name(text)) return *type;
    return base::fail(node.error(json::unknown_variant_message(text, server_type_expected)));
  }
  // A value that is neither a string nor an object, such as 1 or null, is refused before its
  // members are asked for.
  if (node.kind() != json::Kind::Object) return base::fail(node.error_at_start("expected value"));
  auto members = node.members();
  // The variant is the first key; an object without one, or with more, is not a variant.
  if (members.size() != 1) return base::fail(node.error("expected value"));
  // The size check above guarantees that members[0] exists.
  auto type = server_type_from_name(members[0].key);
  if (!type) {
    return base::fail(
        members[0].error_at_key(json::unknown_variant_message(members[0].key, server_type_expected)));
  }
  // {"totvs_server_logix": 1} gets this far because its key is a known name, and fails here
  // because the value is not null.
  json::Node value = members[0].value();
  if (value.kind() != json::Kind::Null) return base::fail(value.invalid_type("unit"));
  return *type;
}

// true/false, null as false, an integer as "greater than 0".
base::Result<bool, json::Error> read_secure(const json::Node& node) {
  // An integer above 0 counts as true, so 2 reads as true and server_entry_to_json later writes it
  // as 1. A string, even "1", falls to the default branch and is a type fault.
  const json::Value& value = node.value();
  switch (value.kind()) {
    case json::Kind::Bool: return value.as_bool();
    case json::Kind::Null: return false;
    case json::Kind::Unsigned: return value.as_unsigned() > 0;
    case json::Kind::Signed: return false;  // the reader keeps only negative integers signed
    default: return base::fail(node.invalid_type("número 0/1 ou booleano"));
  }
}

base::Result<ServerEntry, json::Error> read_server_entry(const json::Node& node) {
  ServerEntry entry;
  // The readers in this table write straight into the local entry, so the table must not be used
  // after the entry is gone.
  const json::Field fields[] = {
      json::bind("id", entry.id),
      {"type",
       [&](const json::Node& n) -> base::Result<void, json::Error> {
         auto type = read_server_type(n);
         if (!type) return base::fail(std::move(type).error());
         entry.type = *type;
         return {};
       },
       true},
      {"name", json::bind("name", entry.name).read, true},
      json::bind("address", entry.address),
      json::bind("port", entry.port),
      {"secure",
       [&](const json::Node& n) -> base::Result<void, json::Error> {
         auto secure = read_secure(n);
         if (!secure) return base::fail(std::move(secure).error());
         entry.secure = *secure;
         return {};
       }},
      json::bind("buildVersion", entry.build_version),
      json::bind("includes", entry.includes),
      json::bind("group", entry.group),
      json::bind("environments", entry.environments),
      json::bind("username", entry.username),
      json::bind("environment", entry.environment),
      json::bind("token", entry.token),
      json::bind("compileToken", entry.compile_token),
  };
  // Keys that match no field go to entry.extra, from which server_entry_to_json writes them back.
  // On a fault the partly filled entry is dropped and the error alone is returned.
  auto read = json::read_record(node, "struct ServerEntry", fields, &entry.extra);
  if (!read) return base::fail(std::move(read).error());
  return entry;
}

base::Result<ServersFile, json::Error> read_servers_file(const json::Node& node) {
  ServersFile file;
  // Set before the read: a file without "version" keeps this default, and a "version" in the file
  // overwrites it.
  file.version = std::string(default_servers_version());
  const json::Field fields[] = {
      json::bind("version", file.version),
      json::bind("includes", file.includes),
      {"configurations",
       [&](const json::Node& n) -> base::Result<void, json::Error> {
         if (n.kind() != json::Kind::Array) return base::fail(n.invalid_type("a sequence"));
         // The first faulty entry ends the read with its error. Skipping it instead would let the
         // list load without that server, and the next save would then drop it from the file.
         for (const json::Node& element : n.elements()) {
           auto entry = read_server_entry(element);
           if (!entry) return base::fail(std::move(entry).error());
           file.configurations.push_back(std::move(*entry));
         }
         return {};
       }},
      {"savedTokens",
       [&](const json::Node& n) -> base::Result<void, json::Error> {
         if (n.kind() != json::Kind::Array) return base::fail(n.invalid_type("a sequence"));
         // The elements are kept as plain JSON values with no check of their shape, so
         // save_servers_file can write back forms that the model does not describe.
         for (const json::Node& element : n.elements()) file.saved_tokens.push_back(element.to_value());
         return {};
       }},
      {"lastConnectedServer",
       [&](const json::Node& n) -> base::Result<void, json::Error> {
         // Takes the id from either form: "ab" and {"id": "ab"} both give "ab". Other values, such
         // as null, 5 or {"id": 7}, leave the text empty and raise no fault, so an unusable
         // selection does not stop the load.
         json::Value value = n.to_value();
         file.last_connected_server.clear();
         if (const std::string* text = value.if_string()) {
           file.last_connected_server = *text;
         } else if (const json::Object* object = value.if_object()) {
           const json::Value* id = object->find("id");
           if (id && id->is_string()) file.last_connected_server = id->as_string();
         }
         return {};
       }},
      json::bind("connectedServer", file.connected_server),
  };
  auto read = json::read_record(node, "struct ServersFile", fields, &file.extra);
  if (!read) return base::fail(std::move(read).error());
  return file;
}

json::Value string_list(const std::vector<std::string>& texts) {
  json::Array array;
  array.reserve(texts.size());
  for (const std::string& text : texts) array.emplace_back(text);
  return array;
}

}  // namespace

// The inverse of server_type_from_name. The value indexes the array unchecked, so type must be one
// of the enumerators that has a name there.
std::string_view server_type_name(ServerType type) {
  return server_type_names[static_cast<size_t>(type)];
}

std::string_view default_servers_version() { return "0.2.2"; }

ServersFile default_servers_file() {
  ServersFile file;
  file.version = std::string(default_servers_version());
  // A list with one empty string, not an empty list: it is saved as [""].
  file.includes = {""};
  // Set to an empty object because a default json::Value is null and would be saved as null
  // instead of {}.
  file.connected_server = json::Object();
  return file;
}

std::optional<std::string> servers_json_path() {
  auto home = process::environment_variable("HOME");
  // HOME wins when both variables are set; with neither, there is no path to give and the caller
  // gets nullopt.
  if (!home) home = process::environment_variable("USERPROFILE");
  if (!home) return std::nullopt;
  return files::path_text(files::native_path(*home) / ".totvsls" / "servers.json");
}

void migrate_legacy_tokens(ServersFile& file) {
  for (ServerEntry& entry : file.configurations) {
    // An entry that has a compile token is passed over, so a second run over a migrated list
    // changes nothing.
    if (!entry.compile_token.empty()) continue;
    std::string_view token = unicode::trim(entry.token);
    // With an empty compile token, " abc " moves as "abc", while "a|b" and a token of blanks stay
    // where they are.
    if (token.empty() || entry.token.find('|') != std::string::npos) continue;
    // `token` is a view into entry.token, so the copy has to be made before the clear below.
    entry.compile_token = std::string(token);
    entry.token.clear();
  }
}

namespace {

// The loading itself, for a caller that holds the lock.
base::Result<ServersFile, TdsError> load_servers_unlocked(const std::string& path) {
  auto file = load_config_file(path, &default_servers_file, &read_servers_file);
  if (file) migrate_legacy_tokens(*file);
  return file;
}

}  // namespace

base::Result<ServersFile, TdsError> load_servers_file(const std::string& path) {
  files::FileLock lock = lock_for_loading(path);
  return load_servers_unlocked(path);
}

json::Value server_entry_to_json(const ServerEntry& entry) {
  json::Object object;
  // The order of these calls is the order of the keys in the saved file.
  object.append("id", entry.id);
  object.append("type", server_type_name(entry.type));
  object.append("name", entry.name);
  object.append("address", entry.address);
  object.append("port", entry.port);
  object.append("secure", entry.secure ? 1 : 0);
  object.append("buildVersion", entry.build_version);
  object.append("includes", string_list(entry.includes));
  object.append("group", entry.group ? json::Value(*entry.group) : json::Value());
  object.append("environments", string_list(entry.environments));
  object.append("username", entry.username);
  object.append("environment", entry.environment);
  if (!entry.token.empty()) object.append("token", entry.token);
  if (!entry.compile_token.empty()) object.append("compileToken", entry.compile_token);
  // set, unlike append, cannot produce the same key twice: an extra key that already stands in the
  // object replaces the value there, and a new one goes to the end.
  for (const json::Member& member : entry.extra) object.set(member.key, member.value);
  return object;
}

namespace {

std::string servers_file_text(const ServersFile& file) {
  json::Object object;
  object.append("version", file.version);
  object.append("includes", string_list(file.includes));
  json::Array configurations;
  configurations.reserve(file.configurations.size());
  for (const ServerEntry& entry : file.configurations) configurations.push_back(server_entry_to_json(entry));
  object.append("configurations", std::move(configurations));
  object.append("savedTokens", json::Array(file.saved_tokens));
  object.append("lastConnectedServer", file.last_connected_server);
  object.append("connectedServer", file.connected_server);
  for (const json::Member& member : file.extra) object.set(member.key, member.value);

  std::string text = json::write(object, json::Indent::Tab);
  text += '\n';
  return text;
}

}  // namespace

base::Result<void, TdsError> save_servers_file(const ServersFile& file, const std::string& path) {
  // The server list holds the users' tokens.
  return write_document(path, servers_file_text(file), files::NewFile::OwnerOnly);
}

base::Result<void, TdsError> update_servers_file(const std::string& path,
                                                 const std::function<base::Result<bool, TdsError>(ServersFile&)>& change) {
  return update_config_file(path, &load_servers_unlocked, &servers_file_text, files::NewFile::OwnerOnly, change);
}

}  // namespace tds
