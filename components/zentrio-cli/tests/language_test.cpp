// The system's texts inside our errors reach the console and an IDE as UTF-8 in the user's
// language, whatever the system's own code page. These tests run in Portuguese (the build sets
// the language for them), whose texts hold non-ASCII letters.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cli_support.hpp"
#include "testing/system.hpp"

namespace {

TEST(Language, SystemTextsInErrorsAreUtf8) {
  const auto missing = test_support::missing_file_text_in("pt-BR");
  ASSERT_TRUE(missing.has_value());
  ASSERT_NE(missing->find("\xC3"), std::string::npos) << *missing;  // "ã" in UTF-8
  cli_test::TempDir dir;
  struct Case {
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    std::string err;
  };
  const Case cases[] = {
      {{"format", "faltando.prw"}, {}, "erro: faltando.prw: io: " + *missing + "\n"},
      {{"graph", "."}, {{"PATH", dir.str()}}, "erro: io: " + *missing + "\n"},  // no git to start
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    cli_test::Run run = cli_test::zentrio(c.args, {.env = c.env, .cwd = dir.str()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
  }
}

}  // namespace
