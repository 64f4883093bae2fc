// The mouse: off by default, so the terminal's own selection works; with
// $mouse on, on a terminal that can report it (xterm), a click moves the
// point to the character under it, in any window, and the wheel scrolls the
// window under it. The terminal reports clicks only while the editor runs.

#include "steps.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace screen {
namespace {

TEST(Mouse, OffByDefault) {
  Session s(with_file("xterm", numbered_lines(40)));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  EXPECT_EQ(s.mouse_mode(), 0);
  s.keys("^X^C");
  ASSERT_TRUE(s.wait_exit()) << s.dump();
  EXPECT_EQ(s.mouse_mode(), 0);
}

// The editor with $mouse set on the command line, on a file of 40 lines
// shown in two windows (rows 0-9 and 11-21).
class MouseOn : public ::testing::Test {
 protected:
  void SetUp() override {
    Options o = with_file("xterm", numbered_lines(40));
    o.args = {"-i$mouse", "TRUE", "text"};
    s_ = std::make_unique<Session>(o);
    ASSERT_TRUE(shows_text_file(*s_)) << s_->dump();
    ASSERT_TRUE(s_->wait_for([&] { return s_->mouse_mode() == 1; })) << s_->mouse_mode();
    s_->keys("^X2");
    ASSERT_TRUE(s_->wait_row(10, " text ")) << s_->dump();
  }
  std::unique_ptr<Session> s_;
};

TEST_F(MouseOn, ClickInTheOtherWindowMovesThePointThere) {
  Session& s = *s_;
  s.click(13, 4);
  ModeLine current;
  current.buffer = current.file = "text";
  ASSERT_TRUE(s.wait_row_is(MODE_ROW, mode_line(current, 80))) << s.dump();
  EXPECT_TRUE(s.wait_cursor({13, 4})) << s.dump();
  // The point is there: typing goes in at that character.
  s.type("X");
  ASSERT_TRUE(s.wait_row_is(13, "lineX 3")) << s.dump();
  // Back in the upper window, beyond the end of a line: at its end.
  s.click(1, 60);
  ASSERT_TRUE(s.wait_cursor({1, 6})) << s.dump();
}

// The other buttons and every release are keys nothing is bound to: they
// pass without a bell and change nothing.
TEST_F(MouseOn, OtherButtonsPassSilently) {
  Session& s = *s_;
  s.click(5, 3, 3);
  s.click(6, 2, 2);
  s.type("x");
  ASSERT_TRUE(s.wait_row_is(0, "xline 1")) << s.dump();
  EXPECT_EQ(s.bells(), 0);
}

TEST_F(MouseOn, WheelScrollsTheWindowUnderIt) {
  Session& s = *s_;
  s.wheel(15, 0, false);
  ASSERT_TRUE(s.wait_row_is(11, "line 4")) << s.dump();
  EXPECT_EQ(s.row_trimmed(0), "line 1");  // the other window stays
  EXPECT_TRUE(s.wait_cursor({0, 0})) << s.dump();
  s.wheel(15, 0, true);
  ASSERT_TRUE(s.wait_row_is(11, "line 1")) << s.dump();
}

// $mouse turns the reports off and on while the editor runs; leaving ends
// them.
TEST_F(MouseOn, ReportsFollowTheVariableAndEndWithTheEditor) {
  Session& s = *s_;
  s.keys("M-^X");
  ASSERT_TRUE(s.wait_message(":")) << s.dump();
  s.type("set $mouse FALSE\r");
  ASSERT_TRUE(s.wait_for([&] { return s.mouse_mode() == 0; })) << s.dump();
  s.keys("M-^X");
  ASSERT_TRUE(s.wait_message(":")) << s.dump();
  s.type("set $mouse TRUE\r");
  ASSERT_TRUE(s.wait_for([&] { return s.mouse_mode() == 1; })) << s.dump();
  s.keys("^X^C");
  ASSERT_TRUE(s.wait_exit()) << s.dump();
  EXPECT_EQ(s.mouse_mode(), 0);
}

}  // namespace
}  // namespace screen
