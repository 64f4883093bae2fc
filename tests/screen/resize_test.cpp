// A change of the terminal's size while the editor runs: the screen is
// redrawn at the new size with one window filling it, without waiting for
// a key. Each test lets the editor finish drawing before the change, so
// that it waits for a key when the signal comes.

#include "steps.h"

#include <gtest/gtest.h>

namespace screen {
namespace {

class Resize : public EveryTerm {};

TEST_P(Resize, GrowRedrawsAtTheNewSize) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.type("text");
  ASSERT_TRUE(s.wait_row_is(0, "text")) << s.dump();
  s.settle();
  s.resize(30, 100);
  ModeLine m;
  m.changed = true;
  ASSERT_TRUE(s.wait_row_is(28, mode_line(m, 100))) << s.dump();
  EXPECT_EQ(s.row_trimmed(0), "text");
  EXPECT_EQ(s.row_trimmed(22), "") << "the old mode line is gone";
  EXPECT_TRUE(s.wait_cursor({0, 4})) << s.dump();
  // Editing goes on at the new size.
  s.type("!");
  ASSERT_TRUE(s.wait_row_is(0, "text!")) << s.dump();
  EXPECT_TRUE(s.wait_row_is(28, mode_line(m, 100))) << s.dump();
}

TEST_P(Resize, ShrinkRedrawsAtTheNewSize) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.settle();
  s.resize(12, 60);
  ASSERT_TRUE(s.wait_row_is(10, mode_line({}, 60))) << s.dump();
  EXPECT_TRUE(s.wait_cursor({0, 0})) << s.dump();
}

// Several windows become one window filling the new screen.
TEST_P(Resize, WindowsBecomeOne) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("^X2^X2");
  ASSERT_TRUE(s.wait_row_is(4, mode_line({}, 80))) << s.dump();
  s.settle();
  s.resize(20, 80);
  ASSERT_TRUE(s.wait_row_is(18, mode_line({}, 80))) << s.dump();
  for (int r : {4, 10}) EXPECT_EQ(s.row_trimmed(r), "") << "row " << r << "\n" << s.dump();
}

// The editor keeps a long line's "$" at the new last column.
TEST_P(Resize, LongLineFollowsTheNewWidth) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.type(std::string(90, 'w'));
  s.keys("^A");
  ASSERT_TRUE(s.wait_row_is(0, std::string(79, 'w') + "$")) << s.dump();
  s.settle();
  s.resize(24, 120);
  ASSERT_TRUE(s.wait_row_is(0, std::string(90, 'w'))) << s.dump();
  s.settle();
  s.resize(24, 50);
  ASSERT_TRUE(s.wait_row_is(0, std::string(49, 'w') + "$")) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Terms, Resize, ::testing::ValuesIn(TERMS));

}  // namespace
}  // namespace screen
