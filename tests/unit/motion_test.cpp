// Cursor motion, goal column, paging and marks.
#include "commands/motion.h"

#include <climits>
#include <string>
#include <vector>

#include "command_fixture.h"

namespace {

using MotionTest = CommandFixture;

TEST_F(MotionTest, CharacterMotionCrossesLineEndsAndStopsAtTheEdges) {
  load({"ab", "c"}, 0, 1);
  // A line end counts as one character: the first step goes from offset 1 to 2, the second to the
  // start of "c".
  EXPECT_EQ(run(forward_character, TRUE, 2), TRUE);  // over "b" and the line end
  EXPECT_EQ(dot_index(), 1);
  EXPECT_EQ(dot_offset(), 0);
  EXPECT_EQ(run(forward_character, TRUE, 2), TRUE);  // onto the end of the buffer
  // The header line stands for the end of the buffer, so a dot on it is behind the last line.
  EXPECT_EQ(current_window->dot_line, main_buffer->header);
  EXPECT_EQ(run(forward_character), FALSE);
  EXPECT_EQ(run(backward_character, TRUE, -1), FALSE);  // negative: forward
  // The four steps from the end: to offset 1 of "c", to its offset 0, to the end of "ab", to
  // offset 1 of "ab".
  EXPECT_EQ(run(backward_character, TRUE, 4), TRUE);
  EXPECT_EQ(dot_index(), 0);
  EXPECT_EQ(dot_offset(), 1);
  // Fails part-way: dot stays where the motion stopped.
  EXPECT_EQ(run(backward_character, TRUE, 5), FALSE);
  EXPECT_EQ(dot_index(), 0);
  EXPECT_EQ(dot_offset(), 0);
}

TEST_F(MotionTest, HugeCountsEndAtTheBufferEdge) {
  load({"ab", "cd"}, 1, 1);
  // INT_MIN can't be negated within an int, so the count becomes INT_MAX. Character motion returns
  // FALSE when the buffer ends before the count does.
  EXPECT_EQ(run(backward_character, TRUE, INT_MIN), FALSE);  // forward INT_MAX
  EXPECT_EQ(current_window->dot_line, main_buffer->header);
  EXPECT_EQ(run(forward_character, TRUE, INT_MIN), FALSE);
  EXPECT_EQ(dot_index(), 0);
  EXPECT_EQ(dot_offset(), 0);
  // Line motion differs: it succeeds if it moved at all, even when the edge cuts the count short.
  EXPECT_EQ(run(next_line, TRUE, INT_MAX), TRUE);
  EXPECT_EQ(current_window->dot_line, main_buffer->header);
  EXPECT_EQ(run(previous_line, TRUE, INT_MAX), TRUE);
  EXPECT_EQ(dot_index(), 0);
}

// The first vertical motion takes column 12 as the goal. The short line only limits where dot
// lands, and later vertical motions aim for 12 again.
TEST_F(MotionTest, GoalColumnSurvivesAShortLine) {
  load({"0123456789abcdef", "short", "0123456789abcdefgh"}, 0, 12);
  EXPECT_EQ(run(next_line), TRUE);
  EXPECT_EQ(dot_index(), 1);
  EXPECT_EQ(dot_offset(), 5);  // end of the short line
  EXPECT_EQ(run(next_line), TRUE);
  EXPECT_EQ(dot_index(), 2);
  EXPECT_EQ(dot_offset(), 12);
  EXPECT_EQ(run(previous_line, TRUE, 2), TRUE);
  EXPECT_EQ(dot_offset(), 12);
}

TEST_F(MotionTest, GoalColumnIsADisplayColumn) {
  load({"\tx", "abcdefghijk", "a\tb"}, 0, 1);  // after the tab: column 8
  EXPECT_EQ(run(next_line), TRUE);
  EXPECT_EQ(dot_offset(), 8);
  EXPECT_EQ(run(next_line), TRUE);
  // "a" is in column 0 and the tab fills columns 1 to 7, so the goal column 8 falls on offset 2.
  EXPECT_EQ(dot_offset(), 2);  // "b" starts at column 8
}

TEST_F(MotionTest, GoalColumnIsRetakenAfterOtherCommands) {
  load({"0123456789", "0123456789"}, 0, 7);
  EXPECT_EQ(run(next_line), TRUE);
  EXPECT_EQ(run(backward_character, TRUE, 4), TRUE);  // offset 3, no CF_GOAL
  EXPECT_EQ(run(previous_line), TRUE);
  // The goal is column 3, where the character motion left dot, and no longer the 7 of the first
  // motion.
  EXPECT_EQ(dot_offset(), 3);
}

// The goal stays at column 8 although dot stood at offset 4 of the short line. Without a vertical
// motion before it, goto_line puts dot at the start of the line, as the GotoLine test shows.
TEST_F(MotionTest, GotoLineAfterAVerticalMotionKeepsTheGoalColumn) {
  load({"0123456789", "0123", "0123456789"}, 0, 8);
  EXPECT_EQ(run(next_line), TRUE);
  EXPECT_EQ(dot_offset(), 4);
  EXPECT_EQ(run(goto_line, TRUE, 1), TRUE);
  EXPECT_EQ(dot_index(), 0);
  EXPECT_EQ(dot_offset(), 8);
}

TEST_F(MotionTest, NextLineOnTheLastLineReachesTheEndThenFails) {
  load({"a", "b"}, 1, 1);
  EXPECT_EQ(run(next_line), TRUE);
  // Behind the last line there is one more place to go, the header; only from there does next_line
  // fail.
  EXPECT_EQ(current_window->dot_line, main_buffer->header);
  EXPECT_EQ(dot_offset(), 0);
  EXPECT_EQ(run(next_line), FALSE);
  put_dot(0, 0);
  EXPECT_EQ(run(previous_line), FALSE);
}

TEST_F(MotionTest, GotoLine) {
  load({"one", "two", "three"}, 0, 2);
  EXPECT_EQ(run(goto_line, TRUE, 3), TRUE);
  EXPECT_EQ(dot_index(), 2);
  EXPECT_EQ(dot_offset(), 0);
  // Lines are numbered from 1, so zero and negative numbers are refused, while a number that is
  // too large is not.
  EXPECT_EQ(run(goto_line, TRUE, 0), FALSE);
  EXPECT_EQ(run(goto_line, TRUE, -4), FALSE);
  EXPECT_EQ(run(goto_line, TRUE, 99), TRUE);  // beyond the last line: the end
  EXPECT_EQ(current_window->dot_line, main_buffer->header);
}

TEST_F(MotionTest, GotoLineAsksForTheNumber) {
  load({"one", "two", "three"});
  type_keys("3\r");
  EXPECT_EQ(run(goto_line), TRUE);
  EXPECT_EQ(dot_index(), 2);
  // Control-G aborts the prompt. The result is ABORT, while an empty answer gives FALSE with the
  // same message.
  type_keys("\x07");
  EXPECT_EQ(run(goto_line), ABORT);
  EXPECT_EQ(last_message, "[Aborted]");
  EXPECT_EQ(dot_index(), 2);
  // Cleared so that the next check can't pass on the message of the abort above.
  last_message.clear();
  type_keys("\r");  // no answer
  EXPECT_EQ(run(goto_line), FALSE);
  EXPECT_EQ(last_message, "[Aborted]");
  type_keys("x\r");  // no number: line 0
  EXPECT_EQ(run(goto_line), FALSE);
}

TEST_F(MotionTest, GotoLineInAnEmptyBufferFails) {
  EXPECT_EQ(run(goto_line, TRUE, 1), FALSE);
}

// goal_offset gives the offset of the character whose columns include the goal, or the length of a
// line that ends before it. In "ab^Acd" goal 3 is the second column of ^A, so the result is offset
// 2 and not the "c" after it.
TEST_F(MotionTest, GoalOffsetWidths) {
  struct Case {
    std::string text;
    int goal;
    int tab;
    int expected;
  };
  const std::vector<Case> cases = {
      {"\tabc", 5, 8, 0},      // the tab covers columns 0..7
      {"\tabc", 8, 8, 1},
      {"ab\x01" "cd", 3, 8, 2},  // ^A covers columns 2 and 3
      {"\xe9x", 1, 8, 0},     // high bytes count two here, whatever $disphigh
      {"\tx", 2, 0, 1},       // with $hardtab 0 a tab shows as ^I
      {"abc", 40, 8, 3},      // short line: its end
      {"", 3, 8, 0},
  };
  for (const Case& c : cases) {
    // The tab width and the goal reach goal_offset through these globals, so both are set before
    // each call.
    hardtab = c.tab;
    goal_column = c.goal;
    // This local hides the fixture's run() inside the loop.
    LineRun run;
    ASSERT_TRUE(run.add(c.text));
    EXPECT_EQ(goal_offset(run.first()), c.expected) << "goal " << c.goal << " in \"" << c.text << '"';
  }
}

// Fifty lines, each holding its own index, are shown from the first line in a window of 20 rows.
// With the overlap of 2 lines that the expected numbers imply, a page is 20 - 2 = 18 lines.
class PagingTest : public CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    for (int i = 0; i < 50; ++i) add_lines(main_buffer, {std::to_string(i)});
    current_window->top_line = main_buffer->header->next();
    current_window->rows = 20;
    put_dot(0, 0);
  }
  // Counts the lines above the window's top line. The top line must belong to the current buffer
  // or be its header, as nothing else ends the loop; for the header the result is the number of
  // lines.
  static int top_index() {
    int i = 0;
    for (const Line* l = current_buffer->header->next(); l != current_window->top_line; l = l->next()) ++i;
    return i;
  }
};

TEST_F(PagingTest, NextPageKeepsOverlapLinesAndPutsDotOnTheTop) {
  EXPECT_EQ(run(next_page), TRUE);
  EXPECT_EQ(top_index(), 18);
  EXPECT_EQ(dot_index(), 18);
  EXPECT_EQ(dot_offset(), 0);
  EXPECT_TRUE(current_window->redisplay & WF_HARD);
  EXPECT_EQ(run(previous_page), TRUE);
  EXPECT_EQ(top_index(), 0);
}

// With an argument the commands move by lines, not pages: 5 forward, then 2 back, leaves the top
// at 3. Both edges stop the motion without making it fail.
TEST_F(PagingTest, ArgumentCountsLinesAndNegativeTurnsBack) {
  EXPECT_EQ(run(next_page, TRUE, 5), TRUE);
  EXPECT_EQ(top_index(), 5);
  EXPECT_EQ(run(next_page, TRUE, -2), TRUE);
  EXPECT_EQ(top_index(), 3);
  EXPECT_EQ(run(previous_page, TRUE, 10), TRUE);  // stops at the first line
  EXPECT_EQ(top_index(), 0);
  EXPECT_EQ(run(next_page, TRUE, INT_MAX), TRUE);  // stops at the end
  EXPECT_EQ(current_window->top_line, main_buffer->header);
  // Turned round, INT_MIN is a huge count forward, so the window stays at the end.
  EXPECT_EQ(run(previous_page, TRUE, INT_MIN), TRUE);
  EXPECT_EQ(current_window->top_line, main_buffer->header);
}

TEST_F(PagingTest, PageSizeFollowsModeLineAndOverlap) {
  modeflag = FALSE;  // the mode line's row shows text too
  EXPECT_EQ(run(next_page), TRUE);
  // One more row of text makes the page 21 - 2 = 19 lines.
  EXPECT_EQ(top_index(), 19);
  modeflag = TRUE;
  // 20 - 40 is negative, but a page is never less than one line, so the top moves from 19 to 20.
  overlap = 40;  // more overlap than rows: one line at a time
  EXPECT_EQ(run(next_page), TRUE);
  EXPECT_EQ(top_index(), 20);
  // Subtracting INT_MIN from the row count gives more than an int can hold.
  overlap = INT_MIN;  // must not overflow: a page reaches the end
  EXPECT_EQ(run(next_page), TRUE);
  EXPECT_EQ(current_window->top_line, main_buffer->header);
}

// The mark is the argument modulo 16, brought into 0 to 15: 17 gives 1 and -1 gives 15, where
// C++'s % alone would give -1. INT_MIN is a multiple of 16 and gives 0. Without an argument the
// mark is 0, whatever n holds.
TEST_F(MotionTest, MarkNumbersFoldIntoTheSixteenMarks) {
  struct Case {
    int f, n, mark;
  };
  const std::vector<Case> cases = {
      {FALSE, 5, 0}, {TRUE, 3, 3}, {TRUE, 17, 1}, {TRUE, -1, 15}, {TRUE, -16, 0},
      {TRUE, INT_MIN, 0}, {TRUE, INT_MAX, 15},
  };
  for (const Case& c : cases) EXPECT_EQ(mark_number(c.f, c.n), c.mark) << c.n;
}

TEST_F(MotionTest, SetMarkReportsTheFoldedNumber) {
  load({"abc"}, 0, 2);
  EXPECT_EQ(run(set_mark, TRUE, 17), TRUE);
  EXPECT_EQ(last_message, "[Mark 1 set]");
  // Marks belong to the window, each kept as a line and an offset; a null line means that the mark
  // is not set.
  EXPECT_EQ(current_window->mark_line[1], current_window->dot_line);
  EXPECT_EQ(current_window->mark_offset[1], 2);
  EXPECT_EQ(run(set_mark, TRUE, -3), TRUE);
  EXPECT_EQ(last_message, "[Mark 13 set]");
  EXPECT_NE(current_window->mark_line[13], nullptr);
  EXPECT_EQ(run(remove_mark, TRUE, 13), TRUE);
  EXPECT_EQ(last_message, "[Mark 13 removed]");
  EXPECT_EQ(current_window->mark_line[13], nullptr);
}

TEST_F(MotionTest, ExchangePointAndMarkSwapsThem) {
  load({"first", "second"}, 0, 3);
  EXPECT_EQ(run(set_mark), TRUE);
  put_dot(1, 4);
  EXPECT_EQ(run(exchange_point_and_mark), TRUE);
  EXPECT_EQ(dot_index(), 0);
  EXPECT_EQ(dot_offset(), 3);
  // The mark now holds the place that dot left, so goto_mark below returns there.
  EXPECT_EQ(current_window->mark_line[0], nth_line(main_buffer, 1));
  EXPECT_EQ(current_window->mark_offset[0], 4);
  EXPECT_EQ(run(goto_mark), TRUE);
  EXPECT_EQ(dot_index(), 1);
  EXPECT_EQ(dot_offset(), 4);
}

TEST_F(MotionTest, UnsetMarkFailsWithMessage) {
  load({"abc"}, 0, 1);
  EXPECT_EQ(run(exchange_point_and_mark, TRUE, 3), FALSE);
  EXPECT_EQ(last_message, "No mark 3 in this window");
  EXPECT_EQ(run(goto_mark, TRUE, -2), FALSE);
  // The message names the folded number, -2 + 16 = 14, not the argument as given.
  EXPECT_EQ(last_message, "No mark 14 in this window");
  EXPECT_EQ(dot_offset(), 1);
}

TEST_F(MotionTest, LineAndFileEnds) {
  load({"abc", "de"}, 1, 1);
  EXPECT_EQ(run(end_of_line), TRUE);
  EXPECT_EQ(dot_offset(), 2);
  EXPECT_EQ(run(beginning_of_line), TRUE);
  EXPECT_EQ(dot_offset(), 0);
  EXPECT_EQ(run(beginning_of_file), TRUE);
  EXPECT_EQ(dot_index(), 0);
  EXPECT_EQ(run(end_of_file), TRUE);
  EXPECT_EQ(current_window->dot_line, main_buffer->header);
}

}  // namespace

namespace {

class ParagraphTest : public CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    load({"First para line one", "line two.", "", "Second para", "  indented starts one", "end"});
  }
};

TEST_F(ParagraphTest, NextParagraphEndsBeforeBlankAndIndentedLines) {
  EXPECT_EQ(run(next_paragraph), TRUE);
  EXPECT_EQ(dot_index(), 1);
  // Dot goes behind the last character of the paragraph: "line two." is 9 characters long.
  EXPECT_EQ(dot_offset(), 9);
  EXPECT_EQ(run(next_paragraph), TRUE);
  EXPECT_EQ(dot_index(), 3);
  EXPECT_EQ(dot_offset(), 11);
  // A count beyond the last paragraph still succeeds and stops at that paragraph's end.
  EXPECT_EQ(run(next_paragraph, TRUE, INT_MAX), TRUE);  // the last paragraph
  EXPECT_EQ(dot_index(), 5);
  EXPECT_EQ(dot_offset(), 3);
}

TEST_F(ParagraphTest, PreviousParagraphEndsOnTheFirstWord) {
  put_dot(5, 3);
  EXPECT_EQ(run(previous_paragraph), TRUE);
  EXPECT_EQ(dot_index(), 4);
  EXPECT_EQ(dot_offset(), 2);  // the indented line starts it
  EXPECT_EQ(run(previous_paragraph), TRUE);
  EXPECT_EQ(dot_index(), 3);
  EXPECT_EQ(dot_offset(), 0);
  EXPECT_EQ(run(previous_paragraph), TRUE);  // the first paragraph of the buffer
  EXPECT_EQ(dot_index(), 0);
  EXPECT_EQ(dot_offset(), 0);
  EXPECT_EQ(run(previous_paragraph, TRUE, -1), TRUE);  // negative: forward
  EXPECT_EQ(dot_index(), 1);
  // The backward motion likewise succeeds and stops at the first paragraph, however large the
  // count.
  EXPECT_EQ(run(previous_paragraph, TRUE, INT_MAX), TRUE);
  EXPECT_EQ(dot_index(), 0);
  EXPECT_EQ(dot_offset(), 0);
}

TEST_F(ParagraphTest, FormatterLinesEndParagraphs) {
  // SetUp has already loaded the paragraphs, which must go before this test's own lines.
  clear_text();
  // Lines that begin with this character are formatter commands. They part paragraphs as blank
  // lines do, so ".br" ends "text one" at offset 8 and lets "text two" start a new one.
  fmtlead = ".";
  load({"text one", ".br", "text two"}, 0, 0);
  EXPECT_EQ(run(next_paragraph), TRUE);
  EXPECT_EQ(dot_index(), 0);
  EXPECT_EQ(dot_offset(), 8);
  put_dot(2, 4);
  EXPECT_EQ(run(previous_paragraph), TRUE);  // the line above is a formatter line
  EXPECT_EQ(dot_index(), 2);
  EXPECT_EQ(dot_offset(), 0);
}

}  // namespace
