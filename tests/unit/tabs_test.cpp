// Tab conversion and trimming over lines (detab, entab, trim).
#include <climits>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "commands/edit.h"

namespace {

using TabsTest = CommandFixture;
using Lines = std::vector<std::string>;

TEST_F(TabsTest, DetabExpandsEveryTabToItsStop) {
  load({"a\tb\tc", "\tx", "\t"});
  EXPECT_EQ(detab_lines(2), TRUE);
  EXPECT_EQ(text(), (Lines{"a       b       c", "        x", "\t"}));
  EXPECT_EQ(dot_index(), 2);  // on the line after the last one done
  EXPECT_EQ(dot_offset(), 0);
  EXPECT_FALSE(this_command_flags & CF_GOAL);
  EXPECT_TRUE(main_buffer->buffer_flags & BF_CHANGED);
}

TEST_F(TabsTest, EntabTurnsRunsThatReachAStopIntoTabs) {
  struct Case {
    std::string before;
    std::string after;
  };
  const std::vector<Case> cases = {
      {"a         b", "a\t  b"},     // 7 blanks reach column 8; 2 stay
      {"        x", "\tx"},
      {"a \tb", "a\tb"},             // a tab inside a run joins it
      {"abcdefg b", "abcdefg b"},    // a run of one stays a space
      {"a       ", "a       "},      // a run at the end of the line stays
      {"\t\tx", "\t\tx"},
  };
  for (const Case& c : cases) {
    load({c.before});
    EXPECT_EQ(entab_lines(1), TRUE) << '"' << c.before << '"';
    EXPECT_EQ(text(), Lines{c.after}) << '"' << c.before << '"';
    clear_text();
  }
}

TEST_F(TabsTest, EntabAndDetabRoundTripOverLines) {
  load({"\tint x;", "\t\t/* a */  y", "z"});
  EXPECT_EQ(detab_lines(3), TRUE);
  put_dot(0, 0);
  EXPECT_EQ(entab_lines(3), TRUE);
  EXPECT_EQ(text(), (Lines{"\tint x;", "\t\t/* a */  y", "z"}));
}

TEST_F(TabsTest, NegativeCountsGoBackward) {
  load({"\ta", "\tb", "\tc"}, 1, 0);
  EXPECT_EQ(detab_lines(-2), TRUE);
  EXPECT_EQ(text(), (Lines{"        a", "        b", "\tc"}));
}

TEST_F(TabsTest, WithoutTabStopsDetabAndEntabRefuse) {
  hardtab = 0;
  load({"\ta"});
  EXPECT_EQ(detab_lines(1), FALSE);
  EXPECT_EQ(entab_lines(1), FALSE);
  EXPECT_EQ(text(), Lines{"\ta"});
}

TEST_F(TabsTest, CountsBeyondTheBufferStopAtItsEnd) {
  load({"\ta", "b\t"});
  EXPECT_EQ(detab_lines(INT_MAX), FALSE);  // ran out of lines
  EXPECT_EQ(text(), (Lines{"        a", "b       "}));
  put_dot(0, 0);
  EXPECT_EQ(trim_lines(INT_MIN), FALSE);  // backward past the first line
  put_dot(1, 0);
  EXPECT_EQ(trim_lines(INT_MAX), FALSE);
  EXPECT_EQ(text(), (Lines{"        a", "b"}));
}

TEST_F(TabsTest, TrimCutsTrailingBlanksAfterDot) {
  load({"ab  \t", "c \t ", "  "}, 0, 0);
  EXPECT_EQ(trim_lines(3), TRUE);
  EXPECT_EQ(text(), (Lines{"ab", "c", ""}));
}

TEST_F(TabsTest, TrimKeepsBlanksBeforeDotOnTheFirstLine) {
  load({"ab    ", "cd    "}, 0, 4);
  EXPECT_EQ(trim_lines(1), TRUE);
  EXPECT_EQ(text(), (Lines{"ab  ", "cd    "}));
}

TEST_F(TabsTest, TrimBringsOtherReferencesBackIntoTheLine) {
  load({"ab    "}, 0, 0);
  current_window->mark_line[0] = current_window->dot_line;
  current_window->mark_offset[0] = 5;
  EXPECT_EQ(trim_lines(1), TRUE);
  EXPECT_EQ(text(), Lines{"ab"});
  EXPECT_LE(current_window->mark_offset[0], 2);
}

}  // namespace

namespace {

// Without an argument the region commands work on the lines between dot and
// mark 0; with one, on n lines from dot.
TEST_F(TabsTest, RegionCommandsTakeTheRegionsLines) {
  load({"\ta", "\tb", "\tc", "\td"}, 2, 1);
  current_window->mark_line[0] = nth_line(main_buffer, 0);
  current_window->mark_offset[0] = 1;
  EXPECT_EQ(detab_region(FALSE, 1), TRUE);
  EXPECT_EQ(text(), (Lines{"        a", "        b", "        c", "\td"}));
  put_dot(3, 0);
  EXPECT_EQ(trim_region(TRUE, 1), TRUE);
  put_dot(2, 0);
  EXPECT_EQ(entab_region(TRUE, -2), TRUE);
  EXPECT_EQ(text(), (Lines{"        a", "\tb", "\tc", "\td"}));
}

TEST_F(TabsTest, RegionCommandsNeedAMark) {
  load({"\ta"});
  EXPECT_EQ(detab_region(FALSE, 1), FALSE);
  EXPECT_EQ(last_message, "No mark set in this window");
  EXPECT_EQ(text(), Lines{"\ta"});
}

}  // namespace
