/*
 * Feeds small ADVPL sources to the linter and compares the report with text written out in full,
 * so position, severity, wording and order are all pinned at once. Most tests are tables: a row
 * holds a source and its two expected strings, and a shared helper runs the linter once and
 * renders the report for both comparisons. Larger generated sources check that run time does not
 * grow with the square of the input. The remaining tests call the internal helpers directly:
 * ordering, abbreviations, block names and line counting.
 */
#include "advpl-syntax/lint.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lint_internal.hpp"

namespace {

using advpl_syntax::BlockKind;
using advpl_syntax::Diagnostic;
using advpl_syntax::FoldRegion;
using advpl_syntax::LintReport;
using advpl_syntax::Severity;

// Diagnostics as "line:col-end_line:end_col label: message", one per line.
std::string diagnostics(const LintReport& report) {
  // Keeps the report's own order, so a comparison also fails when the right diagnostics come in
  // the wrong order. An empty report gives "", which is what the rows for accepted sources expect.
  std::string out;
  for (const Diagnostic& d : report.diagnostics) {
    // Lines and columns count from 1 and the end column is one past the last character. In `cNome
    // := "Ana` the quote is the tenth character, hence "1:10-1:11".
    out += std::to_string(d.line) + ":" + std::to_string(d.column) + "-" +
           std::to_string(d.end_line) + ":" + std::to_string(d.end_column) + " " +
           std::string(advpl_syntax::severity_label(d.severity)) + ": " + d.message + "\n";
  }
  return out;
}

// Fold regions as "kind start-end" separated by blanks.
std::string folds(const LintReport& report) {
  std::string out;
  for (const FoldRegion& f : report.folds) {
    // The blank goes between regions only, so a single fold has no trailing blank and no folds
    // give "".
    if (!out.empty()) out += ' ';
    out += std::string(f.kind) + " " + std::to_string(f.start_line) + "-" +
           std::to_string(f.end_line);
  }
  return out;
}

// The views point at string literals, which live as long as the program. A row built from a
// temporary std::string would be left dangling once the table is initialised.
struct Case {
  std::string_view name, src, want_diagnostics, want_folds;
  // Last and defaulted, so that rows can leave it out and only those that need the other mode end
  // in `true`.
  bool tlpp = false;
};

// Uses EXPECT rather than ASSERT, so a wrong diagnostic text does not hide a wrong fold text, and
// the calling loop goes on to the next row.
void check(const Case& c) {
  // The rows share the same two assertion lines, so without the trace a failure would not tell
  // which row it came from.
  SCOPED_TRACE(c.name);
  LintReport report = advpl_syntax::lint(c.src, c.tlpp);
  EXPECT_EQ(diagnostics(report), c.want_diagnostics);
  EXPECT_EQ(folds(report), c.want_folds);
}

TEST(Lint, CommentsStringsAndDuplicates) {
  const Case cases[] = {
      {"empty", "", "", ""},
      {"unclosed comment over lines", "/* a\nb",
       "1:1-1:3 aviso: Comentário /* sem */ — vai até o fim do arquivo.\n", "comment 1-2"},
      {"closed comment on one line", "x := 1 /* nota */", "", ""},
      {"slash star slash", "/*/", "1:1-1:3 aviso: Comentário /* sem */ — vai até o fim do arquivo.\n",
       ""},
      {"shortest closed comment", "/**/", "", ""},
      {"closed comment over lines", "x\ny\n/* a\nb\nc\nd\ne */", "", "comment 3-7"},
      {"unclosed double quote", "cNome := \"Ana",
       "1:10-1:11 dica: String sem \" de fechamento: o compilador fecha no fim da linha.\n", ""},
      {"unclosed single quote", "cNome := 'Ana",
       "1:10-1:11 dica: String sem ' de fechamento: o compilador fecha no fim da linha.\n", ""},
      {"lone quote", "x := '", "1:6-1:7 dica: String sem ' de fechamento: o compilador fecha no fim da linha.\n",
       ""},
      {"doubled quote at line end counts as closed", "x := \"ab\"\"\ny", "", ""},
      {"strings inside sql are not checked", "BeginSql alias T1\nWHERE X = 'a\nEndSql", "", ""},
      {"string in the endsql statement is checked", "BeginSql alias T1\nWHERE X = 'a\nEndSql 'b",
       "3:8-3:9 dica: String sem ' de fechamento: o compilador fecha no fim da linha.\n", ""},
      {"begin sql form", "Begin Sql\n'a\nEnd Sql\n'b",
       "4:1-4:2 dica: String sem ' de fechamento: o compilador fecha no fim da linha.\n", ""},
      {"duplicate static", "Static Function Foo()\nReturn\n\n\n\n\n\n\nStatic Function FOO()\nReturn",
       "9:17-9:20 erro: Função FOO já declarada na linha 1.\n", "function 1-2 function 9-10"},
      {"user and static differ", "User Function Foo()\nStatic Function Foo()", "", ""},
      {"user and U_ collide", "User Function Foo()\nFunction U_Foo()",
       "2:10-2:15 erro: Função U_Foo já declarada na linha 1.\n", ""},
      {"user key ignores case and leading blanks", "  \tuSeR Function Foo()\nFunction u_foo()",
       "2:10-2:15 erro: Função u_foo já declarada na linha 1.\n", ""},
      {"three declarations name the first", "Function A()\nFunction A()\nFunction a()",
       "2:10-2:11 erro: Função A já declarada na linha 1.\n"
       "3:10-3:11 erro: Função a já declarada na linha 1.\n",
       ""},
      // The "U_" key looks at the line of the name, not of its keyword.
      {"name on the line after its keyword", "Function\nUserX()\nFunction UserX()", "",
       "function 1-2"},
      {"two declarations on one user line", "User Function A(); Function A()",
       "1:29-1:30 erro: Função A já declarada na linha 1.\n", ""},
      {"ideographic space and CR LF before user",
       "\xE3\x80\x80User Function A()\r\nFunction U_A()\r\n",
       "2:10-2:13 erro: Função U_A já declarada na linha 1.\n", ""},
      {"methods are not compared", "Method New() Class A\nMethod New() Class B", "", ""},
      {"function on a directive line is ignored",
       "#xcommand FOO => ;\nFunction Bar()\nFunction Bar()", "", ""},
      {"name with accents counts characters", "Function Ação()\nFunction ação()",
       "2:10-2:14 erro: Função ação já declarada na linha 1.\n", ""},
  };
  for (const Case& c : cases) check(c);
}

// A block fold ends on the line before its closer: `If x`, `y`, `EndIf` gives 1-2, and opener and
// closer on one line give none. A closer whose kind is open further down pops and reports the
// blocks above it, as Next does with an If inside a For. A closer whose kind is not open pops
// nothing, so While with EndIf yields two errors. `If(` is taken as a call when a comma stands at
// bracket depth one and nothing follows the closing bracket; `If(Max(a, b) > 0)` has its comma at
// depth two and opens a block.
TEST(Lint, BlockPairing) {
  const Case cases[] = {
      {"if endif", "If x\nEndIf", "", "block 1-1"},
      {"if with a line between", "If x\ny\nEndIf", "", "block 1-2"},
      {"if endif on one line", "If x ; EndIf", "", ""},
      {"stray endif", "EndIf", "1:1-1:6 erro: EndIf sem bloco aberto.\n", ""},
      {"stray endif as written", "endif", "1:1-1:6 erro: endif sem bloco aberto.\n", ""},
      {"wrong closer",
       "While x\nEndIf",
       "1:1-1:6 erro: While aberto aqui não foi fechado (falta EndDo).\n"
       "2:1-2:6 erro: EndIf não fecha nenhum bloco aberto (o último aberto é While na linha 1, "
       "que pede EndDo).\n",
       ""},
      {"next closes the for above an if", "For i := 1 To 3\nIf x\nNext",
       "2:1-2:3 erro: If aberto aqui não foi fechado (falta EndIf).\n", "block 1-2"},
      {"do while by enddo", "Do While x\nEndDo", "", "block 1-1"},
      {"do while by endd", "Do While x\nEndD", "", "block 1-1"},
      {"do while by endwhile", "Do While x\nEndWhile", "", "block 1-1"},
      {"do while by end", "Do While x\nEnd", "", "block 1-1"},
      {"do while by end do", "Do While x\nEnd Do", "", "block 1-1"},
      {"do while spans only do", "  Do While x",
       "1:3-1:5 erro: While aberto aqui não foi fechado (falta EndDo).\n", ""},
      {"do case by endc", "Do Case\nEndC", "", "block 1-1"},
      {"endcl closes a class", "Class A\nEndCl", "", "block 1-1"},
      {"endc does not close a class", "Class A\nEndC",
       "1:1-1:6 erro: Class aberto aqui não foi fechado (falta EndClass).\n"
       "2:1-2:5 erro: EndC não fecha nenhum bloco aberto (o último aberto é Class na linha 1, que "
       "pede EndClass).\n",
       ""},
      {"endi closes an if", "If x\nEndI", "", "block 1-1"},
      {"endint closes an interface", "Interface I\nEndInt", "", "block 1-1"},
      {"begin sequ", "Begin Sequ\nEnd Sequence", "", "block 1-1"},
      {"BEGIN SEQUENCE by end sequ", "BEGIN SEQUENCE\nEnd Sequ", "", "block 1-1"},
      {"begin sequence by end", "Begin Sequence\nEnd", "", "block 1-1"},
      {"begin sequence by endsequence", "Begin Sequence\nEndSequence", "", "block 1-1"},
      {"begin seq opens nothing", "Begin Seq\nEnd Seq", "", ""},
      {"transaction opens and closes nothing", "Begin Transaction\nEnd Transaction", "", ""},
      {"end transaction leaves the sequence open", "Begin Sequence\nEnd Transaction",
       "1:1-1:6 erro: Begin Sequence aberto aqui não foi fechado (falta End Sequence).\n", ""},
      {"end class only closes a class", "Class A\nEnd If",
       "1:1-1:6 erro: Class aberto aqui não foi fechado (falta EndClass).\n"
       "2:1-2:4 erro: End não fecha nenhum bloco aberto (o último aberto é Class na linha 1, que "
       "pede EndClass).\n",
       ""},
      {"end class", "If x\nClass A\nEnd Class\nEndIf", "", "block 1-3 block 2-2"},
      {"end dash if", "If x\nEnd - If", "", "block 1-1"},
      {"end dash alone", "If x\nEnd -", "", "block 1-1"},
      {"else without if", "Else", "1:1-1:5 erro: Else fora de If.\n", ""},
      {"elseif without if", "  ElseIf x", "1:3-1:9 erro: ElseIf fora de If.\n", ""},
      {"else with an if further down", "If a\nFor i := 1 To 2\nElse",
       "1:1-1:3 erro: If aberto aqui não foi fechado (falta EndIf).\n"
       "2:1-2:4 erro: For aberto aqui não foi fechado (falta Next).\n",
       ""},
      {"inline ifs", "x := 1\nIf(lOk, 1, 2)\nIf(Len(a) > 0, 1, 2)", "", ""},
      {"if with brackets opens", "If (lOk)\nEndIf\nIf(lOk)\nEndIf", "", "block 1-1 block 3-3"},
      {"inline if followed by more opens", "If(lA, 1, 2) == 1\nEndIf", "", "block 1-1"},
      {"comma at depth two opens", "If(Max(a, b) > 0)\nEndIf", "", "block 1-1"},
      {"unbalanced inline if opens", "If(a, (b)",
       "1:1-1:3 erro: If aberto aqui não foi fechado (falta EndIf).\n", ""},
      {"routine start reports open blocks", "Function A()\nIf x\nReturn\nFunction B()",
       "2:1-2:3 erro: If aberto aqui não foi fechado (falta EndIf).\n", "function 1-3"},
      {"endfunction closes the routine", "Function A()\nReturn\nEndFunction", "",
       "function 1-3"},
      {"class body methods start nothing", "Class Foo\nMethod New()\nEndClass\nMethod New() Class Foo",
       "", "block 1-2"},
      {"modifier method starts a routine in a class",
       "Class Foo\nProtected Method New()\nEndClass",
       "1:1-1:6 erro: Class aberto aqui não foi fechado (falta EndClass).\n"
       "3:1-3:9 erro: EndClass sem bloco aberto.\n",
       "function 2-3"},
      {"public method in a class starts nothing", "Class Foo\nPublic Method New()\nEndClass", "",
       "block 1-2"},
      {"user class", "User Class Foo",
       "1:1-1:5 erro: Class aberto aqui não foi fechado (falta EndClass).\n", ""},
      {"static class", "Static Class Foo\nEndClass", "", "block 1-1"},
      {"interface does not shield a method", "Interface IFoo\nMethod Bar()",
       "1:1-1:10 erro: Interface aberto aqui não foi fechado (falta EndInterface).\n", ""},
      {"sql statements are not paired", "BeginSql alias T\nIf x\nEndSql", "", ""},
      {"endsql closes nothing", "EndSql", "", ""},
      {"directives are skipped", "#ifdef TOP\nx := 1\n#endif", "", ""},
      {"try pairs without tlpp", "Try\nEndTry", "", "block 1-1"},
      {"try pairs with tlpp", "Try\nEndTry", "", "block 1-1", true},
      {"property", "Property P\nEndProperty", "", "block 1-1", true},
      {"routine fold ends at the last handled line", "Function A()\nx := 1\ny := 2\n\n\n", "",
       "function 1-3"},
      {"routine fold before sql skip keeps last line",
       "Function A()\nx := 1\nBeginSql\nselect\nFunction B()", "", "function 1-2"},
      {"endsql moves the last line", "Function A()\nBeginSql\nselect\nEndSql\nFunction B()", "",
       "function 1-4"},
  };
  // Functions fold only when they cover at least two lines, unlike blocks, where "block 1-1" is
  // valid. That is why a one-line routine at the end of a row has no fold in the expected text.
  for (const Case& c : cases) check(c);
}

TEST(Lint, BlockPairingAfterPopsAndRoutineStarts) {
  // Blocks popped on the way to a closer, by a routine start or by the closer itself no longer
  // count as open for a later closer or ELSE.
  const Case cases[] = {
      {"closer found below two others", "If a\nWhile b\nFor c\nEndIf",
       "2:1-2:6 erro: While aberto aqui não foi fechado (falta EndDo).\n"
       "3:1-3:4 erro: For aberto aqui não foi fechado (falta Next).\n",
       "block 1-3"},
      {"routine start empties the stack", "Function A()\nIf a\nFunction B()\nEndIf",
       "2:1-2:3 erro: If aberto aqui não foi fechado (falta EndIf).\n"
       "4:1-4:6 erro: EndIf sem bloco aberto.\n",
       "function 1-2 function 3-4"},
      {"else after a routine start", "If a\nFunction B()\nElse",
       "1:1-1:3 erro: If aberto aqui não foi fechado (falta EndIf).\n"
       "3:1-3:5 erro: Else fora de If.\n",
       "function 2-3"},
      {"else after the if closed", "If a\nEndIf\nElse", "3:1-3:5 erro: Else fora de If.\n",
       "block 1-1"},
      {"second enddo finds nothing", "If a\nWhile b\nEndDo\nEndIf\nEndDo",
       "5:1-5:6 erro: EndDo sem bloco aberto.\n", "block 1-3 block 2-2"},
      {"endfunction leaves the blocks open", "While a\nIf b\nEndFunction\nEndDo",
       "2:1-2:3 erro: If aberto aqui não foi fechado (falta EndIf).\n", "block 1-3"},
      {"end closes the nearest block", "Do Case\nIf a\nEnd\nEnd", "", "block 1-3 block 2-2"},
      {"if popped by end class", "Class A\nIf a\nEnd Class\nElse",
       "2:1-2:3 erro: If aberto aqui não foi fechado (falta EndIf).\n"
       "4:1-4:5 erro: Else fora de If.\n",
       "block 1-2"},
      {"class popped by endif", "If a\nClass A\nEndIf\nEndClass",
       "2:1-2:6 erro: Class aberto aqui não foi fechado (falta EndClass).\n"
       "4:1-4:9 erro: EndClass sem bloco aberto.\n",
       "block 1-2"},
      {"two popped by endtry", "Try\nBegin Sequence\nInterface I\nEndTry\nEndInterface",
       "2:1-2:6 erro: Begin Sequence aberto aqui não foi fechado (falta End Sequence).\n"
       "3:1-3:10 erro: Interface aberto aqui não foi fechado (falta EndInterface).\n"
       "5:1-5:13 erro: EndInterface sem bloco aberto.\n",
       "block 1-3"},
      {"while popped by endproperty", "Property P\nWhile x\nEndProperty\nEndDo",
       "2:1-2:6 erro: While aberto aqui não foi fechado (falta EndDo).\n"
       "4:1-4:6 erro: EndDo sem bloco aberto.\n",
       "block 1-2"},
      {"if popped by next", "For i := 1 To 2\nIf a\nNext\nElse\nEndIf",
       "2:1-2:3 erro: If aberto aqui não foi fechado (falta EndIf).\n"
       "4:1-4:5 erro: Else fora de If.\n"
       "5:1-5:6 erro: EndIf sem bloco aberto.\n",
       "block 1-2"},
  };
  for (const Case& c : cases) check(c);
}

// Correct results alone would not expose a slow search, so the sizes are chosen to make one
// visible in the run time. The expected numbers follow from the generated line layout; changing a
// loop shifts the lines below it.
TEST(Lint, BlockPairingIsLinearInTheOpenBlocks) {
  // Searching the whole stack for each closer or ELSE would take seconds here.
  constexpr std::size_t n = 100000;
  // Each EndDo meets n open Ifs and closes none of them.
  std::string closers;
  for (std::size_t i = 0; i < n; ++i) closers += "If x\n";
  for (std::size_t i = 0; i < n / 2; ++i) closers += "EndDo\n";
  for (std::size_t i = 0; i < n; ++i) closers += "EndIf\n";
  LintReport report = advpl_syntax::lint(closers, false);
  // Fatal on mismatch because front() and back() below are undefined on an empty vector. The count
  // also shows that the Ifs all stayed open until their EndIf, since a popped If would add a
  // diagnostic.
  ASSERT_EQ(report.diagnostics.size(), n / 2);
  EXPECT_EQ(report.diagnostics.front().line, n + 1);
  EXPECT_EQ(report.diagnostics.back().line, n + n / 2);
  // The text has n written out as 100000, so it must change together with the constant. The
  // innermost If is named, which is the one on line n.
  EXPECT_EQ(report.diagnostics.back().message,
            "EndDo não fecha nenhum bloco aberto (o último aberto é If na linha 100000, que pede "
            "EndIf).");
  ASSERT_EQ(report.folds.size(), n);
  EXPECT_EQ(report.folds.front().end_line, 2 * n + n / 2 - 1);

  // Each Else has its If on top of n loops.
  std::string elses;
  for (std::size_t i = 0; i < n; ++i) elses += "For i := 1 To 2\n";
  elses += "If x\n";
  for (std::size_t i = 0; i < n; ++i) elses += "Else\n";
  elses += "EndIf\n";
  for (std::size_t i = 0; i < n; ++i) elses += "Next\n";
  report = advpl_syntax::lint(elses, false);
  // Repeated Else lines for one If are accepted, so this source must give no diagnostics at all.
  EXPECT_TRUE(report.diagnostics.empty());
  // One fold for each loop and one for the If. An Else does not split the fold of its If.
  ASSERT_EQ(report.folds.size(), n + 1);
  EXPECT_EQ(report.folds.front().start_line, 1u);
  EXPECT_EQ(report.folds.front().end_line, 3 * n + 1);
  // Folds are ordered by start line, so the If, opened after the loops, comes last. It ends on the
  // last Else, the line before its EndIf.
  EXPECT_EQ(report.folds.back().start_line, n + 1);
  EXPECT_EQ(report.folds.back().end_line, 2 * n + 1);
}

TEST(Lint, ReportIsOrderedAcrossPasses) {
  // The string pass runs before the pairing, and the "comment" fold is found before the "block"
  // fold that starts earlier.
  std::string_view src = "If x\ny := 'a\n\n\n/* nota\n*/\nEndIf\nEndIf";
  LintReport report = advpl_syntax::lint(src, false);
  EXPECT_EQ(diagnostics(report),
            "2:6-2:7 dica: String sem ' de fechamento: o compilador fecha no fim da linha.\n"
            "8:1-8:6 erro: EndIf sem bloco aberto.\n");
  EXPECT_EQ(folds(report), "block 1-6 comment 5-6");
}

// Diagnostics sort by line, then column. Folds sort by start line, then by the later end first, so
// an enclosing region precedes those inside it. Entries equal in these keys keep their input
// order, which an unstable sort would not guarantee.
TEST(OrderReport, IsStableAndWidestFirst) {
  LintReport report;
  // Builds a range one character wide. Only the start position varies between the samples, so the
  // end cannot influence the order being tested.
  auto diag = [](std::string m, std::uint32_t line, std::uint32_t col) {
    return Diagnostic{std::move(m), line, col, line, col + 1, Severity::Error};
  };
  report.diagnostics = {diag("a", 5, 1), diag("b", 2, 7), diag("c", 2, 3), diag("d", 2, 3)};
  report.folds = {{"block", 4, 6}, {"function", 1, 20}, {"block", 4, 9}, {"comment", 4, 9}};
  advpl_syntax::order_report(report);
  std::string order;
  for (const Diagnostic& d : report.diagnostics) order += d.message;
  EXPECT_EQ(order, "cdba");
  EXPECT_EQ(folds(report), "function 1-20 block 4-9 comment 4-9 block 4-6");

  // A report without entries has to pass through the ordering unchanged.
  LintReport empty;
  advpl_syntax::order_report(empty);
  EXPECT_TRUE(empty.diagnostics.empty());
  EXPECT_TRUE(empty.folds.empty());
}

// The order of the word list is part of the behaviour. "ENDC" begins both ENDCASE and ENDCLASS and
// gives the first, so a class needs at least "ENDCL"; likewise "ENDI" gives ENDIF and "ENDIN"
// gives ENDINTERFACE. Moving entries in the list would change which blocks the short forms close.
TEST(ExpandAbbreviation, NeedsFourBytesAndTakesTheFirstMatch) {
  auto closing = advpl_syntax::closing_words();
  auto second = advpl_syntax::second_words();
  EXPECT_EQ(advpl_syntax::expand_abbreviation("ENDC", closing), "ENDCASE");
  EXPECT_EQ(advpl_syntax::expand_abbreviation("ENDCL", closing), "ENDCLASS");
  EXPECT_EQ(advpl_syntax::expand_abbreviation("ENDI", closing), "ENDIF");
  EXPECT_EQ(advpl_syntax::expand_abbreviation("ENDIN", closing), "ENDINTERFACE");
  EXPECT_EQ(advpl_syntax::expand_abbreviation("ENDDO", closing), "ENDDO");
  // Three bytes are too few to expand. A bare End still closes blocks in the pairing tables, so
  // the pairing handles it apart from this lookup.
  EXPECT_EQ(advpl_syntax::expand_abbreviation("END", closing), std::nullopt);
  EXPECT_EQ(advpl_syntax::expand_abbreviation("ENDX", closing), std::nullopt);
  // A word longer than the list entry is no abbreviation of it: the input must be a prefix of the
  // entry, not the reverse.
  EXPECT_EQ(advpl_syntax::expand_abbreviation("ENDIFX", closing), std::nullopt);
  EXPECT_EQ(advpl_syntax::expand_abbreviation("SEQU", second), "SEQUENCE");
  EXPECT_EQ(advpl_syntax::expand_abbreviation("TRAN", second), "TRANSACTION");
  // This limit is why `Begin Seq` opens nothing in the pairing table while `Begin Sequ` opens a
  // block.
  EXPECT_EQ(advpl_syntax::expand_abbreviation("SEQ", second), std::nullopt);
}

// These names end up in the messages, as in "falta End Sequence". The closer is not always "End"
// plus the opener: For is closed by Next.
TEST(BlockKindNames, OpenerAndCloser) {
  EXPECT_EQ(advpl_syntax::opener_name(BlockKind::DoCase), "Do Case");
  EXPECT_EQ(advpl_syntax::closer_name(BlockKind::BeginSequence), "End Sequence");
  EXPECT_EQ(advpl_syntax::closer_name(BlockKind::For), "Next");
  EXPECT_EQ(advpl_syntax::closer_name(BlockKind::Property), "EndProperty");
}

// A line feed ends a line and does not start another, so "a" and "a\n" both count 1 and "\n\n"
// counts 2. Empty text still counts as one line, so the result has a minimum of 1 here.
TEST(CountLines, FinalLineFeedOpensNoLine) {
  EXPECT_EQ(advpl_syntax::count_lines(""), 1u);
  EXPECT_EQ(advpl_syntax::count_lines("a"), 1u);
  EXPECT_EQ(advpl_syntax::count_lines("a\n"), 1u);
  EXPECT_EQ(advpl_syntax::count_lines("a\nb"), 2u);
  EXPECT_EQ(advpl_syntax::count_lines("\n\n"), 2u);
}

TEST(Lint, HostileInputFinishes) {
  std::string nested;
  // Nothing closes these blocks, so all of them are still on the stack when the text ends and each
  // must be reported there.
  for (int i = 0; i < 10000; ++i) nested += "If x\n";
  LintReport report = advpl_syntax::lint(nested, false);
  EXPECT_EQ(report.diagnostics.size(), 10000u);
  // The end of the text is reached with the innermost If on top, yet the report starts with an If
  // like any other, since the messages carry no line number for an unclosed opener.
  EXPECT_EQ(report.diagnostics.front().message, "If aberto aqui não foi fechado (falta EndIf).");

  // Holds a NUL, bytes that are not valid UTF-8, and a lead byte with nothing after it at the very
  // end, where a decoder could read past the text.
  static constexpr char raw[] = "x := \0\xFF\xFE '\x80 /* \xC3\n/* \xC3";
  // The explicit length keeps the bytes after the embedded NUL, where construction from the
  // pointer alone would stop. The minus one drops the terminator that the literal adds.
  std::string binary(raw, sizeof raw - 1);
  report = advpl_syntax::lint(binary, true);
  // Checks only that something is reported, without fixing how malformed bytes are counted in
  // columns.
  EXPECT_FALSE(report.diagnostics.empty());

  // Many declarations behind an unclosed "(" on one long line.
  std::string line;
  for (int i = 0; i < 50000; ++i) line += "Function a( ";
  report = advpl_syntax::lint(line, false);
  // All declarations share the name `a`, so every one after the first is a duplicate: 50000 - 1.
  EXPECT_EQ(report.diagnostics.size(), 49999u);
}

}  // namespace
