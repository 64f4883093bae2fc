// Several windows on one terminal: splitting, their mode lines, moving
// between them, and text shown in two windows at once.

#include "steps.h"

#include <gtest/gtest.h>

namespace screen {
namespace {

ModeLine current() { return {}; }

ModeLine other() {
  ModeLine m;
  m.current = false;
  return m;
}

class Windows : public EveryTerm {
 protected:

  // Every cell of a mode line row is in reverse video.
  static bool all_reverse(const Session& s, int row) {
    for (int c = 0; c < s.cols(); ++c)
      if (!s.reverse(row, c)) return false;
    return true;
  }
};

// 22 window rows split into an upper window of 10 rows (mode line on row
// 10) and a lower one of 11 (rows 11-21, mode line on row 22); the cursor
// stays in the upper window.
TEST_P(Windows, SplitInTwo) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("^X2");
  ASSERT_TRUE(s.wait_row_is(10, mode_line(current(), 80))) << s.dump();
  ASSERT_TRUE(s.wait_row_is(22, mode_line(other(), 80))) << s.dump();
  EXPECT_TRUE(all_reverse(s, 10));
  EXPECT_TRUE(all_reverse(s, 22));
  EXPECT_TRUE(s.wait_cursor({0, 0})) << s.dump();
  for (int r : {0, 9, 11, 21}) EXPECT_EQ(s.row_trimmed(r), "") << "row " << r;
}

// Splitting the upper window of 10 rows again: 4 rows and a mode line on
// row 4, then 5 rows (5-9) and a mode line on row 10.
TEST_P(Windows, SplitInThree) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("^X2^X2");
  ASSERT_TRUE(s.wait_row_is(4, mode_line(current(), 80))) << s.dump();
  ASSERT_TRUE(s.wait_row_is(10, mode_line(other(), 80))) << s.dump();
  ASSERT_TRUE(s.wait_row_is(22, mode_line(other(), 80))) << s.dump();
  for (int r : {4, 10, 22}) EXPECT_TRUE(all_reverse(s, r)) << "row " << r;
  EXPECT_TRUE(s.wait_cursor({0, 0})) << s.dump();
}

// next-window moves the cursor, and the "=" fill, to the next window, and
// from the last back to the first.
TEST_P(Windows, NextWindowGoesRound) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("^X2^X2^XO");
  ASSERT_TRUE(s.wait_row_is(10, mode_line(current(), 80))) << s.dump();
  ASSERT_TRUE(s.wait_row_is(4, mode_line(other(), 80))) << s.dump();
  ASSERT_TRUE(s.wait_row_is(22, mode_line(other(), 80))) << s.dump();
  EXPECT_TRUE(s.wait_cursor({5, 0})) << s.dump();

  s.keys("^XO");
  ASSERT_TRUE(s.wait_row_is(22, mode_line(current(), 80))) << s.dump();
  ASSERT_TRUE(s.wait_row_is(10, mode_line(other(), 80))) << s.dump();
  EXPECT_TRUE(s.wait_cursor({11, 0})) << s.dump();

  s.keys("^XO");
  ASSERT_TRUE(s.wait_row_is(4, mode_line(current(), 80))) << s.dump();
  ASSERT_TRUE(s.wait_row_is(22, mode_line(other(), 80))) << s.dump();
  EXPECT_TRUE(s.wait_cursor({0, 0})) << s.dump();
}

// Text typed in one window shows in both windows of the same buffer, and
// both mode lines show the change.
TEST_P(Windows, BothWindowsShowTheEdit) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.type("sha");
  s.keys("^X2");
  ModeLine changed_lower = other();
  changed_lower.changed = true;
  ASSERT_TRUE(s.wait_row_is(22, mode_line(changed_lower, 80))) << s.dump();
  s.type("red");
  ASSERT_TRUE(s.wait_row_is(0, "shared")) << s.dump();
  ASSERT_TRUE(s.wait_row_is(11, "shared")) << s.dump();
  ModeLine changed_current = current();
  changed_current.changed = true;
  ModeLine changed_other = other();
  changed_other.changed = true;
  EXPECT_TRUE(s.wait_row_is(10, mode_line(changed_current, 80))) << s.dump();
  EXPECT_TRUE(s.wait_row_is(22, mode_line(changed_other, 80))) << s.dump();
  EXPECT_TRUE(s.wait_cursor({0, 6})) << s.dump();
}

// The first line typed into an empty buffer shows in the other window too.
TEST_P(Windows, FirstLineOfAnEmptyBufferShowsInBothWindows) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("^X2");
  ASSERT_TRUE(s.wait_row_is(22, mode_line(other(), 80))) << s.dump();
  s.type("first");
  ASSERT_TRUE(s.wait_row_is(0, "first")) << s.dump();
  EXPECT_TRUE(s.wait_row_is(11, "first")) << s.dump();
}

// A window of 2 text rows is too small to split.
TEST_P(Windows, TooSmallToSplit) {
  Options o = options();
  o.rows = 8;  // 6 window rows: split gives 2 and 3
  Session s(o);
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("^X2");
  ASSERT_TRUE(s.wait_row_is(2, mode_line(current(), 80))) << s.dump();
  s.keys("^X2");
  ASSERT_TRUE(s.wait_message("Cannot split a 2 line window")) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Terms, Windows, ::testing::ValuesIn(TERMS));

}  // namespace
}  // namespace screen
