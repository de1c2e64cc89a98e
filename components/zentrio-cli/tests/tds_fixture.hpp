// A temporary HOME for the tds command tests: its servers.json and a runner of `zentrio tds`
// with HOME pointing there.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_support.hpp"

namespace cli_test {

class TdsHome : public ::testing::Test {
 protected:
  TempDir home;
  std::string servers() const { return home.at(".totvsls/servers.json"); }
  std::string servers_text() const { return home.read(".totvsls/servers.json"); }
  void write_servers(const std::string& text) const { home.write(".totvsls/servers.json", text); }
  cli_test::Run tds(std::vector<std::string> args) const {
    args.insert(args.begin(), "tds");
    return zentrio(args, {{{"HOME", home.str()}}, home.str()});
  }
  void expect_error(const cli_test::Run& run, const std::string& message) const {
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "erro: " + message + "\n");
  }
};

}  // namespace cli_test
