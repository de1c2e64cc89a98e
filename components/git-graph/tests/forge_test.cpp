#include "git-graph/forge.hpp"

#include <gtest/gtest.h>

#include "forge_internal.hpp"

namespace git_graph {
namespace {

// "host | owner | name | kind", or "none".
std::string dump(const std::optional<ForgeRemote>& r) {
  if (!r) return "none";
  return r->host + " | " + r->owner + " | " + r->name + " | " + std::string(forge_kind_name(r->kind));
}

TEST(ParseForgeRemoteTest, Table) {
  struct Case {
    std::string url, want;
  };
  const Case cases[] = {
      {"https://user:s3cret@gitlab.example.com:8443/group/sub/proj.git", "gitlab.example.com | group/sub | proj | GitLab"},
      {"git@github.com:team/app.git", "github.com | team | app | GitHub"},
      {"ssh://git@bitbucket.org:22/team/app", "bitbucket.org | team | app | Bitbucket"},
      {"  https://GitHub.com/a/b.git \n", "GitHub.com | a | b | Gitea"},
      {"https://GITLAB.com/a/b", "GITLAB.com | a | b | Gitea"},
      {"https://code.example.org/a/b", "code.example.org | a | b | Gitea"},
      {"file:///srv/repos/x.git", " | srv/repos | x | Gitea"},
      {"https://a@b@host/o/n", "host | o | n | Gitea"},
      {"git://host//o/n.git", "host | o | n | Gitea"},
      {"https://host/o/", "host | o |  | Gitea"},
      {"https://host/a//b/c", "host | a//b | c | Gitea"},
      {"https://host/o/n.GIT", "host | o | n.GIT | Gitea"},
      {"https://host/o/n.git.git", "host | o | n.git | Gitea"},
      {"host:o/n", "host | o | n | Gitea"},
      // A password in the scp-like form is cut off with the user, never taken as a path.
      {"user:tok3n@gitea.io:o/n.git", "gitea.io | o | n | Gitea"},
      {"https://host/app.git", "none"},
      {"https://host", "none"},
      {"https://user:tok3n@host", "none"},
      {"git@host:app.git", "none"},
      {"../some/folder", "none"},
      {"", "none"},
      {" \t\n", "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(dump(parse_forge_remote(c.url)), c.want);
  }
}

ForgeApi api(ForgeKind kind, std::string host, std::string owner, std::string name,
             std::optional<std::string> token = std::nullopt) {
  return ForgeApi{ForgeRemote{std::move(host), std::move(owner), std::move(name), kind}, std::move(token)};
}

TEST(ForgeEndpointsTest, ListRequestsAndCompareAddresses) {
  struct Case {
    ForgeApi api;
    std::string list, compare;
  };
  const Case cases[] = {
      {api(ForgeKind::GitHub, "github.com", "team", "app"),
       "https://api.github.com/repos/team/app/pulls?state=all&per_page=50",
       "https://github.com/team/app/compare/main...feat/a&b#1?expand=1"},
      {api(ForgeKind::GitLab, "gitlab.example.com", "group/sub", "app"),
       "https://gitlab.example.com/api/v4/projects/group%2Fsub%2Fapp/merge_requests?state=opened&per_page=50",
       "https://gitlab.example.com/group/sub/app/-/merge_requests/new?merge_request[source_branch]=feat/a&b#1"
       "&merge_request[target_branch]=main"},
      {api(ForgeKind::Gitea, "git.example.org", "group/sub", "app"),
       "https://git.example.org/api/v1/repos/group/sub/app/pulls?state=open&limit=50",
       "https://git.example.org/group/sub/app/compare/main...feat/a&b#1"},
      {api(ForgeKind::Bitbucket, "bitbucket.org", "team", "app"),
       "https://api.bitbucket.org/2.0/repositories/team/app/pullrequests?state=OPEN&pagelen=50",
       "https://bitbucket.org/team/app/pull-requests/new?source=feat/a&b#1&dest=main"},
      {api(ForgeKind::Gitea, "", "", ""), "https:///api/v1/repos///pulls?state=open&limit=50", "https://///compare/main...feat/a&b#1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(forge_kind_name(c.api.remote.kind));
    ApiRequest request = forge_list_request(c.api);
    EXPECT_EQ(request.url, c.list);
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.body, std::nullopt);
    EXPECT_EQ(request.headers, (std::vector<std::pair<std::string, std::string>>{
                                   {"Accept", "application/json"}, {"User-Agent", "zentrio"}}));
    EXPECT_EQ(forge_compare_url(c.api, "main", "feat/a&b#1"), c.compare);
  }
  EXPECT_EQ(forge_slug(ForgeRemote{"h", "group/sub", "app", ForgeKind::GitLab}), "group/sub/app");
}

TEST(ForgeEndpointsTest, AuthHeaders) {
  using Header = std::pair<std::string, std::string>;
  EXPECT_EQ(forge_auth_header(api(ForgeKind::GitLab, "h", "o", "n")), std::nullopt);
  EXPECT_EQ(forge_auth_header(api(ForgeKind::GitLab, "h", "o", "n", "t1")), Header("PRIVATE-TOKEN", "t1"));
  EXPECT_EQ(forge_auth_header(api(ForgeKind::Gitea, "h", "o", "n", "t1")), Header("Authorization", "token t1"));
  EXPECT_EQ(forge_auth_header(api(ForgeKind::GitHub, "h", "o", "n", "t1")), Header("Authorization", "Bearer t1"));
  EXPECT_EQ(forge_auth_header(api(ForgeKind::Bitbucket, "h", "o", "n", "t1")), Header("Authorization", "Bearer t1"));

  ApiRequest request = forge_list_request(api(ForgeKind::GitLab, "h", "o", "n", "t1"));
  ASSERT_EQ(request.headers.size(), 3u);
  EXPECT_EQ(request.headers[2], Header("PRIVATE-TOKEN", "t1"));
}

TEST(RemoteDisplayFormTest, NeverShowsCredentials) {
  struct Case {
    std::string url, want;
  };
  const Case cases[] = {
      {"https://user:s3cret@host:8443/group/proj.git", "https://host:8443/group/proj.git"},
      {"https://ghp_T0KEN@github.com/o/r", "https://github.com/o/r"},
      {"ssh://git:s3cret@host:22/o/r.git", "ssh://host:22/o/r.git"},
      {"https://a@b:s3cret@host/o/r", "https://host/o/r"},
      {"https://user:s3cret@host", "https://host"},
      {"HTTPS://user:s3cret@host/o/r", "HTTPS://host/o/r"},
      {"git@github.com:team/app.git", "git@github.com:team/app.git"},
      {"user:s3cret@host:team/app.git", "host:team/app.git"},
      {"user:s3cret@host", "host"},
      {"user:s3cret@host:a/b://c", "host:a/b://c"},
      {"https://host/o/r@v2", "https://host/o/r@v2"},
      {"file:///srv/x.git", "file:///srv/x.git"},
      {"../folder", "../folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    std::string shown = remote_display_form(c.url);
    EXPECT_EQ(shown, c.want);
    EXPECT_EQ(shown.find("s3cret"), std::string::npos);
    EXPECT_EQ(shown.find("T0KEN"), std::string::npos);
  }
}

}  // namespace
}  // namespace git_graph
