#include "search_internal.hpp"

#include <gtest/gtest.h>

#include <cstdio>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "advpl-syntax/encoding.hpp"
#include "testing/system.hpp"
#include "testing/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::TempDir;
using workspace_index::SearchQuery;

// Builds a query with the switches at their defaults, under which the text is taken literally and
// case is ignored. Tests then turn on the one switch they are about.
SearchQuery literal(std::string text) {
  SearchQuery q;
  q.text = std::move(text);
  return q;
}

// "line:column+length [start,end) preview" for every match of `text`.
std::string dump(const SearchQuery& query, std::string_view text, std::size_t limit = 5000) {
  auto re = workspace_index::build_query_regex(query);
  if (!re) return "error: " + re.error();
  regex::Matcher matcher(*re);
  std::string out;
  const auto found = workspace_index::search_text(text, matcher, limit);
  for (const auto& m : found.matches) {
    out += std::to_string(m.line) + ":" + std::to_string(m.column) + "+" + std::to_string(m.length) + " [" +
           std::to_string(m.preview_start) + "," + std::to_string(m.preview_end) + ") " + m.preview + "\n";
  }
  if (!found.complete) out += "incomplete\n";
  return out;
}

TEST(Search, QueryErrors) {
  auto empty = workspace_index::build_query_regex(literal(""));
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error(), "busca vazia");
  SearchQuery bad = literal("(a");
  bad.regex = true;
  auto broken = workspace_index::build_query_regex(bad);
  ASSERT_FALSE(broken.has_value());
  // The offset is the end of the two-character pattern, where the missing parenthesis was
  // expected.
  EXPECT_EQ(broken.error(), "expressão regular inválida: missing closing parenthesis at offset 2");
  // Literal text never fails to compile.
  EXPECT_TRUE(workspace_index::build_query_regex(literal("(a")).has_value());
  // Only an empty text is refused; a single blank is a valid query.
  EXPECT_EQ(dump(literal(" "), "a b"), "1:2+1 [1,2) a b\n");
}

TEST(Search, Switches) {
  SearchQuery as_regex = literal("a.b");
  as_regex.regex = true;
  SearchQuery word = literal("foo");
  word.word = true;
  SearchQuery exact = literal("FOO");
  exact.case_sensitive = true;
  SearchQuery runs = literal("x*");
  runs.regex = true;
  SearchQuery end = literal("o$");
  end.regex = true;
  // The literal dot matches only itself, at column 5, while the same text as an expression also
  // matches "axb" at column 1.
  EXPECT_EQ(dump(literal("a.b"), "axb a.b"), "1:5+3 [4,7) axb a.b\n");
  EXPECT_EQ(dump(as_regex, "axb a.b"), "1:1+3 [0,3) axb a.b\n1:5+3 [4,7) axb a.b\n");
  EXPECT_EQ(dump(word, "foobar foo( x.foo"), "1:8+3 [7,10) foobar foo( x.foo\n1:15+3 [14,17) foobar foo( x.foo\n");
  EXPECT_EQ(dump(literal("FOO"), "foo Foo"), "1:1+3 [0,3) foo Foo\n1:5+3 [4,7) foo Foo\n");
  EXPECT_EQ(dump(exact, "foo Foo FOO"), "1:9+3 [8,11) foo Foo FOO\n");
  // "x*" also matches the empty string before "a" and "b"; such matches are left out, and only the
  // runs at columns 2 and 5 remain.
  EXPECT_EQ(dump(runs, "axxbx"), "1:2+2 [1,3) axxbx\n1:5+1 [4,5) axxbx\n");
  EXPECT_EQ(dump(end, "foo\r\nfoo"), "2:3+1 [2,3) foo\n");
}

TEST(Search, ColumnsAndPreviews) {
  const std::string long_line(300, 'a');
  std::string with_match = long_line;
  with_match.replace(100, 3, "foo");
  // The column counts the leading tab but the preview drops it, so column 7 corresponds to preview
  // offset 5, not 6.
  EXPECT_EQ(dump(literal("foo"), "\tx := foo"), "1:7+3 [5,8) x := foo\n");
  // Columns count characters: "x" is at column 6, although "ç" and "ã" take two bytes each and its
  // byte column would be 8.
  EXPECT_EQ(dump(literal("x"), "ação x"), "1:6+1 [5,6) ação x\n");
  EXPECT_EQ(dump(literal("foo"), "um\ndois foo\n"), "2:6+3 [5,8) dois foo\n");
  EXPECT_EQ(dump(literal("foo"), "a foo\r\n"), "1:3+3 [2,5) a foo\n");

  // The match starts at index 100 and the window 40 characters earlier, at 60, running for 220.
  // The ellipsis in front takes preview offset 0, which moves the match from 40 to 41.
  EXPECT_EQ(dump(literal("foo"), with_match),
            "1:101+3 [41,44) …" + with_match.substr(60, 220) + "\n");

  // Two leading blanks: up to column 61 the window starts at the first non-blank character.
  std::string blanks = "  " + std::string(58, 'b') + "X" + std::string(100, 'c');
  EXPECT_EQ(dump(literal("X"), blanks), "1:61+1 [58,59) " + blanks.substr(2, 220) + "\n");
  std::string later = "  " + std::string(59, 'b') + "X" + std::string(300, 'c');
  // One character further than the case before, the window starts at 61 - 40 = 21, and with the
  // ellipsis the match again lands on offset 41.
  EXPECT_EQ(dump(literal("X"), later), "1:62+1 [41,42) …" + later.substr(21, 220) + "\n");

  // A long match widens the window beyond 220 characters.
  std::string wide = std::string(300, 'm') + std::string(100, 'z');
  EXPECT_EQ(dump(literal(std::string(300, 'm')), wide), "1:1+300 [0,300) " + std::string(300, 'm') + "\n");

  // Characters, not bytes, count in the window too.
  std::string accents;
  for (int i = 0; i < 100; ++i) accents += "ç";
  accents += "alvo";
  std::string kept;
  for (int i = 0; i < 40; ++i) kept += "ç";
  EXPECT_EQ(dump(literal("alvo"), accents), "1:101+4 [41,45) …" + kept + "alvo\n");
}

TEST(Search, MatchesThatReachTheLineEnd) {
  SearchQuery newline = literal("\\n");
  newline.regex = true;
  // A line break is reported one column past the visible text with length 1. The range [2,3)
  // therefore reaches past the two characters of the preview "ab".
  EXPECT_EQ(dump(newline, "ab\r\ncd\r\n"), "1:3+1 [2,3) ab\n2:3+1 [2,3) cd\n");
  SearchQuery spanning = literal("b\\s+c");
  spanning.regex = true;
  // A match over several lines is reported once, on the line where it starts, with its length cut
  // to what that line shows: only "b" counts.
  EXPECT_EQ(dump(spanning, "ab\r\ncd"), "1:2+1 [1,2) ab\n");
  // Only the visible part of a blank line can be shown.
  EXPECT_EQ(dump(newline, "  \n"), "1:3+1 [0,1) \n");
}

TEST(Search, LimitInsideOneFile) {
  EXPECT_EQ(dump(literal("a"), "aaa", 2), "1:1+1 [0,1) aaa\n1:2+1 [1,2) aaa\n");
  // A limit of 0 still yields the first match. Neither cut prints "incomplete", which is kept for
  // a search that had to give up.
  EXPECT_EQ(dump(literal("a"), "aaa", 0), "1:1+1 [0,1) aaa\n");
}

TEST(Search, WorkspaceMergeAndLimit) {
  TempDir dir;
  std::string many;
  for (int i = 0; i < 3000; ++i) many += "x\n";
  dir.write("a.prw", many);
  dir.write("b.prw", many);
  dir.write("c.prw", many);
  dir.write("d.prw", "nothing");
  // With 3000 matches a file and a limit of 5000, a.prw fits whole, b.prw is cut to 2000 and c.prw
  // drops out. The count of searched files stays at 4, including the one without a match.
  auto results = workspace_index::search_workspace(dir.path(), {"a.prw", "b.prw", "c.prw", "d.prw"}, literal("x"), 5000);
  ASSERT_TRUE(results.has_value());
  ASSERT_EQ(results->files.size(), 2u);
  EXPECT_EQ(results->files[0].path, "a.prw");
  EXPECT_EQ(results->files[0].matches.size(), 3000u);
  EXPECT_EQ(results->files[1].matches.size(), 2000u);
  EXPECT_EQ(results->files[1].matches.back().line, 2000u);
  EXPECT_EQ(results->total_matches, 5000u);
  EXPECT_EQ(results->files_searched, 4u);
  EXPECT_TRUE(results->truncated);

  // One file over the limit is cut by its own search, which the merge does not mark.
  auto single = workspace_index::search_workspace(dir.path(), {"a.prw"}, literal("x"), 10);
  ASSERT_TRUE(single.has_value());
  EXPECT_EQ(single->total_matches, 10u);
  EXPECT_FALSE(single->truncated);

  auto error = workspace_index::search_workspace(dir.path(), {"a.prw"}, literal(""), 10);
  ASSERT_FALSE(error.has_value());
  EXPECT_EQ(error.error(), "busca vazia");
}

// A search begun on names handed ahead gives the results of the list made afterwards searched
// at once, whatever was guessed: the list itself in pieces, a name repeated across pieces (git
// lists an unmerged file once per stage), names out of order, a part of the list, or names the
// list lacks, whose matches must not move the cut before files that the list holds. There are
// enough files that both stages run on worker threads.
TEST(Search, StagedSearchGivesTheResultsOfTheList) {
  TempDir dir;
  std::vector<std::string> list, part;
  std::string many;
  for (int i = 0; i < 6000; ++i) many += "x\n";
  for (int i = 0; i < 150; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%03d.prw", i);
    dir.write(name, std::string(static_cast<std::size_t>(i % 7) * 20, 'x') + "\n" + (i % 5 == 0 ? "x\n" : ""));
    list.push_back(name);
    if (i % 3 != 0) part.push_back(name);
  }
  // On disk but not in the list, with more matches than any limit: it sorts right after
  // f000.prw, and once it is searched the cut of the names ahead lies before every file after.
  dir.write("f000x.prw", many);
  std::vector<std::string> with_foreign = list;
  with_foreign.insert(with_foreign.begin() + 1, "f000x.prw");
  auto dump = [](const workspace_index::SearchResults& r) {
    std::string out;
    for (const auto& file : r.files) {
      for (const auto& m : file.matches) out += file.path + ":" + std::to_string(m.line) + ":" + std::to_string(m.column) + "\n";
    }
    return out + std::to_string(r.total_matches) + " " + std::to_string(r.files_searched) + " " +
           (r.truncated ? "cut" : "whole");
  };
  // Each feed hands over its names as pieces of these sizes (the last takes what is left),
  // repeating the last name of each piece at the head of the next when asked, or reversed.
  struct Feed {
    const char* name;
    const std::vector<std::string>* names;
    std::vector<std::size_t> sizes;
    bool repeat = false;
    bool reversed = false;
    bool pause = false;  // after the first piece, so that the workers search it first
  };
  const std::vector<std::string> none;
  const Feed feeds[] = {
      {"the list in one piece", &list, {}},
      {"the list in pieces", &list, {1, 0, 7, 30}},
      {"repeats", &list, {3, 5, 40}, true},
      {"out of order", &list, {20, 20}, false, true},
      {"a part", &part, {10, 50}},
      {"names the list lacks", &with_foreign, {2}, false, false, true},
      {"nothing", &none, {}},
  };
  for (const auto& feed : feeds) {
    for (std::size_t limit : {std::size_t(5000), std::size_t(100), std::size_t(1)}) {
      SCOPED_TRACE(std::string(feed.name) + " " + std::to_string(limit));
      std::vector<std::string> names = *feed.names;
      if (feed.reversed) std::reverse(names.begin(), names.end());
      bool called = false;
      auto staged = workspace_index::search_workspace_staged(
          dir.path(),
          [&](const workspace_index::NamePieces& take) {
            std::size_t at = 0;
            for (std::size_t size : feed.sizes) {
              std::vector<std::string> piece;
              if (feed.repeat && at > 0) piece.push_back(names[at - 1]);
              for (std::size_t k = 0; k < size && at < names.size(); ++k) piece.push_back(names[at++]);
              take(std::move(piece));
              if (feed.pause) std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
            take(std::vector<std::string>(names.begin() + static_cast<std::ptrdiff_t>(at), names.end()));
          },
          [&] { called = true; return list; }, literal("x"), limit);
      auto at_once = workspace_index::search_workspace(dir.path(), list, literal("x"), limit);
      ASSERT_TRUE(staged.has_value() && at_once.has_value());
      EXPECT_TRUE(called);
      const std::string want = dump(*at_once);
      EXPECT_TRUE(dump(*staged) == want) << dump(*staged).substr(0, 300) << "\n--- want\n" << want.substr(0, 300);
    }
  }
  auto error = workspace_index::search_workspace_staged(
      dir.path(), [&](const workspace_index::NamePieces& take) { take(std::vector<std::string>(list)); },
      [&] { return list; }, literal(""), 10);
  ASSERT_FALSE(error.has_value());
  EXPECT_EQ(error.error(), "busca vazia");
}

TEST(Search, LimitReachedExactlyOnWorkerThreads) {
  TempDir dir;
  std::string forty;
  for (int i = 0; i < 40; ++i) forty += "x\n";
  std::vector<std::string> files;
  for (int i = 0; i < 150; ++i) {
    // Four-digit numbers from 1000 on keep the names in the same order as the numbers.
    files.push_back("f" + std::to_string(1000 + i) + ".prw");
    dir.write(files.back(), i < 50 || i == 149 ? forty : "nada\n");
  }
  // 50 files fill the limit exactly; only the last file has matches after them.
  auto cut = workspace_index::search_workspace(dir.path(), files, literal("x"), 2000);
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ(cut->files.size(), 50u);
  EXPECT_EQ(cut->total_matches, 2000u);
  EXPECT_TRUE(cut->truncated);

  // With that last match gone nothing lies beyond the limit, so reaching it exactly does not count
  // as a cut.
  dir.write(files.back(), "nada\n");
  auto exact = workspace_index::search_workspace(dir.path(), files, literal("x"), 2000);
  ASSERT_TRUE(exact.has_value());
  EXPECT_EQ(exact->total_matches, 2000u);
  EXPECT_FALSE(exact->truncated);

  auto wide = workspace_index::search_workspace(dir.path(), files, literal("x"), 1990);
  ASSERT_TRUE(wide.has_value());
  // 49 files give 1960 matches, and the fiftieth contributes the 30 that are left of 1990.
  EXPECT_EQ(wide->files.size(), 50u);
  EXPECT_EQ(wide->files.back().matches.size(), 30u);
  EXPECT_TRUE(wide->truncated);
}

TEST(Search, SkippedFilesStillCount) {
  TempDir dir;
  dir.write("ok.prw", "alvo\n");
  // "alvo" and its line break take 5 bytes, so this file has exactly 4 MiB and is still searched;
  // the next one is a byte larger and is skipped.
  dir.write("exact.prw", std::string(4194304 - 5, ' ') + "alvo\n");
  dir.write("big.prw", std::string(4194305 - 5, ' ') + "alvo\n");
  // The explicit length keeps the NUL byte, at which a plain literal would end. The file contains
  // the searched word but yields no result.
  dir.write("zero.prw", std::string("alvo\0", 5));
  // Makes "pasta" a folder, which the list below then names as if it were a file.
  dir.write("pasta/x.prw", "alvo");
  // Windows has no named pipes in folders, and links need a privilege there: both names are
  // then simply missing, which the search counts alike.
  if (!test_support::on_windows) {
    fs::create_symlink(dir.path() / "ok.prw", dir.path() / "link.prw");
    // Opening a pipe for reading blocks until a writer appears, so a search that did not check the
    // type first would hang here.
    ASSERT_TRUE(test_support::make_fifo(dir.path() / "pipe.prw"));
  }
  const std::vector<std::string> files = {"big.prw", "exact.prw", "link.prw", "missing.prw", "ok.prw", "pasta", "pipe.prw", "zero.prw"};
  auto results = workspace_index::search_workspace(dir.path(), files, literal("alvo"), 5000);
  ASSERT_TRUE(results.has_value());
  std::vector<std::string> found;
  for (const auto& f : results->files) found.push_back(f.path);
  EXPECT_EQ(found, (std::vector<std::string>{"exact.prw", "ok.prw"}));
  EXPECT_EQ(results->files_searched, files.size());

  // The link itself is refused although its target is readable, as the next check shows.
  EXPECT_FALSE(workspace_index::read_search_file(dir.path() / "link.prw"));
  EXPECT_EQ(workspace_index::read_search_file(dir.path() / "ok.prw").value_or("<none>"), "alvo\n");
}

// A file is skipped when its decoded text holds U+0000, which is when its bytes hold a zero
// byte: in any encoding, wherever the byte stands, in the part read first or after it.
TEST(Search, ZeroByteAnywhereSkipsTheFile) {
  TempDir dir;
  std::vector<std::string> files, with_zero;
  const std::string bom = "\xEF\xBB\xBF";
  const std::pair<std::string_view, std::string> encodings[] = {
      {"utf8", "alvo a\u00E7\u00E3o\n"}, {"bom", bom + "alvo a\u00E7\u00E3o\n"}, {"cp1252", "alvo a\xE7\xE3o\n"}};
  for (std::size_t size : {std::size_t{40}, std::size_t{300000}}) {
    for (const auto& [encoding, line] : encodings) {
      std::string text = line;
      while (text.size() < size) text += line.substr(encoding == "bom" ? 3 : 0);
      const std::string stem = std::string(encoding) + "-" + std::to_string(size);
      files.push_back(stem + "-clean.prw");
      dir.write(files.back(), text);
      for (const auto& [place, at] : {std::pair{"first", std::size_t{0}}, std::pair{"middle", text.size() / 2},
                                      std::pair{"last", text.size() - 1}}) {
        std::string zeroed = text;
        zeroed[at] = '\0';
        files.push_back(stem + "-" + place + ".prw");
        with_zero.push_back(files.back());
        dir.write(files.back(), zeroed);
        EXPECT_FALSE(workspace_index::read_search_file(dir.path() / files.back())) << files.back();
        // The same bytes decoded hold U+0000: the rule is the decoded text's.
        EXPECT_NE(advpl_syntax::decode_source(zeroed).text.find('\0'), std::string::npos);
      }
    }
  }
  std::sort(files.begin(), files.end());
  auto results = workspace_index::search_workspace(dir.path(), files, literal("alvo"), 1000000);
  ASSERT_TRUE(results.has_value());
  EXPECT_EQ(results->files_searched, files.size());
  ASSERT_EQ(results->files.size(), 6u);
  for (const auto& file : results->files) {
    EXPECT_NE(file.path.find("-clean"), std::string::npos) << file.path;
    EXPECT_GE(file.matches.size(), 1u);
  }
}

// Files are first looked at in pieces of 64 KiB that overlap by what a match needs: a match
// that stands across two pieces, or at either end of the file, is found all the same.
TEST(Search, MatchesAcrossThePiecesAFileIsLookedAtIn) {
  TempDir dir;
  const std::size_t piece = 64 * 1024;
  struct Case {
    std::string name;
    SearchQuery query;
    std::string match;
  };
  SearchQuery exact = literal("RecLock");
  exact.case_sensitive = true;
  SearchQuery pattern = literal("RecLock\\(\"(\\w+)\", \\.[TF]\\.\\)");
  pattern.regex = true;
  const Case cases[] = {
      {"caseless literal", literal("RecLock"), "rEcLoCk"},
      {"literal", exact, "RecLock"},
      {"pattern", pattern, "RecLock(\"SA1\", .T.)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> files;
    for (std::size_t at : {std::size_t{0}, piece - 3, piece - c.match.size(), piece, 3 * piece - 2,
                           std::size_t{300000} - c.match.size()}) {
      std::string text(300000, 'x');
      for (std::size_t i = 999; i < text.size(); i += 1000) text[i] = '\n';
      text.replace(at, c.match.size(), c.match);
      files.push_back("at" + std::to_string(at) + ".prw");
      dir.write(files.back(), text);
    }
    std::sort(files.begin(), files.end());
    auto results = workspace_index::search_workspace(dir.path(), files, c.query, 5000);
    ASSERT_TRUE(results.has_value());
    EXPECT_EQ(results->files.size(), files.size());
    EXPECT_EQ(results->total_matches, files.size());
  }
}

// Large files are checked block by block: characters across a block's end, and ill-formed
// bytes in a late block, decode exactly as decode_source decodes the whole file.
TEST(Search, LargeFilesDecodeAsTheirWholeBytesDo) {
  TempDir dir;
  const std::size_t block = 64 * 1024;
  auto with = [&](std::size_t at, std::string_view mark) {
    std::string bytes(3 * block + 100, 'a');
    bytes.replace(at, mark.size(), mark);
    return bytes;
  };
  struct Case {
    std::string name, bytes;
  };
  const Case cases[] = {
      {"two bytes across a block end", with(block - 1, "\xC3\xA3")},
      {"four bytes across a block end", with(2 * block - 2, "\xF0\x9F\x98\x80")},
      {"a lone byte in a late block", with(2 * block + 7, "\xE9")},
      {"a lone continuation byte at a block start", with(block, "\x80")},
      {"a sequence cut at the end", with(3 * block + 98, "\xE2\x82")},
      {"a mark and ill-formed bytes far behind it", "\xEF\xBB\xBF" + with(2 * block, "\xE9")},
      {"a mark and well-formed text", "\xEF\xBB\xBF" + with(block - 1, "\xC3\xA3")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("f.prw", c.bytes);
    EXPECT_EQ(workspace_index::read_search_file(dir.path() / "f.prw").value_or("<none>"),
              advpl_syntax::decode_source(c.bytes).text);
  }
}

TEST(Search, FilesAreDecodedAsSourcesAre) {
  TempDir dir;
  std::string every_high_byte = "x := 'a";
  for (int b = 0x80; b < 0x100; ++b) every_high_byte += static_cast<char>(b);
  // The samples cover the byte order mark with valid and with invalid UTF-8 after it, plain UTF-8,
  // an empty file and a lone lead byte. The literals are split after "\xBF" because the following
  // "a" would otherwise be read as another hex digit.
  const std::string samples[] = {every_high_byte, "\xEF\xBB\xBF" "a\xC3\xA7\xC3\xA3o", "\xEF\xBB\xBF" "a\xE7", "a\xC3\xA7",
                                 "", "\xC3",
                                 // Long ASCII runs between Windows-1252 bytes.
                                 "Local cDescricao := 'fun\xE7\xE3o de c\xE1lculo' // opera\xE7\xE3o\r\nReturn"};
  for (const auto& bytes : samples) {
    SCOPED_TRACE(bytes);
    dir.write("f.prw", bytes);
    // The source decoder serves as the reference, so positions found by the search fit the text
    // that the rest of the program decodes from the same bytes.
    EXPECT_EQ(workspace_index::read_search_file(dir.path() / "f.prw").value_or("<none>"),
              advpl_syntax::decode_source(bytes).text);
  }
}

TEST(Search, EveryEncodingIsSearchedAsDecoded) {
  TempDir dir;
  dir.write("utf8.prw", "// fun\xC3\xA7\xC3\xA3o RecLock\n");
  dir.write("bom.prw", "\xEF\xBB\xBF// fun\xC3\xA7\xC3\xA3o RECLOCK\n");
  dir.write("cp1252.prw", "// fun\xE7\xE3o reclock\n");
  const std::vector<std::string> files = {"bom.prw", "cp1252.prw", "utf8.prw"};
  for (const std::string text : {"RecLock", "fun\u00C7\u00C3O", "\u00E7\u00E3"}) {
    SCOPED_TRACE(text);
    auto results = workspace_index::search_workspace(dir.path(), files, literal(text), 5000);
    ASSERT_TRUE(results.has_value());
    std::vector<std::string> found;
    for (const auto& f : results->files) found.push_back(f.path + ":" + std::to_string(f.matches[0].column));
    // In "// função RecLock" the word starts at column 11, "função" at 4 and "çã" at 7. The three
    // files must agree, so neither the byte order mark nor the bytes per character may shift a
    // column. The size test tells the six-letter word (8 bytes) from the pair (4 bytes).
    const std::string column = text == "RecLock" ? "11" : text.size() > 4 ? "4" : "7";
    EXPECT_EQ(found, (std::vector<std::string>{"bom.prw:" + column, "cp1252.prw:" + column, "utf8.prw:" + column}));
  }
}

TEST(Search, GlobsNarrowTheFiles) {
  TempDir dir;
  std::vector<std::string> files;
  // Enough files to run on worker threads; results still come in list order.
  for (int i = 0; i < 150; ++i) {
    // Even numbers go to src and multiples of 3 become .txt, so 50 of the 150 files pass both
    // globs.
    std::string name = (i % 2 ? "test/" : "src/") + std::to_string(1000 + i) + (i % 3 ? ".prw" : ".txt");
    dir.write(name, "alvo\n");
    files.push_back(name);
  }
  std::sort(files.begin(), files.end());
  SearchQuery q = literal("ALVO");
  q.include = "*.prw";
  q.exclude = "test";
  auto results = workspace_index::search_workspace(dir.path(), files, q, 5000);
  ASSERT_TRUE(results.has_value());
  std::vector<std::string> want;
  for (const auto& f : files) {
    if (f.starts_with("src/") && f.ends_with(".prw")) want.push_back(f);
  }
  std::vector<std::string> found;
  for (const auto& f : results->files) found.push_back(f.path);
  EXPECT_EQ(found, want);
  // Files removed by the globs are not counted as searched, unlike files that are listed but
  // cannot be read.
  EXPECT_EQ(results->files_searched, want.size());
}

TEST(Search, NestedQuantifiersAndUnicodeWords) {
  SearchQuery nested = literal("(\\w+,?\\s*)+\\)");
  nested.regex = true;
  EXPECT_EQ(dump(nested, "palavra0 palavra1 palavra2\nfoo(a, b)\n"), "2:5+5 [4,9) foo(a, b)\n");
  SearchQuery catastrophic = literal("ok|(a+)+$");
  catastrophic.regex = true;
  catastrophic.case_sensitive = true;
  const std::string text = "ok\n" + std::string(30000, 'a') + "b\nok\n";
  EXPECT_EQ(dump(catastrophic, text), "1:1+2 [0,2) ok\n3:1+2 [0,2) ok\n");

  // A combining mark belongs to the word it follows.
  SearchQuery word = literal("cafe");
  word.word = true;
  EXPECT_EQ(dump(word, "cafe\u0301 cafe"), "1:7+4 [6,10) cafe\u0301 cafe\n");
  word.regex = true;
  EXPECT_EQ(dump(word, "cafe\u0301 cafe"), "1:7+4 [6,10) cafe\u0301 cafe\n");
  // "a" alone fits at the start of "ab" but does not end at a word edge, so the second alternative
  // has to be tried there. The word condition thus applies to the alternation as a whole.
  SearchQuery alternatives = literal("a|ab");
  alternatives.regex = true;
  alternatives.word = true;
  EXPECT_EQ(dump(alternatives, "ab a"), "1:1+2 [0,2) ab a\n1:4+1 [3,4) ab a\n");
}

TEST(Search, BacktrackingLimitMakesTheSearchIncomplete) {
  SearchQuery q = literal("ok|\\b(a+)+$");
  q.regex = true;
  q.case_sensitive = true;
  const std::string text = "ok\n" + std::string(30000, 'a') + "b\nok\n";
  EXPECT_EQ(dump(q, text), "1:1+2 [0,2) ok\nincomplete\n");

  TempDir dir;
  std::vector<std::string> files;
  for (int i = 0; i < 100; ++i) {
    files.push_back("f" + std::to_string(100 + i) + ".prw");
    dir.write(files.back(), "nada\n");
  }
  dir.write(files[10], text);                                  // matches, then the limit
  dir.write(files[20], std::string(30000, 'a') + "b\n");       // the limit before any match
  dir.write(files[30], "ok\n");
  auto results = workspace_index::search_workspace(dir.path(), files, q, 5000);
  ASSERT_TRUE(results.has_value());
  // A stopped file keeps the matches found so far, so files[10] stands in both lists, while
  // files[20] has none and is only listed as incomplete. Later files such as files[30] are
  // searched as usual.
  ASSERT_EQ(results->files.size(), 2u);
  EXPECT_EQ(results->files[0].path, files[10]);
  EXPECT_EQ(results->files[0].matches.size(), 1u);
  EXPECT_EQ(results->files[1].path, files[30]);
  EXPECT_EQ(results->total_matches, 2u);
  ASSERT_EQ(results->incomplete.size(), 2u);
  EXPECT_EQ(results->incomplete[0].path, files[10]);
  EXPECT_EQ(results->incomplete[1].path, files[20]);
  EXPECT_EQ(results->incomplete[0].reason, "limite de backtracking da expressão regular");

  // A file cut by the limit inside the matches it found shows exactly what a complete search
  // would have shown, and later files are left out: nothing is missing.
  auto cut = workspace_index::search_workspace(dir.path(), files, q, 1);
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ(cut->total_matches, 1u);
  EXPECT_TRUE(cut->truncated);
  EXPECT_TRUE(cut->incomplete.empty());
}

}  // namespace
