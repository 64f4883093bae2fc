// The commands of the mouse keys, at the place $xpos and $ypos give: which
// window and which character is under it, and which window the wheel
// scrolls.
#include <gtest/gtest.h>

#include "command_fixture.h"
#include "commands/mouse.h"
#include "core/input.h"

namespace {

class MouseTest : public CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    saved_modeflag_ = modeflag;
    modeflag = TRUE;
  }
  void TearDown() override {
    modeflag = saved_modeflag_;
    CommandFixture::TearDown();
  }
  static void at(int col, int row) {
    xpos = col;
    ypos = row;
  }
  int saved_modeflag_ = TRUE;
};

TEST_F(MouseTest, ClickPutsDotOnTheCharacterShownThere) {
  hardtab = 8;
  load({"abc", "\tx", "short"});
  at(2, 0);
  ASSERT_EQ(run(move_to_mouse), TRUE);
  EXPECT_EQ(dot_index(), 0);
  EXPECT_EQ(dot_offset(), 2);
  // Inside the columns of a tab: on the tab; after it: the character.
  at(5, 1);
  ASSERT_EQ(run(move_to_mouse), TRUE);
  EXPECT_EQ(dot_index(), 1);
  EXPECT_EQ(dot_offset(), 0);
  at(8, 1);
  ASSERT_EQ(run(move_to_mouse), TRUE);
  EXPECT_EQ(dot_offset(), 1);
  // Right of a line's end: its end; below the text: the end of the buffer.
  at(40, 2);
  ASSERT_EQ(run(move_to_mouse), TRUE);
  EXPECT_EQ(dot_index(), 2);
  EXPECT_EQ(dot_offset(), 5);
  at(0, 10);
  ASSERT_EQ(run(move_to_mouse), TRUE);
  EXPECT_EQ(current_window->dot_line, main_buffer->header);
}

TEST_F(MouseTest, ClickCountsFromTheTopLineAndTheFirstColumn) {
  load({"0123456789", "line 1", "line 2", "line 3"});
  current_window->top_line = nth_line(main_buffer, 1);
  current_window->first_column = 3;
  at(1, 1);
  ASSERT_EQ(run(move_to_mouse), TRUE);
  EXPECT_EQ(dot_index(), 2);
  EXPECT_EQ(dot_offset(), 4);
}

TEST_F(MouseTest, ClickInTheOtherWindowMakesItCurrent) {
  load({"one", "two", "three"});
  Window* upper = current_window;
  ASSERT_EQ(split_current_window(FALSE, 1), TRUE);
  Window* lower = upper->chain;
  ASSERT_NE(lower, nullptr);
  at(2, lower->top_row + 1);
  ASSERT_EQ(run(move_to_mouse), TRUE);
  EXPECT_EQ(current_window, lower);
  EXPECT_EQ(lower->dot_line, nth_line(main_buffer, 1));
  EXPECT_EQ(lower->dot_offset, 2);
  EXPECT_EQ(upper->dot_line, nth_line(main_buffer, 0));
  // A click on a mode line only makes its window current.
  at(5, upper->top_row + upper->rows);
  ASSERT_EQ(run(move_to_mouse), TRUE);
  EXPECT_EQ(current_window, upper);
  EXPECT_EQ(upper->dot_line, nth_line(main_buffer, 0));
}

TEST_F(MouseTest, OutsideTheWindowsIsRefused) {
  load({"text"});
  at(3, term.last_row);  // the message line
  EXPECT_EQ(run(move_to_mouse), FALSE);
  EXPECT_EQ(last_message, "[Not in a window]");
  EXPECT_EQ(run(mouse_scroll_down), FALSE);
  at(-1, 0);
  EXPECT_EQ(run(move_to_mouse), FALSE);
}

TEST_F(MouseTest, WheelScrollsTheWindowUnderItOnly) {
  std::vector<std::string> lines;
  for (int i = 0; i < 40; ++i) lines.push_back("line " + std::to_string(i));
  add_lines(main_buffer, {});
  for (const std::string& l : lines) append_line(main_buffer, l);
  current_window->top_line = current_window->dot_line = main_buffer->header->next();
  current_window->dot_offset = 0;
  Window* upper = current_window;
  ASSERT_EQ(split_current_window(FALSE, 1), TRUE);
  Window* lower = upper->chain;
  at(0, lower->top_row + 2);
  ASSERT_EQ(run(mouse_scroll_down), TRUE);
  EXPECT_EQ(current_window, upper);
  EXPECT_EQ(lower->top_line, nth_line(main_buffer, MOUSE_WHEEL_LINES));
  EXPECT_EQ(upper->top_line, nth_line(main_buffer, 0));
  ASSERT_EQ(run(mouse_scroll_down, TRUE, 2), TRUE);
  EXPECT_EQ(lower->top_line, nth_line(main_buffer, 3 * MOUSE_WHEEL_LINES));
  ASSERT_EQ(run(mouse_scroll_up), TRUE);
  EXPECT_EQ(lower->top_line, nth_line(main_buffer, 2 * MOUSE_WHEEL_LINES));
  EXPECT_EQ(current_buffer, main_buffer);
}

}  // namespace
