// Cursor motion as the screen shows it: the goal column of vertical
// motion, paging with overlap, marks, goto-line and buffer-position.

#include "steps.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace screen {
namespace {

struct StepsCase {
  const char* name;
  const char* content;
  std::vector<CursorStep> steps;
};

const std::vector<StepsCase>& steps_cases() {
  static const std::vector<StepsCase> cases = {
      // From column 12 onto a line of 3 characters and back onto a long
      // one: the goal column of the first vertical motion is kept.
      {"GoalColumnAcrossShortLine",
       "abcdefghijklmnop\nabc\nabcdefghijklmnop\n",
       {{"^U12^F", {0, 12}}, {"^N", {1, 3}}, {"^N", {2, 12}}, {"^P", {1, 3}}, {"^P", {0, 12}}}},
      // A horizontal motion in between sets a new goal column.
      {"GoalColumnResetByOtherMotion",
       "abcdefghijklmnop\nabc\nabcdefghijklmnop\n",
       {{"^U12^F", {0, 12}}, {"^N", {1, 3}}, {"^B", {1, 2}}, {"^N", {2, 2}}}},
      // A tab covers columns 0-7: a goal of 5 lands on the tab itself.
      {"GoalColumnOnTab", "abcdefgh\n\tx\nabcdefgh\n",
       {{"^U5^F", {0, 5}}, {"^N", {1, 0}}, {"^N", {2, 5}}}},
      // A goal inside a control character's two cells lands on it.
      {"GoalColumnOnControlCharacter", "abcdefgh\na\x01z\n",
       {{"^U2^F", {0, 2}}, {"^N", {1, 1}}, {"^F", {1, 3}}}},
      // next-line on the last line reaches the end of the buffer; one more
      // fails quietly and leaves the cursor there.
      {"NextLineToEndOfBuffer", "ab\ncd\n", {{"^N^N", {2, 0}}, {"^N", {2, 0}}}},
      {"PreviousLineAtTop", "ab\ncd\n", {{"^F^P", {0, 1}}}},
      // Character motion crosses line ends, a line end counting one.
      {"ForwardOverLineEnd", "ab\ncd\n", {{"^U3^F", {1, 0}}, {"^U-2^F", {0, 1}}}},
      {"BackwardOverLineEnd", "ab\ncd\n", {{"^N^B", {0, 2}}, {"^B^B^B", {0, 0}}}},
      {"LineEnds", "abc\n", {{"^E", {0, 3}}, {"^A", {0, 0}}}},
      // Marks: exchange-point-and-mark swaps dot and mark 0 each time.
      {"ExchangeWithMark", "abc\ndef\n",
       {{"^F", {0, 1}}, {"M- ", {0, 1}}, {"^N^E", {1, 3}}, {"^X^X", {0, 1}}, {"^X^X", {1, 3}}}},
      {"SetMarkWithDot", "abc\ndef\n", {{"^N^F", {1, 1}}, {"M-.", {1, 1}}, {"M-<", {0, 0}}, {"^X^X", {1, 1}}}},
      // Mark numbers are taken modulo 16: ^U17 sets mark 1.
      {"NumberedMarks", "abc\ndef\n",
       {{"^U17M- ", {0, 0}}, {"^N^E", {1, 3}}, {"^U1^X^X", {0, 0}}, {"M-<", {0, 0}}, {"^U1M-^G", {1, 3}}}},
  };
  return cases;
}

class Motion : public ::testing::TestWithParam<TermCase> {};

TEST_P(Motion, MovesTheCursor) {
  const auto& [term, index] = GetParam();
  const StepsCase& c = steps_cases()[index];
  Session s(with_file(term, c.content));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  ASSERT_TRUE(run_cursor_steps(s, c.steps));
  // Motion changes no text.
  s.settle();
  ModeLine m;
  m.buffer = m.file = "text";
  EXPECT_EQ(s.row(22), mode_line(m, 80)) << s.dump();
  EXPECT_EQ(s.cursor(), c.steps.back().cursor) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Motion, Motion, every_term_and_case(steps_cases().size()), CaseName<steps_cases>());

// {keys, the first text row afterwards}: paging through 60 numbered lines
// in a 22-row window. A page is 22 - $overlap (2) = 20 lines; the cursor
// goes to the new top line.
struct PageCase {
  const char* name;
  const char* keys;
  const char* row0;
};

const std::vector<PageCase>& page_cases() {
  static const std::vector<PageCase> cases = {
      {"NextPage", "^V", "line 21"},
      {"NextPageTwice", "^V^V", "line 41"},
      {"PreviousPage", "^V^V^Z", "line 21"},
      {"MetaPreviousPage", "^V^VM-V", "line 21"},
      {"PreviousPageStopsAtTop", "^V^Z^Z", "line 1"},
      // With an argument, a page is that many lines.
      {"NextPageLines", "^U5^V", "line 6"},
      {"NegativeIsOtherWay", "^V^U-3^V", "line 18"},
      {"PreviousPageLines", "^V^U7^Z", "line 14"},
  };
  return cases;
}

class Paging : public ::testing::TestWithParam<TermCase> {};

TEST_P(Paging, MovesWindowAndCursor) {
  const auto& [term, index] = GetParam();
  const PageCase& c = page_cases()[index];
  Session s(with_file(term, numbered_lines(60)));
  ASSERT_TRUE(wait_for_editor(s) && s.wait_row_is(0, "line 1")) << s.dump();
  s.keys(c.keys);
  ASSERT_TRUE(s.wait_row_is(0, c.row0)) << s.dump();
  EXPECT_TRUE(s.wait_cursor({0, 0})) << s.dump();
  s.settle();
  EXPECT_EQ(s.row_trimmed(0), c.row0) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Motion, Paging, every_term_and_case(page_cases().size()), CaseName<page_cases>());

class Marks : public ::testing::TestWithParam<std::string> {};

TEST_P(Marks, MessagesOfTheMarkCommands) {
  Session s(with_file(GetParam(), "abc\ndef\n"));
  ASSERT_TRUE(wait_for_editor(s) && s.wait_row_is(0, "abc")) << s.dump();
  s.keys("^X^X");
  EXPECT_TRUE(s.wait_message("No mark 0 in this window")) << s.dump();
  s.keys("M- ");
  EXPECT_TRUE(s.wait_message("[Mark 0 set]")) << s.dump();
  s.keys("^U17M- ");
  EXPECT_TRUE(s.wait_message("[Mark 1 set]")) << s.dump();
  s.keys("^U3^X^X");
  EXPECT_TRUE(s.wait_message("No mark 3 in this window")) << s.dump();
  s.keys("^X ");
  EXPECT_TRUE(s.wait_message("[Mark 0 removed]")) << s.dump();
  s.keys("^N^X^X");
  EXPECT_TRUE(s.wait_message("No mark 0 in this window")) << s.dump();
  EXPECT_TRUE(s.wait_cursor({1, 0})) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Motion, Marks, ::testing::ValuesIn(TERMS), TermName());

class GotoLine : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    session_ = std::make_unique<Session>(with_file(GetParam(), numbered_lines(60)));
    ASSERT_TRUE(wait_for_editor(*session_) && session_->wait_row_is(0, "line 1")) << session_->dump();
  }
  std::unique_ptr<Session> session_;
};

TEST_P(GotoLine, AsksForTheLine) {
  Session& s = *session_;
  s.keys("M-G");
  ASSERT_TRUE(s.wait_message("Line to GOTO:")) << s.dump();
  EXPECT_TRUE(s.wait_cursor({23, 14})) << s.dump();
  s.type("30");
  s.keys("^M");
  EXPECT_TRUE(s.wait_for([&] { return cursor_row(s) == "line 30" && s.cursor().col == 0; })) << s.dump();
  EXPECT_TRUE(s.wait_message("")) << s.dump();
}

TEST_P(GotoLine, ArgumentSkipsThePrompt) {
  Session& s = *session_;
  s.keys("^E^U5M-G");
  EXPECT_TRUE(s.wait_cursor({4, 0})) << s.dump();
  EXPECT_EQ(cursor_row(s), "line 5");
  s.settle();
  EXPECT_EQ(s.message(), "");
}

// A line beyond the last ends at the end of the buffer.
TEST_P(GotoLine, BeyondTheEnd) {
  Session& s = *session_;
  s.keys("M-G");
  ASSERT_TRUE(s.wait_message("Line to GOTO:")) << s.dump();
  s.type("100");
  s.keys("^M");
  EXPECT_TRUE(s.wait_for([&] { return s.cursor().row > 0 && s.row_trimmed(s.cursor().row - 1) == "line 60"; }))
      << s.dump();
}

// An empty reply counts as no answer: "[Aborted]", the cursor stays.
TEST_P(GotoLine, EmptyReplyAborts) {
  Session& s = *session_;
  s.keys("^N^N");
  ASSERT_TRUE(s.wait_cursor({2, 0})) << s.dump();
  s.keys("M-G");
  ASSERT_TRUE(s.wait_message("Line to GOTO:")) << s.dump();
  s.keys("^M");
  EXPECT_TRUE(s.wait_message("[Aborted]")) << s.dump();
  EXPECT_TRUE(s.wait_cursor({2, 0})) << s.dump();
}

// Line 0 is refused quietly.
TEST_P(GotoLine, ZeroIsRefused) {
  Session& s = *session_;
  s.keys("^N^N");
  ASSERT_TRUE(s.wait_cursor({2, 0})) << s.dump();
  s.keys("M-G");
  ASSERT_TRUE(s.wait_message("Line to GOTO:")) << s.dump();
  s.type("0");
  s.keys("^M");
  EXPECT_TRUE(s.wait_message("")) << s.dump();
  s.settle();
  EXPECT_EQ(s.cursor(), (Cursor{2, 0})) << s.dump();
}

// A number is taken whole or refused with a message, never cut to the
// prompt's 128 characters or wrapped past 32 bits into another line number;
// a refused one leaves the cursor where it was.
TEST_P(GotoLine, OverLongOrOverflowingNumbersAreRefused) {
  Session& s = *session_;
  struct Case {
    std::string typed;
    std::string message;  // empty: taken, to line 30
  };
  const std::vector<Case> cases = {
      {std::string(126, '0') + "30", ""},  // 128 characters: at the limit
      {std::string(127, '0') + "30", "Line number too long"},
      {std::string(300, '0') + "30", "Line number too long"},
      {"4294967326", "Line number too large"},  // 2^32 + 30
      {"2147483648", "Line number too large"},
      {"99999999999999999999", "Line number too large"},
      {"-4294967296", "Line number too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    s.keys("M-<^N^N");
    ASSERT_TRUE(s.wait_cursor({2, 0})) << s.dump();
    s.keys("M-G");
    ASSERT_TRUE(s.wait_message("Line to GOTO:")) << s.dump();
    s.type(c.typed);
    s.keys("^M");
    if (c.message.empty()) {
      EXPECT_TRUE(s.wait_for([&] { return cursor_row(s) == "line 30"; })) << s.dump();
      continue;
    }
    EXPECT_TRUE(s.wait_message(c.message)) << s.dump();
    EXPECT_TRUE(s.wait_cursor({2, 0})) << s.dump();
    EXPECT_EQ(cursor_row(s), "line 3");
  }
}

INSTANTIATE_TEST_SUITE_P(Motion, GotoLine, ::testing::ValuesIn(TERMS), TermName());

// {file content, keys, the message of buffer-position (^X=) afterwards}.
// Every line counts its characters plus one for the line end; the last
// line number is the end of the buffer. The character at dot is a signed
// byte in upper-case hexadecimal, 0xD at a line end.
struct PositionCase {
  const char* name;
  const char* content;
  const char* keys;
  const char* message;
};

const std::vector<PositionCase>& position_cases() {
  static const std::vector<PositionCase> cases = {
      {"EmptyBuffer", "", "", "Line 1/1 Col 0/0 Char 0/0 (0%) char = 0xD"},
      {"SecondLine", "abc\nde\n", "^N^F", "Line 2/3 Col 1/2 Char 5/7 (71%) char = 0x65"},
      {"EndOfLine", "abc\nde\n", "^E", "Line 1/3 Col 3/3 Char 3/7 (42%) char = 0xD"},
      {"EndOfBuffer", "abc\nde\n", "M->", "Line 3/3 Col 0/0 Char 7/7 (100%) char = 0xD"},
      // Columns count a tab to the next multiple of 8.
      {"Tab", "a\tb\n", "^F^F", "Line 1/2 Col 8/9 Char 2/4 (50%) char = 0x62"},
      {"ControlCharacter", "\x01z\n", "^F", "Line 1/2 Col 2/3 Char 1/3 (33%) char = 0x7A"},
      // A byte of 0x80 or more is its unsigned value.
      {"HighByte", "\xe9x\n", "", "Line 1/2 Col 0/2 Char 0/3 (0%) char = 0xE9"},
  };
  return cases;
}

class BufferPosition : public ::testing::TestWithParam<TermCase> {};

TEST_P(BufferPosition, ShowsTheCounts) {
  const auto& [term, index] = GetParam();
  const PositionCase& c = position_cases()[index];
  Session s(with_file(term, c.content));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  s.keys(c.keys);
  s.keys("^X=");
  EXPECT_TRUE(s.wait_message(c.message)) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Motion, BufferPosition, every_term_and_case(position_cases().size()),
                         CaseName<position_cases>());

}  // namespace
}  // namespace screen
