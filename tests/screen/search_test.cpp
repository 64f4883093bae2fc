// Searching and replacing as a user sees it: literal search both ways,
// letter case, line ends in patterns, the prompts and their messages, MAGIC
// patterns and their errors, replace-string and query-replace with every
// answer and the take-back, undo, incremental search, -s on the command
// line, and the abort key stopping a long scan. Each case edits the file
// "text"; those that change it save it with ^X^S and compare it on disk.

#include "steps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace screen {
namespace {

// Text between backquotes is typed as it stands (a pattern holding "^"),
// the rest is editor key notation.
void send(Session& s, std::string_view keys) {
  bool literal = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= keys.size(); ++i) {
    if (i < keys.size() && keys[i] != '`') continue;
    std::string_view part = keys.substr(start, i - start);
    if (!part.empty()) literal ? s.type(part) : s.keys(part);
    literal = !literal;
    start = i + 1;
  }
}

::testing::AssertionResult run_search_steps(Session& s, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    send(s, step.keys);
    Step check = step;
    check.keys.clear();
    ::testing::AssertionResult result = run_step(s, check);
    if (!result) return ::testing::AssertionFailure() << "after " << step.keys << ": " << result.message();
  }
  return ::testing::AssertionSuccess();
}

struct SearchCase {
  const char* name;
  std::string content;  // the file "text" at start
  std::vector<Step> steps;
  std::string file{};  // "text" after ^X^S; empty: the text is not changed
  bool both = true;   // also on the second terminal type
};

const std::string MAGIC = "^XMmagic^M";

std::string ten(const std::string& piece) {
  std::string s;
  for (int i = 0; i < 10; ++i) s += piece;
  return s;
}

const std::vector<SearchCase>& search_cases() {
  static const std::vector<SearchCase> cases = {
      // ---- literal search -------------------------------------------------------
      // The prompt shows the terminator, then the last pattern as default;
      // an empty reply searches for it again; nothing left: "Not found".
      {"ForwardAgainAndNotFound",
       "one two\nthree two\n",
       {{"^S", -1, "", ANY_CURSOR, "Search <META>:"},
        {"two^[", -1, "", {0, 7}},
        {"^S", -1, "", ANY_CURSOR, "Search [two]<META>:"},
        {"^[", -1, "", {1, 9}},
        {"^S^[", -1, "", {1, 9}, "Not found"}}},
      {"Reverse", "abc abc\n", {{"^E^Rabc^[", -1, "", {0, 4}}, {"^R^[", -1, "", {0, 0}}}},
      // EXACT mode makes letter case count.
      {"ExactOnAndOff",
       "Foo x fOO\n",
       {{"^Sfoo^[", -1, "", {0, 3}},
        {"^XMexact^M^S^[", -1, "", {0, 3}, "Not found"},
        {"^X^Mexact^M^S^[", -1, "", {0, 9}}}},
      {"ReverseExactOnAndOff",
       "fOO x Foo\n",
       {{"^E^Rfoo^[", -1, "", {0, 6}},
        {"^XMexact^M^E^R^[", -1, "", {0, 9}, "Not found"},
        {"^X^Mexact^M^R^[", -1, "", {0, 6}}}},
      // A line end typed in the pattern (CTRL-J or Return) matches across
      // lines; the prompt shows it as <NL>.
      {"LineEndAsControlJ", "ab\ncd\n", {{"^Sb^Jc", -1, "", ANY_CURSOR, "Search <META>: b<NL>c"}, {"^[", -1, "", {1, 1}}}},
      {"LineEndAsReturn", "ab\ncd\n", {{"^Sb^Mc^[", -1, "", {1, 1}}}},
      {"CountFindsTheNth", "x\nx\nx\nx\n", {{"^U3^Sx^[", -1, "", {2, 1}}}},

      // ---- MAGIC patterns ---------------------------------------------------------
      {"AnyCharacter", "a-b axb\n", {{MAGIC + "^Sa.b^[", -1, "", {0, 3}}, {"^S^[", -1, "", {0, 7}}}},
      {"Closures",
       "ac abc abbc\n",
       {{MAGIC + "^Sab*c^[", -1, "", {0, 2}},
        {"^Sab+c^[", -1, "", {0, 6}},
        {"^Sab?c^[", -1, "", {0, 6}, "Not found"}}},
      {"Classes", "x1y2z\n", {{MAGIC + "^S[0-9]^[", -1, "", {0, 2}}, {"^S`[^0-9x]`^[", -1, "", {0, 3}}}},
      {"Anchors",
       "ab ab\nab\n",
       {{MAGIC + "^F^S`^ab`^[", -1, "", {1, 2}}, {"M-<^Sab$^[", -1, "", {0, 5}}}},
      {"WordEdges",
       "foo xfoo foox foo\n",
       {{MAGIC + "^S\\<foo\\>^[", -1, "", {0, 3}}, {"^S^[", -1, "", {0, 17}}}},
      // A pattern is refused with the compiler's message.
      {"EmptyClass", "a]\n", {{MAGIC + "^S[]a]^[", -1, "", {0, 0}, "%No characters in character class"}}},
      {"ClassNotEnded", "abc\n", {{MAGIC + "^S[abc^[", -1, "", {0, 0}, "%Character class not ended"}}},
      {"GroupNotEnded", "abc\n", {{MAGIC + "^S\\(a^[", -1, "", {0, 0}, "Group not ended"}}},
      {"TooManyGroups", "abc\n", {{MAGIC + "^S" + ten("\\(a\\)") + "^[", -1, "", {0, 0}, "Too many groups"}}},
      // Ten groups opened and none closed: the tenth is refused, then the
      // nine left open are.
      {"TenOpenGroups", "abc\n", {{MAGIC + "^S" + ten("\\(") + "^[", -1, "", {0, 0}, "Group not ended"}}},
      // Outside MAGIC mode the same characters are themselves.
      {"NotMagic", "a.b axb\n", {{"^Sa.b^[", -1, "", {0, 3}}, {"^S^[", -1, "", {0, 3}, "Not found"}}},

      // ---- replace-string ---------------------------------------------------------
      {"ReplaceWithCount",
       "a a a a\n",
       {{"^U2M-R", -1, "", ANY_CURSOR, "Replace <META>:"},
        {"a^[", -1, "", ANY_CURSOR, "with <META>:"},
        {"b^[", 0, "b b a a", ANY_CURSOR, "2 substitutions"}},
       "b b a a\n"},
      {"ReplaceAll", "one two one\ntwo one\n", {{"M-Rone^[1^[", -1, "", ANY_CURSOR, "3 substitutions"}}, "1 two 1\ntwo 1\n"},
      {"ReplaceGroups",
       "aab x ab\n",
       {{MAGIC + "M-R\\(a*\\)b^[", -1, "", ANY_CURSOR, "with <META>:"},
        {"[\\1]^[", 0, "[aa] x [a]", ANY_CURSOR, "2 substitutions"}},
       "[aa] x [a]\n"},
      {"ReplaceWholeMatch", "foo bar\n", {{MAGIC + "M-Ro+^[<&>^[", 0, "f<oo> bar", ANY_CURSOR, "1 substitutions"}}, "f<oo> bar\n"},
      {"ReplaceEmptyMatchStops",
       "abc\n",
       {{MAGIC + "M-Rx*^[-^[", 0, "-abc", ANY_CURSOR, "Empty string replaced, stopping."}},
       "-abc\n"},
      // An empty match right after a replacement is no new match.
      {"ReplaceClosureOnce", "aaa\n", {{MAGIC + "M-Ra*^[-^[", 0, "-", ANY_CURSOR, "1 substitutions"}}, "-\n"},
      // A match through the end of the buffer is the last one.
      {"ReplaceToTheEnd",
       "ab\ncd\n",
       {{MAGIC + "M-R`[^x]*`^[Z^[", 0, "Z", ANY_CURSOR, "1 substitutions"}},
       "Z\n"},
      // A pattern or a replacement of 128 characters is refused, not cut,
      // and nothing is replaced.
      {"PatternTooLong",
       "ab\n",
       {{"M-R" + std::string(128, 'a') + "^[", -1, "", {0, 0}, "Search string too long"},
        {"M-Rab^[" + std::string(128, 'b') + "^[", 0, "ab", {0, 0}, "Replacement string too long"}}},
      // One undo takes the whole replace-string back.
      {"UndoReplaceAll", "a a a\n", {{"M-Ra^[bb^[", 0, "bb bb bb"}, {"^_", 0, "a a a"}}, ""},

      // ---- query-replace ----------------------------------------------------------
      {"QueryYesNoRest",
       "a a a a a\n",
       {{"M-^Ra^[b^[", -1, "", {0, 0}, "Replace 'a' with 'b'?"},
        {"y", -1, "", {0, 2}},
        {"n", -1, "", {0, 4}},
        {"!", 0, "b a b b b", ANY_CURSOR, "4 substitutions"}},
       "b a b b b\n"},
      {"QueryLast", "a a a\n", {{"M-^Ra^[b^[y", -1, "", {0, 2}}, {"l", 0, "b b a", ANY_CURSOR, "2 substitutions"}}, "b b a\n"},
      // u puts the replaced text back exactly and asks about it again.
      {"QueryTakeBack",
       "a\tz\x01 b\tz\x01\n",
       {{"M-^R^Iz^A^[--^[", -1, "", {0, 1}},
        {"y", -1, "", {0, 5}},
        {"u", -1, "", {0, 1}},
        {"n", -1, "", {0, 13}},
        {"y", -1, "", ANY_CURSOR, "1 substitutions"}},
       "a\tz\x01 b--\n"},
      // A carriage return that is a byte of its line comes back as that
      // byte; u on the last line asks again.
      {"QueryTakeBackKeepsACarriageReturnByte",
       "xa\rb\nya\rb\n",
       {{"M-^Ra^J^[-^[", -1, "", {0, 1}},
        {"y", -1, "", {1, 1}},
        {"u", 0, "xa^Mb", {0, 1}},
        {"^G", 1, "ya^Mb", ANY_CURSOR, "Aborted!"}},
       "xa\rb\nya\rb\n"},
      // . goes back to where the command started.
      {"QueryAbortBack",
       "zz a a a\n",
       {{"^U3^FM-^Ra^[LONG^[y", -1, "", {0, 8}}, {"y", -1, "", {0, 13}}, {".", 0, "zz LONG LONG a", {0, 3}, "Aborted!"}},
       "zz LONG LONG a\n"},
      {"QueryAbort", "a a a\n", {{"M-^Ra^[b^[y", -1, "", {0, 2}}, {"^G", 0, "b a a", {0, 2}, "Aborted!"}}, "b a a\n"},
      // An arrow key is no answer: the answers are shown.
      {"QueryArrowIsNoAnswer",
       "a a\n",
       {{"M-^Ra^[b^[", -1, "", ANY_CURSOR, "Replace 'a' with 'b'?"},
        {"FNN", -1, "", ANY_CURSOR, "(Y)es, (N)o, (!)Do rest, (U)ndo last, (^G)Abort, (.)Abort back, (?)Help:"},
        {"y", -1, "", {0, 2}},
        {"n", -1, "", ANY_CURSOR, "1 substitutions"}},
       "b a\n"},
      // ? shows the answers and asks again.
      {"QueryHelp",
       "a a\n",
       {{"M-^Ra^[b^[?", -1, "", ANY_CURSOR, "(Y)es, (N)o, (!)Do rest, (U)ndo last, (^G)Abort, (.)Abort back, (?)Help:"},
        {"y", -1, "", {0, 2}},
        {"y", 0, "b b", ANY_CURSOR, "2 substitutions"}},
       "b b\n"},
      // Each query replacement is an undo step of its own.
      {"UndoQueryOneAtATime",
       "a a a\n",
       {{"M-^Ra^[b^[y", -1, "", {0, 2}}, {"y", -1, "", {0, 4}}, {"n", 0, "b b a"}, {"^_", 0, "b a a"}},
       ""},

      // ---- incremental search -----------------------------------------------------
      // Each key moves to the match; ^S finds the next; backspace takes the
      // last key back; escape ends the search where it is.
      {"IsearchTypingAndAgain",
       "fob foo bar foo\n",
       {{"^XS", -1, "", ANY_CURSOR, "ISearch: <META>:"},
        {"f", -1, "", {0, 1}},
        {"o", -1, "", {0, 2}},
        {"o", -1, "", {0, 7}},
        {"^S", -1, "", {0, 15}},
        {"^H", -1, "", {0, 7}},
        {"^H", -1, "", {0, 2}},
        {"^[", -1, "", {0, 2}, ""}}},
      {"IsearchAbortRestoresThePoint",
       "fob foo bar foo\n",
       {{"^F^XSba", -1, "", {0, 10}}, {"^G", -1, "", {0, 1}, "[search failed]"}}},
      // A motion key ends the search, then moves.
      {"IsearchMotionEnds", "fob foo bar foo\n", {{"^XSbar", -1, "", {0, 11}}, {"^F", -1, "", {0, 12}}}},
      // A prefixed key ends it too and runs whole.
      {"IsearchPrefixedKeyEnds",
       "fob foo bar foo\n",
       {{"^XSbar", -1, "", {0, 11}}, {"^X=", -1, "", {0, 11}, "Line 1/2 Col 11/15 Char 11/16 (68%) char = 0x20"}}},
      {"IsearchReverse", "fob foo bar foo\n", {{"^E^XRfoo", -1, "", {0, 12}}, {"^R", -1, "", {0, 4}}}},
      // ^R in a forward search turns it back: the match before the point.
      {"IsearchBothWays",
       "fob foo bar foo\n",
       {{"^XSfoo", -1, "", {0, 7}}, {"^S", -1, "", {0, 15}}, {"^R", -1, "", {0, 12}}, {"^R", -1, "", {0, 4}}}},
      // The next search offers the pattern; ^S takes it up.
      {"IsearchReusesThePattern",
       "fob foo bar foo\n",
       {{"^XSfoo^[", -1, "", {0, 7}}, {"^XS", -1, "", ANY_CURSOR, "ISearch: [foo]<META>:"}, {"^S", -1, "", {0, 15}}}},
  };
  return cases;
}

class Search : public ::testing::TestWithParam<TermCasePair> {};

TEST_P(Search, AsTheUserSeesIt) {
  const auto& [term, index] = GetParam();
  const SearchCase& c = search_cases()[index];
  Session s(with_file(term, c.content));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  ASSERT_TRUE(run_search_steps(s, c.steps));
  if (!c.file.empty()) {
    EXPECT_TRUE(saved_as(s, c.file));
  }
}

INSTANTIATE_TEST_SUITE_P(Search, Search, ::testing::ValuesIn(first_term_or_both(search_cases())),
                         CaseName<search_cases>());

class SearchOnEveryTerm : public EveryTerm {};

// The match is shown in reverse video.
TEST_P(SearchOnEveryTerm, TheMatchIsHighlighted) {
  Session s(with_file(GetParam(), "one two three\n"));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  send(s, "^Stwo^[");
  ASSERT_TRUE(s.wait_cursor({0, 7})) << s.dump();
  EXPECT_TRUE(s.wait_for([&] { return s.reverse(0, 4) && s.reverse(0, 6); })) << s.dump();
  EXPECT_FALSE(s.reverse(0, 3));
  EXPECT_FALSE(s.reverse(0, 7));
}

TEST_P(SearchOnEveryTerm, HuntWithoutAPatternSaysSo) {
  Session s(with_file(GetParam(), "abc\n"));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  ASSERT_TRUE(run_named(s, "hunt-forward"));
  EXPECT_TRUE(s.wait_message("No pattern set")) << s.dump();
  ASSERT_TRUE(run_named(s, "hunt-backward"));
  EXPECT_TRUE(s.wait_message("No pattern set")) << s.dump();
}

// $searchpnt, set in the start-up file, decides where a search leaves the
// cursor: forward after the match (0, 2) or on it (1); in reverse on it
// (0, 1) or after it (2).
TEST_P(SearchOnEveryTerm, WhereSearchpntLeavesTheCursor) {
  struct Case {
    int searchpnt;
    Cursor forward, reverse;
  } cases[] = {{0, {0, 6}, {0, 3}}, {1, {0, 3}, {0, 3}}, {2, {0, 6}, {0, 6}}};
  for (const Case& c : cases) {
    Options o = with_file(GetParam(), "xx abc yy abc\n");
    o.files.push_back({".tavikrc", "set $searchpnt " + std::to_string(c.searchpnt) + "\n"});
    Session s(o);
    ASSERT_TRUE(shows_text_file(s)) << s.dump();
    send(s, "^Sabc^[");
    EXPECT_TRUE(s.wait_cursor(c.forward)) << "$searchpnt " << c.searchpnt << "\n" << s.dump();
    send(s, "M-<^U7^F^Rabc^[");
    EXPECT_TRUE(s.wait_cursor(c.reverse)) << "$searchpnt " << c.searchpnt << "\n" << s.dump();
  }
}

// -s searches the first file from its start.
TEST_P(SearchOnEveryTerm, CommandLineSearch) {
  Options o = with_file(GetParam(), "one\ntwo three\nthree\n");
  o.args = {"-sthree", "text"};
  Session s(o);
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  EXPECT_TRUE(s.wait_cursor({1, 9})) << s.dump();
  send(s, "^S^[");
  EXPECT_TRUE(s.wait_cursor({2, 5})) << s.dump();
}

TEST_P(SearchOnEveryTerm, CommandLineSearchNotFoundOrTooLong) {
  {
    Options o = with_file(GetParam(), "one\n");
    o.args = {"-szz", "text"};
    Session s(o);
    ASSERT_TRUE(shows_text_file(s)) << s.dump();
    EXPECT_TRUE(s.wait_message("Not found")) << s.dump();
    EXPECT_TRUE(s.wait_cursor({0, 0})) << s.dump();
  }
  Options o = with_file(GetParam(), "one\n");
  o.args = {"-s" + std::string(128, 'o'), "text"};
  Session s(o);
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  EXPECT_TRUE(s.wait_message("Search string too long")) << s.dump();
  EXPECT_TRUE(s.wait_cursor({0, 0})) << s.dump();
}

// -s sets the search pattern even when a goto on the same command line
// keeps it from searching: the next search offers it.
TEST_P(SearchOnEveryTerm, CommandLineSearchAndGotoKeepThePattern) {
  Options o = with_file(GetParam(), "one\ntwo three\nthree\n");
  o.args = {"-sthree", "+2", "text"};
  Session s(o);
  ASSERT_TRUE(s.wait_message("[Can not search and goto at the same time!]")) << s.dump();
  EXPECT_TRUE(s.wait_cursor({0, 0})) << s.dump();
  send(s, "^S");
  EXPECT_TRUE(s.wait_message("Search [three]<META>:")) << s.dump();
  send(s, "^[");
  EXPECT_TRUE(s.wait_cursor({1, 9})) << s.dump();
}

// $sterm, set in the start-up file, is the key that ends the search and
// replacement prompts; with Return there, CTRL-J still types a line end.
TEST_P(SearchOnEveryTerm, SearchPromptsEndWithSterm) {
  Options o = with_file(GetParam(), "ab\ncd cd\n");
  o.files.push_back({".tavikrc", "set $sterm ^M\n"});
  Session s(o);
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  send(s, "^Sb^Jc");
  EXPECT_TRUE(s.wait_message("Search <NL>: b<NL>c")) << s.dump();
  send(s, "^M");
  EXPECT_TRUE(s.wait_cursor({1, 1})) << s.dump();
  send(s, "M-<M-Rcd^M");
  EXPECT_TRUE(s.wait_message("with <NL>:")) << s.dump();
  send(s, "x^M");
  EXPECT_TRUE(s.wait_message("2 substitutions")) << s.dump();
  EXPECT_TRUE(s.wait_row(1, "x x")) << s.dump();
}

// A search with heavy backtracking over a large buffer stops at CTRL-G,
// and the editor goes on.
TEST_P(SearchOnEveryTerm, TheAbortKeyStopsALongSearch) {
  std::string content;
  for (int i = 0; i < 40; ++i) content += std::string(2000, 'a') + "\n";
  Session s(with_file(GetParam(), content));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  send(s, MAGIC);
  ASSERT_TRUE(s.wait_row(MODE_ROW, "MAGIC")) << s.dump();
  send(s, "^Sa*a*a*b");
  ASSERT_TRUE(s.wait_message("Search <META>: a*a*a*b")) << s.dump();
  send(s, "^[");
  send(s, "^G");
  EXPECT_TRUE(s.wait_message("[Aborted]", 20000ms)) << s.dump();
  send(s, "x");
  EXPECT_TRUE(s.wait_row(0, "xaaa")) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Terms, SearchOnEveryTerm, ::testing::ValuesIn(TERMS), TermName());

}  // namespace
}  // namespace screen
