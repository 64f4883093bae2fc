// Windows: switching, splitting, deleting, resizing, scrolling, the saved
// window, the terminal-area commands and the list display.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "commands/buffer_commands.h"
#include "commands/kill_commands.h"
#include "commands/named_commands.h"
#include "commands/screen_commands.h"
#include "commands/undo_commands.h"
#include "commands/window_commands.h"
#include "core/editor.h"
#include "display/display.h"
#include "display/message.h"
#include "display/terminal.h"
#include "fixture.h"
#include "text/buffer.h"
#include "text/line.h"
#include "text/screen.h"
#include "text/window.h"

namespace {

// The tests measure window geometry in rows counted from 0. With mode lines on, a window fills its
// text rows plus one mode-line row, and the row below the last window belongs to the message line.
// The screen starts with 24 rows, so a lone window has 22 text rows (0-21), its mode line on row
// 22 and messages on row 23.
class WindowTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    for (int i = 0; i < 50; ++i) add_lines(main_buffer, {"line " + std::to_string(i)});
    // Top and dot are both put on the first line, so until a test scrolls, line n is shown on row
    // n. Many expected values depend on this.
    current_window->top_line = nth_line(main_buffer, 0);
    current_window->dot_line = nth_line(main_buffer, 0);
  }

  Line* line(int n) const { return nth_line(main_buffer, n); }

  // Every window of the screen tiles the rows above the message line.
  void expect_tiled() const {
    // The variable row holds the row where the next window must start. For a 10 + 11 split it goes
    // 0, 11, 23, and 23 equals last_row only if no row is lost or shared. The extra 1 is the mode
    // line, so the check holds only while mode lines are on.
    int row = 0;
    for (Window* w : windows()) {
      EXPECT_EQ(w->top_row, row);
      row = w->top_row + w->rows + 1;
    }
    EXPECT_EQ(row, term.last_row);
    EXPECT_EQ(window_list, screen_list->first_window);
    EXPECT_NE(current_window, nullptr);
  }

  // Three windows of 6 rows (text rows 0-5, 7-12, 14-19) on a 22-row
  // terminal; the middle one is current.
  void make_three_six_row_windows() {
    // ASSERT macros return from the function they stand in, so this helper has to be void. The
    // steps depend on each other: 22 rows give one window of 20, the split leaves 19 text rows as
    // 9 + 10, and resizing moves the border to 6 + 13. Splitting the 13 costs another mode line
    // and leaves 12, which is 6 + 6.
    ASSERT_EQ(change_screen_size(TRUE, 22), TRUE);
    ASSERT_EQ(current_window->rows, 20);
    ASSERT_EQ(split_current_window(FALSE, 0), TRUE);  // 9 + 10
    ASSERT_EQ(resize_window(TRUE, 6), TRUE);          // 6 + 13
    ASSERT_EQ(next_window(FALSE, 1), TRUE);
    // Argument 1 keeps the current window on top of the split, which makes it the middle one of
    // the three.
    ASSERT_EQ(split_current_window(TRUE, 1), TRUE);  // 13 -> 6 + 6
    std::vector<Window*> ws = windows();
    ASSERT_EQ(ws.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(ws[i]->top_row, 7 * i);
      ASSERT_EQ(ws[i]->rows, 6);
    }
  }
};

TEST_F(WindowTest, SplitWithDotOnTheFirstRow) {
  Window* cw = current_window;
  // A split spends one text row on the new mode line: 22 - 1 = 21, halved to 10 above and 11
  // below. The upper mode line is on row 10, so the lower window starts on row 11.
  ASSERT_EQ(cw->rows, 22);
  ASSERT_EQ(split_current_window(FALSE, 0), TRUE);
  std::vector<Window*> ws = windows();
  ASSERT_EQ(ws.size(), 2u);
  EXPECT_EQ(ws[0], cw) << "dot in the upper half: the current window stays on top";
  EXPECT_EQ(current_window, cw);
  EXPECT_EQ(ws[0]->rows, 10);
  EXPECT_EQ(ws[1]->top_row, 11);
  EXPECT_EQ(ws[1]->rows, 11);
  EXPECT_EQ(ws[1]->dot_line, cw->dot_line);
  EXPECT_EQ(ws[1]->top_line, line(0));
  // display_count follows the number of windows showing a buffer, and both halves show the same
  // one.
  EXPECT_EQ(main_buffer->display_count, 2);
  EXPECT_TRUE(ws[1]->redisplay & WF_HARD);
  expect_tiled();
}

TEST_F(WindowTest, SplitWithDotOnTheFutureModeLineRowMovesBothTopsDown) {
  current_window->dot_line = line(10);
  ASSERT_EQ(split_current_window(FALSE, 0), TRUE);
  std::vector<Window*> ws = windows();
  EXPECT_EQ(ws[0], current_window);
  EXPECT_EQ(ws[0]->top_line, line(1));
  EXPECT_EQ(ws[1]->top_line, line(1));
}

TEST_F(WindowTest, SplitWithDotLowPutsTheCurrentWindowBelow) {
  current_window->dot_line = line(15);
  Window* cw = current_window;
  ASSERT_EQ(split_current_window(FALSE, 0), TRUE);
  std::vector<Window*> ws = windows();
  EXPECT_EQ(ws[1], cw);
  EXPECT_EQ(window_list, ws[0]) << "the new window became the first";
  EXPECT_EQ(cw->top_row, 11);
  EXPECT_EQ(cw->rows, 11);
  EXPECT_EQ(cw->top_line, line(11));
  EXPECT_EQ(ws[0]->top_line, line(11));
  expect_tiled();
}

TEST_F(WindowTest, SplitArgumentChoosesThePlace) {
  current_window->dot_line = line(20);
  Window* cw = current_window;
  ASSERT_EQ(split_current_window(TRUE, 1), TRUE);
  EXPECT_EQ(window_list, cw) << "argument 1: current on top whatever the dot";
  ASSERT_EQ(delete_other_windows(FALSE, 1), TRUE);
  current_window->dot_line = line(0);
  ASSERT_EQ(split_current_window(TRUE, 2), TRUE);
  EXPECT_EQ(windows().back(), cw) << "argument 2: current at the bottom";
  expect_tiled();
}

TEST_F(WindowTest, SplitOfASmallWindowIsRefused) {
  // Of 4 rows the mode line and the message line take two. Splitting the remaining 2 would need a
  // third row for the new mode line, as each half must keep at least one text row.
  ASSERT_EQ(change_screen_size(TRUE, 4), TRUE);  // one window of 2 rows
  ASSERT_EQ(current_window->rows, 2);
  EXPECT_EQ(split_current_window(FALSE, 0), FALSE);
  EXPECT_EQ(last_message, "Cannot split a 2 line window");
  EXPECT_EQ(count_windows(), 1);
  modeflag = FALSE;  // without mode lines two rows are enough
  EXPECT_EQ(split_current_window(FALSE, 0), TRUE);
}

TEST_F(WindowTest, NextAndPreviousWindow) {
  // Both splits happen with the dot on the first line, so the current window stays first in the
  // list while it shrinks from 22 to 10 to 4 rows.
  split_current_window(FALSE, 0);
  split_current_window(FALSE, 0);
  std::vector<Window*> ws = windows();
  ASSERT_EQ(ws.size(), 3u);
  ASSERT_EQ(current_window, ws[0]);
  EXPECT_EQ(next_window(TRUE, -1), TRUE);
  EXPECT_EQ(current_window, ws[2]) << "-1 is the last window";
  EXPECT_EQ(next_window(FALSE, 1), TRUE);
  EXPECT_EQ(current_window, ws[0]) << "wraps to the first";
  EXPECT_EQ(previous_window(FALSE, 1), TRUE);
  EXPECT_EQ(current_window, ws[2]);
  // previous_window with an argument picks a window by number and does not step: 3 means the third
  // from the bottom, which is the first of three windows.
  EXPECT_EQ(previous_window(TRUE, 3), TRUE);
  EXPECT_EQ(current_window, ws[0]) << "-3 counts from the bottom";
  EXPECT_EQ(next_window(TRUE, 2), TRUE);
  EXPECT_EQ(current_window, ws[1]);
  EXPECT_EQ(window_number(), 2);
  // Valid numbers for three windows are 1 to 3 and -1 to -3. The list has 0, the nearest value
  // past each end, and INT_MIN, which has no positive counterpart in an int. A refused number must
  // leave the current window alone.
  for (int bad : {0, 4, -4, INT_MIN}) {
    EXPECT_EQ(next_window(TRUE, bad), FALSE) << bad;
    EXPECT_EQ(last_message, "Window number out of range");
    EXPECT_EQ(current_window, ws[1]);
  }
  EXPECT_EQ(previous_window(TRUE, INT_MIN), FALSE);
}

// The deleted window frees its 10 text rows and its mode line, and with the lower window's own 11
// rows that makes 22. The first window is the one removed, so window_list has to move on to the
// survivor.
TEST_F(WindowTest, DeleteTopWindowGivesItsRowsToTheWindowBelow) {
  split_current_window(FALSE, 0);
  Window* lower = windows()[1];
  ASSERT_EQ(delete_window(FALSE, 1), TRUE);
  EXPECT_EQ(current_window, lower);
  EXPECT_EQ(window_list, lower);
  EXPECT_EQ(lower->top_row, 0);
  EXPECT_EQ(lower->rows, 22);
  EXPECT_EQ(main_buffer->display_count, 1);
  expect_tiled();
}

// The middle window is deleted while it has neighbours on both sides, which shows that the one
// above is preferred: 4 rows + 1 mode line + 5 rows = 10. The window of 11 rows at the bottom is
// not touched.
TEST_F(WindowTest, DeleteLowerWindowGivesItsRowsToTheWindowAbove) {
  split_current_window(FALSE, 0);
  split_current_window(FALSE, 0);  // 4 + 5 on top, 11 below
  Window* top = windows()[0];
  next_window(FALSE, 1);
  ASSERT_EQ(delete_window(FALSE, 1), TRUE);
  EXPECT_EQ(current_window, top);
  EXPECT_EQ(top->rows, 10);
  expect_tiled();
}

TEST_F(WindowTest, DeleteOfTheOnlyWindowIsRefused) {
  EXPECT_EQ(delete_window(FALSE, 1), FALSE);
  EXPECT_EQ(last_message, "Can not delete this window");
  EXPECT_EQ(count_windows(), 1);
}

// A buffer's position lives in its window while it is shown. When its last window goes, the dot
// must be copied back into the buffer, or showing it again would lose the place. Here that is the
// second line at offset 1.
TEST_F(WindowTest, DeletingAWindowSavesItsPositionIntoAnUnshownBuffer) {
  split_current_window(FALSE, 0);
  Buffer* other = find_buffer("other", true, 0);
  add_lines(other, {"x", "y"});
  switch_to_buffer(other);
  // The header is the node that closes the line list: its next is the first line, so two steps
  // reach "y".
  current_window->dot_line = other->header->next()->next();
  current_window->dot_offset = 1;
  ASSERT_EQ(delete_window(FALSE, 1), TRUE);
  EXPECT_EQ(other->display_count, 0);
  EXPECT_EQ(other->dot_line, other->header->next()->next());
  EXPECT_EQ(other->dot_offset, 1);
  // The remaining window still shows main_buffer, so current_buffer has to change together with
  // current_window.
  EXPECT_EQ(current_buffer, main_buffer);
}

TEST_F(WindowTest, DeleteOtherWindowsKeepsTheTextInPlace) {
  current_window->dot_line = line(15);
  split_current_window(FALSE, 0);  // current below, top_row 11, top line 11
  Window* cw = current_window;
  ASSERT_EQ(cw->top_row, 11);
  ASSERT_EQ(delete_other_windows(FALSE, 1), TRUE);
  EXPECT_EQ(count_windows(), 1);
  EXPECT_EQ(window_list, cw);
  EXPECT_EQ(cw->top_line, line(0)) << "moved back 11 lines, no further than the first";
  EXPECT_EQ(cw->rows, 22);
  EXPECT_EQ(main_buffer->display_count, 1);
  expect_tiled();
}

TEST_F(WindowTest, GrowLastWindowGrowsUpward) {
  split_current_window(FALSE, 0);
  next_window(FALSE, 1);
  Window* cw = current_window;
  cw->top_line = line(20);
  ASSERT_EQ(grow_window(TRUE, 2), TRUE);
  EXPECT_EQ(cw->top_row, 9);
  EXPECT_EQ(cw->rows, 13);
  EXPECT_EQ(cw->top_line, line(18));
  EXPECT_EQ(window_list->rows, 8);
  expect_tiled();
}

TEST_F(WindowTest, GrowAndShrinkMoveTheBorderWithTheWindowBelow) {
  split_current_window(FALSE, 0);
  Window* cw = current_window;
  Window* below = cw->chain;
  below->top_line = line(11);
  ASSERT_EQ(grow_window(TRUE, 3), TRUE);
  EXPECT_EQ(cw->rows, 13);
  EXPECT_EQ(below->top_row, 14);
  EXPECT_EQ(below->top_line, line(14));
  ASSERT_EQ(shrink_window(TRUE, 5), TRUE);
  EXPECT_EQ(cw->rows, 8);
  EXPECT_EQ(below->top_line, line(9));
  ASSERT_EQ(grow_window(TRUE, -1), TRUE) << "negative grow shrinks";
  EXPECT_EQ(cw->rows, 7);
  expect_tiled();
}

TEST_F(WindowTest, ImpossibleResizesChangeNothing) {
  EXPECT_EQ(grow_window(TRUE, 1), FALSE);
  EXPECT_EQ(last_message, "Only one window");
  split_current_window(FALSE, 0);  // 10 + 11
  // The window below has 11 rows and must keep one while mode lines are on, so 10 is the largest
  // possible growth. In the same way, shrinking a window of 10 rows by 10 would leave it none.
  EXPECT_EQ(grow_window(TRUE, 11), FALSE) << "the window below would keep no row";
  EXPECT_EQ(last_message, "Impossible change");
  EXPECT_EQ(shrink_window(TRUE, 10), FALSE);
  // The extreme values check that the range test survives arithmetic an int cannot hold: a row
  // count plus INT_MAX overflows, and so does negating INT_MIN to turn a shrink into a growth.
  EXPECT_EQ(grow_window(TRUE, INT_MAX), FALSE);
  EXPECT_EQ(shrink_window(TRUE, INT_MIN), FALSE);
  EXPECT_EQ(current_window->rows, 10);
  modeflag = FALSE;  // a window of 0 rows still shows its mode-line row
  EXPECT_EQ(grow_window(TRUE, 11), TRUE);
  EXPECT_EQ(current_window->chain->rows, 0);
}

TEST_F(WindowTest, ResizeWindow) {
  split_current_window(FALSE, 0);
  EXPECT_EQ(resize_window(FALSE, 3), TRUE);
  EXPECT_EQ(current_window->rows, 10) << "no argument: no change";
  EXPECT_EQ(resize_window(TRUE, 4), TRUE);
  EXPECT_EQ(current_window->rows, 4);
  // The change is the wanted size minus the current 4 rows, a subtraction that would overflow for
  // INT_MIN, so the size must be refused before it is used.
  EXPECT_EQ(resize_window(TRUE, INT_MIN), FALSE);
  expect_tiled();
}

TEST_F(WindowTest, ChangeScreenSizeRemovesAndCutsWindows) {
  make_three_six_row_windows();
  std::vector<Window*> ws = windows();
  Window* third = ws[2];
  // The third window is made both current and saved before it is removed, so that one resize has
  // to repair both references.
  ASSERT_EQ(next_window(FALSE, 1), TRUE);
  ASSERT_EQ(current_window, third);
  save_window(FALSE, 1);
  // Ten rows put the message line on row 9. The third window started on row 14 and is gone. The
  // second starts on row 7 and keeps one text row, with its mode line on row 8.
  ASSERT_EQ(change_screen_size(TRUE, 10), TRUE);
  ASSERT_EQ(count_windows(), 2);
  EXPECT_EQ(windows()[1], ws[1]);
  EXPECT_EQ(ws[1]->rows, 1);
  EXPECT_EQ(ws[1]->chain, nullptr);
  EXPECT_EQ(current_window, window_list) << "the removed current window hands over to the first";
  EXPECT_EQ(term.last_row, 9);
  EXPECT_TRUE(screen_garbage);
  EXPECT_EQ(main_buffer->display_count, 2);
  EXPECT_EQ(restore_window(FALSE, 1), FALSE) << "the freed window is forgotten";
  expect_tiled();
}

TEST_F(WindowTest, ChangeScreenSizeRemovesAWindowLeftWithoutRows) {
  make_three_six_row_windows();
  // Size 9: the second window's mode line would be on row 7, its first text
  // row; it goes, and the first window reaches down to row 7.
  ASSERT_EQ(change_screen_size(TRUE, 9), TRUE);
  ASSERT_EQ(count_windows(), 1);
  EXPECT_EQ(window_list->rows, 7);
  expect_tiled();
}

TEST_F(WindowTest, ChangeScreenSizeGrowsTheLastWindow) {
  ASSERT_EQ(change_screen_size(TRUE, 12), TRUE);
  split_current_window(FALSE, 0);
  ASSERT_EQ(change_screen_size(FALSE, 1), TRUE);  // back to max_row + 1 = 24
  EXPECT_EQ(term.last_row, 23);
  // The last window alone takes the new rows. At size 12 the split gave 4 + 5 rows with the lower
  // top on row 5, so at size 24 it has 24 - 5 - 2 = 17; the 2 are its mode line and the message
  // line.
  EXPECT_EQ(windows()[1]->rows, 24 - windows()[1]->top_row - 2);
  expect_tiled();
  EXPECT_EQ(change_screen_size(TRUE, 24), TRUE) << "same size: nothing to do";
  for (int bad : {2, 25}) {
    EXPECT_EQ(change_screen_size(TRUE, bad), FALSE);
    EXPECT_EQ(last_message, "%Screen size out of range");
  }
}

TEST_F(WindowTest, ChangeScreenWidthAndOrigins) {
  EXPECT_EQ(change_screen_width(TRUE, 9), FALSE);
  EXPECT_EQ(last_message, "%Screen width out of range");
  EXPECT_EQ(change_screen_width(TRUE, 81), FALSE);
  ASSERT_EQ(change_screen_width(TRUE, 45), TRUE);
  EXPECT_EQ(term.cols, 45);
  // The margin and the scroll size follow the width: for 45 columns the margin is 4, and 45 less a
  // margin on both sides leaves 37.
  EXPECT_EQ(term.margin, 4);
  EXPECT_EQ(term.scroll_size, 37);
  EXPECT_TRUE(current_window->redisplay & WF_MOVE);

  // The area may be shifted only as far as it still fits the full 80 columns: 80 - 45 = 35 is the
  // last valid origin. Without an argument the origin goes back to 0.
  EXPECT_EQ(change_screen_column(TRUE, 35), TRUE);
  EXPECT_EQ(term.col_origin, 35);
  EXPECT_EQ(change_screen_column(TRUE, 36), FALSE);
  EXPECT_EQ(last_message, "%Column origin out of range");
  EXPECT_EQ(change_screen_column(TRUE, -1), FALSE);
  EXPECT_EQ(change_screen_column(FALSE, 1), TRUE);
  EXPECT_EQ(term.col_origin, 0);

  EXPECT_EQ(change_screen_row(TRUE, 1), FALSE) << "the area already fills every row";
  EXPECT_EQ(last_message, "%Row origin out of range");
  ASSERT_EQ(change_screen_size(TRUE, 20), TRUE);
  // The row origin has the same kind of limit: 20 of 24 rows in use leave 4 as the largest shift.
  EXPECT_EQ(change_screen_row(TRUE, 4), TRUE);
  EXPECT_EQ(term.row_origin, 4);
  EXPECT_EQ(change_screen_row(TRUE, 5), FALSE);
  ASSERT_EQ(change_screen_width(FALSE, 1), TRUE);
  EXPECT_EQ(term.cols, 80);
}

TEST_F(WindowTest, MoveWindowScrollsAndKeepsDotVisible) {
  Window* cw = current_window;
  ASSERT_EQ(move_window_down(TRUE, 5), TRUE);
  EXPECT_EQ(cw->top_line, line(5));
  EXPECT_EQ(cw->dot_line, line(16)) << "dot left the window: to the middle";
  ASSERT_EQ(move_window_up(TRUE, 2), TRUE);
  EXPECT_EQ(cw->top_line, line(3));
  EXPECT_EQ(cw->dot_line, line(16)) << "dot still visible: unchanged";
  ASSERT_EQ(move_window_up(TRUE, 100), TRUE);
  EXPECT_EQ(cw->top_line, line(0)) << "stops at the first line";
  ASSERT_EQ(move_window_down(TRUE, 100), TRUE);
  EXPECT_EQ(cw->top_line, main_buffer->header) << "stops at the header";
  EXPECT_EQ(cw->dot_line, main_buffer->header);
  EXPECT_TRUE(cw->redisplay & WF_HARD);
}

TEST_F(WindowTest, ScrollNextPagesTheOtherWindow) {
  split_current_window(FALSE, 0);
  Window* cw = current_window;
  Window* other = cw->chain;
  ASSERT_EQ(scroll_next_down(TRUE, 4), TRUE);
  EXPECT_EQ(current_window, cw);
  EXPECT_EQ(other->top_line, line(4));
  EXPECT_EQ(cw->top_line, line(0));
  ASSERT_EQ(scroll_next_up(TRUE, 3), TRUE);
  EXPECT_EQ(other->top_line, line(1));
}

TEST_F(WindowTest, SaveAndRestoreWindow) {
  split_current_window(FALSE, 0);
  Window* cw = current_window;
  save_window(FALSE, 1);
  next_window(FALSE, 1);
  ASSERT_EQ(restore_window(FALSE, 1), TRUE);
  EXPECT_EQ(current_window, cw);
  ASSERT_EQ(delete_window(FALSE, 1), TRUE);
  // The saved pointer has to be cleared when its window is deleted, or a later restore would
  // select freed memory.
  EXPECT_EQ(saved_window, nullptr);
  EXPECT_EQ(restore_window(FALSE, 1), FALSE);
  EXPECT_EQ(last_message, "[No such window exists]");
}

TEST_F(WindowTest, RedrawRequests) {
  ASSERT_EQ(redraw_display(TRUE, -3), TRUE);
  // The argument is stored as it is, sign included, and without one the row is set to 0, so the
  // earlier -3 does not linger.
  EXPECT_EQ(current_window->reframe_row, -3);
  EXPECT_TRUE(current_window->redisplay & WF_FORCE);
  ASSERT_EQ(redraw_display(FALSE, 1), TRUE);
  EXPECT_EQ(current_window->reframe_row, 0);
  screen_garbage = FALSE;
  ASSERT_EQ(clear_and_redraw(FALSE, 1), TRUE);
  EXPECT_TRUE(screen_garbage);
}

TEST_F(WindowTest, DotRowNumberAndCount) {
  current_window->top_line = line(3);
  current_window->dot_line = line(7);
  EXPECT_EQ(window_dot_row(), 5);
  EXPECT_EQ(window_number(), 1);
  EXPECT_EQ(count_windows(), 1);
}

TEST_F(WindowTest, ShowListBufferUsesTheOtherWindowAndLeavesTheCurrentOne) {
  Buffer* list = find_buffer("[Undos]", false, 0);
  add_lines(list, {"a", "b"});
  split_current_window(FALSE, 0);
  // The lower window is given a buffer of its own first, so the test can tell that showing the
  // list reuses that window and takes the count away from the buffer it replaces.
  Buffer* other = find_buffer("other", true, 0);
  next_window(FALSE, 1);
  switch_to_buffer(other);
  previous_window(FALSE, 1);
  Window* cw = current_window;

  ASSERT_EQ(show_list_buffer(list), TRUE);
  EXPECT_EQ(current_window, cw);
  Window* shown = cw->chain;
  EXPECT_EQ(shown->shown_buffer, list);
  EXPECT_EQ(shown->top_line, list->header->next());
  EXPECT_EQ(list->display_count, 1);
  EXPECT_EQ(other->display_count, 0) << "the replaced buffer lost its window";
  EXPECT_TRUE(list->modes & MD_VIEW);
  EXPECT_EQ(count_windows(), 2);
}

}  // namespace
