/*
 * Exercises launch.json from two sides: whole documents that go through real files in temporary
 * folders, and single debug configurations that are read from JSON in memory. The file tests
 * compare the saved text exactly, so key order, tabs and the final line end are part of what they
 * fix. The configuration tests cover reading, writing and validation, and then the listing and
 * storing that build on them. Expected faults are compared as full texts, so a change of wording
 * or position in the reader shows up here.
 */
#include "tds/launch.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "launch_internal.hpp"
#include "testing/temp_dir.hpp"

namespace {

using test_support::TempDir;

// The ASSERT macros need a function returning void, so a bad text is recorded with EXPECT and the
// caller goes on with a null value.
json::Value parse(std::string_view text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value ? *value : json::Value();
}

// The reading error of a configuration given as JSON text, or "<read>".
std::string config_error(std::string_view text) {
  auto config = tds::debug_config_from_json(parse(text));
  return config ? "<read>" : config.error().to_string();
}

// The keys in their stored order with a comma after each, the last one included, so expected texts
// end in a comma.
std::string keys(const json::Value& value) {
  std::string text;
  for (const json::Member& member : value.as_object()) text += member.key + ",";
  return text;
}

// Load and save through real files; the saved text.
std::string round_trip(const std::string& text) {
  // Saves under a second name, so the text read back can only come from the save. A failed load
  // gives "", which matches none of the expected documents.
  TempDir folder;
  auto file = tds::load_launch_file(files::path_text(folder.write("launch.json", text)));
  EXPECT_TRUE(file.has_value()) << (file ? "" : file.error().to_string());
  if (!file) return "";
  EXPECT_TRUE(tds::save_launch_file(*file, folder.at("out.json")).has_value());
  return folder.read("out.json");
}

TEST(LaunchFile, WorkspaceWithoutLaunchJson) {
  TempDir folder;
  std::string path = tds::launch_json_path(folder.str());
  EXPECT_EQ(path, folder.at(".vscode/launch.json"));
  auto file = tds::load_launch_file(path);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->version, "0.2.0");
  EXPECT_TRUE(file->configurations.empty());
  // The test itself makes no .vscode folder, so this also shows that a missing folder does not
  // stop the first save.
  ASSERT_TRUE(tds::save_launch_file(*file, path).has_value());
  EXPECT_EQ(folder.read(".vscode/launch.json"),
            "{\n\t\"version\": \"0.2.0\",\n\t\"configurations\": []\n}\n");
}

TEST(LaunchFile, CommentsGoEveryKeyStaysInItsPlace) {
  const std::string text = R"({
  // comment
  "compounds": [{"name": "ambos", "configurations": ["a", "b"]}],
  "version": "1.0", /* other version */
  "inputs": [],
  "configurations": [
    {"type": "node", "z": 1, "a": "two  blanks", "n": 1.5,},
    "not an object",
  ],
  "x-extra": {"k": null},
  "inputs": [1],
})";
  // "inputs" stands twice in the source: the later value [1] wins but takes the place of the
  // first, ahead of "configurations". The array elements come back unread, so a foreign
  // configuration and even a plain string survive.
  EXPECT_EQ(round_trip(text),
            "{\n\t\"compounds\": [\n\t\t{\n\t\t\t\"name\": \"ambos\",\n\t\t\t\"configurations\": [\n"
            "\t\t\t\t\"a\",\n\t\t\t\t\"b\"\n\t\t\t]\n\t\t}\n\t],\n"
            "\t\"version\": \"1.0\",\n\t\"inputs\": [\n\t\t1\n\t],\n"
            "\t\"configurations\": [\n\t\t{\n\t\t\t\"type\": \"node\",\n"
            "\t\t\t\"z\": 1,\n\t\t\t\"a\": \"two  blanks\",\n\t\t\t\"n\": 1.5\n\t\t},\n"
            "\t\t\"not an object\"\n\t],\n\t\"x-extra\": {\n\t\t\"k\": null\n\t}\n}\n");
  // The saved form is stable: loading and saving it again gives the same text.
  EXPECT_EQ(round_trip(round_trip(text)), round_trip(text));
  // The named keys after every other one, and in either order.
  EXPECT_EQ(round_trip(R"({"a": 1, "configurations": [], "version": "2"})"),
            "{\n\t\"a\": 1,\n\t\"version\": \"2\",\n\t\"configurations\": []\n}\n");
  EXPECT_EQ(round_trip(R"({"configurations": [], "b": 2, "version": "2"})"),
            "{\n\t\"configurations\": [],\n\t\"b\": 2,\n\t\"version\": \"2\"\n}\n");
  // Missing named keys go first, as in a new file.
  EXPECT_EQ(round_trip(R"({"inputs": []})"),
            "{\n\t\"version\": \"0.2.0\",\n\t\"configurations\": [],\n\t\"inputs\": []\n}\n");
  // The positional form: version, then configurations.
  EXPECT_EQ(round_trip(R"(["0.3", [1]])"),
            "{\n\t\"version\": \"0.3\",\n\t\"configurations\": [\n\t\t1\n\t]\n}\n");
  EXPECT_EQ(round_trip("[]"), "{\n\t\"version\": \"0.2.0\",\n\t\"configurations\": []\n}\n");
}

TEST(LaunchFile, FilesThatDoNotLoad) {
  struct Case {
    std::string name, text, want;
  };
  const Case cases[] = {
      {"bare string", R"("x")", "invalid type: string \"x\", expected struct LaunchFile at line 1 column 3"},
      {"three elements", R"(["a", [], 3])", "trailing characters at line 1 column 11"},
      {"version not a string", R"({"version": 2})", "invalid type: integer `2`, expected a string at line 1 column 13"},
      {"configurations not a list", R"({"configurations": "x"})",
       "invalid type: string \"x\", expected a sequence at line 1 column 22"},
      {"duplicate version", R"({"version": "a", "version": "b"})", "duplicate field `version` at line 1 column 26"},
      {"byte-order mark", "\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"block comment shortens the lines", "/*\n\n*/{\"version\": 1}", "invalid type: integer `1`, expected a string at line 1 column 13"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    std::string path = files::path_text(folder.write("launch.json", c.text));
    auto file = tds::load_launch_file(path);
    ASSERT_FALSE(file.has_value());
    EXPECT_EQ(file.error().kind(), tds::TdsError::Kind::Parse);
    // A parse fault carries the path in front of the reader's text.
    EXPECT_EQ(file.error().to_string(), path + ": " + c.want);
  }
  TempDir folder;
  // The byte FF cannot occur in UTF-8. The fault is an io error without path or position, unlike
  // the parse faults above.
  auto bad = tds::load_launch_file(files::path_text(folder.write("launch.json", "{\"version\": \"\xFF\"}")));
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().to_string(), "io: stream did not contain valid UTF-8");
}

TEST(DebugConfig, FieldIndex) {
  EXPECT_EQ(tds::debug_config_field_index("type"), 0u);
  EXPECT_EQ(tds::debug_config_field_index("olddpiMode"), 15u);
  // Both spellings share one field number, which is why giving both is a duplicate in
  // ReadingFaults.
  EXPECT_EQ(tds::debug_config_field_index("oldDpiMode"), 15u);
  EXPECT_EQ(tds::debug_config_field_index("web-agent.arguments"), 27u);
  // Keys are case-sensitive, and an unknown one gives the count, one past the last field number.
  EXPECT_EQ(tds::debug_config_field_index("Name"), tds::debug_config_field_count);
  EXPECT_EQ(tds::debug_config_field_index(""), tds::debug_config_field_count);
}

TEST(DebugConfig, MissingKeysAndWrittenKeys) {
  // "Name" differs from "name" in its first letter, so it is a foreign key: its number 5 raises no
  // type fault and the name falls back to the default.
  auto config = tds::debug_config_from_json(parse(R"({"type": "x", "Name": 5, "other": [1]})"));
  ASSERT_TRUE(config.has_value());
  EXPECT_EQ(config->type, "x");
  EXPECT_EQ(config->name, "Smart Client Debug");
  EXPECT_EQ(config->program, "${command:AskForProgramName}");
  EXPECT_TRUE(config->trace);
  EXPECT_TRUE(config->is_multi_session);
  EXPECT_TRUE(config->program_arguments.is_null());
  EXPECT_TRUE(config->extend_features.is_null());
  EXPECT_FALSE(config->language.has_value());
  json::Value written = tds::debug_config_to_json(*config);
  // 23 of the 28 keys: the five web keys are left out while unset, but an unset "language" is
  // still written, as null. The foreign keys "Name" and "other" are not carried over.
  EXPECT_EQ(keys(written),
            "type,request,name,program,trace,smartclientBin,cwb,enableMultiThread,waitForAttach,"
            "enableProfile,isMultiSession,isAccessibilityMode,doNotShowSplash,openglMode,dpiMode,"
            "olddpiMode,language,logFile,ignoreFiles,enableTableSync,programArguments,"
            "extraParameters,extendFeatures,");
  EXPECT_TRUE(written.as_object().find("language")->is_null());

  // Every optional key present: 28 keys, the values as read.
  auto full = tds::debug_config_from_json(parse(R"({"oldDpiMode": true, "language": "por",
      "request": {"attach": null}, "waitForAttach": 4294967295, "smartclientUrl": "u",
      "webNavigator": "n", "web.arguments": [1], "webAgent": "a", "web-agent.arguments": {}})"));
  ASSERT_TRUE(full.has_value());
  EXPECT_TRUE(full->olddpi_mode);
  EXPECT_EQ(full->request, tds::DebugRequest::Attach);
  EXPECT_EQ(full->wait_for_attach, 4294967295u);
  json::Value all = tds::debug_config_to_json(*full);
  EXPECT_EQ(all.as_object().size(), 28u);
  EXPECT_EQ(*all.as_object().find("olddpiMode"), json::Value(true));
  EXPECT_EQ(*all.as_object().find("request"), json::Value("attach"));
  EXPECT_EQ(*all.as_object().find("language"), json::Value("por"));
  // With no key left out, the position in the object equals the field number, so the last key
  // stands at 27.
  EXPECT_EQ(all.as_object().at(27).key, "web-agent.arguments");
  // The alternative spelling is accepted when reading, but the value is written under
  // "olddpiMode".
  EXPECT_FALSE(all.as_object().contains("oldDpiMode"));
}

TEST(DebugConfig, ReadingFaults) {
  struct Case {
    std::string_view text, want;
  };
  // For "waitForAttach", an integer out of range (-1, or 4294967296, one above the limit) is an
  // invalid value, while 1.0 is an invalid type although it is a whole number. The texts end
  // without a position because these values are read from memory.
  const Case cases[] = {
      {R"({"trace": 1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"trace": "yes"})", "invalid type: string \"yes\", expected a boolean"},
      {R"({"waitForAttach": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"waitForAttach": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"waitForAttach": 1.0})", "invalid type: floating point `1.0`, expected u32"},
      {R"({"request": "Launch"})", "unknown variant `Launch`, expected `launch` or `attach`"},
      {R"({"request": {}})", "invalid value: map, expected map with a single key"},
      {R"({"request": {"launch": null, "attach": null}})", "invalid value: map, expected map with a single key"},
      {R"({"request": {"attach": 1}})", "invalid type: integer `1`, expected unit"},
      {R"({"request": {"run": null}})", "unknown variant `run`, expected `launch` or `attach`"},
      {R"({"request": 1})", "invalid type: integer `1`, expected string or map"},
      {R"({"language": 5})", "invalid type: integer `5`, expected a string"},
      {R"({"oldDpiMode": true, "olddpiMode": false})", "duplicate field `olddpiMode`"},
      {R"({"name": null})", "invalid type: null, expected a string"},
      {R"([1])", "invalid type: sequence, expected struct DebugConfig"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(config_error(c.text), c.want);
  }
}

TEST(DebugConfig, TemplateAndValidation) {
  tds::DebugConfig config = tds::DebugConfig::create("Debug", "U_ZZTESTE");
  // Passes although the template's programArguments is itself a ${command:...} text, because the
  // placeholder check looks at the program alone.
  EXPECT_TRUE(tds::validate_debug_config(config).has_value());
  json::Value written = tds::debug_config_to_json(config);
  EXPECT_EQ(written.as_object().size(), 23u);
  // The template differs from what {} reads as: there programArguments and extendFeatures are
  // null, here they hold a placeholder and an object.
  EXPECT_EQ(*written.as_object().find("programArguments"), json::Value("${command:AskForProgramArguments}"));
  EXPECT_EQ(json::write(*written.as_object().find("extendFeatures")), "{\n  \"charDetails\": false\n}");

  struct Case {
    std::string program, cwb, type, want;
  };
  const std::string placeholder =
      "dados inválidos: program ainda é o placeholder ${command:...} — informe a rotina (ex.: U_ZZTESTE)";
  // A row with several faults shows the order of the checks: " ", "" and "node" are all wrong, yet
  // the program is the one reported. A placeholder counts anywhere in the program, U+2003 counts
  // as blank, and the type must match exactly, without blanks or other letter case.
  const Case cases[] = {
      {"${command:AskForProgramName}", "c", "totvs_language_debug", placeholder},
      {"U_A ${command:x}", "c", "totvs_language_debug", placeholder},
      {" \t", "c", "totvs_language_debug", "dados inválidos: program é obrigatório na configuração de debug"},
      {" ", "", "node", "dados inválidos: program é obrigatório na configuração de debug"},
      {"U_A", "\u2003", "totvs_language_debug", "dados inválidos: cwb (diretório de trabalho) é obrigatório"},
      {"U_A", "c", "totvs_language_web_debug", ""},
      {"U_A", "c", "TOTVS_LANGUAGE_DEBUG",
       "dados inválidos: tipo de debug \"TOTVS_LANGUAGE_DEBUG\" não é totvs_language_debug nem "
       "totvs_language_web_debug"},
      {"U_A", "c", " totvs_language_debug",
       "dados inválidos: tipo de debug \" totvs_language_debug\" não é totvs_language_debug nem "
       "totvs_language_web_debug"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + "|" + c.cwb + "|" + c.type);
    // The empty name is deliberate input: validation does not look at it, so it cannot disturb the
    // expected text.
    tds::DebugConfig probe = tds::DebugConfig::create("", c.program);
    probe.cwb = c.cwb;
    probe.type = c.type;
    auto valid = tds::validate_debug_config(probe);
    EXPECT_EQ(valid ? "" : valid.error().to_string(), c.want);
  }
}

// The text must be a JSON array, since its elements become the configurations of an otherwise
// default document.
tds::LaunchFile launch(std::string_view configurations) {
  tds::LaunchFile file = tds::default_launch_file();
  file.configurations = parse(configurations).as_array();
  return file;
}

TEST(DebugConfigs, ListingTakesOnlyTdsConfigurations) {
  // The type is looked at first, so the "node" entry is passed over without its bad "trace" being
  // read. A number, a missing type and a type of 7 are passed over too. In "b" the later "trace"
  // value, false, replaces "yes" during parsing, so that entry reads without a fault.
  auto file = launch(R"([{"type": "node", "trace": "yes"}, 3, {"name": "no type"},
      {"type": 7}, {"type": "totvs_language_debug", "name": "a"},
      {"type": "totvs_language_web_debug", "name": "b", "trace": "yes", "trace": false}])");
  auto configs = tds::list_debug_configs(file);
  ASSERT_TRUE(configs.has_value());
  ASSERT_EQ(configs->size(), 2u);
  EXPECT_EQ((*configs)[0].name, "a");
  EXPECT_EQ((*configs)[1].name, "b");

  // Once the type is a TDS one, a bad field fails the whole listing, even though two good
  // configurations come before it.
  file.configurations.push_back(parse(R"({"type": "totvs_language_debug", "trace": "yes"})"));
  auto failed = tds::list_debug_configs(file);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().to_string(), "json: invalid type: string \"yes\", expected a boolean");
}

TEST(DebugConfigs, StoringReplacesTheFirstOfTheSameName) {
  auto file = launch(R"([{"name": "B"}, {"type": "node", "name": "A", "keep": 1}, {"name": "A", "x": 2}])");
  // The name alone decides, not the type: the "node" entry at index 1 is replaced whole and loses
  // "keep", while the second "A" stays as it was.
  ASSERT_TRUE(tds::upsert_debug_config(file, tds::DebugConfig::create("A", "U_A")).has_value());
  ASSERT_EQ(file.configurations.size(), 3u);
  EXPECT_EQ(*file.configurations[1].as_object().find("program"), json::Value("U_A"));
  EXPECT_FALSE(file.configurations[1].as_object().contains("keep"));
  EXPECT_EQ(file.configurations[2], parse(R"({"name": "A", "x": 2})"));

  // The number 5 is not the name "5", so the first store appends and the list grows from 2 to 3.
  // An empty name does match an empty name, so the second store replaces index 1 and the size
  // stays at 3.
  auto numbers = launch(R"([{"name": 5}, {"name": ""}])");
  ASSERT_TRUE(tds::upsert_debug_config(numbers, tds::DebugConfig::create("5", "U_A")).has_value());
  ASSERT_EQ(numbers.configurations.size(), 3u);
  ASSERT_TRUE(tds::upsert_debug_config(numbers, tds::DebugConfig::create("", "U_B")).has_value());
  ASSERT_EQ(numbers.configurations.size(), 3u);
  EXPECT_EQ(*numbers.configurations[1].as_object().find("program"), json::Value("U_B"));

  const tds::LaunchFile before = numbers;
  // By now an entry named "5" exists and would be replaced; the blank program is refused before
  // the list is touched.
  auto refused = tds::upsert_debug_config(numbers, tds::DebugConfig::create("5", " "));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind(), tds::TdsError::Kind::Invalid);
  EXPECT_EQ(numbers.configurations, before.configurations);
}

}  // namespace
