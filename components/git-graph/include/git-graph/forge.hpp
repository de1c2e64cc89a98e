// The forge behind an `origin` remote (GitHub, GitLab, Gitea, Bitbucket) and the addresses
// built from it: the API request that lists pull requests and the page that opens a new one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace git_graph {

enum class ForgeKind : std::uint8_t { GitHub, GitLab, Gitea, Bitbucket };

// "GitHub", "GitLab", "Gitea" or "Bitbucket".
std::string_view forge_kind_name(ForgeKind kind);

// A parsed remote; never holds the URL's user information or port.
struct ForgeRemote {
  std::string host;
  std::string owner;  // every path segment but the last, joined by "/"
  std::string name;   // the last path segment without a final ".git"
  ForgeKind kind = ForgeKind::Gitea;
};

// What the endpoint operations work on: the remote and an optional API token.
struct ForgeApi {
  ForgeRemote remote;
  std::optional<std::string> token;
};

// The description of one API request; nothing is ever sent.
struct ApiRequest {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // in sending order
  std::optional<std::string> body;
  std::string method;
};

// The forge remote of a scheme URL or an scp-like "user@host:path"; none for any other text.
std::optional<ForgeRemote> parse_forge_remote(std::string_view url);

// "{owner}/{name}".
std::string forge_slug(const ForgeRemote& remote);

// The GET request that lists the repository's pull (merge) requests, 50 per page.
ApiRequest forge_list_request(const ForgeApi& api);

// The web page that opens a pull request merging `head` into `base`; names inserted unencoded.
std::string forge_compare_url(const ForgeApi& api, std::string_view base, std::string_view head);

// `url` fit to be shown: any user name and password (or token) before the host left out, the
// bare login of an scp-like "user@host:path" kept. Host, port and path are unchanged.
std::string remote_display_form(std::string_view url);

}  // namespace git_graph
