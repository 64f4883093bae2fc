// Screens: creation, selection order, cycling, per-screen geometry,
// deletion, renaming and the "[Screens]" listing.
#include <gtest/gtest.h>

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
#include "script_keys.h"
#include "text/buffer.h"
#include "text/line.h"
#include "text/screen.h"
#include "text/window.h"

namespace {

// Drives the screen commands directly and checks the global records they leave behind. The head of
// screen_list is the current screen, so selecting a screen reorders the chain, while window_list,
// current_window, current_buffer and the width in term follow the selection. Tests begin with one
// screen, MAIN, showing main_buffer, then create, select, delete or rename screens and compare the
// chain's names in order. Two helpers serve them: one reads that order, the other checks that the
// globals agree with the head screen. A second fixture at the end adds a display, so that the text
// sent to the terminal can be checked too.
class ScreenTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    // Deleting a screen repaints the others on the terminal; the tests look
    // at the records only.
    gflags |= GF_NO_REPAINT;
  }
};

// Walks the chain from its head, so the order of the result matters: the current screen comes
// first, and the last name is the one cycle_screens selects next.
std::vector<std::string> screen_names() {
  std::vector<std::string> names;
  for (const Screen* s = screen_list; s; s = s->chain) names.push_back(s->screen_name);
  return names;
}

// Checks that the globals agree after a switch. The ASSERT returns from this helper only, before
// current_window is dereferenced; the calling test still runs on.
void expect_consistent() {
  EXPECT_EQ(window_list, screen_list->first_window);
  ASSERT_NE(current_window, nullptr);
  EXPECT_EQ(current_buffer, current_window->shown_buffer);
  bool on_screen = false;
  // The current window must be reachable from window_list; a window of a screen that was left
  // would fail here.
  for (Window* w = window_list; w; w = w->chain) on_screen = on_screen || w == current_window;
  EXPECT_TRUE(on_screen);
}

TEST_F(ScreenTest, CreateScreenAppendsAndTakesTheDriversGeometry) {
  // Changed after MAIN was set up, so the values expected below can only come from term and not
  // from the existing screen.
  term.cols = 60;
  term.col_origin = 3;
  Screen* s = create_screen("second", main_buffer);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(screen_names(), (std::vector<std::string>{"MAIN", "second"}));
  EXPECT_EQ(s->cols, 60);
  EXPECT_EQ(s->col_origin, 3);
  EXPECT_EQ(s->last_row, 23);
  Window* w = s->first_window;
  EXPECT_EQ(s->current_window_of, w);
  // The 22 text rows are 0 to 21, which puts the mode line on row 22, the row ScreenDisplayTest
  // reads.
  EXPECT_EQ(w->rows, 22);
  EXPECT_EQ(w->shown_buffer, main_buffer);
  // Windows of screens that are not selected count as well: one in MAIN and one in "second".
  EXPECT_EQ(main_buffer->display_count, 2);
  EXPECT_EQ(w->redisplay, WF_MODE | WF_HARD);
}

TEST_F(ScreenTest, NewScreenOnAShownBufferStartsAtALiveDot) {
  // While a window shows the buffer its saved dot is stale (here it still
  // names the header); the new window takes the current window's dot.
  add_lines(main_buffer, {"a", "b"});
  main_buffer->dot_line = main_buffer->header;
  current_window->dot_line = nth_line(main_buffer, 1);
  Screen* s = create_screen("two", main_buffer);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->first_window->dot_line, nth_line(main_buffer, 1));
}

TEST_F(ScreenTest, FindingTheCurrentScreenChangesNothing) {
  // Emptied first, so that an empty message afterwards proves that nothing was reported.
  last_message.clear();
  EXPECT_EQ(find_screen_named("MAIN"), TRUE);
  EXPECT_EQ(screen_names(), (std::vector<std::string>{"MAIN"}));
  EXPECT_EQ(last_message, "");
}

TEST_F(ScreenTest, FindCreatesSelectsAndCycles) {
  add_lines(main_buffer, {"a", "b", "c"});
  current_window->dot_line = nth_line(main_buffer, 2);
  current_window->dot_offset = 1;
  Window* main_window = current_window;

  // No screen has this name yet, so one is created and selected at once, which puts it ahead of
  // MAIN. create_screen alone appends and leaves the current screen as it is.
  ASSERT_EQ(find_screen_named("work"), TRUE);
  EXPECT_EQ(last_message, "[Switched to screen work]");
  EXPECT_EQ(screen_names(), (std::vector<std::string>{"work", "MAIN"}));
  EXPECT_NE(current_window, main_window);
  EXPECT_EQ(current_window->dot_line, nth_line(main_buffer, 2)) << "the new window starts at the old dot";
  EXPECT_EQ(current_window->dot_offset, 1);
  expect_consistent();

  // The name exists now, so the screen is moved to the front with its old window and no third one
  // is made.
  ASSERT_EQ(find_screen_named("MAIN"), TRUE);
  EXPECT_EQ(screen_names(), (std::vector<std::string>{"MAIN", "work"}));
  EXPECT_EQ(current_window, main_window);
  ASSERT_EQ(cycle_screens(FALSE, 1), TRUE);
  EXPECT_EQ(screen_names(), (std::vector<std::string>{"work", "MAIN"}));
  expect_consistent();
}

TEST_F(ScreenTest, CycleSelectsTheLeastRecentlySelectedScreen) {
  // A current, then B and C appended.
  rename_current_screen("A");
  create_screen("B", main_buffer);
  create_screen("C", main_buffer);
  // The last screen of the chain moves to the front: A B C becomes C A B, and the next call gives
  // B C A. Repeated calls therefore visit each screen in turn.
  ASSERT_EQ(cycle_screens(FALSE, 1), TRUE);
  EXPECT_EQ(last_message, "[Switched to screen C]");
  EXPECT_EQ(screen_names(), (std::vector<std::string>{"C", "A", "B"}));
  ASSERT_EQ(cycle_screens(FALSE, 1), TRUE);
  EXPECT_EQ(screen_names(), (std::vector<std::string>{"B", "C", "A"}));
  expect_consistent();
}

TEST_F(ScreenTest, CycleWithOneScreenDoesNothing) {
  last_message.clear();
  EXPECT_EQ(cycle_screens(FALSE, 1), TRUE);
  EXPECT_EQ(last_message, "");
}

TEST_F(ScreenTest, EachScreenKeepsItsOwnWidth) {
  ASSERT_EQ(find_screen_named("narrow"), TRUE);
  // Only "narrow" is current here, so MAIN must still have its 80 columns when it is selected
  // again.
  ASSERT_EQ(change_screen_width(TRUE, 40), TRUE);
  ASSERT_EQ(find_screen_named("MAIN"), TRUE);
  EXPECT_EQ(term.cols, 80);
  EXPECT_TRUE(screen_garbage);
  ASSERT_EQ(find_screen_named("narrow"), TRUE);
  EXPECT_EQ(term.cols, 40);
}

TEST_F(ScreenTest, WindowsOfOtherScreensKeepTheirOwnState) {
  ASSERT_EQ(split_current_window(FALSE, 0), TRUE);
  Window* lower = current_window->chain;
  // Moves off the first window, so that coming back to MAIN tells a remembered current window from
  // a mere return to the top one.
  next_window(FALSE, 1);
  ASSERT_EQ(find_screen_named("other"), TRUE);
  EXPECT_EQ(count_windows(), 1);
  ASSERT_EQ(find_screen_named("MAIN"), TRUE);
  EXPECT_EQ(count_windows(), 2);
  EXPECT_EQ(current_window, lower) << "the screen's own current window comes back";
}

TEST_F(ScreenTest, DeletedScreensLastWindowLeavesItsDotInTheBuffer) {
  Buffer* notes = find_buffer("notes", true, 0);
  add_lines(notes, {"x", "y", "z"});
  ASSERT_EQ(find_screen_named("side"), TRUE);
  ASSERT_EQ(switch_to_buffer(notes), TRUE);
  // The dot and mark are set in the window only; the buffer's own copies are expected to change
  // when the window goes away.
  current_window->dot_line = nth_line(notes, 2);
  current_window->dot_offset = 1;
  current_window->mark_line[5] = nth_line(notes, 1);
  save_window(FALSE, 1);
  // The current screen can't be deleted, so another one has to be selected first.
  ASSERT_EQ(find_screen_named("MAIN"), TRUE);

  ASSERT_EQ(delete_screen_named("side"), TRUE);
  EXPECT_EQ(screen_names(), (std::vector<std::string>{"MAIN"}));
  // The window on "side" was the last one showing notes, so the count falls to 0 and the window's
  // dot and marks are what the buffer keeps.
  EXPECT_EQ(notes->display_count, 0);
  EXPECT_EQ(notes->dot_line, nth_line(notes, 2));
  EXPECT_EQ(notes->dot_offset, 1);
  EXPECT_EQ(notes->mark_line[5], nth_line(notes, 1));
  EXPECT_EQ(saved_window, nullptr) << "the remembered window went with its screen";
  EXPECT_EQ(main_buffer->display_count, 1);

  // Showing the buffer again takes up the dot that the deleted window left in it.
  ASSERT_EQ(switch_to_buffer(notes), TRUE);
  EXPECT_EQ(current_window->dot_line, nth_line(notes, 2));
}

TEST_F(ScreenTest, DeleteRefusesUnknownAndCurrentScreens) {
  EXPECT_EQ(delete_screen_named("nowhere"), FALSE);
  EXPECT_EQ(last_message, "[No such screen]");
  // The name is found this time, but its windows are the ones in use, so the refusal has a message
  // of its own.
  EXPECT_EQ(delete_screen_named("MAIN"), FALSE);
  EXPECT_EQ(last_message, "%Can't delete current screen");
  EXPECT_EQ(screen_names(), (std::vector<std::string>{"MAIN"}));
}

TEST_F(ScreenTest, RepaintEndsWithTheCurrentScreenAndTheOldOrder) {
  rename_current_screen("A");
  Window* a_window = current_window;
  create_screen("B", main_buffer);
  create_screen("C", main_buffer);
  // The fixture's flag would suppress the repaint under test, so it is cleared for this call.
  gflags &= ~GF_NO_REPAINT;
  repaint_screens(screen_list);
  EXPECT_EQ(screen_names(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(current_window, a_window);
  expect_consistent();
}

TEST_F(ScreenTest, RenameRefusesAnyNameInUse) {
  create_screen("other", main_buffer);
  // The current screen's own name counts as in use too, so renaming a screen to itself fails.
  EXPECT_EQ(rename_current_screen("MAIN"), FALSE);
  EXPECT_EQ(last_message, "[Screen name already in use]");
  EXPECT_EQ(rename_current_screen("other"), FALSE);
  EXPECT_EQ(rename_current_screen("first"), TRUE);
  EXPECT_EQ(screen_names(), (std::vector<std::string>{"first", "other"}));
}

TEST_F(ScreenTest, ScreenListCutsNamesAndWrapsLongLines) {
  rename_current_screen("a-very-long-screen-name");
  Buffer* long_name = find_buffer(std::string(40, 'b'), true, 0);
  Screen* s = create_screen("two", long_name);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(split_current_window(FALSE, 0), TRUE);

  ASSERT_EQ(build_screen_list(), TRUE);
  Buffer* list = find_buffer("[Screens]", false, 0);
  // Names fill a column of 15 characters: "two" is padded with 12 blanks, while the long name is
  // cut to 15 and runs straight into its first buffer. A buffer is listed once per window, hence
  // "main main" after the split.
  EXPECT_EQ(lines_of(list), (std::vector<std::string>{
                                "Screen         Buffers",
                                "------         -------",
                                "a-very-long-scrmain main",
                                "two            " + std::string(40, 'b'),
                            }));
  // A second window on "two": 15 + 40 + 1 + 40 passes 78 characters.
  select_screen(s, false);
  ASSERT_EQ(split_current_window(FALSE, 0), TRUE);
  ASSERT_EQ(build_screen_list(), TRUE);
  std::vector<std::string> lines = lines_of(list);
  // Two heading lines, two lines for "two" and one for the renamed screen. "two" is listed first
  // because it was just selected, and the rebuilt list replaces the old text.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[2], "two            " + std::string(40, 'b'));
  EXPECT_EQ(lines[3], std::string(15, ' ') + std::string(40, 'b'));
  EXPECT_EQ(lines[4], "a-very-long-scrmain main");
}

TEST_F(ScreenTest, ListScreensShowsTheListInASecondWindow) {
  ASSERT_EQ(list_screens(FALSE, 1), TRUE);
  ASSERT_EQ(count_windows(), 2);
  Buffer* list = find_buffer("[Screens]", false, 0);
  EXPECT_EQ(current_window->shown_buffer, main_buffer);
  EXPECT_EQ(current_window->chain->shown_buffer, list);
  EXPECT_EQ(lines_of(list).back(), "MAIN           main") << "listed before the list took a window";
}

// Screens on a display: the images of a 24x80 terminal and a silent driver.
class ScreenDisplayTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    saved_can_reverse_ = can_reverse;
    can_reverse = 1;
    resize_display(24, 80);
    // Keeps window_list equal to the head screen's first window once the display has its new size.
    window_list = screen_list->first_window;
  }
  void TearDown() override {
    can_reverse = saved_can_reverse_;
    EditorFixture::TearDown();
  }
  // Holds no keys, so a command that unexpectedly prompts fails the test. As a member it exists
  // before SetUp and outlives TearDown.
  ScriptedKeys keys_;

 private:
  int saved_can_reverse_ = 0;
};

TEST_F(ScreenDisplayTest, LeavingAScreenShowsItsWindowsModeLineAsNotCurrent) {
  Buffer* other = find_buffer("other", true, 0);
  Screen* second = create_screen("second", other);
  ASSERT_NE(second, nullptr);
  // Draws the first screen, so that row 22 holds a current mode line for the switch to change.
  update_display(true);
  ASSERT_EQ(physical_row(22)->text.substr(0, 4), "====");

  // The window left behind stays on the terminal until the other screen is
  // drawn over it: its mode line is sent at once in the not-current form.
  Window* left = current_window;
  ASSERT_EQ(select_screen(second, false), TRUE);
  // The row still names main and not other: only the mode line's form has changed, and the second
  // screen has not been drawn.
  EXPECT_EQ(physical_row(22)->text.substr(0, 34), "     Tarnwright 4.04 ()    main   ");
  EXPECT_EQ(current_window, second->first_window);
  // The flag stays set, so the mode line is still due to be redrawn when this window is next
  // displayed.
  EXPECT_NE(left->redisplay & WF_MODE, 0u);
}

}  // namespace
