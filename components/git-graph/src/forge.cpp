// A remote URL is either "scheme://[user[:password]@]host[:port]/path" or the scp-like
// "[user@]host:path". User information is cut off before anything else is taken from the
// URL, so no password or token can reach a host, owner, name or a displayed text. The
// addresses are plain templates per forge; nothing is encoded but GitLab's project slug.
#include "git-graph/forge.hpp"

#include "forge_internal.hpp"
#include "unicode/unicode.hpp"

namespace git_graph {
namespace {

constexpr std::string_view scheme_mark = "://";

// The offset just past the user information of an scp-like text, or 0 when it has none.
// A user part that holds a ":" is a password (user:secret@host:path) and goes too, even
// though the first ":" then comes before the at sign.
std::size_t scp_user_info_end(std::string_view text) {
  // Only the part before the first slash is searched, so an "@" deeper in the path is not taken
  // for the end of a login. Without a slash the whole text is searched. For "git@host:o/n" the
  // result is 4.
  std::size_t slash = text.find('/');
  std::string_view head = text.substr(0, slash);
  std::size_t at = head.rfind('@');
  return at == std::string_view::npos ? 0 : at + 1;
}

// A letter, then letters, digits, "+", "-" or "."; a ":" or "@" fails, which is how
// remote_display_form notices credentials standing before "://".
bool is_scheme(std::string_view text) {
  if (text.empty() || !((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z')))
    return false;
  for (char c : text) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '+' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// The name may stand anywhere in the host, so self-hosted servers are recognised by it too. A host
// with none of the three names counts as Gitea.
ForgeKind kind_of_host(std::string_view host) {
  if (host.find("github") != std::string_view::npos) return ForgeKind::GitHub;
  if (host.find("gitlab") != std::string_view::npos) return ForgeKind::GitLab;
  if (host.find("bitbucket") != std::string_view::npos) return ForgeKind::Bitbucket;
  return ForgeKind::Gitea;
}

// The search resumes behind the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty: it would match forever.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
    text.replace(pos, from.size(), to);
}

}  // namespace

std::string_view forge_kind_name(ForgeKind kind) {
  switch (kind) {
    case ForgeKind::GitHub: return "GitHub";
    case ForgeKind::GitLab: return "GitLab";
    case ForgeKind::Gitea: return "Gitea";
    case ForgeKind::Bitbucket: return "Bitbucket";
  }
  return {};
}

// For "git@host:group/sub/app.git" the host is "host", the owner "group/sub" and the name "app". A
// path with a single segment has no owner and gives none.
std::optional<ForgeRemote> parse_forge_remote(std::string_view url) {
  std::string_view text = unicode::trim(url);
  if (text.empty()) return std::nullopt;

  std::string_view host;
  std::string_view path;
  // This form has to be tried first: the colon of "://" would otherwise pass for the one that
  // separates host and path in an scp-like text.
  if (std::size_t mark = text.find(scheme_mark); mark != std::string_view::npos) {
    std::string_view rest = text.substr(mark + scheme_mark.size());
    std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    std::string_view authority = rest.substr(0, slash);
    path = rest.substr(slash + 1);
    // The last "@" counts, so a password that holds one is cut off whole. This must come before
    // the search for the port's colon, or "me:pw@host:22" would give "me" as the host.
    if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    host = authority.substr(0, authority.find(':'));
  } else {
    std::string_view rest = text.substr(scp_user_info_end(text));
    std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    host = rest.substr(0, colon);
    path = rest.substr(colon + 1);
  }

  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  // Removed once and before the split, so it never ends up in the name of an ordinary clone URL.
  constexpr std::string_view git_suffix = ".git";
  if (path.size() >= git_suffix.size() && path.substr(path.size() - git_suffix.size()) == git_suffix)
    path.remove_suffix(git_suffix.size());

  std::size_t last_slash = path.rfind('/');
  if (last_slash == std::string_view::npos) return std::nullopt;  // a single segment
  ForgeRemote remote;
  remote.host = std::string(host);
  remote.owner = std::string(path.substr(0, last_slash));
  remote.name = std::string(path.substr(last_slash + 1));
  remote.kind = kind_of_host(host);
  return remote;
}

std::string forge_slug(const ForgeRemote& remote) { return remote.owner + "/" + remote.name; }

// GitHub and Bitbucket have one fixed API address whatever the remote's host; GitLab and Gitea are
// addressed on that host, always over https.
std::string forge_api_base(const ForgeApi& api) {
  switch (api.remote.kind) {
    case ForgeKind::GitHub: return "https://api.github.com";
    case ForgeKind::GitLab: return "https://" + api.remote.host + "/api/v4";
    case ForgeKind::Gitea: return "https://" + api.remote.host + "/api/v1";
    case ForgeKind::Bitbucket: return "https://api.bitbucket.org/2.0";
  }
  return {};
}

// Without a token there is no header and the request stays anonymous. Each forge expects its own
// form: GitLab the bare token in a header of its own, the others a prefix in Authorization.
std::optional<std::pair<std::string, std::string>> forge_auth_header(const ForgeApi& api) {
  if (!api.token) return std::nullopt;
  switch (api.remote.kind) {
    case ForgeKind::GitLab: return std::pair<std::string, std::string>("PRIVATE-TOKEN", *api.token);
    case ForgeKind::Gitea: return std::pair<std::string, std::string>("Authorization", "token " + *api.token);
    case ForgeKind::GitHub:
    case ForgeKind::Bitbucket:
      return std::pair<std::string, std::string>("Authorization", "Bearer " + *api.token);
  }
  return std::nullopt;
}

ApiRequest forge_list_request(const ForgeApi& api) {
  std::string base = forge_api_base(api);
  std::string slug = forge_slug(api.remote);
  ApiRequest request;
  switch (api.remote.kind) {
    // GitHub is asked for requests in every state, the other three only for open ones. The page
    // size of 50 also goes by different parameter names.
    case ForgeKind::GitHub:
      request.url = base + "/repos/" + slug + "/pulls?state=all&per_page=50";
      break;
    case ForgeKind::GitLab:
      // GitLab takes the whole project path as one URL segment, so "group/sub/app" must become
      // "group%2Fsub%2Fapp".
      replace_all(slug, "/", "%2F");
      request.url = base + "/projects/" + slug + "/merge_requests?state=opened&per_page=50";
      break;
    case ForgeKind::Gitea:
      request.url = base + "/repos/" + slug + "/pulls?state=open&limit=50";
      break;
    case ForgeKind::Bitbucket:
      request.url = base + "/repositories/" + slug + "/pullrequests?state=OPEN&pagelen=50";
      break;
  }
  // This assignment replaces the whole list, so the authorization header can only be added after
  // it.
  request.headers = {{"Accept", "application/json"}, {"User-Agent", "zentrio"}};
  if (auto auth = forge_auth_header(api)) request.headers.push_back(std::move(*auth));
  request.method = "GET";
  return request;
}

// The two branches change places between forges: the compare pages take base before head, while
// the GitLab and Bitbucket forms name the head first, as the source. Swapping them would propose
// the merge in the wrong direction.
std::string forge_compare_url(const ForgeApi& api, std::string_view base, std::string_view head) {
  const ForgeRemote& r = api.remote;
  std::string b(base);
  std::string h(head);
  switch (r.kind) {
    case ForgeKind::GitHub:
      return "https://" + r.host + "/" + r.owner + "/" + r.name + "/compare/" + b + "..." + h + "?expand=1";
    case ForgeKind::GitLab:
      return "https://" + r.host + "/" + forge_slug(r) + "/-/merge_requests/new?merge_request[source_branch]=" +
             h + "&merge_request[target_branch]=" + b;
    case ForgeKind::Gitea:
      return "https://" + r.host + "/" + forge_slug(r) + "/compare/" + b + "..." + h;
    case ForgeKind::Bitbucket:
      return "https://" + r.host + "/" + forge_slug(r) + "/pull-requests/new?source=" + h + "&dest=" + b;
  }
  return {};
}

std::string remote_display_form(std::string_view url) {
  std::string text(url);
  std::size_t mark = text.find(scheme_mark);
  if (mark != std::string::npos) {
    std::size_t start = mark + scheme_mark.size();
    // Without a slash, find gives npos and the minimum makes the host part run to the end of the
    // text.
    std::size_t end = std::min(text.find('/', start), text.size());
    std::size_t at = text.rfind('@', end == 0 ? 0 : end - 1);
    if (at != std::string::npos && at >= start) text.erase(start, at + 1 - start);
    // What stands before "://" is normally a scheme; anything else may hold credentials of
    // its own and is treated like an scp-like text below.
    if (is_scheme(std::string_view(text).substr(0, mark))) return text;
  }
  // The end is computed on the text as it now stands, after any cut above. "me:pw@host:o/n"
  // becomes "host:o/n", while "git@host:o/n" has no colon before its "@" and stays.
  std::size_t user_end = scp_user_info_end(text);
  // A bare login (git@host:path) is no secret and stays; user:password goes.
  if (user_end > 0 && std::string_view(text).substr(0, user_end).find(':') != std::string_view::npos)
    text.erase(0, user_end);
  return text;
}

}  // namespace git_graph
