/*
 * Checks how symbols are read out of source text, labelled, put in order, kept up to date in an
 * index and searched. The pure functions get literal text or hand-built symbols, and their results
 * are flattened to strings so that one comparison covers content and order together. The refresh
 * tests write real files into a temporary folder, and call the refresh repeatedly on the same
 * index, so each expected count depends on the calls before it. The lists of symbols hold
 * pointers, so the index or vector behind them has to outlive them and stay unchanged while they
 * are read.
 */
#include "workspace-index/symbols.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "symbols_internal.hpp"
#include "testing/system.hpp"
#include "testing/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::TempDir;
using workspace_index::Symbol;
using workspace_index::WorkspaceIndex;

// "line:column storage kind label [doc]" for every symbol.
std::string dump(const std::vector<Symbol>& symbols) {
  std::string out;
  for (const auto& s : symbols) {
    out += std::to_string(s.line) + ":" + std::to_string(s.column) + " " + std::string(s.storage) + " " +
           std::string(s.kind) + " " + workspace_index::symbol_label(s);
    if (s.doc) out += " [" + s.doc->description + "]";
    out += "\n";
  }
  return out;
}

// Listings that hold pointers are printed as path, line and name, which is enough to tell apart
// symbols that share a location.
std::string dump_refs(const std::vector<const Symbol*>& symbols) {
  std::string out;
  for (const auto* s : symbols) out += s->path + ":" + std::to_string(s->line) + " " + s->name + "\n";
  return out;
}

// Moves the modification time of the file `name` in `dir` by `seconds`.
void touch(const TempDir& dir, const std::string& name, int seconds) {
  // The shift starts from the file's current time, not from the clock, so the new time differs
  // even when the test runs within one clock tick.
  fs::last_write_time(dir.path() / name, fs::last_write_time(dir.path() / name) + std::chrono::seconds(seconds));
}

// The first word has to match as a whole and in any case: "Statics" falls back to "function", as
// do empty and blank lines. Leading tabs and even a no-break space are skipped before the word is
// read.
TEST(Symbols, StorageClass) {
  struct Case {
    std::string_view line, want;
  };
  const Case cases[] = {
      {"Static Function Foo()", "static"}, {"  \tstatic function foo()", "static"},
      {"USER Function X()", "user"},        {"Main Function M()", "main"},
      {"Function F()", "function"},         {"METHOD New() CLASS Pessoa", "function"},
      {"", "function"},                     {"   ", "function"},
      {"Statics Function F()", "function"}, {"\u00a0User Function F()", "user"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(workspace_index::storage_class(c.line), c.want);
  }
}

// Storage goes before kind: a static class is labelled "Static Function Foo", and a user method
// "User Function". A static method still says "Method". The class kind drops the parameter list
// even when the symbol has parameters.
TEST(Symbols, Labels) {
  struct Case {
    std::string_view storage, kind, want;
  };
  const Case cases[] = {
      {"static", "method", "Static Method Foo(a, b)"}, {"static", "function", "Static Function Foo(a, b)"},
      {"static", "class", "Static Function Foo"}, {"user", "method", "User Function Foo(a, b)"},
      {"main", "function", "Main Function Foo(a, b)"},  {"function", "class", "Class Foo"},
      {"function", "method", "Method Foo(a, b)"},       {"function", "declaration", "Function Foo(a, b)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.storage) + " " + std::string(c.kind));
    Symbol s;
    s.name = "Foo";
    s.params = {"a", "b"};
    s.storage = c.storage;
    s.kind = c.kind;
    EXPECT_EQ(workspace_index::symbol_label(s), c.want);
  }
  // With no parameters a function still gets its empty parentheses, unlike a class.
  Symbol bare;
  bare.name = "Foo";
  bare.storage = "static";
  bare.kind = "function";
  EXPECT_EQ(workspace_index::symbol_label(bare), "Static Function Foo()");
}

TEST(Symbols, AnalyseSource) {
  const std::string src =
      "#include \"protheus.ch\"\r\n"
      "/*/{Protheus.doc} MINHAFUNC\r\n"
      "Faz algo.\r\n"
      "/*/\r\n"
      "User Function MinhaFunc()\r\n"
      "Return\r\n"
      "Static Function Foo(a, b)\r\n"
      "Return\r\n"
      "#xcommand FOO => ;\r\n"
      "Static Function Hidden()\r\n"
      "Class Pessoa\r\n"
      "  Method New() Constructor\r\n"
      "EndClass\r\n"
      "METHOD New() CLASS Pessoa\r\n"
      "Return Self\r\n";
  EXPECT_EQ(dump(workspace_index::analyse_source("a.prw", src, false)),
            "5:15 user function User Function MinhaFunc() [Faz algo.]\n"
            "7:17 static function Static Function Foo(a, b)\n"
            "11:7 function class Class Pessoa\n"
            "12:10 function method Method New()\n"
            "14:8 function method Method New()\n"
            "14:20 function class Class Pessoa\n");
}

// Paths compare byte by byte, and "." sorts before "/", which sorts before "b": src/a.prw,
// src/a/b.prw, src/ab.prw. Lines compare as numbers, since as text "100" would come before "90".
// The equal places s3 and s4 keep their input order.
TEST(Symbols, LocationOrder) {
  // The vector has its full size from the start, so the addresses collected below stay valid.
  std::vector<Symbol> symbols(5);
  const char* places[][2] = {{"src/ab.prw", "1"}, {"src/a.prw", "100"}, {"src/a/b.prw", "1"}, {"src/a.prw", "90"},
                             {"src/a.prw", "90"}};
  std::vector<const Symbol*> refs;
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    symbols[i].path = places[i][0];
    symbols[i].line = static_cast<std::uint32_t>(std::stoul(places[i][1]));
    symbols[i].name = "s" + std::to_string(i);
    refs.push_back(&symbols[i]);
  }
  EXPECT_EQ(dump_refs(workspace_index::sort_symbols(refs)),
            "src/a.prw:90 s3\nsrc/a.prw:90 s4\nsrc/a.prw:100 s1\nsrc/a/b.prw:1 s2\nsrc/ab.prw:1 s0\n");
}

TEST(Symbols, IndexListingFollowsLocationOrder) {
  WorkspaceIndex index;
  auto add = [&](const std::string& path, std::vector<std::pair<std::uint32_t, std::string>> symbols) {
    auto& entry = index.files[path];
    for (auto& [line, name] : symbols) {
      Symbol s;
      s.path = path;
      s.line = line;
      s.name = name;
      entry.symbols.push_back(s);
    }
  };
  add("src/ab.prw", {{1, "ab"}});
  add("src/a/b.prw", {{5, "b5"}, {2, "b2"}});
  add("src/a.prw", {{100, "a100"}, {90, "x"}, {90, "y"}});
  std::vector<const Symbol*> every;
  for (const auto& [path, entry] : workspace_index::index_iter(index)) {
    for (const auto& symbol : entry.symbols) every.push_back(&symbol);
  }
  const std::string want =
      "src/a.prw:90 x\nsrc/a.prw:90 y\nsrc/a.prw:100 a100\nsrc/a/b.prw:2 b2\nsrc/a/b.prw:5 b5\nsrc/ab.prw:1 ab\n";
  EXPECT_EQ(dump_refs(workspace_index::all_symbols(index)), want);
  EXPECT_EQ(dump_refs(workspace_index::sort_symbols(every)), want);
  // An empty query matches everything in location order, and the limit cuts that list after two.
  EXPECT_EQ(dump_refs(workspace_index::query_symbols(index, "", 2)), "src/a.prw:90 x\nsrc/a.prw:90 y\n");
}

TEST(Symbols, RefreshCountsOnlyChanges) {
  TempDir dir;
  dir.write("a.prw", "User Function Soma()\nReturn\n");
  dir.write("b.tlpp", "Function Outra()\nReturn\n");
  dir.write("notas.txt", "Function NaoConta()\n");
  fs::create_directories(dir.path() / "c.prw");  // metadata can be read, the content cannot
  std::vector<std::string> files = {"a.prw", "b.tlpp", "c.prw", "missing.prw", "notas.txt"};

  WorkspaceIndex index{dir.path(), {}};
  // The three are a.prw, b.tlpp and the folder c.prw, which counts as a change although it leaves
  // no entry. The missing file and the .txt add nothing.
  EXPECT_EQ(workspace_index::refresh_index(index, files), 3u);
  EXPECT_EQ(index.files.size(), 2u);
  EXPECT_EQ(workspace_index::total_symbols(index), 2u);
  EXPECT_EQ(workspace_index::refresh_index(index, files), 1u);  // only the unreadable one again

  files.erase(files.begin() + 2);  // c.prw leaves the list
  EXPECT_EQ(workspace_index::refresh_index(index, files), 0u);
  // A new time alone is enough to count as a change; the content is the same.
  touch(dir, "a.prw", 10);
  EXPECT_EQ(workspace_index::refresh_index(index, files), 1u);
  dir.write("b.tlpp", "Function Outra()\nReturn\nFunction Mais()\nReturn\n");
  // The time goes back a second after the rewrite, so a change must be noticed without relying on
  // a newer time.
  touch(dir, "b.tlpp", -1);
  EXPECT_EQ(workspace_index::refresh_index(index, files), 1u);
  EXPECT_EQ(workspace_index::total_symbols(index), 3u);

  // Dropping a.prw from the list removes its entry but is not counted as a change. The two symbols
  // left are both from b.tlpp.
  files = {"b.tlpp"};
  EXPECT_EQ(workspace_index::refresh_index(index, files), 0u);
  EXPECT_EQ(index.files.count("a.prw"), 0u);
  EXPECT_EQ(workspace_index::total_symbols(index), 2u);
}

// The first line alone is 18 bytes, which puts the file just over 5 MiB. Its function is not
// indexed, but the entry remembers the file, so the second refresh returns 0 instead of trying
// again as it does for an unreadable path.
TEST(Symbols, LargeSourceKeepsAnEmptyEntry) {
  TempDir dir;
  dir.write("big.prw", "Function Grande()\n" + std::string(5 * 1024 * 1024, ' '));
  WorkspaceIndex index{dir.path(), {}};
  const std::vector<std::string> files = {"big.prw"};
  EXPECT_EQ(workspace_index::refresh_index(index, files), 1u);
  // This must come before the lookups with [], which would insert an empty entry and hide a
  // missing one.
  ASSERT_EQ(index.files.count("big.prw"), 1u);
  EXPECT_TRUE(index.files["big.prw"].symbols.empty());
  EXPECT_EQ(index.files["big.prw"].size, 5u * 1024 * 1024 + 18);
  EXPECT_EQ(workspace_index::refresh_index(index, files), 0u);
}

TEST(Symbols, LinkedSourcesAreFollowed) {
  if (test_support::on_windows) GTEST_SKIP() << "symbolic links need a privilege on Windows";
  TempDir dir;
  // The target's name ends in .txt, so it is the link's own .prw name that makes it a source.
  dir.write("real.txt", "Function Ligada()\n");
  fs::create_symlink(dir.path() / "real.txt", dir.path() / "link.prw");
  WorkspaceIndex index{dir.path(), {}};
  EXPECT_EQ(workspace_index::refresh_index(index, {"link.prw"}), 1u);
  EXPECT_EQ(workspace_index::total_symbols(index), 1u);
}

// Opening a pipe with no writer blocks and /dev/zero never ends, so a wrong read would hang the
// test. Both paths count as changes, yet neither gets an entry.
TEST(Symbols, DevicesAndPipesAreNeverRead) {
  if (test_support::on_windows) GTEST_SKIP() << "Windows has no named pipes in folders nor /dev/zero";
  TempDir dir;
  fs::create_symlink("/dev/zero", dir.path() / "zero.prw");
  ASSERT_TRUE(test_support::make_fifo(dir.path() / "pipe.prw"));
  WorkspaceIndex index{dir.path(), {}};
  EXPECT_EQ(workspace_index::refresh_index(index, {"pipe.prw", "zero.prw"}), 2u);
  EXPECT_TRUE(index.files.empty());
}

TEST(Symbols, QueryRanksAcrossManyFiles) {
  TempDir dir;
  std::vector<std::string> files;
  // More than 64 sources, so both passes run on worker threads.
  for (int i = 0; i < 80; ++i) {
    // Starting at 100 keeps every number at three digits, so byte order and numeric order agree.
    std::string name = "f" + std::to_string(100 + i) + ".prw";
    dir.write(name, "Static Function Aux" + std::to_string(i) + "()\nReturn\n");
    files.push_back(name);
  }
  dir.write("z.prw", "User Function Soma(a, b)\nReturn\n");
  files.push_back("z.prw");
  WorkspaceIndex index{dir.path(), {}};
  EXPECT_EQ(workspace_index::refresh_index(index, files), 81u);
  EXPECT_EQ(workspace_index::total_symbols(index), 81u);

  auto soma = workspace_index::query_symbols(index, "u_soma", 50);
  ASSERT_FALSE(soma.empty());
  EXPECT_EQ(soma[0]->name, "Soma");
  // A user function is also searchable with the "U_" prefix, which is how the lower-case query
  // finds Soma. Keys stand at the same positions as the symbols passed in.
  EXPECT_EQ(workspace_index::symbol_search_keys(soma)[0], "U_Soma");

  auto blank = workspace_index::query_symbols(index, "", 50);
  ASSERT_EQ(blank.size(), 50u);
  EXPECT_EQ(blank[0]->path, "f100.prw");
  EXPECT_EQ(blank[49]->path, "f149.prw");
  EXPECT_EQ(workspace_index::all_symbols(index).back()->path, "z.prw");
}

}  // namespace
