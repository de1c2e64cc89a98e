// Glob translation: "*" stays inside one path component, "**" crosses them, "**/" stands for
// any number of leading folders. A glob without "/" is tried on the file name and on every
// component of a path; one with "/" must match the whole path or the path after any number
// of its leading components, followed by nothing or by "/" and anything.
#include "glob_internal.hpp"

#include "unicode/unicode.hpp"

namespace workspace_index {
namespace {

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Matchers for every glob of a list, so that a long file list reuses one scratch space each.
std::vector<regex::Matcher> matchers_for(const std::vector<CompiledGlob>& globs) {
  std::vector<regex::Matcher> matchers;
  matchers.reserve(globs.size());
  for (const auto& glob : globs) matchers.emplace_back(glob.regex);
  return matchers;
}

// Globs compile for the linear-time engine only, so a search never stops short.
bool matches_text(regex::Matcher& matcher, std::string_view text) {
  regex::Match m;
  return matcher.find(text, 0, m) == regex::Found::Match;
}

bool set_matches(const std::vector<CompiledGlob>& globs, std::vector<regex::Matcher>& matchers,
                 std::string_view path) {
  // A name that is not UTF-8 (its bytes, as the system gave them) matches as it prints.
  std::string text;
  if (!unicode::is_well_formed_utf8(path)) {
    text = unicode::lossy_utf8(path);
    path = text;
  }
  std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  for (std::size_t g = 0; g < globs.size(); ++g) {
    if (!globs[g].match_components) {
      if (matches_text(matchers[g], path)) return true;
      continue;
    }
    if (matches_text(matchers[g], name)) return true;
    std::size_t begin = 0;
    while (true) {
      std::size_t end = path.find('/', begin);
      std::string_view part = path.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
      if (matches_text(matchers[g], part)) return true;
      if (end == std::string_view::npos) break;
      begin = end + 1;
    }
  }
  return false;
}

struct Translation {
  std::string pattern;
  bool has_slash = false;
};

std::optional<Translation> translate(std::string_view glob_text) {
  std::string glob(unicode::trim(glob_text));
  for (char& c : glob) {
    if (c == '\\') c = '/';
  }
  std::string_view rest = glob;
  while (starts_with(rest, "./")) rest.remove_prefix(2);
  glob = std::string(rest);
  if (glob.empty()) return std::nullopt;
  if (glob.back() == '/') glob += "**";
  const bool has_slash = glob.find('/') != std::string::npos;

  std::string pattern = "(?i)^";
  if (has_slash) pattern += "(?:.*/)?";
  for (std::size_t i = 0; i < glob.size(); ++i) {
    char c = glob[i];
    if (c == '*' && i + 1 < glob.size() && glob[i + 1] == '*') {
      if (i + 2 < glob.size() && glob[i + 2] == '/') {
        pattern += "(?:.*/)?";
        i += 2;
      } else {
        pattern += ".*";
        i += 1;
      }
    } else if (c == '*') {
      pattern += "[^/]*";
    } else if (c == '?') {
      pattern += "[^/]";
    } else if (c == '/') {
      pattern += c;
    } else {
      pattern += regex::escape(std::string_view(&glob[i], 1));
    }
  }
  pattern += has_slash ? "(?:/.*)?$" : "$";
  return Translation{std::move(pattern), has_slash};
}

}  // namespace

std::optional<std::string> glob_pattern(std::string_view glob) {
  auto translation = translate(glob);
  if (!translation) return std::nullopt;
  return std::move(translation->pattern);
}

std::optional<CompiledGlob> glob_to_regex(std::string_view glob) {
  auto translation = translate(glob);
  if (!translation) return std::nullopt;
  // Paths from git may hold bytes that are not UTF-8, so the subjects are not trusted. The
  // answer must never depend on a backtracking limit, so only the linear engine may run it.
  regex::Options options;
  options.linear_only = true;
  auto compiled = regex::Regex::compile(translation->pattern, options);
  if (!compiled) return std::nullopt;
  return CompiledGlob{std::move(compiled).value(), !translation->has_slash};
}

std::vector<CompiledGlob> compile_glob_list(std::string_view list) {
  std::vector<CompiledGlob> globs;
  std::size_t begin = 0;
  while (true) {
    std::size_t comma = list.find(',', begin);
    std::string_view part = list.substr(begin, comma == std::string_view::npos ? std::string_view::npos : comma - begin);
    if (auto glob = glob_to_regex(part)) globs.push_back(std::move(*glob));
    if (comma == std::string_view::npos) break;
    begin = comma + 1;
  }
  return globs;
}

bool glob_set_matches(const std::vector<CompiledGlob>& globs, std::string_view path) {
  if (globs.empty()) return false;
  auto matchers = matchers_for(globs);
  return set_matches(globs, matchers, path);
}

std::vector<const std::string*> filter_by_globs(const std::vector<std::string>& files,
                                                const std::vector<CompiledGlob>& include,
                                                const std::vector<CompiledGlob>& exclude) {
  auto include_matchers = matchers_for(include);
  auto exclude_matchers = matchers_for(exclude);
  std::vector<const std::string*> kept;
  kept.reserve(files.size());
  for (const auto& file : files) {
    if (!include.empty() && !set_matches(include, include_matchers, file)) continue;
    if (!exclude.empty() && set_matches(exclude, exclude_matchers, file)) continue;
    kept.push_back(&file);
  }
  return kept;
}

}  // namespace workspace_index
