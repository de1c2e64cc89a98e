// Tests of the updater manifest: the pure builder functions, the release folder scan on real
// folders, and `zentrio update-manifest` run on release folders made in a temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "cli_support.hpp"
#include "testing/system.hpp"
#include "manifest.hpp"

namespace zentrio_cli {
namespace {

using cli_test::TempDir;
using Keys = std::vector<std::string>;

// The calendar arithmetic is checked at its edges, mostly one second before or exactly at a change
// of day, year or digit count.
TEST(UtcTimestamp, FixedInstants) {
  struct Case {
    std::uint64_t seconds;
    std::string_view want;
  };
  // Worked example: 946684800 is the start of 2000, one second after the third case. 951782400
  // lies 5097600 seconds later, which is 59 days (31 + 28), so it must be 29 February.
  const Case cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {68214896, "1972-02-29T12:34:56Z"},   // first leap day after the epoch
      {946684799, "1999-12-31T23:59:59Z"},
      {951782400, "2000-02-29T00:00:00Z"},  // 2000 is a leap year (divisible by 400)
      {1735689599, "2024-12-31T23:59:59Z"},
      {1741356309, "2025-03-07T14:05:09Z"},
      {4107542399, "2100-02-28T23:59:59Z"},
      {4107542400, "2100-03-01T00:00:00Z"},  // 2100 is not a leap year
      {13574592000, "2400-02-29T08:00:00Z"},
      {253402300799, "9999-12-31T23:59:59Z"},
      {253402300800, "10000-01-01T00:00:00Z"},  // the year takes a fifth digit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(utc_timestamp_at(c.seconds), c.want);
  }
}

TEST(UtcTimestamp, CurrentTimeHasTheFixedShape) {
  // The clock cannot be fixed here, so only the shape is checked. `regex_match` covers the whole
  // text, so extra characters such as fractions of a second would fail.
  EXPECT_TRUE(std::regex_match(utc_timestamp(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
}

// The file ending picks the system and a marker elsewhere in the name picks the architecture, both
// without regard to case. An empty list means that the file serves no platform.
TEST(PlatformsForPackage, ByNameAndArchitecture) {
  struct Case {
    std::string_view name;
    Keys want;
  };
  // The fallback differs by system. A Windows package without a marker counts as x86_64, while a
  // macOS archive without one, or with both, serves both architectures. The keys are compared in
  // order, so aarch64 must come before x86_64.
  const Case cases[] = {
      {"app_1.0_x64-setup.exe", {"windows-x86_64"}},
      {"app_1.0_arm64-setup.exe", {"windows-aarch64"}},
      {"app_1.0_x64_en-US.msi", {"windows-x86_64"}},
      {"app.exe", {"windows-x86_64"}},
      {"APP_AARCH64.MSI", {"windows-aarch64"}},
      {"app_aarch64_x64.exe", {"windows-aarch64"}},  // arm wins on Windows
      {"app_aarch64.app.tar.gz", {"darwin-aarch64"}},
      {"app_x86_64.app.tar.gz", {"darwin-x86_64"}},
      {"app_amd64.APP.TAR.GZ", {"darwin-x86_64"}},
      {"app.app.tar.gz", {"darwin-aarch64", "darwin-x86_64"}},
      {"app_arm64_x64.app.tar.gz", {"darwin-aarch64", "darwin-x86_64"}},
      {"app_1.0_amd64.AppImage", {"linux-x86_64"}},
      {"app_1.0_aarch64.AppImage", {"linux-aarch64"}},
      {"app_1.0_amd64.AppImage.tar.gz", {"linux-x86_64"}},
      {"app_1.0_ARM64.appimage.tar.gz", {"linux-aarch64"}},
      {"app_1.0_x64.zip", {}},
      {"app.tar.gz", {}},
      {"app.dmg", {}},
      {"exe", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platforms_for_package(c.name), c.want);
  }
}

// Only a hyphen before the first plus sign marks a prerelease. In "1.2.3+build-7" the hyphen
// belongs to the build metadata, so the version is final.
TEST(IsPrerelease, HyphenBeforeTheBuildMetadata) {
  struct Case {
    std::string_view version;
    bool want;
  };
  // The last cases show that the text is not checked for being a proper version: "-" alone is a
  // prerelease and the empty text is not.
  const Case cases[] = {
      {"1.2.3", false},        {"1.2.3-beta.1", true},  {"1.2.3+build-7", false},
      {"1.2.3-rc+build", true}, {"-", true},            {"+-", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    EXPECT_EQ(is_prerelease(c.version), c.want);
  }
}

TEST(PercentEncode, AppendsEveryReservedByteAsUpperCaseHex) {
  std::string out = "https://x/";
  // Text already in `out` stays as it is, so the slashes of the base survive while a slash in the
  // name becomes %2F. "é" is encoded byte by byte, C3 and then A9.
  percent_encode_into("Az09-._~ é%/+?#", out);
  EXPECT_EQ(out, "https://x/Az09-._~%20%C3%A9%25%2F%2B%3F%23");
  std::string low;
  // 0x01 keeps its leading zero, 0x7F is encoded although it is ASCII, and 0xFF passes through
  // although it is not valid UTF-8.
  percent_encode_into(std::string("\x01\x7f\xff", 3), low);
  EXPECT_EQ(low, "%01%7F%FF");
}

// Such names must not stop the listing. They come back as valid UTF-8, which also means that a
// replaced name no longer matches the file on disk.
TEST(ListDirNames, NamesThatAreNotUtf8GetReplacementCharacters) {
  TempDir dir;
  const std::string names[] = {
      "plain.txt",
      "é.txt",
      "a\xff.txt",          // a byte that never starts a character
      "b\xe2\x82.txt",      // a three-byte character cut short: one replacement
      "c\xed\xa0\x80.txt",  // an encoded surrogate: three replacements
  };
  for (const std::string& name : names) dir.write(name, "x");
  std::error_code ec;
  // If the folder cannot be opened, the iterator is already at its end and the list is empty, so
  // `ec` has to be checked before the names are compared.
  std::vector<std::string> got =
      list_dir_names(std::filesystem::directory_iterator(dir.path(), ec));
  ASSERT_FALSE(ec);
  // Folder iteration has no set order. Sorting compares bytes, which puts "é.txt" (first byte
  // 0xC3) behind the ASCII names.
  std::sort(got.begin(), got.end());
  std::vector<std::string> want = {"a\uFFFD.txt", "b\uFFFD.txt", "c\uFFFD\uFFFD\uFFFD.txt",
                                   "plain.txt", "é.txt"};
  EXPECT_EQ(got, want);
}

// The files are created in the order b, a, c and expected as a, b, c, so the order must come from
// the names. Each decoy breaks one condition: a package file, a signature beside it, or a name
// that serves a platform.
TEST(ScanReleaseFolder, KeepsSignedPackagesThatServeAPlatformInNameOrder) {
  TempDir dir;
  dir.write("b_x64-setup.exe", "exe");
  dir.write("b_x64-setup.exe.sig", "  sig-b\n");
  dir.write("a.app.tar.gz", "tar");
  dir.write("a.app.tar.gz.sig", "sig-a");
  dir.write("orphan.exe.sig", "never a package");     // no package beside it
  dir.write("unsigned.AppImage", "elf");               // no signature
  dir.write(".sig", "empty package name");
  dir.write("notes.zip", "zip");
  dir.write("notes.zip.sig", std::string("\xff", 1));  // never read: .zip serves nothing
  // The name alone would qualify as a Windows package; only being a folder rules it out.
  std::filesystem::create_directory(dir.at("folder.exe"));
  dir.write("folder.exe.sig", "a folder is not a package");
  // Links need a privilege on Windows: there the third package is a plain copy.
  if (test_support::on_windows) dir.write("c_arm64.msi", "exe b");
  else std::filesystem::create_symlink("b_x64-setup.exe", dir.at("c_arm64.msi"));
  dir.write("c_arm64.msi.sig", "sig-c");

  auto packages = scan_release_folder(dir.str());
  ASSERT_TRUE(packages.has_value()) << packages.error();
  // Fatal, because the checks below index three packages.
  ASSERT_EQ(packages->size(), 3u);
  EXPECT_EQ((*packages)[0].file_name, "a.app.tar.gz");
  EXPECT_EQ((*packages)[0].signature, "sig-a");
  EXPECT_EQ((*packages)[1].file_name, "b_x64-setup.exe");
  EXPECT_EQ((*packages)[1].signature, "  sig-b\n");  // kept untrimmed
  EXPECT_EQ((*packages)[2].file_name, "c_arm64.msi");  // a link to a file counts
}

// Errors about the release folder carry the path as it was passed in, while errors about a
// signature carry only its file name.
TEST(ScanReleaseFolder, Failures) {
  TempDir dir;
  std::string missing = dir.at("nope");
  auto none = scan_release_folder(missing);
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error(), missing + ": No such file or directory");

  // The path exists here, so the failure is about its kind and needs a different text from the
  // missing folder.
  dir.write("file", "");
  auto not_folder = scan_release_folder(dir.at("file"));
  ASSERT_FALSE(not_folder.has_value());
  EXPECT_EQ(not_folder.error(), dir.at("file") + ": Not a directory");

  TempDir folder_sig;
  folder_sig.write("app.exe", "exe");
  // A signature that cannot be read fails the whole scan; the package is not just skipped as if it
  // were unsigned.
  std::filesystem::create_directory(folder_sig.at("app.exe.sig"));
  auto is_dir = scan_release_folder(folder_sig.str());
  ASSERT_FALSE(is_dir.has_value());
  EXPECT_EQ(is_dir.error(), "app.exe.sig: Is a directory");

  TempDir bad_sig;
  bad_sig.write("app.exe", "exe");
  // 0xC3 starts a two-byte character whose second byte is absent, so the text is not valid UTF-8.
  bad_sig.write("app.exe.sig", "sig\xc3");
  auto not_utf8 = scan_release_folder(bad_sig.str());
  ASSERT_FALSE(not_utf8.has_value());
  EXPECT_EQ(not_utf8.error(), "app.exe.sig: stream did not contain valid UTF-8");
}

// One call covers the clean-up of each input and the merge. The time is passed in as text, so the
// whole result can be compared.
TEST(BuildManifest, MergesTrimsAndAddresses) {
  // The version "2" equals "vv2" once its leading v letters are removed, so these platforms are
  // taken over. Both are then replaced by packages, yet they keep the order they have here.
  auto merge = json::parse(
      R"({"version": "2", "platforms": {"windows-aarch64": {"signature": "old", "url": "o"},
          "linux-x86_64": {"signature": "keep", "url": "k"}}})");
  ASSERT_TRUE(merge.has_value());
  // The names give windows-aarch64 and linux-x86_64. The blanks around the first signature include
  // U+00A0 and U+3000, so trimming must know more than ASCII spaces.
  const std::vector<ReleasePackage> packages = {
      {"z_arm64.exe", "\u00a0 sig \u3000\n"},
      {"b c.AppImage", "s"},
  };
  auto manifest = build_manifest("vv2", "\u3000 notas\n\u00a0", "2025-03-07T14:05:09Z",
                                 "http://h//", packages, &*merge);
  ASSERT_TRUE(manifest.has_value()) << manifest.error();
  // Neither "old" nor "keep" is left, because a package replaces the entry of its platform. The
  // two slashes ending the base shrink to the single one before the file name.
  EXPECT_EQ(json::write(*manifest), R"({
  "version": "2",
  "notes": "notas",
  "pub_date": "2025-03-07T14:05:09Z",
  "platforms": {
    "windows-aarch64": {
      "signature": "sig",
      "url": "http://h/z_arm64.exe"
    },
    "linux-x86_64": {
      "signature": "s",
      "url": "http://h/b%20c.AppImage"
    }
  }
})");
}

// A manifest needs at least one platform, from a package or from the merge document; otherwise the
// same error is returned whatever the reason.
TEST(BuildManifest, FailsWithoutAnyPlatform) {
  const std::string want =
      "nenhum pacote assinado (.app.tar.gz, -setup.exe, .AppImage com .sig ao lado)";
  // A null merge pointer means that there is no document to merge.
  auto none = build_manifest("1", "", "t", "u", {}, nullptr);
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error(), want);
  // A merge document that is no object, or of another version, brings nothing.
  json::Value text("1");
  auto not_object = build_manifest("1", "", "t", "u", {}, &text);
  ASSERT_FALSE(not_object.has_value());
  EXPECT_EQ(not_object.error(), want);
  // Versions are compared as text: "1.0" is not "1", so its platform is left out and nothing
  // remains.
  auto other = json::parse(R"({"version": "1.0", "platforms": {"linux-x86_64": {}}})");
  ASSERT_TRUE(other.has_value());
  auto other_version = build_manifest("1", "", "t", "u", {}, &*other);
  ASSERT_FALSE(other_version.has_value());
  EXPECT_EQ(other_version.error(), want);
}

// ---- zentrio update-manifest on real release folders ----

using Outcome = cli_test::Run;

// Runs update-manifest in `cwd` with `args`.
Outcome update_manifest(const TempDir& cwd, std::vector<std::string> args) {
  // `args` is a copy, so the command word can be put in front without changing the caller's list.
  args.insert(args.begin(), "update-manifest");
  return cli_test::zentrio(args, {{}, cwd.str()});
}

// True for a folder as well as a file. The name is relative to `dir` and goes through
// `files::native_path`, as it may hold characters such as "é".
bool exists(const TempDir& dir, const std::string& name) {
  return std::filesystem::exists(files::native_path(dir.at(name)));
}

// The manifest with its publication time, which the run takes from the clock, replaced by
// "<now>" once its shape is checked.
std::string with_fixed_time(const std::string& manifest) {
  // A time of another shape is left in place, and the comparison with "<now>" then fails. The
  // pattern is built once and kept for later calls.
  static const std::regex pub_date(R"("pub_date": "\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ")");
  return std::regex_replace(manifest, pub_date, R"("pub_date": "<now>")");
}

// Full run from folder to files, with untidy input throughout: a doubled v, three slashes after
// the base, blanks around a signature and a name with a space and "é".
TEST(UpdateManifestCommand, WritesBothManifestsForAFinalRelease) {
  TempDir dir;
  dir.write("rel/app_1.0_x64-setup.exe", "exe");
  dir.write("rel/app_1.0_x64-setup.exe.sig", "\n  sig-win  \n");
  dir.write("rel/app_1.0_aarch64.AppImage", "elf");
  dir.write("rel/app_1.0_aarch64.AppImage.sig", "sig-linux");
  dir.write("rel/App é 1.0.app.tar.gz", "tar");
  dir.write("rel/App é 1.0.app.tar.gz.sig", "sig-mac");
  dir.write("notes.md", "\n  Correções:\t\"aspas\" e \\barra\\ \x01\n\n");

  Outcome run = update_manifest(dir, {"rel", "--version", "vv1.2.3", "--base-url",
                                  "https://dl.example.com/r///", "--notes", "notes.md"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // Platforms follow the package names in byte order. "App é" comes first because a capital A
  // sorts before a small one, and as it names no architecture it fills both darwin entries.
  EXPECT_EQ(run.out,
            "1.2.3 → latest-beta.json, latest.json "
            "(darwin-aarch64, darwin-x86_64, linux-aarch64, windows-x86_64)\n");
  // Both files must match byte for byte, including the publication time, so they cannot be stamped
  // separately.
  std::string beta = dir.read("rel/latest-beta.json");
  EXPECT_EQ(dir.read("rel/latest.json"), beta);
  // The written file ends with a line break, which the text from `json::write` in the builder test
  // does not have.
  EXPECT_EQ(with_fixed_time(beta), R"({
  "version": "1.2.3",
  "notes": "Correções:\t\"aspas\" e \\barra\\ \u0001",
  "pub_date": "<now>",
  "platforms": {
    "darwin-aarch64": {
      "signature": "sig-mac",
      "url": "https://dl.example.com/r/App%20%C3%A9%201.0.app.tar.gz"
    },
    "darwin-x86_64": {
      "signature": "sig-mac",
      "url": "https://dl.example.com/r/App%20%C3%A9%201.0.app.tar.gz"
    },
    "linux-aarch64": {
      "signature": "sig-linux",
      "url": "https://dl.example.com/r/app_1.0_aarch64.AppImage"
    },
    "windows-x86_64": {
      "signature": "sig-win",
      "url": "https://dl.example.com/r/app_1.0_x64-setup.exe"
    }
  }
}
)");
  EXPECT_TRUE(exists(dir, "rel/App é 1.0.app.tar.gz"));
}

TEST(UpdateManifestCommand, TextsThatAreNotUtf8AreRefusedBeforeAnythingIsWritten) {
  if (test_support::on_windows) GTEST_SKIP() << "an argument that is not UTF-8 cannot be passed to a program on Windows, whose command line is UTF-16";
  TempDir dir;
  // The folder holds a complete signed package, so the bad argument is the only thing that can
  // make the run fail.
  dir.write("rel/app_1.0_x64-setup.exe", "exe");
  dir.write("rel/app_1.0_x64-setup.exe.sig", "sig");
  struct Case {
    std::vector<std::string> args;
    std::string want_err;
  };
  // 0xE7 announces a three-byte character, but the text ends right after it.
  const Case cases[] = {
      {{"rel", "--version", "1.0\xE7", "--base-url", "https://dl"}, "erro: --version não é texto UTF-8 válido\n"},
      {{"rel", "--version", "1.0", "--base-url", "https://dl/\xE7"}, "erro: --base-url não é texto UTF-8 válido\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want_err);
    Outcome run = update_manifest(dir, c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.want_err);
    EXPECT_FALSE(exists(dir, "rel/latest-beta.json"));
    EXPECT_FALSE(exists(dir, "rel/latest.json"));
  }
}

// The beta manifest is written for every version here; `latest.json` is written only when the
// version is not a prerelease.
TEST(UpdateManifestCommand, VersionDecidesTheTargets) {
  struct Case {
    std::string_view version, want_out;
    bool final_release;
  };
  // Only a small v is removed from the front, so "V1.2.3" keeps its letter. The hyphen in
  // "1.2.3+build-7" does not make it a prerelease.
  const Case cases[] = {
      {"v1.2.3", "1.2.3 → latest-beta.json, latest.json (windows-x86_64)\n", true},
      {"V1.2.3", "V1.2.3 → latest-beta.json, latest.json (windows-x86_64)\n", true},
      {"1.2.3-beta.1", "1.2.3-beta.1 → latest-beta.json (windows-x86_64)\n", false},
      {"1.2.3+build-7", "1.2.3+build-7 → latest-beta.json, latest.json (windows-x86_64)\n",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    TempDir dir;
    dir.write("app.exe", "exe");
    dir.write("app.exe.sig", "sig");
    Outcome run = update_manifest(dir, {".", "--version", std::string(c.version), "--base-url", "u"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.want_out);
    EXPECT_TRUE(exists(dir, "latest-beta.json"));
    EXPECT_EQ(exists(dir, "latest.json"), c.final_release);
  }
}

// The words are scanned before the required values are checked, so {"--notes"} reports the absent
// value and not the absent folder. After that the order is folder, version, base address.
TEST(UpdateManifestCommand, ArgumentErrors) {
  struct Case {
    std::string_view name;
    std::vector<std::string> args;
    std::string want_err;
  };
  // In the case with option words as values, --notes takes "--merge" as its file name, so the
  // error is about a file of that name. Empty values count as given and get as far as the search
  // for packages.
  const Case cases[] = {
      {"nothing", {}, "erro: informe a pasta da release\n"},
      {"no version", {"rel", "--base-url", "u"}, "erro: informe --version\n"},
      {"no base", {"rel", "--version", "1"},
       "erro: informe --base-url (onde os pacotes ficam publicados)\n"},
      {"folder checked first", {"--version", "1"}, "erro: informe a pasta da release\n"},
      {"option last", {"rel", "--version", "1", "--base-url"}, "erro: --base-url pede um valor\n"},
      {"notes last", {"--notes"}, "erro: --notes pede um valor\n"},
      {"merge last", {"rel", "--merge"}, "erro: --merge pede um valor\n"},
      {"unknown option", {"rel", "--force", "--version", "1"}, "erro: argumento desconhecido: --force\n"},
      {"second folder", {"rel", "other"}, "erro: argumento desconhecido: other\n"},
      {"option words as values",
       {"--notes", "--merge", "rel", "--version", "1", "--base-url", "u"},
       "erro: --merge: " + test_support::missing_file_text() + "\n"},
      {"empty values pass the checks", {"rel", "--version", "", "--base-url", ""},
       "erro: nenhum pacote assinado (.app.tar.gz, -setup.exe, .AppImage com .sig ao lado)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // The folder exists but is empty, so no case fails for want of it, and a case that passes the
    // argument checks ends without a package.
    std::filesystem::create_directory(dir.at("rel"));
    Outcome run = update_manifest(dir, c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.want_err);
  }
}

TEST(UpdateManifestCommand, LaterOptionValueWins) {
  TempDir dir;
  dir.write("app.exe", "exe");
  dir.write("app.exe.sig", "sig");
  // Options may stand on both sides of the folder. Version 2 replaces 1 and base b replaces a,
  // with no error for the repetition.
  Outcome run = update_manifest(dir, {"--version", "1", ".", "--version", "2", "--base-url", "a",
                                  "--base-url", "b"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "2 → latest-beta.json, latest.json (windows-x86_64)\n");
  EXPECT_NE(dir.read("latest.json").find(R"("url": "b/app.exe")"), std::string::npos);
}

// Every bad input fails before anything is written.
TEST(UpdateManifestCommand, BadInputsLeaveTheFolderUnchanged) {
  struct Case {
    std::string_view name;
    std::vector<std::string> extra;
    std::string want_err;
  };
  // Columns count from 1. The text "[1, 2" ends at column 5 with the list still open, and in "{}
  // {}" the second object starts at column 4.
  const Case cases[] = {
      {"notes missing", {"--notes", "none.md"}, "erro: none.md: " + test_support::missing_file_text() + "\n"},
      {"notes a folder", {"--notes", "rel"}, "erro: rel: Is a directory\n"},
      {"notes not utf-8", {"--notes", "latin1.md"},
       "erro: latin1.md: stream did not contain valid UTF-8\n"},
      {"merge missing", {"--merge", "none.json"}, "erro: none.json: " + test_support::missing_file_text() + "\n"},
      {"merge not utf-8", {"--merge", "latin1.md"},
       "erro: latin1.md: stream did not contain valid UTF-8\n"},
      {"merge not json", {"--merge", "cut.json"},
       "erro: cut.json: EOF while parsing a list at line 1 column 5\n"},
      {"merge with trailing text", {"--merge", "two.json"},
       "erro: two.json: trailing characters at line 1 column 4\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // With a signed package in place the run would succeed, so each failure comes from the extra
    // option alone.
    dir.write("rel/app.exe", "exe");
    dir.write("rel/app.exe.sig", "sig");
    // The literal is split because `e` is a hex digit and would otherwise be read as part of the
    // escape \xf5.
    dir.write("latin1.md", "Corre\xe7\xf5" "es");
    dir.write("cut.json", "[1, 2");
    dir.write("two.json", "{} {}");
    std::vector<std::string> args = {"rel", "--version", "1", "--base-url", "u"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    Outcome run = update_manifest(dir, args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.want_err);
    EXPECT_FALSE(exists(dir, "rel/latest-beta.json"));
    EXPECT_FALSE(exists(dir, "rel/latest.json"));
  }
}

// Three failures of the release folder itself: it is absent, a signature in it cannot be read, or
// nothing in it qualifies.
TEST(UpdateManifestCommand, FolderAndSignatureFailures) {
  TempDir dir;
  Outcome missing = update_manifest(dir, {"nope", "--version", "1", "--base-url", "u"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "erro: nope: No such file or directory\n");

  dir.write("rel/app.exe", "exe");
  // The message below names the signature without "rel/", unlike the errors for notes and merge
  // files, which repeat the path given.
  std::filesystem::create_directory(dir.at("rel/app.exe.sig"));
  Outcome folder_sig = update_manifest(dir, {"rel", "--version", "1", "--base-url", "u"});
  EXPECT_EQ(folder_sig.status, 1);
  EXPECT_EQ(folder_sig.err, "erro: app.exe.sig: Is a directory\n");

  // A signed file of an unsupported kind and a signature without its package count for nothing, so
  // this folder is treated like an empty one.
  dir.write("empty/app.zip", "zip");
  dir.write("empty/app.zip.sig", "sig");
  dir.write("empty/orphan.exe.sig", "sig");
  Outcome unsigned_only = update_manifest(dir, {"empty", "--version", "1", "--base-url", "u"});
  EXPECT_EQ(unsigned_only.status, 1);
  EXPECT_EQ(unsigned_only.err,
            "erro: nenhum pacote assinado (.app.tar.gz, -setup.exe, .AppImage com .sig ao lado)\n");
  EXPECT_FALSE(exists(dir, "empty/latest-beta.json"));
  EXPECT_FALSE(exists(dir, "empty/latest.json"));
}

// Merging lets releases built in separate runs share one manifest: platforms of the document stay
// unless this run has a package for them.
TEST(UpdateManifestCommand, MergeOfTheSameVersionKeepsItsPlatformsFirst) {
  TempDir dir;
  dir.write("rel/app_x64.exe", "exe");
  dir.write("rel/app_x64.exe.sig", "new-win");
  dir.write("rel/app_aarch64.AppImage", "elf");
  dir.write("rel/app_aarch64.AppImage.sig", "new-linux");
  // Only the platforms are taken from here. The old notes and the "extra" member must not reach
  // the new manifest, while "size" stays because its whole entry is kept.
  dir.write("merge.json", R"({
  "version": "1.2.3",
  "notes": "old notes",
  "extra": true,
  "platforms": {
    "darwin-aarch64": {"signature": "old-mac", "url": "https://old/mac", "size": 7},
    "windows-x86_64": {"signature": "old-win", "url": "https://old/win"}
  }
})");
  Outcome run = update_manifest(dir, {"rel", "--version", "v1.2.3", "--base-url", "https://new",
                                  "--merge", "merge.json"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Windows keeps its second place although its entry is new. Linux is not in the document, so it
  // is added at the end, even though its package sorts before the Windows one.
  EXPECT_EQ(run.out,
            "1.2.3 → latest-beta.json, latest.json "
            "(darwin-aarch64, windows-x86_64, linux-aarch64)\n");
  EXPECT_EQ(with_fixed_time(dir.read("rel/latest.json")), R"({
  "version": "1.2.3",
  "notes": "",
  "pub_date": "<now>",
  "platforms": {
    "darwin-aarch64": {
      "signature": "old-mac",
      "url": "https://old/mac",
      "size": 7
    },
    "windows-x86_64": {
      "signature": "new-win",
      "url": "https://new/app_x64.exe"
    },
    "linux-aarch64": {
      "signature": "new-linux",
      "url": "https://new/app_aarch64.AppImage"
    }
  }
}
)");
}

// A document that does not fit is passed over without an error, unlike one that cannot be read or
// parsed.
TEST(UpdateManifestCommand, MergeOfAnotherVersionIsIgnored) {
  // The cases are another version, a v that is not removed on this side, a version that is a
  // number, platforms that are a list, and a document that is no object.
  const std::string_view merges[] = {
      R"({"version": "1.2.2", "platforms": {"darwin-aarch64": {}}})",
      R"({"version": "v1.2.3", "platforms": {"darwin-aarch64": {}}})",
      R"({"version": 1.2, "platforms": {"darwin-aarch64": {}}})",
      R"({"version": "1.2.3", "platforms": ["darwin-aarch64"]})",
      R"(["1.2.3"])",
  };
  for (std::string_view merge : merges) {
    SCOPED_TRACE(merge);
    TempDir dir;
    dir.write("rel/app.exe", "exe");
    dir.write("rel/app.exe.sig", "sig");
    dir.write("merge.json", std::string(merge));
    Outcome run = update_manifest(dir, {"rel", "--version", "1.2.3", "--base-url", "u", "--merge",
                                    "merge.json"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Had a document been merged, darwin-aarch64 would be listed here too.
    EXPECT_EQ(run.out, "1.2.3 → latest-beta.json, latest.json (windows-x86_64)\n");
  }
}

// The release folder must exist but may be empty, as the one platform from the document is enough.
// The version is a prerelease, so only the beta manifest is written.
TEST(UpdateManifestCommand, MergeAloneNeedsNoPackage) {
  TempDir dir;
  std::filesystem::create_directory(dir.at("rel"));
  dir.write("merge.json", R"({"version": "2.0.0-rc.1", "platforms": {"linux-x86_64": {"signature": "s", "url": "u"}}})");
  Outcome run = update_manifest(dir, {"rel", "--version", "2.0.0-rc.1", "--base-url", "u",
                                  "--merge", "merge.json"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "2.0.0-rc.1 → latest-beta.json (linux-x86_64)\n");
  EXPECT_FALSE(exists(dir, "rel/latest.json"));
}

// Two packages claim windows-x86_64. In name order they are a_x64.exe and b.msi, with the Linux
// package between them.
TEST(UpdateManifestCommand, LaterPackageOfOneKeyWinsAtTheFirstPosition) {
  TempDir dir;
  dir.write("a_x64.exe", "exe");
  dir.write("a_x64.exe.sig", "sig-a");
  dir.write("app_aarch64.AppImage", "elf");
  dir.write("app_aarch64.AppImage.sig", "sig-linux");
  dir.write("b.msi", "msi");
  dir.write("b.msi.sig", "sig-b");
  Outcome run = update_manifest(dir, {".", "--version", "1", "--base-url", "u"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Windows stays first, where a_x64.exe put it, although its content now comes from b.msi.
  EXPECT_EQ(run.out, "1 → latest-beta.json, latest.json (windows-x86_64, linux-aarch64)\n");
  std::string manifest = dir.read("latest.json");
  // Signature and address are matched as one piece, so both must come from the same package.
  EXPECT_NE(manifest.find("\"signature\": \"sig-b\",\n      \"url\": \"u/b.msi\""),
            std::string::npos)
      << manifest;
  EXPECT_EQ(manifest.find("sig-a"), std::string::npos);
}

// The beta manifest is written first and is not taken back when the second write fails. The
// summary line is printed only after both have succeeded.
TEST(UpdateManifestCommand, AManifestAlreadyWrittenStaysWhenTheNextFails) {
  TempDir dir;
  dir.write("app.exe", "exe");
  dir.write("app.exe.sig", "sig");
  // A folder under the name of the target makes the write fail on purpose.
  std::filesystem::create_directory(dir.at("latest.json"));
  Outcome run = update_manifest(dir, {".", "--version", "1", "--base-url", "u"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "erro: latest.json: Is a directory\n");
  EXPECT_NE(dir.read("latest-beta.json").find("\"version\": \"1\""), std::string::npos);

  TempDir first_fails;
  first_fails.write("app.exe", "exe");
  first_fails.write("app.exe.sig", "sig");
  // Now the first target is blocked, and the run must stop there without trying `latest.json`.
  std::filesystem::create_directory(first_fails.at("latest-beta.json"));
  Outcome beta = update_manifest(first_fails, {".", "--version", "1", "--base-url", "u"});
  EXPECT_EQ(beta.status, 1);
  EXPECT_EQ(beta.err, "erro: latest-beta.json: Is a directory\n");
  EXPECT_FALSE(exists(first_fails, "latest.json"));
}

TEST(UpdateManifestCommand, ReplacesAnEarlierManifest) {
  TempDir dir;
  dir.write("app.exe", "exe");
  dir.write("app.exe.sig", "sig");
  // The old content is much longer than a new manifest, so a write that did not cut the file would
  // leave x characters at its end.
  dir.write("latest.json", std::string(10000, 'x'));
  Outcome run = update_manifest(dir, {".", "--version", "3", "--base-url", "u"});
  ASSERT_EQ(run.status, 0) << run.err;
  // `latest-beta.json` did not exist before the run, so equality with it shows that nothing of the
  // old text is left.
  EXPECT_EQ(dir.read("latest.json"), dir.read("latest-beta.json"));
  EXPECT_EQ(dir.read("latest.json").front(), '{');
}

}  // namespace
}  // namespace zentrio_cli
