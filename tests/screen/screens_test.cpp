// Screens: each has its own windows; switching redraws the terminal with
// the other screen's windows.
//
// The screen commands are bound to Alt keys (A-F find-screen, A-C
// cycle-screens), which no terminal description here can send, so these
// tests reach them by name through execute-named-command (M-X).

#include "steps.h"

#include <gtest/gtest.h>

namespace screen {
namespace {

ModeLine changed(bool is_current) {
  ModeLine m;
  m.current = is_current;
  m.changed = true;
  return m;
}

class Screens : public EveryTerm {
 protected:
  static void find_screen(Session& s, const std::string& name) {
    ASSERT_TRUE(run_named(s, "find-screen"));
    ASSERT_TRUE(s.wait_message("Find Screen:")) << s.dump();
    s.type(name);
    s.keys("^M");
  }
};

// A new screen shows the current buffer in one window, with the cursor
// where it was; going back to MAIN brings back its two windows.
TEST_P(Screens, FindScreenCreatesAndSwitches) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.type("abc");
  s.keys("^X2");
  ASSERT_TRUE(s.wait_row_is(10, mode_line(changed(true), 80))) << s.dump();

  find_screen(s, "TWO");
  ASSERT_TRUE(s.wait_message("[Switched to screen TWO]")) << s.dump();
  ASSERT_TRUE(s.wait_row_is(22, mode_line(changed(true), 80))) << s.dump();
  EXPECT_TRUE(s.wait_row_is(10, "")) << s.dump();
  s.settle();
  EXPECT_EQ(s.row_trimmed(0), "abc");
  EXPECT_EQ(s.row_trimmed(11), "");
  EXPECT_TRUE(s.wait_cursor({0, 3})) << s.dump();

  find_screen(s, "MAIN");
  ASSERT_TRUE(s.wait_message("[Switched to screen MAIN]")) << s.dump();
  ASSERT_TRUE(s.wait_row_is(10, mode_line(changed(true), 80))) << s.dump();
  ASSERT_TRUE(s.wait_row_is(22, mode_line(changed(false), 80))) << s.dump();
  EXPECT_EQ(s.row_trimmed(11), "abc");
}

// find-screen with the current screen's name changes nothing and says
// nothing.
TEST_P(Screens, FindCurrentScreenDoesNothing) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  find_screen(s, "MAIN");
  s.type("z");
  ASSERT_TRUE(s.wait_row_is(0, "z")) << s.dump();
  s.settle();
  EXPECT_EQ(s.message(), "");
  EXPECT_EQ(s.row(22), mode_line(changed(true), 80));
}

// cycle-screens with one screen selects the current screen: nothing happens.
TEST_P(Screens, CycleWithOneScreenDoesNothing) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  ASSERT_TRUE(run_named(s, "cycle-screens"));
  s.type("z");
  ASSERT_TRUE(s.wait_row_is(0, "z")) << s.dump();
  s.settle();
  EXPECT_EQ(s.message(), "");
  EXPECT_EQ(s.row(22), mode_line(changed(true), 80));
}

// cycle-screens selects the least recently selected screen.
TEST_P(Screens, CycleGoesToTheOtherScreen) {
  ModeLine other;
  other.current = false;
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("^X2");
  ASSERT_TRUE(s.wait_row_is(22, mode_line(other, 80))) << s.dump();
  find_screen(s, "TWO");
  ASSERT_TRUE(s.wait_message("[Switched to screen TWO]")) << s.dump();
  ASSERT_TRUE(s.wait_row_is(10, "")) << s.dump();
  ASSERT_TRUE(run_named(s, "cycle-screens"));
  ASSERT_TRUE(s.wait_message("[Switched to screen MAIN]")) << s.dump();
  ASSERT_TRUE(s.wait_row_is(10, mode_line({}, 80))) << s.dump();
  ASSERT_TRUE(run_named(s, "cycle-screens"));
  ASSERT_TRUE(s.wait_message("[Switched to screen TWO]")) << s.dump();
  ASSERT_TRUE(s.wait_row_is(10, "")) << s.dump();
  EXPECT_TRUE(s.wait_row_is(22, mode_line({}, 80))) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Terms, Screens, ::testing::ValuesIn(TERMS));

}  // namespace
}  // namespace screen
