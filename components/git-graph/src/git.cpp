// Each query is one `git -C <repo> ...` child run to completion through the process layer;
// its output is decoded as lossy UTF-8 (file names excepted: they keep git's bytes, which open
// the files) and shaped into the query's value. Nothing is cached.
#include "git-graph/git.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

#include "files/files.hpp"
#include "git_internal.hpp"
#include "process/process.hpp"
#include "unicode/unicode.hpp"

namespace git_graph {

GitError GitError::io_error(std::error_code error) {
  GitError e;
  e.kind = Kind::Io;
  e.io = error;
  return e;
}

GitError GitError::not_a_repository(const std::filesystem::path& folder) {
  GitError e;
  e.kind = Kind::NotARepository;
  e.path = unicode::lossy_utf8(files::path_text(folder));
  return e;
}

GitError GitError::failed(std::int32_t exit_code, std::string message) {
  GitError e;
  e.kind = Kind::Failed;
  e.code = exit_code;
  e.stderr_text = std::move(message);
  return e;
}

std::string GitError::to_string() const {
  switch (kind) {
    case Kind::Io:
      return "io: " + files::error_text(io);
    case Kind::NotARepository:
      return "não é um repositório git: " + path;
    case Kind::Failed:
      return "git falhou (" + std::to_string(code) + "): " + stderr_text;
  }
  return {};
}

GitResult<std::string> run_git(const std::filesystem::path& repo, const std::vector<std::string>& args) {
  return detail::run_git_with_env(repo, args, {});
}

namespace {

process::Command git_command(const std::filesystem::path& repo, const std::vector<std::string>& args,
                             const std::vector<std::pair<std::string, std::string>>& env) {
  process::Command command;
  command.program = "git";
  command.args.reserve(args.size() + 2);
  command.args.push_back("-C");
  command.args.push_back(files::path_text(repo));
  command.args.insert(command.args.end(), args.begin(), args.end());
  // A query must never stop to ask for credentials on the terminal.
  command.env.emplace_back("GIT_TERMINAL_PROMPT", "0");
  command.env.insert(command.env.end(), env.begin(), env.end());
  return command;
}

// Nothing when git ran and succeeded; else what went wrong.
std::optional<GitError> git_failure(const std::filesystem::path& repo,
                                    base::Result<process::Output, std::error_code>& output) {
  if (!output) return GitError::io_error(output.error());
  if (output->exit_code == 0) return std::nullopt;
  std::string message(unicode::trim(unicode::lossy_utf8(std::move(output->err))));
  if (message.find("not a git repository") != std::string::npos) return GitError::not_a_repository(repo);
  return GitError::failed(static_cast<std::int32_t>(output->exit_code), std::move(message));
}

}  // namespace

namespace detail {

GitResult<std::string> run_git_with_env(const std::filesystem::path& repo, const std::vector<std::string>& args,
                                        const std::vector<std::pair<std::string, std::string>>& env) {
  auto output = process::run(git_command(repo, args, env));
  if (auto failure = git_failure(repo, output)) return base::fail(std::move(*failure));
  return unicode::lossy_utf8(std::move(output->out));
}

}  // namespace detail

GitResult<std::filesystem::path> git_toplevel(const std::filesystem::path& path) {
  auto output = run_git(path, {"rev-parse", "--show-toplevel"});
  if (!output) return base::fail(std::move(output).error());
  // Only the line end goes: blanks at either end belong to the folder's name ("proj ").
  std::string_view root = *output;
  if (root.ends_with("\r\n")) {
    root.remove_suffix(2);
  } else if (root.ends_with('\n')) {
    root.remove_suffix(1);
  }
  if (root.empty()) return base::fail(GitError::not_a_repository(path));
  return files::native_path(root);
}

std::optional<std::string> remote_origin_url(const std::filesystem::path& repo) {
  auto output = run_git(repo, {"remote", "get-url", "origin"});
  if (!output) return std::nullopt;
  std::string_view url = unicode::trim(*output);
  if (url.empty()) return std::nullopt;
  return std::string(url);
}

GitResult<std::string> current_branch(const std::filesystem::path& repo) {
  auto output = run_git(repo, {"rev-parse", "--abbrev-ref", "HEAD"});
  if (!output) return base::fail(std::move(output).error());
  return std::string(unicode::trim(*output));
}

std::string default_branch(const std::filesystem::path& repo) {
  constexpr std::string_view prefix = "refs/remotes/origin/";
  auto output = run_git(repo, {"symbolic-ref", "--quiet", "refs/remotes/origin/HEAD"});
  if (output) {
    std::string_view ref = unicode::trim(*output);
    if (ref.size() > prefix.size() && ref.substr(0, prefix.size()) == prefix)
      return std::string(ref.substr(prefix.size()));
  }
  auto branches = local_branches(repo);
  if (branches) {
    auto has = [&](std::string_view name) {
      return std::find(branches->begin(), branches->end(), name) != branches->end();
    };
    if (has("main")) return "main";
    if (has("master")) return "master";
  }
  return "main";
}

GitResult<std::vector<std::string>> local_branches(const std::filesystem::path& repo) {
  auto output = run_git(repo, {"for-each-ref", "--format=%(refname:short)", "refs/heads"});
  if (!output) return base::fail(std::move(output).error());
  std::vector<std::string> branches;
  std::string_view text = *output;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    // A CR before the LF is white space, so trimming removes it with the rest.
    std::string_view line = unicode::trim(text.substr(start, end - start));
    if (!line.empty()) branches.emplace_back(line);
    start = end + 1;
  }
  return branches;
}

namespace {

// Runs an ls-files query with -z, handing its names to `take` in pieces as git prints them: a
// piece is every name that a read from git's output completed, in git's order, each with the
// bytes git wrote, UTF-8 or not: those bytes are what opens the file. Empty names are dropped.
GitResult<void> stream_ls_files(const std::filesystem::path& repo, const std::vector<std::string>& args,
                                const NamePieces& take) {
  std::string partial;  // the name that the last read left unfinished
  std::vector<std::string> names;
  auto output = process::run(git_command(repo, args, {}), [&](std::string_view piece) {
    std::size_t start = 0;
    while (true) {
      const std::size_t end = piece.find('\0', start);
      if (end == std::string_view::npos) break;
      partial.append(piece.substr(start, end - start));
      if (!partial.empty()) names.push_back(std::exchange(partial, {}));
      start = end + 1;
    }
    partial.append(piece.substr(start));
    if (!names.empty()) take(std::exchange(names, {}));
  });
  if (auto failure = git_failure(repo, output)) return base::fail(std::move(*failure));
  if (!partial.empty()) take({std::move(partial)});
  return {};
}

// The NUL-separated names of an ls-files run, sorted in byte order without duplicates.
GitResult<std::vector<std::string>> ls_files(const std::filesystem::path& repo, const std::vector<std::string>& args) {
  std::vector<std::string> names;
  auto listed = stream_ls_files(repo, args, [&names](std::vector<std::string>&& piece) {
    if (names.empty()) {
      names = std::move(piece);
    } else {
      names.insert(names.end(), std::make_move_iterator(piece.begin()), std::make_move_iterator(piece.end()));
    }
  });
  if (!listed) return base::fail(std::move(listed).error());
  // std::string compares as unsigned bytes through char_traits<char>::compare (memcmp). git
  // lists each kind of file in that order (the untracked ones first, then the tracked ones),
  // so two runs in order are merged, in one pass; anything else is sorted.
  const auto second = std::is_sorted_until(names.begin(), names.end());
  if (second != names.end()) {
    if (std::is_sorted(second, names.end())) {
      std::inplace_merge(names.begin(), second, names.end());
    } else {
      std::stable_sort(names.begin(), names.end());
    }
  }
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace

GitResult<std::vector<std::string>> list_files(const std::filesystem::path& repo) {
  return ls_files(repo, {"ls-files", "-z", "--cached", "--others", "--exclude-standard"});
}

GitResult<void> stream_tracked_files(const std::filesystem::path& repo, const NamePieces& take) {
  return stream_ls_files(repo, {"ls-files", "-z", "--cached"}, take);
}

}  // namespace git_graph
