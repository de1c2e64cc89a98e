// `zentrio graph` and `zentrio prs` on real repositories made with git in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_support.hpp"
#include "testing/git.hpp"

namespace {

using cli_test::TempDir;

// The shared test repository, seen as graph prints it: the path as text and 7-character hashes.
class Repo : public test_support::GitRepo {
 public:
  std::string path() const { return str(); }
  std::string commit(const std::string& subject) { return GitRepo::commit(subject).substr(0, 7); }
};

// A folder holding a `git` that fails "rev-parse --abbrev-ref" and runs the real git otherwise.
std::string failing_branch_git(const TempDir& dir) {
  cli_test::Run where = cli_test::run_program("sh", {"-c", "command -v git"});
  std::string real = where.out.substr(0, where.out.find('\n'));
  dir.write("bin/git",
            "#!/bin/sh\n"
            "if [ \"$3\" = rev-parse ] && [ \"$4\" = --abbrev-ref ]; then echo ' fatal: no branch ' >&2; exit 3; fi\n"
            "exec " + real + " \"$@\"\n");
  std::filesystem::permissions(dir.at("bin/git"), std::filesystem::perms::owner_all);
  const char* path = std::getenv("PATH");
  return dir.at("bin") + ":" + (path ? path : "");
}

TEST(GraphCommandTest, UsageWithoutArguments) {
  cli_test::Run graph = cli_test::zentrio({"graph"});
  EXPECT_EQ(graph.status, 1);
  EXPECT_EQ(graph.out, "");
  EXPECT_EQ(graph.err, "erro: uso: graph <repo> [limite]\n");
  cli_test::Run prs = cli_test::zentrio({"prs"});
  EXPECT_EQ(prs.status, 1);
  EXPECT_EQ(prs.out, "");
  EXPECT_EQ(prs.err, "erro: uso: prs <repo>\n");
}

TEST(GraphCommandTest, LinearHistoryFromASubfolder) {
  ZENTRIO_REQUIRE_GIT();
  Repo repo;
  std::string c1 = repo.commit("first");
  std::string c2 = repo.commit("second");
  repo.git({"tag", "v1"});
  std::string c3 = repo.commit("third");
  std::filesystem::create_directories(repo.path() + "/sub");
  cli_test::Run run = cli_test::zentrio({"graph", repo.path() + "/sub"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "\u25CF " + c3 + " third [main]\n"
                     "\u25CF " + c2 + " second [tag: v1]\n"
                     "\u25CF " + c1 + " first\n"
                     "\nbranch: main | commits: 3 | faixas: 1\n");
  EXPECT_EQ(run.err, "");
}

TEST(GraphCommandTest, FolderNameEndingInABlankIsItsOwnRepository) {
  ZENTRIO_REQUIRE_GIT();
  Repo outer;
  for (auto [name, subject] : {std::pair{"proj ", "blank"}, std::pair{"proj", "plain"}}) {
    outer.git({"init", "-q", "-b", "main", name});
    outer.git({"-C", name, "-c", "user.name=Ana", "-c", "user.email=ana@example.com", "commit",
               "-q", "--allow-empty", "-m", subject});
  }
  cli_test::Run run = cli_test::zentrio({"graph", outer.path() + "/proj "});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(" blank [main]\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("plain"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("| commits: 1 |"), std::string::npos) << run.out;
}

TEST(GraphCommandTest, MergeDrawsPassingAndConvergingLanes) {
  ZENTRIO_REQUIRE_GIT();
  Repo repo;
  std::string a = repo.commit("a");
  repo.git({"checkout", "-q", "-b", "side"});
  std::string b = repo.commit("b");
  repo.git({"checkout", "-q", "main"});
  std::string c = repo.commit("");  // an empty subject
  repo.git({"merge", "-q", "--no-ff", "--no-commit", "side"});
  std::string m = repo.commit("merge side");
  repo.git({"checkout", "-q", "--detach"});

  cli_test::Run run = cli_test::zentrio({"graph", repo.path()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "\u25CF  " + m + " merge side [HEAD, main]\n"
                     "\u25CF\u2502 " + c + " \n"
                     "\u2502\u25CF " + b + " b [side]\n"
                     "\u25CF\u2502 " + a + " a\n"
                     "\nbranch: HEAD | commits: 4 | faixas: 2\n");
}

TEST(GraphCommandTest, LimitIsLenient) {
  ZENTRIO_REQUIRE_GIT();
  Repo repo;
  for (int i = 0; i < 22; ++i) repo.commit("c" + std::to_string(i));
  struct Case {
    std::vector<std::string> limit;
    std::string commits;
  };
  const Case cases[] = {
      {{}, "20"},       {{"7"}, "7"},   {{"+7"}, "7"},  {{"007"}, "7"},   {{"-5"}, "20"},
      {{"abc"}, "20"},  {{""}, "20"},   {{"+"}, "20"},  {{"0"}, "1"},     {{"7x"}, "20"},
      {{"99999999999999999999999"}, "20"},              {{"21", "ignored"}, "21"},
      {{"1000"}, "22"},
      // git reads the count as an int: these would reach it as 0, -1 and 1 without the clamp.
      {{"4294967296"}, "22"}, {{"4294967295"}, "22"}, {{"4294967297"}, "22"}, {{"2147483648"}, "22"},
      {{"18446744073709551615"}, "22"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"graph", repo.path()};
    args.insert(args.end(), c.limit.begin(), c.limit.end());
    SCOPED_TRACE(c.limit.empty() ? "no limit" : "limit '" + c.limit[0] + "'");
    cli_test::Run run = cli_test::zentrio(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\nbranch: main | commits: " + c.commits + " | faixas: 1\n"), std::string::npos)
        << run.out;
  }
}

TEST(GraphCommandTest, GitFailures) {
  ZENTRIO_REQUIRE_GIT();
  TempDir outside;
  cli_test::Run not_repo = cli_test::zentrio({"graph", outside.str()});
  EXPECT_EQ(not_repo.status, 1);
  EXPECT_EQ(not_repo.out, "");
  EXPECT_EQ(not_repo.err, "erro: não é um repositório git: " + outside.str() + "\n");

  Repo empty;
  cli_test::Run no_commits = cli_test::zentrio({"graph", empty.path()});
  EXPECT_EQ(no_commits.status, 1);
  EXPECT_EQ(no_commits.out, "");
  EXPECT_EQ(no_commits.err.rfind("erro: git falhou (128): ", 0), 0u) << no_commits.err;

  cli_test::Run no_git = cli_test::zentrio({"graph", empty.path()}, {{{"PATH", ""}}, ""});
  EXPECT_EQ(no_git.status, 1);
  EXPECT_EQ(no_git.err.rfind("erro: io: ", 0), 0u) << no_git.err;
}

TEST(GraphCommandTest, BranchFailureKeepsTheCommitLines) {
  ZENTRIO_REQUIRE_GIT();
  Repo repo;
  std::string c1 = repo.commit("only");
  TempDir bin;
  cli_test::Run run = cli_test::zentrio({"graph", repo.path()}, {{{"PATH", failing_branch_git(bin)}}, ""});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "\u25CF " + c1 + " only [main]\n");
  EXPECT_EQ(run.err, "erro: git falhou (3): fatal: no branch\n");
}

TEST(PrsCommandTest, GitHubRemoteWithTokenAndOriginHead) {
  ZENTRIO_REQUIRE_GIT();
  Repo repo;
  repo.commit("first");
  repo.git({"checkout", "-q", "-b", "feature/x"});
  repo.git({"remote", "add", "origin", "https://ana:ghp_S3cret@github.com/team/app.git"});
  repo.git({"update-ref", "refs/remotes/origin/develop", "HEAD"});
  repo.git({"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/develop"});
  cli_test::Run run = cli_test::zentrio({"prs", repo.path(), "ignored"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "remoto:   https://github.com/team/app.git\n"
            "forja:    GitHub\n"
            "slug:     team/app\n"
            "lista:    https://api.github.com/repos/team/app/pulls?state=all&per_page=50\n"
            "comparar: https://github.com/team/app/compare/develop...feature/x?expand=1\n");
  EXPECT_EQ(run.err, "");
}

TEST(PrsCommandTest, ScpLikeGitLabRemoteAndDefaultBranchFallback) {
  ZENTRIO_REQUIRE_GIT();
  Repo repo;
  repo.commit("first");
  repo.git({"branch", "-m", "master"});
  repo.git({"checkout", "-q", "--detach"});
  repo.git({"remote", "add", "origin", "git@gitlab.com:group/sub/app.git"});
  cli_test::Run run = cli_test::zentrio({"prs", repo.path()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "remoto:   git@gitlab.com:group/sub/app.git\n"
            "forja:    GitLab\n"
            "slug:     group/sub/app\n"
            "lista:    https://gitlab.com/api/v4/projects/group%2Fsub%2Fapp/merge_requests?state=opened&per_page=50\n"
            "comparar: https://gitlab.com/group/sub/app/-/merge_requests/new?merge_request[source_branch]=HEAD"
            "&merge_request[target_branch]=master\n");
}

TEST(PrsCommandTest, Failures) {
  ZENTRIO_REQUIRE_GIT();
  TempDir outside;
  cli_test::Run not_repo = cli_test::zentrio({"prs", outside.str()});
  EXPECT_EQ(not_repo.status, 1);
  EXPECT_EQ(not_repo.out, "");
  EXPECT_EQ(not_repo.err, "erro: não é um repositório git: " + outside.str() + "\n");

  Repo repo;  // no commits yet: the current branch cannot be read
  cli_test::Run no_origin = cli_test::zentrio({"prs", repo.path()});
  EXPECT_EQ(no_origin.status, 1);
  EXPECT_EQ(no_origin.out, "");
  EXPECT_EQ(no_origin.err, "erro: repositório sem remoto 'origin'\n");

  repo.git({"remote", "add", "origin", "https://tea.example.org/o/n"});
  cli_test::Run no_branch = cli_test::zentrio({"prs", repo.path()});
  EXPECT_EQ(no_branch.status, 1);
  EXPECT_EQ(no_branch.out,
            "remoto:   https://tea.example.org/o/n\n"
            "forja:    Gitea\n"
            "slug:     o/n\n"
            "lista:    https://tea.example.org/api/v1/repos/o/n/pulls?state=open&limit=50\n");
  EXPECT_EQ(no_branch.err.rfind("erro: git falhou (128): ", 0), 0u) << no_branch.err;
}

TEST(PrsCommandTest, CredentialsNeverReachAnyOutput) {
  ZENTRIO_REQUIRE_GIT();
  Repo repo;
  repo.commit("first");
  repo.git({"remote", "add", "origin", "https://example.org/o/n"});
  struct Case {
    std::string url;
    std::string err;  // empty: the command succeeds
  };
  const Case cases[] = {
      {"https://ana:S3cret@bitbucket.org/team/app.git", ""},
      {"https://S3cret@github.com/team/app", ""},
      {"https://x-token-auth:S3cret@host:8443/team/app", ""},
      {"ssh://git:S3cret@host:22/team/app.git", ""},
      {"user:S3cret@host:team/app.git", ""},
      {"https://a@b:S3cret@host/o/n", ""},
      {"https://ana:S3cret@host", "erro: remoto não reconhecido: https://host\n"},
      {"ssh://ana:S3cret@host:22/app.git", "erro: remoto não reconhecido: ssh://host:22/app.git\n"},
      {"ana:S3cret@host", "erro: remoto não reconhecido: host\n"},
      {"ana:S3cret@host:a/b://c", "erro: remoto não reconhecido: host:a/b://c\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    repo.git({"remote", "set-url", "origin", c.url});
    cli_test::Run run = cli_test::zentrio({"prs", repo.path()});
    EXPECT_EQ(run.status, c.err.empty() ? 0 : 1);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out.find("S3cret"), std::string::npos) << run.out;
    if (c.err.empty()) {
      EXPECT_NE(run.out.find("slug:     "), std::string::npos) << run.out;
    }
  }
}

}  // namespace
