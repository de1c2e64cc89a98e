// The pieces of the server list that its loading, saving and id generation share: the
// defaults of a new document, the JSON form of an entry, the token migration and the seed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "json/json.hpp"
#include "tds/server.hpp"

namespace tds {

// "0.2.2", the version of a new file and of a file without "version".
std::string_view default_servers_version();

// The document of a machine without servers.json: one empty include, `connectedServer` {}.
ServersFile default_servers_file();

// The entry as the JSON object the file holds for it (type as text, port and secure as
// integers, group null or string, tokens only when not empty, then `extra`).
json::Value server_entry_to_json(const ServerEntry& entry);

// Moves a plain token (no '|') into an empty compile token, trimmed.
void migrate_legacy_tokens(ServersFile& file);

// The seed of new_server_id: the clock in nanoseconds, the process id and the system's random bits.
std::uint64_t server_id_seed();
// The id that the generator gives from `seed` (its lowest bit is set first).
std::string server_id_from_seed(std::uint64_t seed);

}  // namespace tds
