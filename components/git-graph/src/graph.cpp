// The log is asked of git in a one-line format whose fields are separated by 0x1F. git does not
// escape that byte: a subject that holds one is cut there, and an author name that holds one
// shifts the fields after it. The layout walks the commits once,
// newest first, keeping a list of lanes that each wait for one hash; every step looks at every
// lane, so the cost is commits times lanes.
#include "git-graph/graph.hpp"

#include <algorithm>
#include <charconv>
#include <optional>

#include "git_internal.hpp"
#include "graph_internal.hpp"
#include "unicode/unicode.hpp"

namespace git_graph {
namespace {

constexpr char unit_separator = '\x1f';

std::int64_t parse_time(std::string_view field) {
  std::string_view text = unicode::trim(field);
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty()) return 0;
  for (char c : digits)
    if (c < '0' || c > '9') return 0;
  // from_chars takes a leading "-" but not a "+".
  if (text.front() == '+') text.remove_prefix(1);
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

// Byte length of the White_Space character at `pos`, 0 when there is none. Parent fields are
// ASCII hashes and blanks, so the ASCII test comes first.
std::size_t white_space_at(std::string_view text, std::size_t pos) {
  const auto c = static_cast<unsigned char>(text[pos]);
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D) ? 1 : 0;
  unicode::Decoded d = unicode::decode_utf8(text, pos);
  // A stray byte decodes as itself with length 1; only a whole character can be a blank.
  return d.length > 1 && unicode::is_white_space(d.value) ? d.length : 0;
}

std::vector<std::string> parse_parents(std::string_view field) {
  std::vector<std::string> parents;
  std::size_t pos = 0;
  while (pos < field.size()) {
    if (std::size_t blank = white_space_at(field, pos)) {
      pos += blank;
      continue;
    }
    std::size_t end = pos;
    while (end < field.size() && white_space_at(field, end) == 0) ++end;
    parents.emplace_back(field.substr(pos, end - pos));
    pos = end;
  }
  return parents;
}

std::vector<std::string> parse_refs(std::string_view field) {
  std::string_view text = unicode::trim(field);
  while (!text.empty() && text.front() == '(') text.remove_prefix(1);
  while (!text.empty() && text.back() == ')') text.remove_suffix(1);
  std::vector<std::string> refs;
  constexpr std::string_view head_arrow = "HEAD -> ";
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view name = unicode::trim(text.substr(start, end - start));
    while (name.substr(0, head_arrow.size()) == head_arrow) name.remove_prefix(head_arrow.size());
    if (!name.empty()) refs.emplace_back(name);
    start = end + 1;
  }
  return refs;
}

}  // namespace

GitResult<std::vector<Commit>> log_commits(const std::filesystem::path& repo, std::size_t limit) {
  // git reads the count as a C int: a larger one would wrap, and 2^32 would ask for none.
  constexpr std::size_t largest_count = 2147483647;
  std::string count = std::to_string(std::clamp<std::size_t>(limit, 1, largest_count));
  // Piped, git flushes its output after every commit unless told otherwise; one flush per
  // commit costs a reader wake-up per line on a long log.
  auto output = detail::run_git_with_env(
      repo, {"log", "-n", count, "--date-order", "--pretty=format:%H%x1f%P%x1f%an%x1f%at%x1f%d%x1f%s"},
      {{"GIT_FLUSH", "0"}});
  if (!output) return base::fail(std::move(output).error());
  return parse_log_output(*output);
}

std::vector<Commit> parse_log_output(std::string_view text) {
  std::vector<Commit> commits;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) {
      end = text.size();  // a CR at the very end, without a LF, stays in the line
    } else if (end > start && text[end - 1] == '\r') {
      --end;
    }
    std::string_view line = text.substr(start, end - start);
    if (!unicode::trim(line).empty()) commits.push_back(parse_log_record(line));
    start = next;
  }
  return commits;
}

Commit parse_log_record(std::string_view line) {
  std::optional<std::string_view> parts[6];
  std::size_t start = 0;
  for (auto& part : parts) {
    std::size_t end = line.find(unit_separator, start);
    if (end == std::string_view::npos) {
      part = line.substr(start);
      break;
    }
    part = line.substr(start, end - start);
    start = end + 1;
  }
  // Only six fields exist; a further separator and what follows it belong to none of them.
  Commit commit;
  commit.hash = std::string(parts[0].value_or(""));
  if (parts[1]) commit.parents = parse_parents(*parts[1]);
  commit.author = std::string(parts[2].value_or(""));
  commit.time = parse_time(parts[3].value_or("0"));
  commit.refs = parse_refs(parts[4].value_or(""));
  commit.subject = std::string(parts[5].value_or(""));
  return commit;
}

GraphLayout layout_commit_graph(const std::vector<Commit>& commits) {
  // A lane waits for the hash it views (the commits outlive this call); free lanes hold none.
  struct Lane {
    bool busy = false;
    std::string_view hash;
  };
  std::vector<Lane> lanes;
  GraphLayout layout;
  layout.rows.reserve(commits.size());

  auto lowest_free = [&](std::optional<std::size_t> except) -> std::size_t {
    for (std::size_t i = 0; i < lanes.size(); ++i)
      if (!lanes[i].busy && i != except) return i;
    lanes.push_back({});
    return lanes.size() - 1;
  };

  for (const Commit& commit : commits) {
    GraphRow row;
    for (std::size_t i = 0; i < lanes.size(); ++i) {
      if (!lanes[i].busy) continue;
      (lanes[i].hash == commit.hash ? row.converging : row.passing).push_back(i);
    }
    if (!row.converging.empty()) {
      row.column = row.converging.front();
      for (std::size_t lane : row.converging) lanes[lane].busy = false;
    } else {
      row.column = lowest_free(std::nullopt);
    }

    row.parents.reserve(commit.parents.size());
    for (std::size_t p = 0; p < commit.parents.size(); ++p) {
      std::string_view parent = commit.parents[p];
      if (p == 0) {
        // The first parent always continues in the commit's own lane, even when another
        // lane already waits for it: the two lanes then meet at that parent.
        lanes[row.column] = {true, parent};
        row.parents.push_back(row.column);
        continue;
      }
      std::optional<std::size_t> found;
      for (std::size_t i = 0; i < lanes.size(); ++i) {
        if (lanes[i].busy && lanes[i].hash == parent) {
          found = i;
          break;
        }
      }
      if (!found) {
        found = lowest_free(row.column);
        lanes[*found] = {true, parent};
      }
      row.parents.push_back(*found);
    }

    layout.width = std::max({layout.width, lanes.size(), row.column + 1});
    layout.rows.push_back(std::move(row));
  }
  return layout;
}

}  // namespace git_graph
