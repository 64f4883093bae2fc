// Undo as a user sees it: what one undo takes back (a run of typing, one
// command, a count of commands), where it leaves the cursor, and the
// "[Undos]" listing of list-undos with its kinds, positions, counts and data.
// Each undo case edits a file given on the command line, checks rows and
// the cursor after every step, saves with ^X^S and compares the file.

#include "steps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace screen {
namespace {

struct UndoCase {
  const char* name;
  std::string content;  // the file "text" at start
  std::vector<Step> steps;
  std::string file;   // "text" after ^X^S
  bool both = false;  // also run on the second terminal type
};

const std::vector<UndoCase>& undo_cases() {
  static const std::vector<UndoCase> cases = {
      // Three typed characters go in one step, back to where the typing
      // began.
      {"TypingIsOneStep",
       "hello\n",
       {{"^E", 0, "hello", {0, 5}}, {"abc", 0, "helloabc", {0, 8}}, {"^_", 0, "hello", {0, 5}}},
       "hello\n",
       true},
      // A motion ends the run: each undo takes back one run of typing, and
      // the last one takes the cursor back to where the first command began.
      {"MotionSplitsTyping",
       "hello\n",
       {{"^Eabc^Bde", 0, "helloabdec", {0, 9}},
        {"^_", 0, "helloabc", {0, 7}},
        {"^_", 0, "hello", {0, 5}},
        {"^_", 0, "hello", {0, 0}}},
       "hello\n"},
      // One typed character and one typed with a count of 5: one step.
      {"CountAfterOneCharacter",
       "hello\n",
       {{"^Ex^U5y", 0, "helloxyyyyy", {0, 11}}, {"^_", 0, "hello", {0, 5}}},
       "hello\n"},
      // The killed text comes back and the cursor returns to where the kill
      // started (not the end of the text put back).
      {"KillToEndOfLine",
       "abc def\nxyz\n",
       {{"^U4^F^K", 0, "abc ", {0, 4}}, {"^_", 0, "abc def", {0, 4}}, {"", 1, "xyz"}},
       "abc def\nxyz\n",
       true},
      // Over two line ends: the texts and the line breaks come back in order.
      {"KillLines",
       "abc\ndef\nghi\n",
       {{"^F^U2^K", 0, "aghi", {0, 1}}, {"^_", 0, "abc", {0, 1}}, {"", 1, "def"}, {"", 2, "ghi"}},
       "abc\ndef\nghi\n"},
      {"DeletePrevious", "abc\n", {{"^E^H", 0, "ab", {0, 2}}, {"^_", 0, "abc", {0, 3}}}, "abc\n"},
      {"Newline", "abc\n", {{"^F^M", 1, "bc", {1, 0}}, {"^_", 0, "abc", {0, 1}}, {"", 1, ""}}, "abc\n"},
      // Typing at the very end of the buffer starts a new last line; undo
      // removes the text and that line, so the file ends as it did.
      {"TypingAtEndOfBuffer", "q\n", {{"M->abc", 1, "abc", {1, 3}}, {"^_", 1, "", {1, 0}}, {"", 0, "q"}}, "q\n"},
      // The typing right after a line break goes in the same step.
      {"NewlineThenTyping", "ab\n", {{"^F^Mxy", 1, "xyb", {1, 2}}, {"^_", 0, "ab", {0, 1}}, {"", 1, ""}}, "ab\n"},
      // Both swapped characters return to their places in one step.
      {"Transpose", "abcd\n", {{"^F^F^T", 0, "acbd", {0, 2}}, {"^_", 0, "abcd"}}, "abcd\n"},
      {"CaseRegion", "Hello\n", {{"M- ^E^X^U", 0, "HELLO"}, {"^_", 0, "Hello"}}, "Hello\n"},
      {"Yank", "abc\nxyz\n", {{"^K^N^Y", 1, "abcxyz", {1, 3}}, {"^_", 1, "xyz", {1, 0}}}, "\nxyz\n"},
      // A count of 3 undoes three of the four deletions; one more undo the
      // fourth.
      {"CountOfThree",
       "abcd\n",
       {{"^D^D^D^D", 0, "", {0, 0}}, {"^U3^_", 0, "bcd"}, {"^_", 0, "abcd"}},
       "abcd\n"},
      // After a motion only, undo changes no text and takes the cursor
      // back to where the motion began.
      {"MotionOnly", "abc\n", {{"^F", 0, "abc", {0, 1}}, {"^_", 0, "abc", {0, 0}}, {"x", 0, "xabc"}}, "xabc\n"},
      // With an empty history undo does nothing and succeeds.
      {"EmptyHistory", "abc\n", {{"^_x", 0, "xabc", {0, 1}}}, "xabc\n"},
      // delete-undos forgets the history: the typing stays.
      {"DeleteUndos", "abc\n", {{"xyz", 0, "xyzabc"}, {"M-^U^_", 0, "xyzabc", {0, 3}}}, "xyzabc\n"},
  };
  return cases;
}

class Undo : public ::testing::TestWithParam<TermCasePair> {};

TEST_P(Undo, TakesBackOneStep) {
  const auto& [term, index] = GetParam();
  const UndoCase& c = undo_cases()[index];
  Session s(with_file(term, c.content));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  ASSERT_TRUE(run_steps(s, c.steps));
  EXPECT_TRUE(saved_as(s, c.file));
}

INSTANTIATE_TEST_SUITE_P(Undo, Undo, ::testing::ValuesIn(first_term_or_both(undo_cases())),
                         CaseName<undo_cases>());

// ---- list-undos ---------------------------------------------------------------------

const char* const HEADING = "           Line/Pos  REP   Type  Data";
const char* const UNDERLINE = "           --------  ---   ----  ----";
const std::string DASHES(42, '-');

// One line of the listing: the entry's number and line right-aligned in 7,
// "/", the offset and the count padded on the right to 6 and 3, the kind,
// two blanks and the data.
std::string entry(int number, int line, int offset, int count, const char* kind, const std::string& data = "") {
  char text[64];
  std::snprintf(text, sizeof text, "%7d %7d/%-6d %-3d %s  ", number, line, offset, count, kind);
  return text + data;
}

struct ListCase {
  const char* name;
  std::string content;
  const char* keys;  // typed before ^XU
  std::vector<std::string> rows;  // the pop-up from row 0, before the dashes
  bool both = false;
};

const std::vector<ListCase>& list_cases() {
  static const std::vector<ListCase> cases = {
      // Five typed characters make one INSC entry that shows the first of
      // them; the CMND above it is the marker of list-undos itself. Written
      // out in full, so the columns are pinned down independently of entry().
      {"TypedCharacters",
       "hello\n",
       "abcde",
       {HEADING, UNDERLINE, "      2       1/5      1   CMND", "      1       1/0      5   INSC  a"},
       true},
      // A kill to the end of the line, then of the line end: CPOS markers,
      // the text as DSTR, the line end as DELC shown as ^M; only one CMND
      // before the first kill, since the motion's marker is still the newest.
      {"KillsOfTextAndLineEnd",
       "abc def\nxyz\n",
       "^U4^F^K^K",
       {HEADING, UNDERLINE, entry(7, 1, 4, 1, "CMND"), entry(6, 1, 4, 1, "DELC", "^M"), entry(5, 1, 4, 0, "CPOS"),
        entry(4, 1, 4, 1, "CMND"), entry(3, 1, 4, 3, "DSTR", "\"def\""), entry(2, 1, 4, 0, "CPOS"),
        entry(1, 1, 0, 1, "CMND")}},
      // Deleted text of 18 characters is shown whole, of 19 cut after 19
      // with a "+".
      {"LongTextIsCut",
       "abcdefghijklmnopqr\nabcdefghijklmnopqrs\n",
       "^K^N^K",
       {HEADING, UNDERLINE, entry(7, 2, 0, 1, "CMND"), entry(6, 2, 0, 19, "DSTR", "\"abcdefghijklmnopqrs+\""),
        entry(5, 2, 0, 0, "CPOS"), entry(4, 1, 0, 1, "CMND"), entry(3, 1, 0, 18, "DSTR", "\"abcdefghijklmnopqr\""),
        entry(2, 1, 0, 0, "CPOS"), entry(1, 1, 0, 1, "CMND")}},
      // Line numbers of two digits stay right-aligned; a backward deletion
      // is recorded at the start of the deleted text, its CPOS where the
      // cursor was.
      {"BackwardDeleteOnLineTen",
       "l1\nl2\nl3\nl4\nl5\nl6\nl7\nl8\nl9\nl10\n",
       "^U9^N^E^H",
       {HEADING, UNDERLINE, entry(4, 10, 2, 1, "CMND"), entry(3, 10, 2, 1, "DSTR", "\"0\""),
        entry(2, 10, 3, 0, "CPOS"), entry(1, 1, 0, 1, "CMND")}},
      // A line break is an INSC of a carriage return, shown as ^M.
      {"NewlineShownAsControlKey",
       "ab\n",
       "^F^M",
       {HEADING, UNDERLINE, entry(3, 2, 0, 1, "CMND"), entry(2, 1, 1, 1, "INSC", "^M"), entry(1, 1, 0, 1, "CMND")}},
  };
  return cases;
}

::testing::AssertionResult shows_listing(Session& s, const std::vector<std::string>& rows) {
  for (size_t r = 0; r < rows.size(); ++r)
    if (!s.wait_row_is(static_cast<int>(r), rows[r]))
      return ::testing::AssertionFailure() << "row " << r << " should read \"" << rows[r] << "\"\n" << s.dump();
  if (!s.wait_row_is(static_cast<int>(rows.size()), DASHES))
    return ::testing::AssertionFailure() << "the listing should end after row " << rows.size() - 1 << "\n"
                                         << s.dump();
  return ::testing::AssertionSuccess();
}

class ListUndos : public ::testing::TestWithParam<TermCasePair> {};

TEST_P(ListUndos, ShowsTheHistoryNewestFirst) {
  const auto& [term, index] = GetParam();
  const ListCase& c = list_cases()[index];
  Session s(with_file(term, c.content));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  s.keys(c.keys);
  s.keys("^XU");
  EXPECT_TRUE(shows_listing(s, c.rows));
  // A space ends the pop-up and the window comes back.
  s.keys(" ");
  EXPECT_TRUE(s.wait_row(MODE_ROW, " text ")) << s.dump();
  EXPECT_TRUE(s.wait_for([&] { return s.row_trimmed(1) != UNDERLINE; })) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(ListUndos, ListUndos, ::testing::ValuesIn(first_term_or_both(list_cases())),
                         CaseName<list_cases>());

// ---- the blanks the C-mode helpers delete ---------------------------------------------

// In CMODE, "#" after blanks, "}" after blanks and a line break after blanks
// delete a run of blanks before the cursor: in one deletion, however long
// the run (one DSTR of the whole run and one CPOS where the cursor was), and
// one undo puts the run and the cursor back.
struct BlankRunCase {
  const char* name;
  std::string content;
  const char* keys;  // typed with CMODE on
  int row;           // the row the keys change
  std::string after;  // what it reads then
  std::vector<std::string> rows;  // the listing of ^XU, before the dashes
  Cursor restored;  // the cursor after one undo
};

// The first 19 characters of a deleted run of spaces as list-undos shows them.
const std::string SPACES_SHOWN = "\"" + std::string(19, ' ') + "+\"";

const std::vector<BlankRunCase>& blank_run_cases() {
  static const std::vector<BlankRunCase> cases = {
      {"PoundAfterBlanks",
       std::string(3000, ' ') + "\t\n",
       "^E#",
       0,
       "#",
       {HEADING, UNDERLINE, entry(5, 1, 1, 1, "CMND"), entry(4, 1, 0, 1, "INSC", "#"),
        entry(3, 1, 0, 3001, "DSTR", SPACES_SHOWN), entry(2, 1, 3001, 0, "CPOS"), entry(1, 1, 0, 1, "CMND")},
       {0, 78}},
      // Back to the column of the line with the matching "{" (4): the
      // blanks past it go, the four before it stay.
      {"CloseBraceAfterBlanks",
       "    {\n" + std::string(3000, ' ') + "\t\n",
       "^N^E}",
       1,
       "    }",
       {HEADING, UNDERLINE, entry(5, 2, 5, 1, "CMND"), entry(4, 2, 4, 1, "INSC", "}"),
        entry(3, 2, 4, 2997, "DSTR", SPACES_SHOWN), entry(2, 2, 3001, 0, "CPOS"), entry(1, 1, 0, 1, "CMND")},
       {1, 78}},
      // A line break after blanks in the middle of a line: the blanks go,
      // the text after them starts the new line.
      {"NewlineAfterBlanks",
       "x" + std::string(3000, ' ') + "\ty\n",
       "^E^B^M",
       1,
       "y",
       {HEADING, UNDERLINE, entry(5, 2, 0, 1, "CMND"), entry(4, 1, 1, 1, "INSC", "^M"),
        entry(3, 1, 1, 3001, "DSTR", SPACES_SHOWN), entry(2, 1, 3002, 0, "CPOS"), entry(1, 1, 0, 1, "CMND")},
       {0, 78}},
  };
  return cases;
}

class BlankRun : public ::testing::TestWithParam<TermCase> {};

TEST_P(BlankRun, GoesInOneDeletionAndComesBackInOneUndo) {
  const auto& [term, index] = GetParam();
  const BlankRunCase& c = blank_run_cases()[index];
  Session s(with_file(term, c.content));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  s.keys("^XM");
  ASSERT_TRUE(s.wait_message("Mode to add:")) << s.dump();
  s.type("cmode\r");
  ASSERT_TRUE(s.wait_row(MODE_ROW, "(CMODE)")) << s.dump();
  s.keys(c.keys);
  ASSERT_TRUE(s.wait_row_is(c.row, c.after)) << s.dump();
  s.keys("^XU");
  EXPECT_TRUE(shows_listing(s, c.rows));
  s.keys(" ");
  ASSERT_TRUE(s.wait_row_is(c.row, c.after)) << s.dump();
  s.keys("^_");
  // The whole run is back, and the cursor after it (the window scrolled
  // sideways to show it).
  ASSERT_TRUE(s.wait_cursor(c.restored)) << s.dump();
  EXPECT_TRUE(saved_as(s, c.content));
}

INSTANTIATE_TEST_SUITE_P(CMode, BlankRun, every_term_and_case(blank_run_cases().size()),
                         CaseName<blank_run_cases>());

// transpose-characters records one REPC per replaced character, each at its
// own position with the old character; the order of the two is free.
TEST(ListUndosTranspose, TwoReplacementsAtTheirPositions) {
  Session s(with_file("xterm", "abc\nxy\n"));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  s.keys("^N^E^T");
  ASSERT_TRUE(s.wait_row_is(1, "yx")) << s.dump();
  s.keys("^XU");
  ASSERT_TRUE(s.wait_row_is(0, HEADING)) << s.dump();
  ASSERT_TRUE(s.wait_row_is(2, entry(4, 2, 2, 1, "CMND"))) << s.dump();
  std::string x = entry(0, 2, 0, 1, "REPC", "x").substr(7);
  std::string y = entry(0, 2, 1, 1, "REPC", "y").substr(7);
  std::string first = s.row_trimmed(3), second = s.row_trimmed(4);
  bool in_order = first == "      3" + y && second == "      2" + x;
  bool reversed = first == "      3" + x && second == "      2" + y;
  EXPECT_TRUE(in_order || reversed) << s.dump();
  EXPECT_TRUE(s.wait_row_is(5, entry(1, 1, 0, 1, "CMND"))) << s.dump();
  EXPECT_TRUE(s.wait_row_is(6, DASHES)) << s.dump();
}

}  // namespace
}  // namespace screen
