#include "git-graph/git.hpp"

#include <algorithm>
#include <iterator>

#include <gtest/gtest.h>

#include "files/files.hpp"
#include "git_internal.hpp"
#include "repo_fixture.hpp"
#include "testing/system.hpp"

namespace git_graph {
namespace {

using git_graph_test::FakeGit;
using git_graph_test::PathOverride;
using git_graph_test::Repo;
using git_graph_test::TempDir;
namespace fs = std::filesystem;

TEST(GitErrorTest, RendersItsThreeTexts) {
  EXPECT_EQ(GitError::io_error(std::make_error_code(std::errc::no_such_file_or_directory)).to_string(),
            "io: No such file or directory");
  EXPECT_EQ(GitError::not_a_repository("/tmp/x y").to_string(), "não é um repositório git: /tmp/x y");
  EXPECT_EQ(GitError::failed(-1, "boom").to_string(), "git falhou (-1): boom");
  // Bytes of the path that are not UTF-8 are shown as U+FFFD.
  EXPECT_EQ(GitError::not_a_repository(files::native_path("a\xff")).path, "a\xEF\xBF\xBD");
}

TEST(RunGitTest, PassesDashCAndFolderFirstAndDisablesPrompts) {
  FakeGit fake;
  fake.reply("status", "  raw output \n");
  auto out = run_git("rel/dir", {"status", "a b", ""});
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(*out, "  raw output \n");  // untrimmed
  ASSERT_EQ(fake.calls().size(), 1u);
  EXPECT_EQ(fake.calls()[0], (std::vector<std::string>{"-C", "rel/dir", "status", "a b", ""}));
  EXPECT_EQ(fake.prompt_setting(), "0");
}

TEST(RunGitTest, ClassifiesFailures) {
  struct Case {
    std::string name, err;
    int code;
    std::string want;
  };
  const Case cases[] = {
      {"trimmed stderr", "  \tbad thing happened \n", 1, "git falhou (1): bad thing happened"},
      {"not a repository", "fatal: not a git repository (or any of the parent directories): .git\n", 128,
       "não é um repositório git: some/dir"},
      {"capital N does not match", "fatal: Not a git repository\n", 128,
       "git falhou (128): fatal: Not a git repository"},
      {"invalid UTF-8 replaced", "bad \xC3(\n", 2, "git falhou (2): bad \xEF\xBF\xBD("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeGit fake;
    fake.reply("status", "ignored output", c.err, c.code);
    auto out = run_git("some/dir", {"status"});
    ASSERT_FALSE(out.has_value());
    EXPECT_EQ(out.error().to_string(), c.want);
  }
}

TEST(RunGitTest, GitMissingFromSearchPathIsAnIoError) {
  PathOverride empty("");
  auto out = run_git(".", {"status"});
  ASSERT_FALSE(out.has_value());
  EXPECT_EQ(out.error().kind, GitError::Kind::Io);
  EXPECT_EQ(out.error().to_string().rfind("io: ", 0), 0u);
  // The queries that never fail fall back quietly.
  EXPECT_EQ(remote_origin_url("."), std::nullopt);
  EXPECT_EQ(default_branch("."), "main");
}

TEST(QueriesTest, ShapeGitOutput) {
  FakeGit fake;
  fake.reply("rev-parse", "main\n");
  fake.reply("remote", "  https://host/a/b.git  \n");
  fake.reply("for-each-ref", "main\r\n\r\n   dev  \r\n");
  const char names[] = "b.prw\0a.prw\0A.prw\0a.prw\0 sp \0x\ny\0";
  fake.reply("ls-files", std::string(names, sizeof names - 1));
  EXPECT_EQ(current_branch("r").value(), "main");
  EXPECT_EQ(remote_origin_url("r"), "https://host/a/b.git");
  EXPECT_EQ(local_branches("r").value(), (std::vector<std::string>{"main", "dev"}));
  EXPECT_EQ(list_files("r").value(), (std::vector<std::string>{" sp ", "A.prw", "a.prw", "b.prw", "x\ny"}));

  auto calls = fake.calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0], (std::vector<std::string>{"-C", "r", "rev-parse", "--abbrev-ref", "HEAD"}));
  EXPECT_EQ(calls[1], (std::vector<std::string>{"-C", "r", "remote", "get-url", "origin"}));
  EXPECT_EQ(calls[2], (std::vector<std::string>{"-C", "r", "for-each-ref", "--format=%(refname:short)", "refs/heads"}));
  EXPECT_EQ(calls[3], (std::vector<std::string>{"-C", "r", "ls-files", "-z", "--cached", "--others", "--exclude-standard"}));
}

// git prints the untracked files, then the tracked ones (an unmerged file once per stage):
// whatever the runs, the list comes sorted without repeats.
TEST(QueriesTest, ListFilesSortsGitsRuns) {
  struct Case {
    std::string name, output;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"in order", std::string("a\0b\0c\0", 6), {"a", "b", "c"}},
      {"two runs", std::string("c.prw\0e.prw\0a.prw\0b.prw\0b.prw\0d.prw\0", 36),
       {"a.prw", "b.prw", "c.prw", "d.prw", "e.prw"}},
      {"a name in both runs", std::string("b\0a\0b\0", 6), {"a", "b"}},
      {"three runs", std::string("b\0c\0a\0d\0c\0", 10), {"a", "b", "c", "d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeGit fake;
    fake.reply("ls-files", c.output);
    EXPECT_EQ(list_files("r").value(), c.want);
  }
}

TEST(QueriesTest, TrackedFilesStreamAsGitPrintsThem) {
  // In git's order, repeats kept, bytes that are not UTF-8 kept (they open the file), the last
  // name without its NUL too.
  FakeGit fake;
  const char names[] = "b.prw\0a.prw\0a.prw\0\0\xC3\0last";
  fake.reply("ls-files", std::string(names, sizeof names - 1));
  std::vector<std::string> got;
  auto listed = stream_tracked_files("r", [&](std::vector<std::string>&& piece) {
    got.insert(got.end(), piece.begin(), piece.end());
  });
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(got, (std::vector<std::string>{"b.prw", "a.prw", "a.prw", "\xC3", "last"}));
  ASSERT_EQ(fake.calls().size(), 1u);
  EXPECT_EQ(fake.calls()[0], (std::vector<std::string>{"-C", "r", "ls-files", "-z", "--cached"}));

  FakeGit failing;
  failing.reply("ls-files", "x.prw", "fatal: not a git repository\n", 128);
  auto failed = stream_tracked_files("r", [](std::vector<std::string>&&) {});
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().kind, GitError::Kind::NotARepository);
}

TEST(QueriesTest, ToplevelWithEmptyOutputIsNotARepository) {
  FakeGit fake;
  fake.reply("rev-parse", "\n");
  auto root = git_toplevel("sub/x");
  ASSERT_FALSE(root.has_value());
  EXPECT_EQ(root.error().to_string(), "não é um repositório git: sub/x");
  EXPECT_EQ(fake.calls().at(0), (std::vector<std::string>{"-C", "sub/x", "rev-parse", "--show-toplevel"}));
}

TEST(QueriesTest, RemoteUrlFailureOrBlankIsNone) {
  FakeGit fake;
  fake.reply("remote", " \n");
  EXPECT_EQ(remote_origin_url("r"), std::nullopt);
  fake.reply("remote", "", "error: No such remote 'origin'\n", 2);
  EXPECT_EQ(remote_origin_url("r"), std::nullopt);
}

TEST(QueriesTest, DefaultBranchFallbacks) {
  struct Case {
    std::string name;
    std::string symbolic_out;
    int symbolic_code;
    std::string branches;
    int branches_code;
    std::string want;
  };
  const Case cases[] = {
      {"origin HEAD", "refs/remotes/origin/trunk\n", 0, "main\n", 0, "trunk"},
      {"prefix only", "refs/remotes/origin/\n", 0, "master\nfeature\nmain\n", 0, "main"},
      {"other ref form", "refs/heads/x\n", 0, "master\ndev\n", 0, "master"},
      {"symbolic-ref failed, main wins", "", 1, "master\nfeature\nmain\n", 0, "main"},
      {"master only", "", 1, "master\ndev\n", 0, "master"},
      {"no branches", "", 1, "", 0, "main"},
      {"listing fails", "", 1, "", 128, "main"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeGit fake;
    fake.reply("symbolic-ref", c.symbolic_out, "", c.symbolic_code);
    fake.reply("for-each-ref", c.branches, "", c.branches_code);
    EXPECT_EQ(default_branch("r"), c.want);
    EXPECT_EQ(fake.calls().at(0),
              (std::vector<std::string>{"-C", "r", "symbolic-ref", "--quiet", "refs/remotes/origin/HEAD"}));
  }
}

TEST(RealGitTest, ToplevelOfSubfolderAndOutsideAnyWorkTree) {
  ZENTRIO_REQUIRE_GIT();
  Repo repo;
  repo.write("src/deep/a.prw", "x");
  auto root = git_toplevel(repo.path() / "src" / "deep");
  ASSERT_TRUE(root.has_value()) << root.error().to_string();
  EXPECT_EQ(*root, repo.path());

  TempDir outside;
  std::string folder = outside.path().string() + "/./";
  auto none = git_toplevel(folder);
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().to_string(), "não é um repositório git: " + folder);

  // A folder that does not exist is git's own failure.
  auto missing = git_toplevel(outside.path() / "nope");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind, GitError::Kind::Failed);
  EXPECT_EQ(missing.error().to_string().rfind("git falhou (128): ", 0), 0u) << missing.error().to_string();
}

TEST(RealGitTest, ToplevelKeepsBlanksThatEndTheFolderName) {
  ZENTRIO_REQUIRE_GIT();
  // "proj " and its sibling "proj" are two repositories: cutting the blank names the wrong one.
  Repo outer;
  outer.git({"init", "-q", "proj "});
  outer.git({"init", "-q", "proj"});
  outer.git({"init", "-q", " lead"});
  for (std::string name : {"proj ", "proj", " lead"}) {
    SCOPED_TRACE("[" + name + "]");
    auto root = git_toplevel(outer.path() / name);
    ASSERT_TRUE(root.has_value()) << root.error().to_string();
    EXPECT_EQ(*root, outer.path() / name);
  }
}

TEST(QueriesTest, ToplevelDropsOnlyTheLineEnd) {
  FakeGit fake;
  fake.reply("rev-parse", "/r/proj \n");
  EXPECT_EQ(git_toplevel("x").value(), std::filesystem::path("/r/proj "));
  fake.reply("rev-parse", "/r/proj\t\r\n");
  EXPECT_EQ(git_toplevel("x").value(), std::filesystem::path("/r/proj\t"));
  fake.reply("rev-parse", "/r/proj");
  EXPECT_EQ(git_toplevel("x").value(), std::filesystem::path("/r/proj"));
}

TEST(RealGitTest, ListFilesTrackedUntrackedIgnoredDeleted) {
  ZENTRIO_REQUIRE_GIT();
  Repo repo;
  repo.write(".gitignore", "*.log\n");
  repo.write("b.prw", "1");
  repo.write("gone.prw", "1");
  repo.write("sub/c.tlpp", "1");
  repo.git({"add", "."});
  repo.commit("first");
  repo.write("new.prw", "1");     // untracked, not ignored
  repo.write("debug.log", "1");   // ignored
  std::filesystem::remove(repo.path() / "gone.prw");  // tracked, deleted from the work tree

  auto files = list_files(repo.path());
  ASSERT_TRUE(files.has_value()) << files.error().to_string();
  EXPECT_EQ(*files, (std::vector<std::string>{".gitignore", "b.prw", "gone.prw", "new.prw", "sub/c.tlpp"}));

  // From a subfolder the names are relative to it.
  auto sub = list_files(repo.path() / "sub");
  ASSERT_TRUE(sub.has_value());
  EXPECT_EQ(*sub, (std::vector<std::string>{"c.tlpp"}));
}

// The tracked files as stream_tracked_files hands them over, sorted without repeats.
GitResult<std::vector<std::string>> list_tracked_files(const std::filesystem::path& repo) {
  std::vector<std::string> names;
  auto listed = stream_tracked_files(repo, [&](std::vector<std::string>&& piece) {
    names.insert(names.end(), piece.begin(), piece.end());
  });
  if (!listed) return base::fail(std::move(listed).error());
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// What git prints for the tracked files of a folder, the text the index file is read as.
GitResult<std::string> tracked_files_text(const std::filesystem::path& folder) {
  return run_git(folder, {"ls-files", "-z", "--cached"});
}

// The tracked files come streamed from the index alone; list_files adds the untracked files
// that are not ignored, in one order.
TEST(RealGitTest, TrackedFilesStreamAndListFilesAddsTheUntracked) {
  ZENTRIO_REQUIRE_GIT();
  Repo repo;
  repo.write(".gitignore", "*.log\nbuild/\n");
  repo.write("b.prw", "1");
  repo.write("gone.prw", "1");
  repo.write("sub/c.tlpp", "1");
  repo.write("sub/z.prw", "1");
  repo.git({"add", "."});
  repo.commit("first");
  repo.write("a.prw", "1");          // untracked, sorts before every tracked name
  repo.write("sub/d.prw", "1");      // untracked, between two tracked names
  repo.write("debug.log", "1");      // ignored
  repo.write("build/x.prw", "1");    // in an ignored folder
  repo.write("b.prw", "changed");    // tracked and modified: listed once
  std::filesystem::remove(repo.path() / "gone.prw");

  EXPECT_EQ(list_tracked_files(repo.path()).value(),
            (std::vector<std::string>{".gitignore", "b.prw", "gone.prw", "sub/c.tlpp", "sub/z.prw"}));
  EXPECT_EQ(list_tracked_files(repo.path() / "sub").value(), (std::vector<std::string>{"c.tlpp", "z.prw"}));
  EXPECT_EQ(list_files(repo.path()).value(), (std::vector<std::string>{".gitignore", "a.prw", "b.prw", "gone.prw",
                                                                       "sub/c.tlpp", "sub/d.prw", "sub/z.prw"}));
  EXPECT_EQ(list_files(repo.path() / "sub").value(), (std::vector<std::string>{"c.tlpp", "d.prw", "z.prw"}));
}

// The index file read directly gives what git lists, whatever the index's version, the
// object names' hash, the folder asked about or the kind of work tree; a split index is left
// to git.
TEST(RealGitTest, IndexFileReadsAsGitListsIt) {
  ZENTRIO_REQUIRE_GIT();
  auto same_as_git = [](const std::filesystem::path& folder) {
    auto read = tracked_files_text_from_index(folder);
    auto listed = tracked_files_text(folder);
    ASSERT_TRUE(listed.has_value()) << listed.error().to_string();
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, *listed);
  };
  Repo repo;
  repo.write("b.prw", "1");
  repo.write("a dir/ção.prw", "1");
  repo.write("sub/deep/c.tlpp", "1");
  repo.write("sub/z.prw", "1");
  repo.write("conflito.prw", "base\n");
  repo.git({"add", "."});
  repo.commit("first");
  repo.git({"checkout", "-q", "-b", "other"});
  repo.write("conflito.prw", "other\n");
  repo.git({"commit", "-q", "-am", "other"});
  repo.git({"checkout", "-q", "main"});
  repo.write("conflito.prw", "main\n");
  repo.git({"commit", "-q", "-am", "main"});
  {
    SCOPED_TRACE("version 2");
    same_as_git(repo.path());
    same_as_git(repo.path() / "sub");
    same_as_git(repo.path() / "sub" / "deep");
  }
  // Stages 1 to 3 of an unmerged file, and an entry added with --intent-to-add, which takes
  // the extended flags of version 3.
  repo.git({"read-tree", "-m", "HEAD~1", "HEAD", "other"});
  repo.write("sub/novo.prw", "1");
  repo.git({"add", "-N", "sub/novo.prw"});
  ASSERT_NE(tracked_files_text(repo.path())->find(std::string("conflito.prw\0conflito.prw\0conflito.prw\0", 39)),
            std::string::npos);
  {
    SCOPED_TRACE("version 3, stages");
    same_as_git(repo.path());
    same_as_git(repo.path() / "sub");
  }
  repo.git({"update-index", "--index-version", "4"});
  {
    SCOPED_TRACE("version 4");
    same_as_git(repo.path());
    same_as_git(repo.path() / "sub");
    same_as_git(repo.path() / "a dir");
  }
  {
    SCOPED_TRACE("a linked work tree");
    repo.git({"worktree", "add", "-q", "ramo", "-b", "ramo", "main"});
    same_as_git(repo.path() / "ramo");
    same_as_git(repo.path() / "ramo" / "sub");
  }
  repo.git({"update-index", "--split-index"});
  EXPECT_EQ(tracked_files_text_from_index(repo.path()), std::nullopt);

  TempDir outside;
  EXPECT_EQ(tracked_files_text_from_index(outside.path()), std::nullopt);
  test_support::git(outside.path(), {"init", "-q", "--object-format=sha256", "sha"});
  outside.write("sha/x.prw", "1");
  outside.write("sha/y/z.prw", "1");
  test_support::git(outside.path() / "sha", {"add", "."});
  {
    SCOPED_TRACE("SHA-256");
    same_as_git(outside.path() / "sha");
  }
  // A ".git" this reader cannot follow is left to git, never passed over for the repository
  // around it.
  outside.write("sha/inner/.git", "not a gitdir line\n");
  EXPECT_EQ(tracked_files_text_from_index(outside.path() / "sha" / "inner"), std::nullopt);
}

// A folder is told to lie outside every work tree only where git itself finds no repository.
TEST(RealGitTest, OutsideAnyWorkTreeOnlyWhereGitFindsNone) {
  ZENTRIO_REQUIRE_GIT();
  TempDir outer;
  const auto saved_ceiling = test_support::get_env("GIT_CEILING_DIRECTORIES");
  const auto saved_dir = test_support::get_env("GIT_DIR");
  // Discovery, ours and git's, stops at the temporary folder, whatever lies above it.
  test_support::set_env("GIT_CEILING_DIRECTORIES", files::path_text(outer.path()));
  outer.write("plain/a.prw", "1");
  outer.write("repo/sub/a.prw", "1");
  outer.write("repo/deep/a.prw", "1");
  outer.write("linked/.git", "gitdir: ../repo/.git\n");
  test_support::git(outer.path() / "repo", {"init", "-q"});
  struct Case {
    std::string name;
    fs::path folder;
    std::optional<std::string> git_dir, ceiling;
    bool outside;
  };
  const Case cases[] = {
      {"no repository", outer.path() / "plain", {}, {}, true},
      {"a repository's root", outer.path() / "repo", {}, {}, false},
      {"below a repository", outer.path() / "repo" / "sub", {}, {}, false},
      {"a .git file", outer.path() / "linked", {}, {}, false},
      {"a variable naming a repository", outer.path() / "plain", files::path_text(outer.path() / "repo" / ".git"), {}, false},
      {"a repository above a ceiling", outer.path() / "repo" / "deep", {}, files::path_text(outer.path() / "repo"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::set_env("GIT_DIR", c.git_dir);
    if (c.ceiling) test_support::set_env("GIT_CEILING_DIRECTORIES", c.ceiling);
    EXPECT_EQ(outside_any_work_tree(c.folder), c.outside);
    // Where we say so, git finds no work tree either.
    if (c.outside) {
      EXPECT_FALSE(git_toplevel(c.folder).has_value());
    }
    test_support::set_env("GIT_CEILING_DIRECTORIES", files::path_text(outer.path()));
  }
  test_support::set_env("GIT_DIR", saved_dir);
  test_support::set_env("GIT_CEILING_DIRECTORIES", saved_ceiling);
}

TEST(RealGitTest, BranchesRemoteAndDefaultBranch) {
  ZENTRIO_REQUIRE_GIT();
  Repo repo;
  repo.commit("first");
  repo.git({"branch", "dev"});
  EXPECT_EQ(current_branch(repo.path()).value(), "main");
  EXPECT_EQ(local_branches(repo.path()).value(), (std::vector<std::string>{"dev", "main"}));
  EXPECT_EQ(remote_origin_url(repo.path()), std::nullopt);
  EXPECT_EQ(default_branch(repo.path()), "main");

  repo.git({"remote", "add", "origin", "https://example.com/team/app.git"});
  EXPECT_EQ(remote_origin_url(repo.path()), "https://example.com/team/app.git");
  repo.git({"update-ref", "refs/remotes/origin/trunk", "HEAD"});
  repo.git({"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/trunk"});
  EXPECT_EQ(default_branch(repo.path()), "trunk");

  repo.git({"checkout", "-q", "--detach"});
  EXPECT_EQ(current_branch(repo.path()).value(), "HEAD");
}

}  // namespace
}  // namespace git_graph
