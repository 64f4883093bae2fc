// Window and buffer commands as the screen shows them: deleting, growing,
// shrinking and resizing windows, scrolling a window or the next one over
// its text, saving and restoring the current window, the redraw requests,
// the size of the area used, next-buffer and unmark-buffer.
//
// On a 24-row terminal one window has 22 text rows (mode line on row 22);
// split, the upper window has 10 (mode line on row 10) and the lower 11.
// Commands without a key are reached by name through M-X.

#include "steps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace screen {
namespace {

ModeLine current() { return {}; }

ModeLine other() {
  ModeLine m;
  m.current = false;
  return m;
}

ModeLine text_file(bool is_current = true) {
  ModeLine m;
  m.buffer = "text";
  m.file = "text";
  m.current = is_current;
  return m;
}

// ---- window geometry ------------------------------------------------------------------

// Keys typed into an empty editor, then where the mode lines are: the
// current window's, the other windows', rows that must now be plain
// (empty) text rows, and the message a refused command gives.
struct GeometryCase {
  const char* name;
  const char* keys;
  int current_mode_row;
  std::vector<int> other_mode_rows;
  std::vector<int> text_rows;
  const char* message = "";
};

const std::vector<GeometryCase>& geometry_cases() {
  static const std::vector<GeometryCase> cases = {
      {"DeleteOnlyWindow", "^X0", 22, {}, {}, "Can not delete this window"},
      // The top window's rows go to the one below, the bottom's to the one
      // above: either way one window of 22 rows remains.
      {"DeleteUpperWindow", "^X2^X0", 22, {}, {10}},
      {"DeleteLowerWindow", "^X2^XO^X0", 22, {}, {10}},
      {"DeleteOtherWindows", "^X2^X2^XO^X1", 22, {}, {4, 10}},
      {"GrowOnlyWindow", "^XZ", 22, {}, {}, "Only one window"},
      {"ShrinkOnlyWindow", "^X^Z", 22, {}, {}, "Only one window"},
      {"Grow", "^X2^XZ", 11, {22}, {10}},
      {"GrowByArgument", "^X2^U3^XZ", 13, {22}, {10}},
      // The lower window has 11 rows: taking 10 leaves it one, taking 11
      // would leave it none.
      {"GrowToOneRowLeft", "^X2^U10^XZ", 20, {22}, {10}},
      {"GrowTooFar", "^X2^U11^XZ", 10, {22}, {}, "Impossible change"},
      // The last window grows upward, moving the border above it.
      {"GrowLastWindowUpward", "^X2^XO^U2^XZ", 22, {8}, {10}},
      {"Shrink", "^X2^X^Z", 9, {22}, {10}},
      {"ShrinkTooFar", "^X2^U10^X^Z", 10, {22}, {}, "Impossible change"},
      {"ShrinkNegativeGrows", "^X2^U-2^X^Z", 12, {22}, {10}},
      {"ResizeSmaller", "^X2^U5^XW", 5, {22}, {10}},
      {"ResizeLarger", "^X2^U15^XW", 15, {22}, {10}},
      {"ResizeWithoutArgument", "^X2^XW", 10, {22}, {}},
      {"ResizeTooLarge", "^X2^U21^XW", 10, {22}, {}, "Impossible change"},
  };
  return cases;
}

class WindowGeometry : public ::testing::TestWithParam<TermCase> {};

TEST_P(WindowGeometry, ModeLinesMove) {
  const auto& [term, index] = GetParam();
  const GeometryCase& c = geometry_cases()[index];
  Session s(on_term(term));
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys(c.keys);
  if (*c.message) {
    ASSERT_TRUE(s.wait_message(c.message)) << s.dump();
  }
  ASSERT_TRUE(s.wait_row_is(c.current_mode_row, mode_line(current(), 80))) << s.dump();
  for (int r : c.other_mode_rows) EXPECT_TRUE(s.wait_row_is(r, mode_line(other(), 80))) << "row " << r << "\n" << s.dump();
  for (int r : c.text_rows) EXPECT_TRUE(s.wait_row_is(r, "")) << "row " << r << "\n" << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowGeometry, every_term_and_case(geometry_cases().size()),
                         CaseName<geometry_cases>());

// ---- the text a window shows ----------------------------------------------------------

// Steps typed at the editor on a file of 50 numbered lines.
struct ScrollCase {
  const char* name;
  std::vector<Step> steps;
};

const std::vector<ScrollCase>& scroll_cases() {
  static const std::vector<ScrollCase> cases = {
      // Dot left above the window goes to the start of the line half a
      // window (11 lines) below the new top line.
      {"MoveWindowDown", {{"^X^N", 0, "line 2", {11, 0}}}},
      {"MoveWindowDownKeepsVisibleDot", {{"^N^N^N^N^N", 5, "line 6", {5, 0}}, {"^X^N", 0, "line 2", {4, 0}}}},
      // The typed "x" shows the key was done with and moved nothing.
      {"MoveWindowUpAtTheTop", {{"^X^P", 0, "line 1", {0, 0}}, {"x", 0, "xline 1", {0, 1}}}},
      {"MoveWindowDownThenUp", {{"^U5^X^N", 0, "line 6", {11, 0}}, {"^U2^X^P", 0, "line 4", {13, 0}}}},
      // The top line stops at the end of the buffer, which then shows on
      // the first row, with dot on it.
      {"MoveWindowDownPastTheEnd", {{"^U100^X^N", 0, "", {0, 0}}, {"", 21, ""}}},
      // delete-other-windows keeps the text where it stood on the terminal:
      // the middle window (rows 5-9) showed line 6 on row 5, and still does.
      {"DeleteOtherWindowsKeepsTheText",
       {{"^X2^X2^XO", 10, mode_line(text_file(), 80)},
        {"^U5^X^N", 5, "line 6", {7, 0}},
        {"^X1", MODE_ROW, mode_line(text_file(), 80), {7, 0}},
        {"", 4, "line 5"},
        {"", 5, "line 6"},
        {"", 10, "line 11"}}},
      // The lower window (11 rows) pages by 11 less the overlap of 2; the
      // cursor stays in the upper window.
      {"ScrollNextDown", {{"^X2", 10, mode_line(text_file(), 80)}, {"M-^V", 11, "line 10", {0, 0}}}},
      {"ScrollNextDownTwiceThenUp",
       {{"^X2", 10, mode_line(text_file(), 80)},
        {"M-^V", 11, "line 10"},
        {"M-^V", 11, "line 19"},
        {"M-^Z", 11, "line 10", {0, 0}}}},
      {"ScrollNextByArgument", {{"^X2", 10, mode_line(text_file(), 80)}, {"^U3M-^V", 11, "line 4", {0, 0}}}},
      {"ScrollNextUpAtTheTop",
       {{"^X2", 10, mode_line(text_file(), 80)}, {"M-^Z", 11, "line 1", {0, 0}}, {"x", 11, "xline 1", {0, 1}}}},
      // With one window the paging applies to it: 22 rows less 2.
      {"ScrollNextWithOneWindow", {{"M-^V", 0, "line 21", {0, 0}}, {"", MODE_ROW, mode_line(text_file(), 80)}}},
      // redraw-display puts dot on row n of the window (negative: from the
      // bottom), or without an argument in the middle (row 11).
      {"RedrawDisplay",
       {{"^U29^N", 11, "line 30", {11, 0}},
        {"^U1M-^L", 0, "line 30", {0, 0}},
        {"M-^L", 11, "line 30", {11, 0}},
        {"^U-1M-^L", 21, "line 30", {21, 0}},
        {"^U3M-!", 2, "line 30", {2, 0}}}},
      // clear-and-redraw leaves dot's row alone; with an argument it puts
      // dot in the middle.
      {"ClearAndRedraw",
       {{"^U29^N", 11, "line 30", {11, 0}},
        {"^U1M-^L", 0, "line 30", {0, 0}},
        {"^L", 0, "line 30", {0, 0}},
        {"^U^L", 11, "line 30", {11, 0}}}},
  };
  return cases;
}

class WindowScrolling : public ::testing::TestWithParam<TermCase> {};

TEST_P(WindowScrolling, ShowsTheText) {
  const auto& [term, index] = GetParam();
  Session s(with_file(term, numbered_lines(50)));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  ASSERT_TRUE(s.wait_row_is(0, "line 1")) << s.dump();
  EXPECT_TRUE(run_steps(s, scroll_cases()[index].steps));
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowScrolling, every_term_and_case(scroll_cases().size()),
                         CaseName<scroll_cases>());

// ---- other window commands ------------------------------------------------------------

class WindowCommands : public EveryTerm {};

// clear-and-redraw without an argument clears the terminal and draws it
// again, so stray output goes.
TEST_P(WindowCommands, ClearAndRedrawRemovesLineNoise) {
  Session s(with_file(GetParam(), numbered_lines(50)));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  ASSERT_TRUE(s.wait_row_is(5, "line 6")) << s.dump();
  s.scribble("\x1b[6;1Hnoise\x1b[16;20Hmore noise");
  s.keys("^L");
  ASSERT_TRUE(s.wait_row_is(5, "line 6")) << s.dump();
  EXPECT_TRUE(s.wait_row_is(15, "line 16")) << s.dump();
  EXPECT_TRUE(s.wait_cursor({0, 0})) << s.dump();
}

TEST_P(WindowCommands, RestoreWindowReturnsToTheSavedWindow) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("^X2");
  ASSERT_TRUE(s.wait_row_is(22, mode_line(other(), 80))) << s.dump();
  ASSERT_TRUE(run_named(s, "save-window"));
  s.keys("^XO");
  ASSERT_TRUE(s.wait_row_is(22, mode_line(current(), 80))) << s.dump();
  ASSERT_TRUE(run_named(s, "restore-window"));
  ASSERT_TRUE(s.wait_row_is(10, mode_line(current(), 80))) << s.dump();
  EXPECT_TRUE(s.wait_row_is(22, mode_line(other(), 80))) << s.dump();
  EXPECT_TRUE(s.wait_cursor({0, 0})) << s.dump();
}

// The saved window was deleted: nothing to return to.
TEST_P(WindowCommands, RestoreDeletedWindowFails) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("^X2");
  ASSERT_TRUE(s.wait_row_is(22, mode_line(other(), 80))) << s.dump();
  ASSERT_TRUE(run_named(s, "save-window"));
  s.keys("^X0");
  ASSERT_TRUE(s.wait_row_is(22, mode_line(current(), 80))) << s.dump();
  ASSERT_TRUE(run_named(s, "restore-window"));
  ASSERT_TRUE(s.wait_message("[No such window exists]")) << s.dump();
  EXPECT_EQ(s.row(22), mode_line(current(), 80));
}

TEST_P(WindowCommands, RestoreWithoutSaveFails) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  ASSERT_TRUE(run_named(s, "restore-window"));
  ASSERT_TRUE(s.wait_message("[No such window exists]")) << s.dump();
}

// A smaller area moves the mode line and the message line up; the lower
// window no longer fits and goes. Without an argument the whole terminal
// is used again.
TEST_P(WindowCommands, ChangeScreenSize) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("^X2");
  ASSERT_TRUE(s.wait_row_is(22, mode_line(other(), 80))) << s.dump();
  s.keys("^U12");
  ASSERT_TRUE(run_named(s, "change-screen-size"));
  ASSERT_TRUE(s.wait_row_is(10, mode_line(current(), 80))) << s.dump();
  ASSERT_TRUE(run_named(s, "change-screen-size", 11));
  ASSERT_TRUE(s.wait_row_is(22, mode_line(current(), 80))) << s.dump();
  EXPECT_TRUE(s.wait_row_is(10, "")) << s.dump();
}

// On a 22-row terminal, three windows of 6 rows (text on rows 0-5, 7-12
// and 14-19) cut to 10 rows: the third window does not fit and goes, the
// second, current one keeps 1 row.
TEST_P(WindowCommands, ChangeScreenSizeCutsAndRemovesWindows) {
  Options o = options();
  o.rows = 22;
  Session s(o);
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("^X2^U6^XW^XO^X2");
  ASSERT_TRUE(s.wait_row_is(13, mode_line(current(), 80))) << s.dump();
  ASSERT_TRUE(s.wait_row_is(6, mode_line(other(), 80))) << s.dump();
  ASSERT_TRUE(s.wait_row_is(20, mode_line(other(), 80))) << s.dump();
  s.keys("^U10");
  ASSERT_TRUE(run_named(s, "change-screen-size"));
  ASSERT_TRUE(s.wait_row_is(8, mode_line(current(), 80))) << s.dump();
  EXPECT_TRUE(s.wait_row_is(6, mode_line(other(), 80))) << s.dump();
  EXPECT_TRUE(s.wait_cursor({7, 0})) << s.dump();
}

// Sizes outside 3 to the terminal's rows are refused
// and change nothing.
TEST_P(WindowCommands, ChangeScreenSizeOutOfRange) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  for (const char* argument : {"^U2", "^U25"}) {
    s.keys(argument);
    ASSERT_TRUE(run_named(s, "change-screen-size")) << argument;
    ASSERT_TRUE(s.wait_message("%Screen size out of range")) << argument << "\n" << s.dump();
    EXPECT_EQ(s.row(MODE_ROW), mode_line(current(), 80)) << argument;
  }
}

// A narrower area draws the mode line only that wide.
TEST_P(WindowCommands, ChangeScreenWidth) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("^U40");
  ASSERT_TRUE(run_named(s, "change-screen-width"));
  ASSERT_TRUE(s.wait_row_is(MODE_ROW, mode_line(current(), 40))) << s.dump();
  ASSERT_TRUE(run_named(s, "change-screen-width"));
  ASSERT_TRUE(s.wait_row_is(MODE_ROW, mode_line(current(), 80))) << s.dump();
}

TEST_P(WindowCommands, ChangeScreenWidthOutOfRange) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  for (const char* argument : {"^U9", "^U81"}) {
    s.keys(argument);
    ASSERT_TRUE(run_named(s, "change-screen-width")) << argument;
    ASSERT_TRUE(s.wait_message("%Screen width out of range")) << argument << "\n" << s.dump();
    EXPECT_EQ(s.row(MODE_ROW), mode_line(current(), 80)) << argument;
  }
}

// ---- buffer commands ------------------------------------------------------------------

class BufferCommands : public EveryTerm {
 protected:
  // The editor on two files, "a" shown first.
  Options two_files() const {
    Options o = options();
    o.files = {{"a", "alpha\n"}, {"b", "beta\n"}};
    o.args = {"a", "b"};
    return o;
  }

  static ModeLine file_buffer(const std::string& name) {
    ModeLine m;
    m.buffer = name;
    m.file = name;
    return m;
  }
};

// next-buffer goes through the buffers in name order, from the last back
// to the first; an argument counts steps.
TEST_P(BufferCommands, NextBufferGoesRound) {
  Session s(two_files());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  ASSERT_TRUE(run_steps(s, {
                               {"", MODE_ROW, mode_line(file_buffer("a"), 80)},
                               {"^XX", MODE_ROW, mode_line(file_buffer("b"), 80)},
                               {"", 0, "beta"},
                               {"^XX", MODE_ROW, mode_line(file_buffer("a"), 80)},
                               {"", 0, "alpha"},
                               {"^U3^XX", MODE_ROW, mode_line(file_buffer("b"), 80)},
                           }));
}

// The system buffers are invisible, so with main alone next-buffer has
// nowhere to go and the window keeps main.
TEST_P(BufferCommands, NextBufferWithOnlyInvisibleOthers) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("^XX");
  s.type("z");
  ModeLine changed;
  changed.changed = true;
  ASSERT_TRUE(s.wait_row_is(MODE_ROW, mode_line(changed, 80))) << s.dump();
  EXPECT_TRUE(s.wait_row_is(0, "z")) << s.dump();
}

// unmark-buffer takes the "*" off the mode line and keeps the text; the
// buffer then counts as unchanged, so exiting asks nothing.
TEST_P(BufferCommands, UnmarkBuffer) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.type("abc");
  ModeLine changed;
  changed.changed = true;
  ASSERT_TRUE(s.wait_row_is(MODE_ROW, mode_line(changed, 80))) << s.dump();
  s.keys("M-~");
  ASSERT_TRUE(s.wait_row_is(MODE_ROW, mode_line(current(), 80))) << s.dump();
  EXPECT_EQ(s.row_trimmed(0), "abc");
  s.keys("^X^C");
  ASSERT_TRUE(s.wait_exit()) << s.dump();
  EXPECT_EQ(s.exit_status(), 0);
}

INSTANTIATE_TEST_SUITE_P(Terms, WindowCommands, ::testing::ValuesIn(TERMS), TermName());
INSTANTIATE_TEST_SUITE_P(Terms, BufferCommands, ::testing::ValuesIn(TERMS), TermName());

}  // namespace
}  // namespace screen
