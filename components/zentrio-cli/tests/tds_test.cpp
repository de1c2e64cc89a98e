// The tds command family on real servers.json and launch.json files in a temporary HOME.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "cli_support.hpp"
#include "tds_fixture.hpp"
#include "testing/system.hpp"

namespace {

using Result = cli_test::Run;
using cli_test::TempDir;

using Tds = cli_test::TdsHome;

// A server list as the editor extension writes it: comments, trailing commas, all three types,
// saved tokens, a connected server and foreign keys at both levels.
constexpr const char* extension_servers = R"({
	// Servidores do TDS
	"version": "0.2.2",
	"includes": [
		"C:/totvs/includes",
	],
	"permissions": {"authorizationtoken": "AUTH"},
	"configurations": [
		{
			"id": "aaaa0000aaaa0000aaaa0000aaaa0000",
			"type": "totvs_server_protheus",
			"name": "dev",
			"port": 1234,
			"address": "localhost",
			"buildVersion": "7.00.210324P",
			"secure": true,
			"includes": [],
			"environments": ["P12", "P12_TESTE"],
			"username": "admin",
			"environment": "P12",
			"token": "TOKEN|SECRETO",
			"smartclientBin": "C:/totvs/smartclient.exe", /* foreign */
		},
		{
			"id": "bbbb1111bbbb1111bbbb1111bbbb1111",
			"type": {"totvs_server_logix": null},
			"name": "logix  prod",
			"port": 2000,
			"address": "10.0.0.7",
			"group": "Produção",
			"environment": "",
			"compileToken": "COMPILE-SECRETO",
			"patchGenerateDir": "",
		},
		{
			"id": "cccc2222cccc2222cccc2222cccc2222",
			"type": "totvs_server_totvstec",
			"name": "tec",
			"port": 3000,
			"address": "tec.local",
			"secure": 0,
		},
	],
	"savedTokens": [["aaaa0000aaaa0000aaaa0000aaaa0000:P12", {"id": "x", "token": "SAVED-SECRETO"}]],
	"lastConnectedServer": {"id": "cccc2222cccc2222cccc2222cccc2222"},
	"connectedServer": {"id": "cccc2222cccc2222cccc2222cccc2222", "name": "tec"},
	"linter": true,
}
)";

// The word after tds is echoed in a debug form: None when absent, Some("...") when present. The
// match is case-sensitive, so LIST is refused like foo.
TEST_F(Tds, UsageOfTheCommandWord) {
  expect_error(tds({}), "uso: zentrio tds <list|add|remove|select|connect|debug> (recebeu None)");
  expect_error(tds({"foo"}),
               "uso: zentrio tds <list|add|remove|select|connect|debug> (recebeu Some(\"foo\"))");
  expect_error(tds({"a\"b\\c\td\nçã\x01"}),
               "uso: zentrio tds <list|add|remove|select|connect|debug> "
               "(recebeu Some(\"a\\\"b\\\\c\\td\\nçã\\u{1}\"))");
  expect_error(tds({"LIST"}),
               "uso: zentrio tds <list|add|remove|select|connect|debug> (recebeu Some(\"LIST\"))");
}

// A missing server list counts as an empty one, not as an error: status 0 and the path that was
// looked up. Both spellings of the word must give the same text.
TEST_F(Tds, ListWithoutAServerListWritesNothing) {
  for (const char* word : {"list", "ls"}) {
    Result run = tds({word});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "arquivo: " + servers() + "\n(nenhum servidor cadastrado)\n");
  }
  // Checked after both runs, so neither spelling may create the folder as a side effect of looking
  // for the file.
  EXPECT_FALSE(std::filesystem::exists(home.at(".totvsls")));
  // "--file" in last place has no value: the default path is used.
  EXPECT_EQ(tds({"list", "--file"}).out, "arquivo: " + servers() + "\n(nenhum servidor cadastrado)\n");
}


// The file holds text that cannot be parsed. If add loaded it before checking its arguments, these
// cases would report a JSON error with the path instead of the argument message.
TEST_F(Tds, AddArgumentErrorsComeBeforeAnyFileIsRead) {
  write_servers("not json at all");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Missing arguments are reported one at a time, in positional order. Ports must fit 16 bits, so
  // 65536 is the first value too large; a lone sign, an empty text and a leading space are refused
  // too. Port 0 is absent here because it passes this step and is refused later, with the "dados
  // inválidos" prefix.
  const Case cases[] = {
      {{"add"},
       "uso: tds add <nome> <endereco> <porta> [--type protheus|logix|totvstec] [--env P11,P12] "
       "[--file arq]"},
      {{"add", "srv"}, "falta o endereço"},
      {{"add", "srv", "localhost"}, "falta a porta"},
      {{"add", "srv", "localhost", "70000"}, "porta inválida"},
      {{"add", "srv", "localhost", "65536"}, "porta inválida"},
      {{"add", "srv", "localhost", "-1"}, "porta inválida"},
      {{"add", "srv", "localhost", "12a"}, "porta inválida"},
      {{"add", "srv", "localhost", "+"}, "porta inválida"},
      {{"add", "srv", "localhost", ""}, "porta inválida"},
      {{"add", "srv", "localhost", " 80"}, "porta inválida"},
      {{"add", "srv", "localhost", "80", "--type", "LOGIX"}, "tipo desconhecido: LOGIX"},
  };
  for (const Case& c : cases) {
    // With more than three words, index 3 is the port text, which tells apart the cases that share
    // "porta inválida". Shorter cases have no such element, so the size test must come first and
    // the message is used instead.
    SCOPED_TRACE(c.args.size() > 3 ? c.args[3] : c.message);
    expect_error(tds(c.args), c.message);
  }
  EXPECT_EQ(servers_text(), "not json at all");
}

TEST_F(Tds, TextsThatAreNotUtf8AreRefusedBeforeAnythingIsWritten) {
  // The skip has to come before the first command runs, since the cases below depend on raw bytes
  // reaching the program unchanged.
  if (test_support::on_windows) GTEST_SKIP() << "an argument that is not UTF-8 cannot be passed to a program on Windows, whose command line is UTF-16";
  // "Produção" typed in a Latin-1 terminal: servers.json would hold it raw and never load again.
  const std::string latin1 = "Produ\xE7\xE3o";
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Byte E7 opens a three-byte UTF-8 sequence, but E3 is not a continuation byte, so the text is
  // malformed. Each message names the argument at fault: positionals by their placeholder, options
  // by their own word. In the --env case the good entry P12 does not save the list.
  const Case cases[] = {
      {{"add", latin1, "h", "1"}, "<nome> não é texto UTF-8 válido"},
      {{"add", "srv", latin1, "1"}, "<endereco> não é texto UTF-8 válido"},
      {{"add", "srv", "h", "1", "--env", "P12," + latin1}, "--env não é texto UTF-8 válido"},
      {{"add", "srv", "h", "1", "--build", latin1}, "--build não é texto UTF-8 válido"},
      {{"debug", "add", home.str(), latin1, "U_T"}, "<nome> não é texto UTF-8 válido"},
      {{"debug", "add", home.str(), "T", "U_" + latin1}, "<programa> não é texto UTF-8 válido"},
      {{"debug", "add", home.str(), "T", "U_T", "--cwb", "/srv/" + latin1}, "--cwb não é texto UTF-8 válido"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    expect_error(tds(c.args), c.message);
  }
  // Both folders must be absent after all the cases, so the text check has to run before add or
  // debug add creates a directory.
  EXPECT_FALSE(std::filesystem::exists(home.at(".totvsls")));
  EXPECT_FALSE(std::filesystem::exists(home.at(".vscode")));
  // Well-formed UTF-8 goes in as typed.
  ASSERT_EQ(tds({"add", "Produção", "h", "1"}).status, 0);
  EXPECT_NE(servers_text().find("\"name\": \"Produção\""), std::string::npos);
}

TEST_F(Tds, AddWritesTheExtensionLayout) {
  // The inputs are untidy on purpose: "+1234" must become the number 1234, and " P11, ,P12" must
  // be split at commas, trimmed and rid of its blank part, leaving two environments.
  Result run = tds({"add", "srv", "10.0.0.5", "+1234", "--type", "logix", "--env", " P11, ,P12",
                 "--build", "7.00"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "srv salvo em " + servers() + "\n");
  std::string text = servers_text();
  std::smatch id;
  // The id is not known beforehand, so its form of 32 lowercase hex digits is checked here and the
  // captured value is put into the expected text below. ASSERT is needed because id[1] has no
  // match to give if the search fails.
  ASSERT_TRUE(std::regex_search(text, id, std::regex("\"id\": \"([0-9a-f]{32})\"")));
  // Comparing the whole text pins the key order, tab indentation, default values and final newline
  // together. A new key or another default in the writer shows up here. Giving --env fills
  // "environments" but leaves the current "environment" empty.
  EXPECT_EQ(text,
            "{\n"
            "\t\"version\": \"0.2.2\",\n"
            "\t\"includes\": [\n"
            "\t\t\"\"\n"
            "\t],\n"
            "\t\"configurations\": [\n"
            "\t\t{\n"
            "\t\t\t\"id\": \"" + id[1].str() + "\",\n"
            "\t\t\t\"type\": \"totvs_server_logix\",\n"
            "\t\t\t\"name\": \"srv\",\n"
            "\t\t\t\"address\": \"10.0.0.5\",\n"
            "\t\t\t\"port\": 1234,\n"
            "\t\t\t\"secure\": 0,\n"
            "\t\t\t\"buildVersion\": \"7.00\",\n"
            "\t\t\t\"includes\": [],\n"
            "\t\t\t\"group\": null,\n"
            "\t\t\t\"environments\": [\n"
            "\t\t\t\t\"P11\",\n"
            "\t\t\t\t\"P12\"\n"
            "\t\t\t],\n"
            "\t\t\t\"username\": \"\",\n"
            "\t\t\t\"environment\": \"\"\n"
            "\t\t}\n"
            "\t],\n"
            "\t\"savedTokens\": [],\n"
            "\t\"lastConnectedServer\": \"\",\n"
            "\t\"connectedServer\": {}\n"
            "}\n");
  // The list line has no "ambiente" part, because that comes from "environment", which is empty
  // here, and not from the two environments just stored.
  EXPECT_EQ(tds({"list"}).out,
            "arquivo: " + servers() + "\n- srv  10.0.0.5:1234  [totvs_server_logix]\n");
}

TEST_F(Tds, AddTypesAndOptionPlacement) {
  EXPECT_EQ(tds({"add", "a", "h", "1", "--type"}).status, 0);  // no value: protheus
  // totvs_tec is accepted as another spelling of totvstec; the list below shows both stored as
  // totvs_server_totvstec.
  EXPECT_EQ(tds({"add", "b", "h", "2", "--type", "totvs_tec"}).status, 0);
  // When an option is repeated the first value wins: c is listed as totvstec, not logix.
  EXPECT_EQ(tds({"add", "c", "h", "3", "--type", "totvstec", "--type", "logix"}).status, 0);
  // An option word in a positional slot is the positional value.
  EXPECT_EQ(tds({"add", "--env", "h", "4"}).status, 0);
  // Servers are listed in the order they were added, and the fourth one is really named "--env",
  // with address h and port 4.
  EXPECT_EQ(tds({"list"}).out, "arquivo: " + servers() +
                                   "\n- a  h:1  [totvs_server_protheus]"
                                   "\n- b  h:2  [totvs_server_totvstec]"
                                   "\n- c  h:3  [totvs_server_totvstec]"
                                   "\n- --env  h:4  [totvs_server_protheus]\n");
}

// These arguments parse well but the values are refused, hence the "dados inválidos" prefix. A
// valid list is saved first so that an unwanted write can be noticed.
TEST_F(Tds, AddRefusesWhatUpsertRefusesAndLeavesTheFile) {
  ASSERT_EQ(tds({"add", "srv", "h", "1"}).status, 0);
  std::string before = servers_text();
  // The name alone decides what a duplicate is: address and port differ from the stored server and
  // the add is still refused.
  expect_error(tds({"add", "srv", "other", "2"}), "dados inválidos: já existe um servidor chamado \"srv\"");
  expect_error(tds({"add", "x", "h", "0"}), "dados inválidos: porta inválida");
  // Name, address and port are all bad here, and the name is the one reported. This fixes the
  // order of the checks: swapping them would change the message.
  expect_error(tds({"add", " \t", "", "0"}), "dados inválidos: nome do servidor é obrigatório");
  // U+3000 is the ideographic space. Blank means Unicode white space, so trimming only ASCII
  // spaces would let this address through.
  expect_error(tds({"add", "x", "\u3000 ", "1"}), "dados inválidos: endereço do servidor é obrigatório");
  EXPECT_EQ(servers_text(), before);
}

// Two servers are needed, so that the list can show the mark on one and its absence on the other.
TEST_F(Tds, SelectMarksOnlyTheSelectedServer) {
  ASSERT_EQ(tds({"add", "srv", "h", "1"}).status, 0);
  ASSERT_EQ(tds({"add", "other", "h", "2"}).status, 0);
  Result run = tds({"select", "srv"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "último servidor: srv\n");
  EXPECT_EQ(tds({"ls"}).out, "arquivo: " + servers() +
                                 "\n- srv *  h:1  [totvs_server_protheus]"
                                 "\n- other  h:2  [totvs_server_protheus]\n");
  std::string text = servers_text();
  std::smatch id;
  // lastConnectedServer holds the bare id. It is captured here and searched for again below inside
  // connectedServer, which proves that the two keys point at the same server.
  ASSERT_TRUE(std::regex_search(text, id, std::regex("\"lastConnectedServer\": \"([0-9a-f]{32})\"")));
  // connectedServer is an object copied from the entry, starting with id, type and name, and not a
  // mere reference. Its fields sit at two tabs, one level shallower than in configurations.
  EXPECT_NE(text.find("\t\"connectedServer\": {\n\t\t\"id\": \"" + id[1].str() +
                      "\",\n\t\t\"type\": \"totvs_server_protheus\",\n\t\t\"name\": \"srv\","),
            std::string::npos)
      << text;
}

// The server must be selected before it is removed, otherwise lastConnectedServer would be empty
// anyway and the test would prove nothing.
TEST_F(Tds, RemoveOfTheSelectedServerClearsOnlyTheLastServer) {
  ASSERT_EQ(tds({"add", "srv", "h", "1"}).status, 0);
  ASSERT_EQ(tds({"add", "keep", "h", "2"}).status, 0);
  ASSERT_EQ(tds({"select", "srv"}).status, 0);
  Result run = tds({"rm", "srv"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "removido: srv\n");
  std::string text = servers_text();
  // One search spans both keys: the last server is now an empty string, while connectedServer
  // still opens with an "id", so the copy made by select stays and is not reset to {}.
  EXPECT_NE(text.find("\t\"lastConnectedServer\": \"\",\n\t\"connectedServer\": {\n\t\t\"id\""),
            std::string::npos)
      << text;
  EXPECT_EQ(tds({"list"}).out, "arquivo: " + servers() + "\n- keep  h:2  [totvs_server_protheus]\n");
}

// Without a name each subcommand prints its own usage, and the short form rm prints that of
// remove.
TEST_F(Tds, NamedSubcommandsNeedAKnownName) {
  expect_error(tds({"remove"}), "uso: tds remove <nome> [--file arq]");
  expect_error(tds({"rm"}), "uso: tds remove <nome> [--file arq]");
  expect_error(tds({"select"}), "uso: tds select <nome> [--file arq]");
  expect_error(tds({"connect"}), "uso: tds connect <nome> [--file arq]");
  // The stored name differs from the requested one only in its capital letter, so the loop below
  // also shows that names are compared case-sensitively.
  ASSERT_EQ(tds({"add", "Srv", "h", "1"}).status, 0);
  for (const char* word : {"remove", "select", "connect"}) {
    SCOPED_TRACE(word);
    expect_error(tds({word, "srv"}), "servidor \"srv\" não está cadastrado");
  }
}

// The name is looked up first, since the message carries the stored address and port; an unknown
// name gives a different error.
TEST_F(Tds, ConnectAlwaysFailsAndWritesNothing) {
  write_servers(extension_servers);
  expect_error(tds({"connect", "dev"}),
               "conexão com o servidor \"dev\" (localhost:1234) — o protocolo TDS entra na Fase 2");
  // The sample has comments, trailing commas and its own key order. Any load followed by a save
  // would rewrite them, so equality here means that nothing was saved.
  EXPECT_EQ(servers_text(), extension_servers);
}

TEST_F(Tds, EntriesWithoutIdAreNeverMarkedAndAreSingledOutByName) {
  // Three entries are used so that two without an id remain after one is removed. With missing ids
  // treated as equal, removing a would take them all, and selecting c would mark b as well.
  write_servers(R"({"configurations": [
    {"type": "totvs_server_protheus", "name": "a", "address": "h", "port": 1},
    {"type": "totvs_server_protheus", "name": "b", "address": "h", "port": 2},
    {"type": "totvs_server_protheus", "name": "c", "address": "h", "port": 3}
  ]})");
  // lastConnectedServer is missing (empty): no entry is the current one.
  EXPECT_EQ(tds({"list"}).out, "arquivo: " + servers() +
                                   "\n- a  h:1  [totvs_server_protheus]"
                                   "\n- b  h:2  [totvs_server_protheus]"
                                   "\n- c  h:3  [totvs_server_protheus]\n");
  // Removing one entry without an id leaves the others without an id in place.
  ASSERT_EQ(tds({"remove", "a"}).status, 0);
  // Selecting one gives it an id of its own, so that only it is the current server.
  ASSERT_EQ(tds({"select", "c"}).status, 0);
  // The earlier remove saved the file with two entries lacking ids, and only c carries the mark
  // now. An empty id must not match another empty id.
  EXPECT_EQ(tds({"list"}).out, "arquivo: " + servers() +
                                   "\n- b  h:2  [totvs_server_protheus]"
                                   "\n- c *  h:3  [totvs_server_protheus]\n");
  std::string text = servers_text();
  EXPECT_EQ(std::regex_search(text, std::regex("\"id\": \"\"")), true) << text;  // b keeps ""
  // The three tabs before "type" tie the match to the entry inside configurations. The copy under
  // connectedServer is indented by two, so it cannot satisfy this search if the entry itself was
  // left without an id.
  EXPECT_TRUE(std::regex_search(text, std::regex("\"id\": \"[0-9a-f]{32}\",\n\t\t\t\"type\": "
                                                 "\"totvs_server_protheus\",\n\t\t\t\"name\": \"c\"")))
      << text;
}

TEST_F(Tds, ExtensionFileKeepsEveryKeyAndNeverShowsTokens) {
  write_servers(extension_servers);
  Result list = tds({"list"});
  // Several tolerant readings meet here: a type given as an object with a null value, a last
  // server given as an object with an id, and a name with two spaces kept as it is. "ambiente" is
  // printed for dev alone, the one entry whose environment is not empty.
  EXPECT_EQ(list.out, "arquivo: " + servers() +
                          "\n- dev  localhost:1234  [totvs_server_protheus]  ambiente P12"
                          "\n- logix  prod  10.0.0.7:2000  [totvs_server_logix]"
                          "\n- tec *  tec.local:3000  [totvs_server_totvstec]\n");
  // Select forces a full save, so the comparison below covers reading the foreign layout and
  // writing it back in one pass.
  Result select = tds({"select", "dev"});
  ASSERT_EQ(select.status, 0) << select.err;
  // SECRETO is a part of all three token values in the sample, so one search per stream covers
  // them. Both output and error text are checked, for list and for select.
  for (const Result& run : {list, select}) {
    EXPECT_EQ(run.out.find("SECRETO"), std::string::npos);
    EXPECT_EQ(run.err.find("SECRETO"), std::string::npos);
  }
  // The entry is normalised on saving: known keys take the writer's order, so address now comes
  // before port, secure goes from true to 1, and the missing group becomes null. The foreign key
  // smartclientBin is kept and follows the known ones.
  const std::string dev =
      "{\n"
      "\t\t\t\"id\": \"aaaa0000aaaa0000aaaa0000aaaa0000\",\n"
      "\t\t\t\"type\": \"totvs_server_protheus\",\n"
      "\t\t\t\"name\": \"dev\",\n"
      "\t\t\t\"address\": \"localhost\",\n"
      "\t\t\t\"port\": 1234,\n"
      "\t\t\t\"secure\": 1,\n"
      "\t\t\t\"buildVersion\": \"7.00.210324P\",\n"
      "\t\t\t\"includes\": [],\n"
      "\t\t\t\"group\": null,\n"
      "\t\t\t\"environments\": [\n"
      "\t\t\t\t\"P12\",\n"
      "\t\t\t\t\"P12_TESTE\"\n"
      "\t\t\t],\n"
      "\t\t\t\"username\": \"admin\",\n"
      "\t\t\t\"environment\": \"P12\",\n"
      "\t\t\t\"token\": \"TOKEN|SECRETO\",\n"
      "\t\t\t\"smartclientBin\": \"C:/totvs/smartclient.exe\"\n"
      "\t\t}";
  // The same object appears one level shallower under connectedServer. Each newline followed by a
  // tab loses that one tab, so three tabs become two and the closing brace goes from two to one.
  // The opening brace has no newline before it and is unaffected.
  std::string indented_dev = std::regex_replace(dev, std::regex("\n\t"), "\n");
  // Entries that were not selected are normalised too, with defaults filled in.
  // lastConnectedServer changes from an object to a plain id, the connectedServer copy includes
  // the token and the foreign key, and the foreign top-level keys move to the end. The comments
  // are not kept.
  EXPECT_EQ(servers_text(),
            "{\n"
            "\t\"version\": \"0.2.2\",\n"
            "\t\"includes\": [\n"
            "\t\t\"C:/totvs/includes\"\n"
            "\t],\n"
            "\t\"configurations\": [\n"
            "\t\t" + dev + ",\n"
            "\t\t{\n"
            "\t\t\t\"id\": \"bbbb1111bbbb1111bbbb1111bbbb1111\",\n"
            "\t\t\t\"type\": \"totvs_server_logix\",\n"
            "\t\t\t\"name\": \"logix  prod\",\n"
            "\t\t\t\"address\": \"10.0.0.7\",\n"
            "\t\t\t\"port\": 2000,\n"
            "\t\t\t\"secure\": 0,\n"
            "\t\t\t\"buildVersion\": \"\",\n"
            "\t\t\t\"includes\": [],\n"
            "\t\t\t\"group\": \"Produção\",\n"
            "\t\t\t\"environments\": [],\n"
            "\t\t\t\"username\": \"\",\n"
            "\t\t\t\"environment\": \"\",\n"
            "\t\t\t\"compileToken\": \"COMPILE-SECRETO\",\n"
            "\t\t\t\"patchGenerateDir\": \"\"\n"
            "\t\t},\n"
            "\t\t{\n"
            "\t\t\t\"id\": \"cccc2222cccc2222cccc2222cccc2222\",\n"
            "\t\t\t\"type\": \"totvs_server_totvstec\",\n"
            "\t\t\t\"name\": \"tec\",\n"
            "\t\t\t\"address\": \"tec.local\",\n"
            "\t\t\t\"port\": 3000,\n"
            "\t\t\t\"secure\": 0,\n"
            "\t\t\t\"buildVersion\": \"\",\n"
            "\t\t\t\"includes\": [],\n"
            "\t\t\t\"group\": null,\n"
            "\t\t\t\"environments\": [],\n"
            "\t\t\t\"username\": \"\",\n"
            "\t\t\t\"environment\": \"\"\n"
            "\t\t}\n"
            "\t],\n"
            "\t\"savedTokens\": [\n"
            "\t\t[\n"
            "\t\t\t\"aaaa0000aaaa0000aaaa0000aaaa0000:P12\",\n"
            "\t\t\t{\n"
            "\t\t\t\t\"id\": \"x\",\n"
            "\t\t\t\t\"token\": \"SAVED-SECRETO\"\n"
            "\t\t\t}\n"
            "\t\t]\n"
            "\t],\n"
            "\t\"lastConnectedServer\": \"aaaa0000aaaa0000aaaa0000aaaa0000\",\n"
            "\t\"connectedServer\": " + indented_dev + ",\n"
            "\t\"permissions\": {\n"
            "\t\t\"authorizationtoken\": \"AUTH\"\n"
            "\t},\n"
            "\t\"linter\": true\n"
            "}\n");
}

TEST_F(Tds, BadServerListsFailWithTheirTextAndStayAsTheyWere) {
  struct Case {
    std::string name, content, message;
  };
  const std::string path = servers();
  // Columns count from 1 and point at where reading stopped. In the duplicate case the second key
  // spans columns 18 to 26, so 26 is its closing quote; in the control character case the tab
  // itself is at 15. Empty content gives column 0. Bytes that are not UTF-8 fail as an io error,
  // without path or position.
  const Case cases[] = {
      {"syntax", "{\"version\": }", path + ": expected value at line 1 column 13"},
      {"byte-order mark", "\xEF\xBB\xBF{}", path + ": expected value at line 1 column 1"},
      {"empty", "", path + ": EOF while parsing a value at line 1 column 0"},
      {"only comments", "// nada\n/* */ ", path + ": EOF while parsing a value at line 2 column 1"},
      {"trailing text", "{} x", path + ": trailing characters at line 1 column 4"},
      {"top-level string", "\"x\"", path + ": invalid type: string \"x\", expected struct ServersFile at line 1 column 3"},
      {"duplicate key", "{\"version\": \"1\", \"version\": \"2\"}",
       path + ": duplicate field `version` at line 1 column 26"},
      {"port as a string", "{\"configurations\": [{\"type\": \"totvs_server_protheus\", \"name\": \"a\", \"port\": \"80\"}]}",
       path + ": invalid type: string \"80\", expected u16 at line 1 column 79"},
      {"raw control character", "{\"version\": \"a\tb\"}",
       path + ": control character (\\u0000-\\u001F) found while parsing a string at line 1 column 15"},
      {"not UTF-8", "{\"version\": \"\xff\"}", "io: stream did not contain valid UTF-8"},
  };
  // Reading and writing commands must give the same message. Add runs first because it is the one
  // that could replace a file it failed to understand with a fresh list; the last check would
  // catch that.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_servers(c.content);
    expect_error(tds({"add", "srv", "h", "1"}), c.message);
    expect_error(tds({"list"}), c.message);
    EXPECT_EQ(servers_text(), c.content);
  }
}

TEST_F(Tds, AFolderInPlaceOfTheFileOrOfItsParent) {
  // This makes servers.json itself a folder, parents included, so the path exists but cannot be
  // read as a file.
  std::filesystem::create_directories(servers());
  expect_error(tds({"list"}), "io: Is a directory");
  TempDir other;
  other.write("plain", "x");
  // Here the parent of the requested path is a regular file. The error must come through as it is,
  // and must not be taken for a missing list that add may create.
  const std::string inside_file = other.at("plain/servers.json");
  expect_error(tds({"add", "srv", "h", "1", "--file", inside_file}), "io: Not a directory");
  EXPECT_EQ(other.read("plain"), "x");
}

TEST_F(Tds, FileOptionChoosesTheServerList) {
  // The test does not make the outro folder, so add has to create the parent of a path given with
  // --file, as it does for the default one.
  const std::string file = home.at("outro/lista.json");
  Result run = tds({"add", "srv", "h", "1", "--file", file});
  EXPECT_EQ(run.out, "srv salvo em " + file + "\n");
  EXPECT_EQ(tds({"list", "--file", file}).out,
            "arquivo: " + file + "\n- srv  h:1  [totvs_server_protheus]\n");
  // With --file in use the default list is left out altogether, and is not created alongside.
  EXPECT_FALSE(std::filesystem::exists(servers()));
}

// --- debug ---------------------------------------------------------------------------------

constexpr const char* mixed_launch = R"({
	// Use IntelliSense to learn about possible attributes.
	"version": "0.2.0",
	"configurations": [
		{
			"type": "node",
			"request": "launch",
			"name": "Teste",
			"program": "${workspaceFolder}/index.js",
		},
		{
			"type": "totvs_language_debug",
			"request": "launch",
			"name": "Protheus",
			"program": "U_ABC",
			"cwb": "C:/cwb",
			"customKey": [1, 2.5],
		},
		{"type": "python", "request": "attach", "name": "py", "connect": {"port": 5678}},
		{"type": "totvs_language_web_debug", "name": "Web", "program": "U_WEB", "cwb": "/w"},
	],
	"compounds": [],
}
)";

// Unlike the top level, debug does not echo the word it received: a missing and an unknown one
// give the same usage. After that the missing arguments of add are named one by one, in order.
TEST_F(Tds, DebugUsageErrors) {
  expect_error(tds({"debug"}), "uso: zentrio tds debug <list|add> ...");
  expect_error(tds({"debug", "run"}), "uso: zentrio tds debug <list|add> ...");
  expect_error(tds({"debug", "list"}), "uso: tds debug list <workspace>");
  expect_error(tds({"debug", "ls"}), "uso: tds debug list <workspace>");
  expect_error(tds({"debug", "add"}), "uso: tds debug add <workspace> <nome> <programa> [--cwb dir]");
  expect_error(tds({"debug", "add", home.str()}), "falta o nome da configuração");
  expect_error(tds({"debug", "add", home.str(), "Teste"}), "falta o programa (ex.: U_ZZTESTE)");
  EXPECT_FALSE(std::filesystem::exists(home.at(".vscode")));
}

TEST_F(Tds, DebugListOfAWorkspaceWithoutLaunchJson) {
  // The workspace argument is the folder above .vscode, and the command derives the launch.json
  // path from it. A missing file is an empty list with status 0.
  Result run = tds({"debug", "list", home.str()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "arquivo: " + home.at(".vscode/launch.json") +
                         "\n(nenhuma configuração totvs_language_debug)\n");
  EXPECT_FALSE(std::filesystem::exists(home.at(".vscode")));
}

TEST_F(Tds, DebugAddStoresAndReplacesByName) {
  const std::string launch = home.at(".vscode/launch.json");
  Result run = tds({"debug", "add", home.str(), "Teste", "U_TESTE", "--cwb", "/srv/cwb", "--table-sync"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "configuração \"Teste\" salva em " + launch + "\n");
  // The full default configuration is written, with the name, program and folder taken from the
  // command line. The ${...} texts must reach the file unexpanded, because they are variables for
  // the editor to resolve.
  EXPECT_EQ(home.read(".vscode/launch.json"),
            "{\n"
            "\t\"version\": \"0.2.0\",\n"
            "\t\"configurations\": [\n"
            "\t\t{\n"
            "\t\t\t\"type\": \"totvs_language_debug\",\n"
            "\t\t\t\"request\": \"launch\",\n"
            "\t\t\t\"name\": \"Teste\",\n"
            "\t\t\t\"program\": \"U_TESTE\",\n"
            "\t\t\t\"trace\": true,\n"
            "\t\t\t\"smartclientBin\": \"../totvs/bin/smartclient/smartclient.exe\",\n"
            "\t\t\t\"cwb\": \"/srv/cwb\",\n"
            "\t\t\t\"enableMultiThread\": false,\n"
            "\t\t\t\"waitForAttach\": 0,\n"
            "\t\t\t\"enableProfile\": false,\n"
            "\t\t\t\"isMultiSession\": true,\n"
            "\t\t\t\"isAccessibilityMode\": false,\n"
            "\t\t\t\"doNotShowSplash\": false,\n"
            "\t\t\t\"openglMode\": false,\n"
            "\t\t\t\"dpiMode\": false,\n"
            "\t\t\t\"olddpiMode\": false,\n"
            "\t\t\t\"language\": null,\n"
            "\t\t\t\"logFile\": \"${workspaceFolder}/daplog.log\",\n"
            "\t\t\t\"ignoreFiles\": false,\n"
            "\t\t\t\"enableTableSync\": true,\n"
            "\t\t\t\"programArguments\": \"${command:AskForProgramArguments}\",\n"
            "\t\t\t\"extraParameters\": \"\",\n"
            "\t\t\t\"extendFeatures\": {\n"
            "\t\t\t\t\"charDetails\": false\n"
            "\t\t\t}\n"
            "\t\t}\n"
            "\t]\n"
            "}\n");
  // The second add has the same name but no --cwb. The list then shows one entry with the default
  // ${workspaceFolder}, so the old configuration is replaced whole and /srv/cwb is not carried
  // over.
  ASSERT_EQ(tds({"debug", "add", home.str(), "Teste", "U_OUTRO"}).status, 0);
  EXPECT_EQ(tds({"debug", "ls", home.str()}).out,
            "arquivo: " + launch + "\n- Teste  programa U_OUTRO  cwb ${workspaceFolder}\n");
}

TEST_F(Tds, DebugAddKeepsOtherDebuggers) {
  home.write(".vscode/launch.json", mixed_launch);
  // Both the totvs_language_debug and the totvs_language_web_debug types are listed; the node and
  // python entries are passed over, although they stay in the file.
  EXPECT_EQ(tds({"debug", "list", home.str()}).out,
            "arquivo: " + home.at(".vscode/launch.json") +
                "\n- Protheus  programa U_ABC  cwb C:/cwb\n- Web  programa U_WEB  cwb /w\n");
  // The node configuration shares the name: it is replaced in its place.
  ASSERT_EQ(tds({"debug", "add", home.str(), "Teste", "U_T"}).status, 0);
  std::string text = home.read(".vscode/launch.json");
  // The search runs to the end of the text, so compounds must still be there as the last key, now
  // without its trailing comma.
  EXPECT_NE(text.find("\t],\n\t\"compounds\": []\n}\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("\"node\""), std::string::npos);
  // An unknown key inside a known configuration survives, with its numbers as typed: 1 does not
  // become 1.0. The missing comma after the bracket shows that it is written last.
  EXPECT_NE(text.find("\t\t\t\"customKey\": [\n\t\t\t\t1,\n\t\t\t\t2.5\n\t\t\t]\n"), std::string::npos) << text;
  // A configuration of another debugger is written back with its own keys in their own order, and
  // gets none of the defaults that a new Teste receives.
  EXPECT_NE(text.find("\t\t{\n\t\t\t\"type\": \"python\",\n\t\t\t\"request\": \"attach\",\n\t\t\t\"name\": "
                      "\"py\",\n\t\t\t\"connect\": {\n\t\t\t\t\"port\": 5678\n\t\t\t}\n\t\t},\n"),
            std::string::npos)
      << text;
  // Teste comes first because it took the position of the node entry. Had that entry been removed
  // and the new one appended, it would be listed after Web.
  EXPECT_EQ(tds({"debug", "list", home.str()}).out,
            "arquivo: " + home.at(".vscode/launch.json") +
                "\n- Teste  programa U_T  cwb ${workspaceFolder}"
                "\n- Protheus  programa U_ABC  cwb C:/cwb\n- Web  programa U_WEB  cwb /w\n");
}

TEST_F(Tds, DebugFailuresLeaveLaunchJsonAlone) {
  // The placeholder is well-formed text, so only a check of its meaning can refuse it. It has to
  // run before the save, as the missing .vscode folder shows below.
  expect_error(tds({"debug", "add", home.str(), "T", "${command:AskForProgramName}"}),
               "dados inválidos: program ainda é o placeholder ${command:...} — informe a rotina "
               "(ex.: U_ZZTESTE)");
  // A blank --cwb is an error, whereas leaving the option out gives the default folder. The two
  // must not be treated alike.
  expect_error(tds({"debug", "add", home.str(), "T", "U_X", "--cwb", " "}),
               "dados inválidos: cwb (diretório de trabalho) é obrigatório");
  EXPECT_FALSE(std::filesystem::exists(home.at(".vscode")));
  // This is valid JSON with a wrong type for one field. It is reported with the prefix json: and
  // no path, unlike the syntax error further down, which names the file and position.
  const std::string bad = R"({"configurations": [{"type": "totvs_language_debug", "trace": "yes"}]})";
  home.write(".vscode/launch.json", bad);
  expect_error(tds({"debug", "list", home.str()}),
               "json: invalid type: string \"yes\", expected a boolean");
  // One trailing comma is accepted, as the earlier sample shows, but two in a row are not. The
  // first is at column 22 and the second at 23, which is the column reported.
  const std::string broken = "{\"configurations\": [1,,]}";
  home.write(".vscode/launch.json", broken);
  expect_error(tds({"debug", "add", home.str(), "T", "U_X"}),
               home.at(".vscode/launch.json") + ": trailing comma at line 1 column 23");
  // The file could not be understood, so add must not save over it: the user's broken text stays
  // for them to repair.
  EXPECT_EQ(home.read(".vscode/launch.json"), broken);
}

}  // namespace
