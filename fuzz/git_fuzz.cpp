// libFuzzer target for the forge remote and the commit log. The input, as an `origin` URL:
// what is shown of it (its display form) and what is derived from it (the remote, the list
// request, the compare page) do not depend on the user information of the URL, so none of it
// can leak: replacing that user information by another text changes none of those texts (the
// bare login of an scp-like URL, which the display form keeps, only the derived ones). The
// input, as the log git prints: one commit per line that is not blank, fields without the
// separator, and a graph layout whose lanes all lie inside its width.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "git-graph/forge.hpp"
#include "git-graph/graph.hpp"
#include "graph_internal.hpp"
#include "unicode/unicode.hpp"

namespace {

// Everything that reaches the user or a request from one URL, joined into one text.
std::string derived_texts(std::string_view url) {
  std::optional<git_graph::ForgeRemote> remote = git_graph::parse_forge_remote(url);
  if (!remote) return "none";
  git_graph::ForgeApi api{*remote, std::nullopt};
  git_graph::ApiRequest request = git_graph::forge_list_request(api);
  std::string out = remote->host + '\x1f' + remote->owner + '\x1f' + remote->name + '\x1f' +
                    std::string(git_graph::forge_kind_name(remote->kind)) + '\x1f' +
                    git_graph::forge_slug(*remote) + '\x1f' + request.url + '\x1f' +
                    git_graph::forge_compare_url(api, "main", "dev");
  for (const auto& [name, value] : request.headers) out += '\x1f' + name + '=' + value;
  return out;
}

// `url` with the part [begin, end) replaced by a text it does not hold.
std::string replaced(std::string_view url, std::size_t begin, std::size_t end) {
  std::string_view other = url.substr(begin, end - begin) == "Z" ? "Y" : "Z";
  return std::string(url.substr(0, begin)) + std::string(other) + std::string(url.substr(end));
}

void check_remote(std::string_view url) {
  std::string display = git_graph::remote_display_form(url);
  std::string derived = derived_texts(url);
  if (std::size_t mark = url.find("://"); mark != std::string_view::npos) {
    // The user information of a URL with a scheme: its authority up to the last at sign.
    std::size_t start = mark + 3;
    std::size_t end = std::min(url.find('/', start), url.size());
    std::size_t at = url.substr(start, end - start).rfind('@');
    if (at == std::string_view::npos) return;
    std::string other = replaced(url, start, start + at);
    FUZZ_CHECK(git_graph::remote_display_form(other) == display);
    FUZZ_CHECK(derived_texts(other) == derived);
    return;
  }
  // An scp-like "login[:password]@host:path": the login stays in the display form, the
  // password never does, and neither reaches a derived text.
  std::string_view head = url.substr(0, url.find('/'));
  std::size_t at = head.rfind('@');
  if (at == std::string_view::npos) return;
  std::size_t colon = head.substr(0, at).find(':');
  if (colon != std::string_view::npos) {
    std::string other = replaced(url, colon + 1, at);
    FUZZ_CHECK(git_graph::remote_display_form(other) == display);
    FUZZ_CHECK(derived_texts(other) == derived);
  }
  FUZZ_CHECK(derived_texts(replaced(url, 0, at)) == derived);
}

bool is_blank(std::string_view line) { return unicode::trim(line).empty(); }

bool ascending_below(const std::vector<std::size_t>& lanes, std::size_t width) {
  for (std::size_t i = 0; i < lanes.size(); ++i)
    if (lanes[i] >= width || (i > 0 && lanes[i - 1] >= lanes[i])) return false;
  return true;
}

void check_log(std::string_view text) {
  std::size_t lines = 0;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t lf = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, lf - start);
    if (lf < text.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!is_blank(line)) ++lines;
    start = lf + 1;
  }
  std::vector<git_graph::Commit> commits = git_graph::parse_log_output(text);
  FUZZ_CHECK(commits.size() == lines);
  for (const git_graph::Commit& c : commits) {
    FUZZ_CHECK(c.hash.find('\x1f') == std::string::npos && c.subject.find('\x1f') == std::string::npos);
    FUZZ_CHECK(c.hash.find('\n') == std::string::npos && c.subject.find('\n') == std::string::npos);
    for (const std::string& p : c.parents) FUZZ_CHECK(!p.empty() && unicode::trim(p) == p);
    for (const std::string& r : c.refs) FUZZ_CHECK(!r.empty());
  }

  git_graph::GraphLayout layout = git_graph::layout_commit_graph(commits);
  FUZZ_CHECK(layout.rows.size() == commits.size() && layout.width >= 1);
  for (std::size_t i = 0; i < commits.size(); ++i) {
    const git_graph::GraphRow& row = layout.rows[i];
    FUZZ_CHECK(row.column < layout.width);
    FUZZ_CHECK(ascending_below(row.converging, layout.width) && ascending_below(row.passing, layout.width));
    FUZZ_CHECK(row.converging.empty() || row.converging[0] == row.column);
    FUZZ_CHECK(std::find(row.passing.begin(), row.passing.end(), row.column) == row.passing.end());
    FUZZ_CHECK(row.parents.size() == commits[i].parents.size());
    for (std::size_t lane : row.parents) FUZZ_CHECK(lane < layout.width);
    if (!row.parents.empty()) FUZZ_CHECK(row.parents[0] == row.column);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  check_remote(text);
  check_log(text);
  return 0;
}
