#include "glob_internal.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using workspace_index::compile_glob_list;
using workspace_index::filter_by_globs;
using workspace_index::glob_set_matches;

TEST(Glob, Translation) {
  struct Case {
    std::string_view glob;
    std::string_view want;
  };
  const Case cases[] = {
      {"*.prw", "(?i)^[^/]*\\.prw$"},
      {"src/", "(?i)^(?:.*/)?src/.*(?:/.*)?$"},
      {"**/test/**", "(?i)^(?:.*/)?(?:.*/)?test/.*(?:/.*)?$"},
      {"?.p", "(?i)^[^/]\\.p$"},
      {".\\src\\", "(?i)^(?:.*/)?src/.*(?:/.*)?$"},
      {"././a", "(?i)^a$"},
      {"  a b  ", "(?i)^a\\ b$"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.glob);
    EXPECT_EQ(workspace_index::glob_pattern(c.glob).value_or("<none>"), c.want);
  }
  // Nothing is left of these two after tidying, and the result is then no pattern instead of one
  // that matches an empty path.
  EXPECT_FALSE(workspace_index::glob_pattern("   "));
  EXPECT_FALSE(workspace_index::glob_pattern("./"));
}

TEST(Glob, Matching) {
  struct Case {
    std::string_view glob;
    std::string_view path;
    bool want;
  };
  const Case cases[] = {
      {"*.prw", "src/a.prw", true},
      {"*.prw", "A.PRW", true},
      {"*.prw", "a.prw.bak", false},
      {"src", "src/a.prw", true},
      {"src", "lib/src/b.tlpp", true},
      {"src", "src", true},
      {"src", "srcx/a.prw", false},
      {"src/", "src/a.prw", true},
      {"src/", "src/x/y.prw", true},
      {"src/", "lib/src/z.prw", true},
      {"src/", "srcx/a.prw", false},
      {"src/*.prw", "src/a.prw", true},
      {"src/*.prw", "lib/src/a.prw", true},
      {"src/*.prw", "src/sub/a.prw", false},
      {"**/test/**", "test/a.prw", true},
      {"**/test/**", "a/test/b.prw", true},
      {".\\src\\", "lib/src/z.prw", true},
      {".\\src\\", "srcx/a.prw", false},
      {"?.prw", "a.prw", true},
      {"?.prw", "ab.prw", false},
      {"src/**", "src/a/b/c.prw", true},
      {"a+b.prw", "a+b.prw", true},
      {"a+b.prw", "aab.prw", false},
      {"ação", "fontes/AÇÃO/x.prw", true},
      // A name that is not UTF-8 matches as it prints, each such byte one character.
      {"caf*.prw", "caf\xE9.prw", true},
      {"caf?.prw", "fontes/caf\xE9.prw", true},
      // Runs of stars never depend on how far a backtracking search would go.
      {"***************s*", "sxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", true},
      {"***************s*", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", false},
      {"*a*a*a*a*a*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
      {"*a*a*a*a*a*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", true},
      {"**/**/**/**/**/**/**/x/**", "a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q/r/s/t/u/v/w/y/z", false},
      {"**/**/**/**/**/**/**/x/**", "a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q/r/s/t/u/v/w/x/z", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.glob) + " ~ " + std::string(c.path));
    auto globs = compile_glob_list(c.glob);
    ASSERT_EQ(globs.size(), 1u);
    EXPECT_TRUE(globs[0].regex.linear());
    EXPECT_EQ(glob_set_matches(globs, c.path), c.want);
  }
}

// Blank items between commas are dropped, so "a,,b," compiles to two globs and "," to none. An
// empty set matches no path.
TEST(Glob, Lists) {
  EXPECT_EQ(compile_glob_list(" *.prw , *.tlpp ").size(), 2u);
  EXPECT_EQ(compile_glob_list(",").size(), 0u);
  EXPECT_EQ(compile_glob_list("").size(), 0u);
  EXPECT_EQ(compile_glob_list("a,,b,").size(), 2u);
  EXPECT_FALSE(glob_set_matches({}, "a.prw"));
  // The second glob of a list is tried when the first fails.
  EXPECT_TRUE(glob_set_matches(compile_glob_list("*.tlpp,*.prw"), "x/a.prw"));
}

TEST(Glob, Filter) {
  const std::vector<std::string> files = {"src/a.prw", "test/a.prw", "src/b.txt", "README.md"};
  auto names = [&](const std::vector<const std::string*>& kept) {
    std::vector<std::string> out;
    for (const auto* p : kept) {
      EXPECT_GE(p, files.data());  // pointers into the caller's list
      out.push_back(*p);
    }
    return out;
  };
  // "test/a.prw" passes the include list but is removed by the exclude list, so exclusion has the
  // last word.
  EXPECT_EQ(names(filter_by_globs(files, compile_glob_list("*.prw"), compile_glob_list("test"))),
            std::vector<std::string>{"src/a.prw"});
  // An empty include list keeps all files although an empty set matches nothing; the filter has to
  // treat that case apart.
  EXPECT_EQ(names(filter_by_globs(files, compile_glob_list(" , "), compile_glob_list(""))), files);
  EXPECT_EQ(names(filter_by_globs(files, {}, compile_glob_list("*.prw,*.md"))),
            std::vector<std::string>{"src/b.txt"});
}

}  // namespace
