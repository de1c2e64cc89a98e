#include "tds/server.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common_internal.hpp"
#include "server_internal.hpp"
#include "testing/temp_dir.hpp"

namespace {

using test_support::TempDir;

// Loads `text` as a servers.json.
base::Result<tds::ServersFile, tds::TdsError> load_text(const std::string& text) {
  // The folder must stay alive until the load has returned, so it is a named local and not a
  // temporary inside the call that makes the path.
  TempDir folder;
  return tds::load_servers_file(files::path_text(folder.write("servers.json", text)));
}

// The error text of loading `text`, without the path in front.
std::string load_error(const std::string& text) {
  // The path is kept in a variable because it differs from run to run and has to be cut from the
  // message before a fixed text can be compared.
  TempDir folder;
  std::string path = files::path_text(folder.write("servers.json", text));
  auto file = tds::load_servers_file(path);
  // A marker that no expected text equals, so a case that loads by mistake fails with a readable
  // difference instead of reading the error of a good result.
  if (file) return "<loaded>";
  std::string message = file.error().to_string();
  // `rfind` with position 0 tests only the start of the message. The 2 skips the colon and blank
  // after the path. A message without that prefix, such as an I/O error, comes back whole.
  return message.rfind(path + ": ", 0) == 0 ? message.substr(path.size() + 2) : message;
}

// Saves and returns the written text.
std::string saved_text(const tds::ServersFile& file) {
  TempDir folder;
  auto saved = tds::save_servers_file(file, folder.at("servers.json"));
  // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in a
  // function that returns a string.
  EXPECT_TRUE(saved.has_value());
  return folder.read("servers.json");
}

// `members` must be empty or begin with a comma, since it is put right after the name. The text in
// front of it is 65 characters long, which is the base for the column numbers expected in
// TypedReadingFaults.
std::string entry_json(const std::string& members) {
  return R"({"configurations": [{"type": "totvs_server_protheus", "name": "a")" + members + "}]}";
}

TEST(ServerId, SeededGenerator) {
  // A seed of 0 or 1 gives the state 1 once its lowest bit is set.
  EXPECT_EQ(tds::server_id_from_seed(1), "1195511dfe49634b51fc0929ac97ac44");
  // 0 | 1 and 1 | 1 are both 1, so the two seeds must give the same id.
  EXPECT_EQ(tds::server_id_from_seed(0), "1195511dfe49634b51fc0929ac97ac44");
  std::string a = tds::new_server_id(), b = tds::new_server_id();
  for (const std::string& id : {a, b}) {
    // An id is 32 lower-case hexadecimal digits, with no dashes or braces.
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
  }
  EXPECT_NE(a, b);
}

// A missing file is no error but yields a default document. It differs from what an empty object
// gives: one empty include instead of none, and an empty object instead of null as the connected
// server.
TEST(ServersFile, MissingFileIsTheDefaultAndSavesSixKeys) {
  TempDir folder;
  auto file = tds::load_servers_file(folder.at("no/such/servers.json"));
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->version, "0.2.2");
  EXPECT_EQ(file->includes, std::vector<std::string>{""});
  EXPECT_TRUE(file->configurations.empty());
  EXPECT_EQ(file->connected_server, json::Value(json::Object()));
  // Loading must not create the folder or the file; looking for the parent "no" catches either.
  EXPECT_FALSE(std::filesystem::exists(folder.at("no")));
  // Pins the layout: tabs for indentation, empty lists and objects on one line, and a line break
  // at the end.
  EXPECT_EQ(saved_text(*file),
            "{\n\t\"version\": \"0.2.2\",\n\t\"includes\": [\n\t\t\"\"\n\t],\n\t\"configurations\": [],\n"
            "\t\"savedTokens\": [],\n\t\"lastConnectedServer\": \"\",\n\t\"connectedServer\": {}\n}\n");
}

// Keys absent from an existing file take their own defaults, not those of a missing file. Null for
// the connected server is also written back as null, so the difference outlives a save.
TEST(ServersFile, EmptyObjectTakesTheReadDefaults) {
  auto file = load_text("{}");
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->version, "0.2.2");
  EXPECT_TRUE(file->includes.empty());
  EXPECT_TRUE(file->connected_server.is_null());
  EXPECT_EQ(saved_text(*file),
            "{\n\t\"version\": \"0.2.2\",\n\t\"includes\": [],\n\t\"configurations\": [],\n"
            "\t\"savedTokens\": [],\n\t\"lastConnectedServer\": \"\",\n\t\"connectedServer\": null\n}\n");
}

// `secure` is read from a boolean, an integer or null, and only true or a number above zero turns
// it on: 7 does, -1 does not. A missing port reads as 0.
TEST(ServersFile, ValueForms) {
  struct Case {
    std::string name, members;
    std::uint16_t port;
    bool secure;
  };
  const Case cases[] = {
      {"secure true", R"(, "secure": true)", 0, true},
      {"secure 7", R"(, "secure": 7)", 0, true},
      {"secure -1", R"(, "secure": -1)", 0, false},
      {"secure 0", R"(, "secure": 0)", 0, false},
      {"secure null", R"(, "secure": null)", 0, false},
      {"secure missing, port 65535", R"(, "port": 65535)", 65535, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = load_text(entry_json(c.members));
    // The error is read only when the assertion fails, because the streamed part is not evaluated
    // otherwise.
    ASSERT_TRUE(file.has_value()) << file.error().to_string();
    EXPECT_EQ(file->configurations.at(0).port, c.port);
    EXPECT_EQ(file->configurations.at(0).secure, c.secure);
    // Whatever form was read, the flag is written as 1 or 0. The comma in the searched text makes
    // sure that the number ends there.
    EXPECT_NE(saved_text(*file).find(c.secure ? "\"secure\": 1," : "\"secure\": 0,"), std::string::npos);
  }
}

TEST(ServersFile, TypedReadingFaults) {
  struct Case {
    std::string name, text, want;
  };
  // Columns count from 1 and mostly name the last character of the offending value or key. After
  // the 65 characters of `entry_json`, `, "secure": ` ends at column 77, so `0.5` ends at 80; `,
  // "port": ` ends at 75, so `-1` ends at 77. A missing field is reported at the closing brace of
  // its entry, and a repeated one at the end of the second key.
  const Case cases[] = {
      {"secure fraction", entry_json(R"(, "secure": 0.5)"),
       "invalid type: floating point `0.5`, expected número 0/1 ou booleano at line 1 column 80"},
      {"secure string", entry_json(R"(, "secure": "1")"),
       "invalid type: string \"1\", expected número 0/1 ou booleano at line 1 column 80"},
      {"port too large", entry_json(R"(, "port": 65536)"),
       "invalid value: integer `65536`, expected u16 at line 1 column 80"},
      {"port negative", entry_json(R"(, "port": -1)"),
       "invalid value: integer `-1`, expected u16 at line 1 column 77"},
      {"port fraction", entry_json(R"(, "port": 80.0)"),
       "invalid type: floating point `80.0`, expected u16 at line 1 column 79"},
      {"name null", R"({"configurations": [{"type": "totvs_server_logix", "name": null}]})",
       "invalid type: null, expected a string at line 1 column 63"},
      {"includes not a list", entry_json(R"(, "includes": "x")"),
       "invalid type: string \"x\", expected a sequence at line 1 column 82"},
      {"no type, no name", R"({"configurations": [{"port": 1}]})",
       "missing field `type` at line 1 column 31"},
      {"no name", R"({"configurations": [{"type": "totvs_server_logix"}]})",
       "missing field `name` at line 1 column 50"},
      {"unknown type", R"({"configurations": [{"type": "protheus", "name": "a"}]})",
       "unknown variant `protheus`, expected one of `totvs_server_protheus`, `totvs_server_logix`, "
       "`totvs_server_totvstec` at line 1 column 39"},
      {"type as a number", R"({"configurations": [{"type": 1, "name": "a"}]})",
       "expected value at line 1 column 30"},
      {"type object with a value", R"({"configurations": [{"type": {"totvs_server_logix": 1}}]})",
       "invalid type: integer `1`, expected unit at line 1 column 53"},
      {"duplicate entry key", entry_json(R"(, "name": "b")"),
       "duplicate field `name` at line 1 column 73"},
      {"entry not an object", R"({"configurations": [1]})",
       "invalid type: integer `1`, expected struct ServerEntry at line 1 column 21"},
      {"configurations not a list", R"({"configurations": {}})",
       "invalid type: map, expected a sequence at line 1 column 21"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(load_error(c.text), c.want);
  }
}

// A type may also be an object with the type name as key and null as value. The last server may be
// an object, of which only the `id` is taken. Both are saved as plain strings.
TEST(ServersFile, TypeFormsAndLastConnectedServerForms) {
  auto file = load_text(R"({"configurations": [{"type": {"totvs_server_totvstec": null}, "name": "a"}],
    "lastConnectedServer": {"id": "abc", "other": 1}})");
  ASSERT_TRUE(file.has_value()) << file.error().to_string();
  EXPECT_EQ(file->configurations.at(0).type, tds::ServerType::Totvstec);
  EXPECT_EQ(file->last_connected_server, "abc");
  std::string text = saved_text(*file);
  EXPECT_NE(text.find("\"type\": \"totvs_server_totvstec\","), std::string::npos) << text;
  EXPECT_NE(text.find("\"lastConnectedServer\": \"abc\","), std::string::npos) << text;
  // Forms without a usable id, including an object whose `id` is a number, give an empty text and
  // do not make the load fail.
  for (const char* value : {"12", "null", "[\"abc\"]", "{\"id\": 5}", "true"}) {
    SCOPED_TRACE(value);
    auto other = load_text(std::string(R"({"lastConnectedServer": )") + value + "}");
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(other->last_connected_server, "");
  }
}

// Unknown keys are kept and written after the known ones, in the order of the file. Keys are
// compared with case, so "Version" and "Name" are foreign here. The repeated foreign key "zeta"
// keeps its first place but takes its last value, 2.
TEST(ServersFile, ForeignKeysAndTextsSurviveInOrder) {
  const std::string text = R"({
    "zeta": 1, "version": "9", "Version": "case differs",
    "configurations": [{"x": [1, {"b": 2, "a": 3}], "type": "totvs_server_logix",
                        "name": "two  blanks\tand tab", "Name": "other", "x2": null}],
    "alpha": {"k": "v"}, "zeta": 2})";
  auto file = load_text(text);
  ASSERT_TRUE(file.has_value()) << file.error().to_string();
  const tds::ServerEntry& entry = file->configurations.at(0);
  EXPECT_EQ(entry.name, "two  blanks\tand tab");
  std::string saved = saved_text(*file);
  // "x" stood before "type" in the input but follows the known keys here. It comes directly after
  // "environment" because an empty compile token is not written.
  EXPECT_NE(saved.find("\t\t\t\"environment\": \"\",\n\t\t\t\"x\": [\n\t\t\t\t1,\n\t\t\t\t{\n\t\t\t\t\t\"b\": 2,\n"
                       "\t\t\t\t\t\"a\": 3\n\t\t\t\t}\n\t\t\t],\n\t\t\t\"Name\": \"other\",\n\t\t\t\"x2\": null\n"),
            std::string::npos)
      << saved;
  EXPECT_NE(saved.find("\t\"connectedServer\": null,\n\t\"zeta\": 2,\n\t\"Version\": \"case differs\",\n"
                       "\t\"alpha\": {\n\t\t\"k\": \"v\"\n\t}\n}\n"),
            std::string::npos)
      << saved;
  EXPECT_NE(saved.find("\"name\": \"two  blanks\\tand tab\""), std::string::npos);
  // What was saved loads back to the same document.
  auto again = load_text(saved);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(saved_text(*again), saved);
}

// A token moves, trimmed, to the compile token only if it has no "|", is not blank and no compile
// token is set. Entries b, c and d each break one of these conditions and keep their token as it
// was, blanks included.
TEST(ServersFile, LegacyTokensMoveToTheCompileToken) {
  auto file = load_text(R"({"configurations": [
    {"type": "totvs_server_protheus", "name": "a", "token": "  plain  "},
    {"type": "totvs_server_protheus", "name": "b", "token": "user|secret"},
    {"type": "totvs_server_protheus", "name": "c", "token": "old", "compileToken": "new"},
    {"type": "totvs_server_protheus", "name": "d", "token": " \t "}]})");
  ASSERT_TRUE(file.has_value());
  const auto& list = file->configurations;
  EXPECT_EQ(list[0].compile_token, "plain");
  EXPECT_EQ(list[0].token, "");
  EXPECT_EQ(list[1].token, "user|secret");
  EXPECT_EQ(list[1].compile_token, "");
  EXPECT_EQ(list[2].token, "old");
  EXPECT_EQ(list[2].compile_token, "new");
  EXPECT_EQ(list[3].token, " \t ");
  json::Value first = tds::server_entry_to_json(list[0]);
  // An empty token leaves no key behind, so a saved file does not show the old place of the moved
  // value.
  EXPECT_FALSE(first.as_object().contains("token"));
  EXPECT_EQ(*first.as_object().find("compileToken"), json::Value("plain"));
}

TEST(ServersFile, FilesThatDoNotLoad) {
  TempDir folder;
  // The path exists but is a folder, so it must fail and not fall back to the default for a
  // missing file.
  std::filesystem::create_directory(folder.at("dir"));
  auto dir = tds::load_servers_file(folder.at("dir"));
  ASSERT_FALSE(dir.has_value());
  EXPECT_EQ(dir.error().kind(), tds::TdsError::Kind::Io);
  EXPECT_EQ(dir.error().to_string(), "io: Is a directory");
  // 0xC3 opens a two-byte UTF-8 sequence, but a quote follows, so the text is refused before it is
  // parsed as JSON.
  EXPECT_EQ(load_error("{\"version\": \"\xC3\"}"), "io: stream did not contain valid UTF-8");
  // A byte order mark is not skipped; it counts as an unexpected first character.
  EXPECT_EQ(load_error("\xEF\xBB\xBF{}"), "expected value at line 1 column 1");
  EXPECT_EQ(load_error(""), "EOF while parsing a value at line 1 column 0");
  EXPECT_EQ(load_error("{} {}"), "trailing characters at line 1 column 4");
  // Of the 200 nested lists the 128th opening bracket is refused, which bounds how deep the reader
  // recurses.
  EXPECT_EQ(load_error(std::string(200, '[') + std::string(200, ']')),
            "recursion limit exceeded at line 1 column 128");
}

// --- operations ------------------------------------------------------------------------------

tds::ServerEntry entry(std::string id, std::string name) {
  // The address and port are filled in because an upsert refuses an entry without them. The type
  // keeps its default, which is written as "totvs_server_protheus".
  tds::ServerEntry e;
  e.id = std::move(id);
  e.name = std::move(name);
  e.address = "host";
  e.port = 1;
  return e;
}

// Shows order, names and ids in one string, such as "A=id1;B=;" where B has no id, so one
// comparison also catches lost or moved entries.
std::string names(const tds::ServersFile& file) {
  std::string text;
  for (const auto& e : file.configurations) text += e.name + "=" + e.id + ";";
  return text;
}

TEST(UpsertServer, Validation) {
  struct Case {
    std::string name, address;
    std::uint16_t port;
    std::string want;
  };
  // The checks run in the order name, address, port, and the first failure is reported: the first
  // row breaks all three and gets the name's message. White space counts as blank, also the wide
  // blank U+3000.
  const Case cases[] = {
      {" \t", "", 0, "dados inválidos: nome do servidor é obrigatório"},
      {"a", "\u3000", 1, "dados inválidos: endereço do servidor é obrigatório"},
      {"a", "h", 0, "dados inválidos: porta inválida"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    tds::ServersFile file;
    auto stored = tds::upsert_server(file, tds::ServerEntry::create(c.name, tds::ServerType::Logix, c.address, c.port));
    ASSERT_FALSE(stored.has_value());
    EXPECT_EQ(stored.error().to_string(), c.want);
    // A refused entry must leave the list untouched.
    EXPECT_TRUE(file.configurations.empty());
  }
  tds::ServersFile file;
  auto stored = tds::upsert_server(file, tds::ServerEntry::create(" a ", tds::ServerType::Logix, " h", 9));
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->name, " a ");  // stored untrimmed
  EXPECT_EQ(file.configurations.at(0).address, " h");
}

// Applies when no stored entry has the given id. A namesake that has an id blocks the upsert; one
// without an id is replaced.
TEST(UpsertServer, NamePass) {
  tds::ServersFile file;
  file.configurations = {entry("id1", "A"), entry("", "B")};
  file.configurations[1].token = "old";
  file.configurations[1].port = 77;
  auto dup = tds::upsert_server(file, entry("fresh", "A"));
  ASSERT_FALSE(dup.has_value());
  EXPECT_EQ(dup.error().to_string(), "dados inválidos: já existe um servidor chamado \"A\"");
  EXPECT_EQ(names(file), "A=id1;B=;");
  // The id-less "B" is replaced whole by the new entry, in its place.
  auto replaced = tds::upsert_server(file, entry("new", "B"));
  ASSERT_TRUE(replaced.has_value());
  EXPECT_EQ(names(file), "A=id1;B=new;");
  // The old token and port 77 are gone, which tells a replacement from the merge done for a
  // matching id.
  EXPECT_EQ(file.configurations[1].token, "");
  EXPECT_EQ(file.configurations[1].port, 1);
  // An entry without an id gets a fresh one and is appended.
  auto appended = tds::upsert_server(file, entry("", "C"));
  ASSERT_TRUE(appended.has_value());
  EXPECT_EQ(appended->id.size(), 32u);
  EXPECT_EQ(file.configurations.at(2).id, appended->id);
}

// A matching id merges into the stored entry. Token, build version and includes survive an update
// that leaves them empty; the other fields take the update's values, even empty ones.
TEST(UpsertServer, IdPassMerges) {
  tds::ServersFile file;
  file.configurations = {entry("id1", "A"), entry("id2", "B")};
  // This reference and `now` below point into the vector, so they must not be used after the
  // `push_back` further down, which may move the entries.
  tds::ServerEntry& stored = file.configurations[0];
  stored.token = "T";
  stored.build_version = "7.00";
  stored.includes = {"inc"};
  stored.compile_token = "C";
  stored.environments = {"P12"};
  stored.username = "admin";
  stored.environment = "P12";
  stored.group = "g";
  stored.secure = true;
  stored.extra.append("k1", 1);
  stored.extra.append("k2", 2);
  tds::ServerEntry update = entry("id1", "A2");
  update.extra.append("k3", 3);
  update.extra.append("k1", "one");
  auto merged = tds::upsert_server(file, update);
  ASSERT_TRUE(merged.has_value());
  const tds::ServerEntry& now = file.configurations[0];
  EXPECT_EQ(now.name, "A2");
  EXPECT_EQ(now.token, "T");
  EXPECT_EQ(now.build_version, "7.00");
  EXPECT_EQ(now.includes, std::vector<std::string>{"inc"});
  EXPECT_EQ(now.compile_token, "");
  EXPECT_TRUE(now.environments.empty());
  EXPECT_EQ(now.username, "");
  EXPECT_EQ(now.environment, "");
  EXPECT_FALSE(now.group.has_value());
  EXPECT_FALSE(now.secure);
  // Foreign keys are merged by key. "k1" takes the new value but keeps its first place although
  // the update lists it last, "k2" stays, and "k3" is appended.
  EXPECT_EQ(json::write(now.extra, json::Indent::TwoSpaces),
            "{\n  \"k1\": \"one\",\n  \"k2\": 2,\n  \"k3\": 3\n}");
  EXPECT_EQ(merged->extra, now.extra);

  // A name that another entry uses, with another id or none, is refused; its own name is not.
  file.configurations.push_back(entry("", "C"));
  for (const char* taken : {"B", "C"}) {
    SCOPED_TRACE(taken);
    auto dup = tds::upsert_server(file, entry("id1", taken));
    ASSERT_FALSE(dup.has_value());
    EXPECT_EQ(dup.error().to_string(), std::string("dados inválidos: já existe um servidor chamado \"") + taken + "\"");
  }
  EXPECT_TRUE(tds::upsert_server(file, entry("id1", "A2")).has_value());
  EXPECT_EQ(names(file), "A2=id1;B=id2;C=;");
}

// Removal takes out each entry with the id, here both "a" and "c", and clears the last server if
// it had that id. The recorded connected server stays.
TEST(RemoveServer, ByIdAndTheLastServer) {
  tds::ServersFile file;
  file.configurations = {entry("x", "a"), entry("y", "b"), entry("x", "c")};
  file.last_connected_server = "x";
  file.connected_server = tds::server_entry_to_json(file.configurations[0]);
  EXPECT_TRUE(tds::remove_server(file, "x"));
  EXPECT_EQ(names(file), "b=y;");
  EXPECT_EQ(file.last_connected_server, "");
  EXPECT_TRUE(file.connected_server.is_object());
  file.last_connected_server = "gone";
  // The result only tells whether an entry was removed. The last server is cleared even when the
  // list holds no such id.
  EXPECT_FALSE(tds::remove_server(file, "gone"));
  EXPECT_EQ(file.last_connected_server, "");
}

// Selecting stores the id and a full JSON copy of the entry. The flag becomes 1, an unset group
// null, the empty token is left out, and foreign keys come last.
TEST(SelectServer, RecordsTheEntry) {
  tds::ServersFile file;
  file.configurations = {entry("x", "a"), entry("y", "b")};
  file.configurations[1].secure = true;
  file.configurations[1].compile_token = "CT";
  file.configurations[1].extra.append("foreign", true);
  ASSERT_TRUE(tds::select_server(file, "y").has_value());
  EXPECT_EQ(file.last_connected_server, "y");
  EXPECT_EQ(json::write(file.connected_server, json::Indent::TwoSpaces),
            "{\n  \"id\": \"y\",\n  \"type\": \"totvs_server_protheus\",\n  \"name\": \"b\",\n"
            "  \"address\": \"host\",\n  \"port\": 1,\n  \"secure\": 1,\n  \"buildVersion\": \"\",\n"
            "  \"includes\": [],\n  \"group\": null,\n  \"environments\": [],\n  \"username\": \"\",\n"
            "  \"environment\": \"\",\n  \"compileToken\": \"CT\",\n  \"foreign\": true\n}");
  auto missing = tds::select_server(file, "z");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().to_string(), "dados inválidos: servidor z não está cadastrado");
  // A failed selection keeps the earlier one.
  EXPECT_EQ(file.last_connected_server, "y");
}

TEST(Servers, FindEndpointAndConnect) {
  tds::ServersFile file;
  file.configurations = {entry("1", "dup"), entry("2", "dup")};
  // Lookup is by exact name, case included, and the first of several namesakes wins.
  ASSERT_NE(tds::find_server(file, "dup"), nullptr);
  EXPECT_EQ(tds::find_server(file, "dup")->id, "1");
  EXPECT_EQ(tds::find_server(file, "DUP"), nullptr);
  tds::ServerEntry e = tds::ServerEntry::create("dev", tds::ServerType::Protheus, "localhost", 1234);
  EXPECT_EQ(tds::server_endpoint(e), "localhost:1234");
  e.address = "::1";
  // Address and port are simply joined by a colon; an IPv6 address gets no brackets.
  EXPECT_EQ(tds::server_endpoint(e), "::1:1234");
  e.address = "localhost";
  auto connected = tds::connect_server(e);
  ASSERT_FALSE(connected.has_value());
  EXPECT_EQ(connected.error().kind(), tds::TdsError::Kind::Message);
  EXPECT_EQ(connected.error().to_string(),
            "conexão com o servidor \"dev\" (localhost:1234) — o protocolo TDS entra na Fase 2");
}

// Only the fields that belong to the kind are printed, with their values quoted and escaped, so a
// line break in a reason stays on one line.
TEST(ConnectionState, DebugText) {
  using Kind = tds::ConnectionState::Kind;
  // The outer parentheses are needed: the preprocessor would otherwise take the commas inside the
  // braces as separators between macro arguments.
  EXPECT_EQ((tds::ConnectionState{Kind::Disconnected, "", "", ""}.debug_text()), "Disconnected");
  EXPECT_EQ((tds::ConnectionState{Kind::Connecting, "a\"b", "", ""}.debug_text()),
            "Connecting { server: \"a\\\"b\" }");
  EXPECT_EQ((tds::ConnectionState{Kind::Connected, "s", "P12", ""}.debug_text()),
            "Connected { server: \"s\", environment: \"P12\" }");
  EXPECT_EQ((tds::ConnectionState{Kind::Failed, "s", "", "x\ny"}.debug_text()),
            "Failed { server: \"s\", reason: \"x\\ny\" }");
}

}  // namespace

namespace {

// Another program saves the file between a load and its save: the change is made again on a
// fresh load, so both survive; a file that keeps changing ends the attempts with a message.
TEST(UpdateServersFile, AnotherProgramsSaveIsLoadedAndTheChangeMadeAgain) {
  TempDir folder;
  const std::string path = files::path_text(folder.write("servers.json", "{\"configurations\": []}"));
  for (int other_saves : {2, 5}) {
    SCOPED_TRACE(other_saves);
    int runs = 0;
    std::string last_text;
    auto updated = tds::update_servers_file(path, [&](tds::ServersFile& file) -> base::Result<bool, tds::TdsError> {
      if (++runs <= other_saves) {
        // Written over in place, a size of its own each time, as an editor saves.
        last_text = "{\"editor\": \"" + std::string(static_cast<size_t>(runs + other_saves), 'x') + "\"}";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << last_text;
      }
      const std::string name = "meu" + std::to_string(other_saves);
      auto stored = tds::upsert_server(file, tds::ServerEntry::create(name, tds::ServerType::Protheus, "h", 1));
      if (!stored) return base::fail(stored.error());
      return true;
    });
    if (other_saves < tds::update_attempts) {
      ASSERT_TRUE(updated.has_value()) << updated.error().to_string();
      EXPECT_EQ(runs, other_saves + 1);
      auto file = tds::load_servers_file(path);
      ASSERT_TRUE(file.has_value());
      ASSERT_EQ(file->configurations.size(), 1u);
      EXPECT_EQ(file->configurations[0].name, "meu2");
      ASSERT_EQ(file->extra.size(), 1u);
      EXPECT_EQ(json::write(file->extra.at(0).value, json::Indent::Tab), "\"xxxx\"");
    } else {
      ASSERT_FALSE(updated.has_value());
      EXPECT_EQ(runs, tds::update_attempts);
      EXPECT_EQ(updated.error().to_string(),
                path + " foi alterado por outro programa a cada uma das 5 tentativas de gravação; nada foi gravado");
      std::ifstream in(path, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), last_text);
    }
  }
}

// A change that fails, or that leaves nothing to save, writes nothing, not even the folder.
TEST(UpdateServersFile, NothingIsWrittenWithoutAChange) {
  TempDir folder;
  const std::string path = files::path_text(folder.path() / "novo" / "servers.json");
  auto refused = tds::update_servers_file(path, [](tds::ServersFile&) -> base::Result<bool, tds::TdsError> {
    return base::fail(tds::TdsError::invalid("não"));
  });
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().to_string(), "dados inválidos: não");
  auto unchanged = tds::update_servers_file(path, [](tds::ServersFile&) -> base::Result<bool, tds::TdsError> { return false; });
  EXPECT_TRUE(unchanged.has_value());
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "novo"));
}

}  // namespace
