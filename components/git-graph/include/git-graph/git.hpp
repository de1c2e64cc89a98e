// The repository queries: every question about a repository runs
// `git -C <repo> ...` once, with GIT_TERMINAL_PROMPT=0, and turns its output into a value.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/result.hpp"

namespace git_graph {

// The failure of a git query; to_string() renders the text the user sees.
struct GitError {
  enum class Kind : std::uint8_t { Io, NotARepository, Failed };

  Kind kind = Kind::Io;
  std::error_code io;       // Io: why git could not be started
  std::string path;         // NotARepository: the folder as the caller gave it
  std::int32_t code = 0;    // Failed: git's exit code
  std::string stderr_text;  // Failed: git's standard error, trimmed

  static GitError io_error(std::error_code error);
  static GitError not_a_repository(const std::filesystem::path& folder);
  static GitError failed(std::int32_t exit_code, std::string message);

  // "io: {}", "não é um repositório git: {}" or "git falhou ({}): {}".
  std::string to_string() const;
};

template <class T>
using GitResult = base::Result<T, GitError>;

// The root of the work tree holding `path` ("rev-parse --show-toplevel"), git's answer without
// its line end; NotARepository when git prints nothing.
GitResult<std::filesystem::path> git_toplevel(const std::filesystem::path& path);

// The URL of the `origin` remote, trimmed; none when there is no such remote or git fails.
// The URL may carry user information (a password or token): never print it as it stands.
std::optional<std::string> remote_origin_url(const std::filesystem::path& repo);

// git's short name of the current branch ("HEAD" for a detached head).
GitResult<std::string> current_branch(const std::filesystem::path& repo);

// The branch that origin/HEAD points at; else "main" or "master" when such a local branch
// exists ("main" first); else "main". Never fails.
std::string default_branch(const std::filesystem::path& repo);

// Tracked and not-ignored untracked files, relative to `repo` with "/" separators, sorted in
// byte order without duplicates, each name exactly as git reported it: its bytes, UTF-8 or not
// (print it through lossy_utf8).
GitResult<std::vector<std::string>> list_files(const std::filesystem::path& repo);

// What "ls-files -z --cached" prints (the tracked files, each followed by a NUL, in git's
// order: byte order, a name once for each stage of an unmerged file), read from the index file
// of the work tree holding `folder` without running git: a guess at git's answer, for a caller
// that takes git's own listing as the answer.
// Nothing when it cannot be told that way: no ".git" up from the folder (within
// GIT_CEILING_DIRECTORIES), a variable that moves the repository, work tree or index, a split
// or sparse index, or an index file that does not read back as versions 2 to 4 write it.
std::optional<std::string> tracked_files_text_from_index(const std::filesystem::path& folder);

// True when git cannot find a repository from `folder`, so that every git question about it
// fails: no variable names a repository, work tree or index, and no ".git" entry stands in the
// folder or any folder above it, up to the root or to one of GIT_CEILING_DIRECTORIES. False
// whenever it cannot be told that way.
bool outside_any_work_tree(const std::filesystem::path& folder);

// Takes the names of a listing piece by piece, in the listing's order.
using NamePieces = std::function<void(std::vector<std::string>&&)>;

// The tracked files ("ls-files -z --cached", from the index alone) as git prints them, handed
// to `take` while git is
// still writing the rest (a piece per read of git's output; git lists from the index, in byte
// order, a name once for each stage of an unmerged file). The caller sorts and drops repeats
// if it must. The names taken before a failure are part of a listing that failed.
GitResult<void> stream_tracked_files(const std::filesystem::path& repo, const NamePieces& take);

}  // namespace git_graph
