// Character and line commands as a user sees them: each case edits a file
// given on the command line, checks the screen and the cursor, saves with
// ^X^S and checks the file on disk (which tells a tab from blanks).

#include "steps.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace screen {
namespace {

// Saves the buffer and waits until the file holds `want`. It does not wait
// for "[Wrote": a case that leaves the text as it was is not written.
bool file_holds_after_save(Session& s, const std::string& want) {
  s.keys("^X^S");
  return s.wait_for([&] { return s.read_file("text") == want; });
}

// {file content, keys typed, first text row (nullptr: not checked), the
// cursor afterwards (ANY_CURSOR: not checked), the file after saving}.
struct EditCase {
  const char* name;
  std::string content;
  const char* keys;
  const char* row0;
  Cursor cursor;
  std::string file;
};

const std::vector<EditCase>& edit_cases() {
  static const std::vector<EditCase> cases = {
      // transpose-characters: at a line end the two characters before the
      // cursor, elsewhere the one before it with the one under it.
      {"TransposeAtEnd", "abc\n", "^E^T", "acb", {0, 3}, "acb\n"},
      {"TransposeInside", "abcd\n", "^F^F^T", "acbd", {0, 2}, "acbd\n"},
      {"TransposeAtStartDoesNothing", "abc\n", "^T", "abc", {0, 0}, "abc\n"},
      // quote-character inserts the next key as it is, shown as ^A.
      {"QuoteControl", "", "x^Q^Ay", "x^Ay", {0, 4}, "x\x01y\n"},
      {"QuoteWithCount", "", "^U3^Q^B", "^B^B^B", {0, 6}, "\x02\x02\x02\n"},
      {"QuoteAbortKey", "", "^Q^G", "^G", {0, 2}, "\x07\n"},
      // A quoted function key is inserted as its key name.
      {"QuoteFunctionKey", "", "^QFNN", "FNN", {0, 3}, "FNN\n"},
      // A tab is shown as blanks up to column 8.
      {"Tab", "", "a^Ib", "a       b", {0, 9}, "a\tb\n"},
      {"TabAtStop", "", "abcdefgh^Ib", "abcdefgh        b", {0, 17}, "abcdefgh\tb\n"},
      // handle-tab with an argument sets $softtab; the tab key then
      // inserts blanks to the next multiple of it. 0 returns to tabs.
      {"SoftTab", "", "abcdef^U4^I^Ix", "abcdef  x", {0, 9}, "abcdef  x\n"},
      {"SoftTabOff", "", "^U4^I^U0^Ia^Ib", "a       b", {0, 9}, "a\tb\n"},
      // open-line leaves the cursor in front of the new line break(s).
      {"OpenLine", "abc\n", "^O", "", {0, 0}, "\nabc\n"},
      {"OpenLineCount", "abc\n", "^F^U2^O", "a", {0, 1}, "a\n\nbc\n"},
      {"Newline", "abc\n", "^F^M", "a", {1, 0}, "a\nbc\n"},
      // newline-and-indent copies the indentation as tabs and blanks.
      {"NewlineAndIndentBlanks", "    abc\n", "^E^Jx", "    abc", {1, 5}, "    abc\n    x\n"},
      {"NewlineAndIndentTab", "\t  abc\n", "^E^Jx", "          abc", {1, 11}, "\t  abc\n\t  x\n"},
      {"NewlineAndIndentMakesTabs", "            abc\n", "^E^Jx", "            abc", {1, 13},
       "            abc\n\t    x\n"},
      // delete-blank-lines keeps the line above the blank ones.
      {"DeleteBlankLinesOnBlank", "a\n\n\n\nb\n", "^N^N^X^O", "a", {1, 0}, "a\nb\n"},
      {"DeleteBlankLinesBelow", "a\n\n\n\nb\n", "^X^O", "a", {1, 0}, "a\nb\n"},
      {"DeleteBlankLinesAtTop", "\n\n\nb\n", "^X^O", "", {1, 0}, "\nb\n"},
      {"DeleteBlankLinesNone", "a\nb\n", "^X^O", "a", {0, 0}, "a\nb\n"},
      {"DeleteNext", "abc\n", "^D", "bc", {0, 0}, "bc\n"},
      {"DeletePrevious", "abc\n", "^E^U2^H", "a", {0, 1}, "a\n"},
      {"DeleteJoinsLines", "ab\ncd\n", "^E^D", "abcd", {0, 2}, "abcd\n"},
      // kill-to-end-of-line: the rest of the line, then its line end.
      {"KillRestOfLine", "abc def\nxyz\n", "^U3^F^K", "abc", {0, 3}, "abc\nxyz\n"},
      {"KillTwice", "abc def\nxyz\n", "^K^K", "xyz", {0, 0}, "xyz\n"},
      {"KillBeforeDot", "abc def\nxyz\n", "^U4^F^U0^K", "def", {0, 0}, "def\nxyz\n"},
      {"KillLines", "abc\ndef\nxyz\n", "^F^U2^K", "axyz", {0, 1}, "axyz\n"},
      // Past the end of the buffer nothing is killed.
      {"KillLinesPastEnd", "abc\ndef\n", "^N^U2^K", "abc", {1, 0}, "abc\ndef\n"},
      // detab-region, entab-region, trim-region over 3 lines from dot
      // (where the cursor ends is not checked).
      {"DetabLines", "\ta\n\tb\n\tc\nd\n", "^U3^X^D", "        a", ANY_CURSOR,
       "        a\n        b\n        c\nd\n"},
      // Without an argument: the lines the region touches (the mark on the
      // first line, dot at the start of the third: two lines).
      {"DetabRegion", "\ta\n\tb\n\tc\n", "M- ^N^N^X^D", "        a", ANY_CURSOR,
       "        a\n        b\n\tc\n"},
      {"EntabLines", "        a\n        b\n        c\n", "^U3^X^E", "        a", ANY_CURSOR, "\ta\n\tb\n\tc\n"},
      // Only blanks that reach a tab stop become a tab.
      {"EntabPartialRun", "a         b\n", "^U1^X^E", "a         b", ANY_CURSOR, "a\t  b\n"},
      {"TrimLines", "a  \nb\t\nc \nd \n", "^U3^X^T", "a", ANY_CURSOR, "a\nb\nc\nd \n"},
  };
  return cases;
}

class Editing : public ::testing::TestWithParam<TermCase> {};

TEST_P(Editing, ChangesTextAndFile) {
  const auto& [term, index] = GetParam();
  const EditCase& c = edit_cases()[index];
  Session s(with_file(term, c.content));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  s.keys(c.keys);
  if (c.row0) {
    EXPECT_TRUE(s.wait_row_is(0, c.row0)) << s.dump();
  }
  if (c.cursor != ANY_CURSOR) {
    EXPECT_TRUE(s.wait_cursor(c.cursor)) << s.dump();
  }
  // No complaint; a numeric argument's message stays until the next key.
  s.settle();
  EXPECT_TRUE(s.message().empty() || s.message().rfind("Arg:", 0) == 0) << s.dump();
  EXPECT_TRUE(file_holds_after_save(s, c.file))
      << "file: " << testing::PrintToString(s.read_file("text")) << "\n" << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Editing, Editing, every_term_and_case(edit_cases().size()), CaseName<edit_cases>());

// ---- C mode -------------------------------------------------------------------------

// Cases typed in a buffer with CMODE added through ^XM.
const std::vector<EditCase>& cmode_cases() {
  static const std::vector<EditCase> cases = {
      // After "{" a new line gets one more tab; the "}" alone on its line
      // goes back to the indentation of the line with the matching "{".
      {"BlockIndent", "", "if (x) {^My;^M}", "if (x) {", {2, 1}, "if (x) {\n\ty;\n}\n"},
      {"NestedBlock", "\tif (x) {\n", "^E^Mfoo;^M}", "        if (x) {", {2, 9}, "\tif (x) {\n\t\tfoo;\n\t}\n"},
      // Blanks before the cursor go; text moved to the new line is not
      // indented.
      {"NewlineInsideLine", "\tab cd\n", "^U4^F^M", "        ab", {1, 0}, "\tab\ncd\n"},
      {"NewlineKeepsIndent", "\tab\n", "^E^Mx", "        ab", {1, 9}, "\tab\n\tx\n"},
      // "}" after other text on the line is only inserted.
      {"BraceAfterText", "{\n", "^E^Mx}", "{", {1, 10}, "{\n\tx}\n"},
      // "#" goes to column 0 when only blanks precede it.
      {"Pound", "", "^I^I#if", "#if", {0, 3}, "#if\n"},
      // A closing fence is typed normally; the flash of the match leaves
      // the cursor after it.
      {"FenceTyped", "", "(a[b]c)", "(a[b]c)", {0, 7}, "(a[b]c)\n"},
  };
  return cases;
}

class CMode : public ::testing::TestWithParam<TermCase> {};

TEST_P(CMode, IndentsAndInserts) {
  const auto& [term, index] = GetParam();
  const EditCase& c = cmode_cases()[index];
  Session s(with_file(term, c.content));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  s.keys("^XM");
  ASSERT_TRUE(s.wait_message("Mode to add:")) << s.dump();
  s.type("cmode");
  s.keys("^M");
  ModeLine m;
  m.buffer = m.file = "text";
  m.modes = "CMODE";
  ASSERT_TRUE(s.wait_row_is(22, mode_line(m, 80))) << s.dump();
  s.keys(c.keys);
  if (c.row0) {
    EXPECT_TRUE(s.wait_row_is(0, c.row0)) << s.dump();
  }
  EXPECT_TRUE(s.wait_cursor(c.cursor)) << s.dump();
  EXPECT_TRUE(file_holds_after_save(s, c.file))
      << "file: " << testing::PrintToString(s.read_file("text")) << "\n" << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Editing, CMode, every_term_and_case(cmode_cases().size()), CaseName<cmode_cases>());

// ---- goto-matching-fence ------------------------------------------------------------

struct FenceCase {
  const char* name;
  const char* content;
  std::vector<CursorStep> steps;
};

const std::vector<FenceCase>& fence_cases() {
  static const std::vector<FenceCase> cases = {
      {"Parentheses", "a(b[c]d)e\n", {{"^F", {0, 1}}, {"M-^F", {0, 7}}, {"M-^F", {0, 1}}}},
      {"InnerBrackets", "a(b[c]d)e\n", {{"^F^F^F", {0, 3}}, {"M-^F", {0, 5}}, {"M-^F", {0, 3}}}},
      {"AcrossLines", "f(\n  x {\n  }\n)\n", {{"^F", {0, 1}}, {"M-^F", {3, 0}}, {"^P^P^E^B", {1, 4}}, {"M-^F", {2, 2}}}},
      // Not on a fence, or no match: a beep and the cursor stays.
      {"NotOnFence", "a(b)\n", {{"M-^F", {0, 0}}, {"^F", {0, 1}}}},
      {"Unmatched", "a(b\n", {{"^F", {0, 1}}, {"M-^F", {0, 1}}, {"^F", {0, 2}}}},
  };
  return cases;
}

class MatchingFence : public ::testing::TestWithParam<TermCase> {};

TEST_P(MatchingFence, MovesToTheMatch) {
  const auto& [term, index] = GetParam();
  const FenceCase& c = fence_cases()[index];
  Session s(with_file(term, c.content));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  ASSERT_TRUE(run_cursor_steps(s, c.steps));
  s.settle();
  EXPECT_EQ(s.cursor(), c.steps.back().cursor) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Editing, MatchingFence, every_term_and_case(fence_cases().size()),
                         CaseName<fence_cases>());

}  // namespace
}  // namespace screen
