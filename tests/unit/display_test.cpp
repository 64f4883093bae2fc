// The display update: the virtual image, mode lines, reframing, the row
// comparison and the bytes that reach a real terminal (a pseudo-terminal).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "commands/buffer_commands.h"
#include "commands/kill_commands.h"
#include "commands/named_commands.h"
#include "commands/screen_commands.h"
#include "commands/undo_commands.h"
#include "commands/window_commands.h"
#include "core/editor.h"
#include "core/input.h"
#include "core/keys.h"
#include "display/display.h"
#include "display/message.h"
#include "display/resize.h"
#include "display/terminal.h"
#include "fixture.h"
#include "script_keys.h"
#include "text/line.h"

namespace {

// The driver's own operations, before any test replaces them.
const TerminalDriver original_driver = term;

std::string row_text(int row) {
  VirtualRow* v = virtual_row(row);
  return v ? v->text.substr(0, static_cast<std::size_t>(term.cols)) : std::string();
}

std::string padded(std::string text, char fill, int width = 80) {
  if (static_cast<int>(text.size()) < width) text.append(static_cast<std::size_t>(width) - text.size(), fill);
  return text;
}

// Editor state of a 24x80 terminal with the display's images allocated and
// a silent, scripted terminal.
class DisplayTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    can_reverse = 1;
    can_erase_eol = 1;
    resize_display(24, 80);
    window_list = screen_list->first_window;
  }
  void TearDown() override { EditorFixture::TearDown(); }

  // Fills main with lines and puts the window's top and dot on line `dot`.
  Window* show(std::initializer_list<std::string_view> lines, int dot = 0) {
    add_lines(main_buffer, lines);
    Window* w = current_window;
    w->top_line = nth_line(main_buffer, 0);
    w->dot_line = nth_line(main_buffer, dot);
    w->dot_offset = 0;
    w->redisplay = WF_HARD | WF_MODE;
    return w;
  }

  ScriptedKeys keys_;
};

// ---- mode lines --------------------------------------------------------------

TEST_F(DisplayTest, ModeLineOfThePlainCurrentWindow) {
  main_buffer->modes = MD_WRAP;
  EXPECT_EQ(mode_line_text(current_window), padded("==== Tarnwright 4.04 (WRAP) == main ==", '='));
}

TEST_F(DisplayTest, ModeLineShowsFlagsModesColumnPositionAndFile) {
  Window* w = current_window;
  main_buffer->modes = MD_CMODE | MD_MAGIC | MD_ABBREV;
  main_buffer->buffer_flags |= BF_CHANGED | BF_NARROWED | BF_TRUNCATED;
  main_buffer->file_name = "src/a.c";
  EXPECT_EQ(mode_line_text(w),
            padded("#*<> Tarnwright 4.04 (CMODE MAGIC ABBREV) == main == File: src/a.c =", '='));

  main_buffer->buffer_flags = 0;
  main_buffer->modes = 0;
  main_buffer->file_name.clear();
  add_lines(main_buffer, {"one", "two\tx"});
  w->dot_line = nth_line(main_buffer, 1);
  w->dot_offset = 4;
  w->first_column = 5;
  posflag = TRUE;
  EXPECT_EQ(mode_line_text(w), padded("==== Tarnwright 4.04 [<5]L:2 C:8 () == main ==", '='));
}

TEST_F(DisplayTest, ModeLineOfOtherWindowsUsesBlankOrDashFill) {
  ASSERT_EQ(split_current_window(FALSE, 1), TRUE);
  Window* other = nullptr;
  for (Window* w : windows())
    if (w != current_window) other = w;
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(mode_line_text(other), padded("     Tarnwright 4.04 ()    main    ", ' '));
  can_reverse = 0;
  EXPECT_EQ(mode_line_text(other), padded("---- Tarnwright 4.04 () -- main --", '-'));
}

TEST_F(DisplayTest, OverlongModeLineEndsInDollar) {
  main_buffer->file_name = std::string(100, 'f');
  std::string line = mode_line_text(current_window);
  EXPECT_EQ(line.back(), '$');
  EXPECT_EQ(line.substr(0, 36), "==== Tarnwright 4.04 () == main == F");
}

// ---- writing lines into the virtual image ------------------------------------

TEST_F(DisplayTest, LinesAreDrawnWithTabsControlsAndOverflowMarks) {
  struct Case {
    std::string line;
    int first_column;
    int disphigh;
    std::string shown;  // start of the row
  };
  const std::vector<Case> cases = {
      {"a\tb", 0, 0, "a       b"},
      {"\x01x\x7f", 0, 0, "^Ax^?"},
      // Tab stops follow the text's own columns while scrolled sideways.
      {"abc\tdef", 2, 0, "c     def"},
      {"\x89z\xe1", 0, 1, "^!^Iz^!a"},
      {"\xe1", 0, 0, "\xe1"},
  };
  for (const Case& c : cases) {
    DisplayTest::SetUp();  // a fresh buffer, window and images for each case
    disphigh = c.disphigh;
    Window* w = show({c.line});
    w->first_column = c.first_column;
    w->dot_offset = w->dot_line->length();  // keeps the cursor right of first_column
    w->redisplay = WF_HARD;
    hscroll = FALSE;  // keep first_column as set
    update_display(true);
    EXPECT_EQ(row_text(0).substr(0, c.shown.size()), c.shown) << c.line;
    EXPECT_EQ(row_text(0).substr(c.shown.size()), std::string(80 - c.shown.size(), ' ')) << c.line;
  }
}

TEST_F(DisplayTest, LineLongerThanTheScreenEndsInDollar) {
  std::string longer(100, 'x');
  show({longer});
  update_display(true);
  EXPECT_EQ(row_text(0), std::string(79, 'x') + "$");
  // Exactly as wide as the screen: no mark.
  std::string exact(80, 'y');
  append_line(main_buffer, exact);
  current_window->redisplay = WF_HARD;
  update_display(true);
  EXPECT_EQ(row_text(1), exact);
}

TEST_F(DisplayTest, EraseFromLeftOfColumnZeroStaysInTheRow) {
  vt_move(0, -5);
  vt_put('a');
  vt_erase_eol();
  EXPECT_EQ(row_text(0), std::string(80, ' '));
  EXPECT_EQ(vt_col, -4);
}

// ---- which rows a pass rebuilds ------------------------------------------------

TEST_F(DisplayTest, OnlyAPureMoveOrDotEditKeepsTheOtherRows) {
  struct Case {
    int flags;
    bool rewritten;  // row 1 (not the dot row) is rebuilt from its line
  };
  const std::vector<Case> cases = {
      {WF_MOVE, false},
      {WF_EDIT, false},
      {WF_EDIT | WF_MODE, false},
      // A mode-line request counts as more than a move: every line is rewritten.
      {WF_MODE, true},
      {WF_MOVE | WF_MODE, true},
      {WF_HARD, true},
  };
  Window* w = show({"alpha", "beta"});
  update_display(true);
  for (const Case& c : cases) {
    virtual_row(1)->text[0] = 'Z';  // stale text that only a rewrite replaces
    w->redisplay = c.flags;
    update_display(true);
    EXPECT_EQ(row_text(1).substr(0, 4), c.rewritten ? "beta" : "Zeta") << c.flags;
  }
}

// ---- reframing -----------------------------------------------------------------

class ReframeTest : public DisplayTest {
 protected:
  // 40 lines, window top on line 0, dot moved just below the last row.
  Window* dot_below_window() {
    std::vector<std::string> texts;
    for (int i = 0; i < 40; ++i) texts.push_back("line " + std::to_string(i));
    for (const auto& t : texts) append_line(main_buffer, t);
    Window* w = current_window;
    w->top_line = nth_line(main_buffer, 0);
    w->dot_line = nth_line(main_buffer, 0);
    update_display(true);
    w->dot_line = nth_line(main_buffer, w->rows);  // one below the last row
    w->redisplay = WF_MOVE;
    return w;
  }
};

TEST_F(ReframeTest, WithoutSmoothScrollingTheDotIsCentred) {
  Window* w = dot_below_window();
  update_display(true);
  EXPECT_EQ(w->top_line, nth_line(main_buffer, w->rows - w->rows / 2));
  EXPECT_EQ(cursor_row, w->rows / 2);
}

TEST_F(ReframeTest, SmoothScrollingMovesOneLine) {
  Window* w = dot_below_window();
  sscroll = TRUE;
  update_display(true);
  EXPECT_EQ(w->top_line, nth_line(main_buffer, 1));
  EXPECT_EQ(cursor_row, w->rows - 1);
}

TEST_F(ReframeTest, ReframeTargetPicksTheRow) {
  struct Case {
    int target;
    int row;
  };
  for (Case c : std::vector<Case>{{1, 0}, {-1, 21}, {0, 11}, {3, 2}, {99, 21}, {-99, 0}}) {
    Window* w = current_window;
    if (main_buffer->header->next() == main_buffer->header) dot_below_window();
    w->dot_line = nth_line(main_buffer, 30);
    w->reframe_row = c.target;
    w->redisplay = WF_FORCE;
    update_display(true);
    EXPECT_EQ(cursor_row, c.row) << c.target;
    EXPECT_EQ(w->reframe_row, 0);
  }
}

TEST_F(ReframeTest, DotAtTheEndOfTheBufferNeedsNoReframeWhenShown) {
  show({"a", "b"});
  Window* w = current_window;
  w->dot_line = main_buffer->header;
  w->redisplay = WF_MOVE;
  sscroll = TRUE;
  update_display(true);
  EXPECT_EQ(w->top_line, nth_line(main_buffer, 0));
  EXPECT_EQ(cursor_row, 2);
}

// ---- horizontal scrolling and the long current line --------------------------

TEST_F(DisplayTest, CursorAtTheLastColumnScrollsTheWindow) {
  Window* w = show({std::string(100, 'x')});
  w->dot_offset = 79;
  update_display(true);
  EXPECT_EQ(w->first_column, 1);
  EXPECT_EQ(cursor_col, 78);
  EXPECT_NE(row_text(22).find("[<1]"), std::string::npos);
}

// A line more than INT_MAX columns wide (tab stops 2^30 columns apart): the
// cursor at its end scrolls the window past INT_MAX columns in one pass,
// every column sum stays exact, and back at the start one pass returns it.
TEST_F(DisplayTest, ColumnsBeyondIntMaxScrollTheWindowAndComeBack) {
  hardtab = 1 << 30;
  Window* w = show({"\t\t\tEND"});
  w->dot_offset = 6;
  const int64_t end = (int64_t{3} << 30) + 3;
  EXPECT_EQ(column_of(w->dot_line, 6), end);
  update_display(true);
  EXPECT_EQ(cursor_col, 78);
  EXPECT_EQ(w->first_column, end - 78);
  EXPECT_GT(w->first_column, INT_MAX);
  EXPECT_EQ(row_text(0), std::string(75, ' ') + "END  ");
  EXPECT_NE(row_text(22).find("[<" + std::to_string(end - 78) + "]"), std::string::npos);
  w->dot_offset = 0;
  w->redisplay |= WF_MOVE;
  update_display(true);
  EXPECT_EQ(w->first_column, 0);
  EXPECT_EQ(cursor_col, 0);
  EXPECT_EQ(row_text(0), std::string(79, ' ') + "$");
}

TEST_F(DisplayTest, WithoutHscrollOnlyTheCurrentLineShifts) {
  hscroll = FALSE;
  Window* w = show({std::string(100, 'x'), "second"});
  w->dot_offset = 79;
  update_display(true);
  EXPECT_EQ(w->first_column, 0);
  // shift_left = 79 - ((79 - 80) % 64) - 8 + 1
  EXPECT_EQ(shift_left, 73);
  EXPECT_EQ(row_text(0), "$" + std::string(26, 'x') + std::string(53, ' '));
  EXPECT_EQ(row_text(1).substr(0, 6), "second");
  // Back to a short position: the row is drawn unshifted again.
  w->dot_offset = 3;
  w->redisplay = WF_MOVE;
  update_display(true);
  EXPECT_EQ(shift_left, 0);
  EXPECT_EQ(row_text(0), std::string(79, 'x') + "$");
}

TEST_F(DisplayTest, ModeFlagOffGivesTheWindowTheModeLineRow) {
  modeflag = FALSE;
  std::vector<std::string> texts;
  for (int i = 0; i < 30; ++i) texts.push_back("l" + std::to_string(i));
  for (const auto& t : texts) append_line(main_buffer, t);
  Window* w = current_window;
  w->top_line = w->dot_line = nth_line(main_buffer, 0);
  w->redisplay = WF_HARD | WF_MODE;
  update_display(true);
  EXPECT_EQ(row_text(22).substr(0, 4), "l22 ");
}

// ---- highlight -----------------------------------------------------------------

TEST_F(DisplayTest, RegionBetweenMarksTenAndElevenIsHighlighted) {
  Window* w = show({"first line", "second", "third line", "fourth"});
  w->mark_line[11] = nth_line(main_buffer, 0);  // order of the marks does not matter
  w->mark_offset[11] = 6;
  w->mark_line[10] = nth_line(main_buffer, 2);
  w->mark_offset[10] = 5;
  update_display(true);
  struct Span {
    int left, right;
  };
  const std::vector<Span> spans = {{6, 10}, {0, 6}, {0, 5}, {NO_HIGHLIGHT_LEFT, NO_HIGHLIGHT_RIGHT}};
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(physical_row(r)->hl_left, spans[r].left) << r;
    EXPECT_EQ(physical_row(r)->hl_right, spans[r].right) << r;
  }
  EXPECT_TRUE(w->redisplay & WF_HARD);
}

TEST_F(DisplayTest, RowNoLongerShiftedLosesItsShiftedSpan) {
  hscroll = FALSE;
  Window* w = show({std::string(100, 'a'), std::string(100, 'b'), "c"});
  w->dot_offset = 90;
  update_display(true);  // row 0 is the shifted current line
  ASSERT_TRUE(virtual_row(0)->flags & ROW_SHIFTED);
  w->mark_line[10] = nth_line(main_buffer, 0);
  w->mark_offset[10] = 0;
  w->mark_line[11] = nth_line(main_buffer, 1);
  w->mark_offset[11] = 95;
  w->dot_line = nth_line(main_buffer, 1);
  w->dot_offset = 95;
  w->redisplay = WF_MOVE;
  update_display(true);
  // Row 0 is drawn unshifted; a span placed for the shifted text would be
  // 73 columns off, so it has none until the next pass.
  EXPECT_FALSE(virtual_row(0)->flags & ROW_SHIFTED);
  EXPECT_EQ(physical_row(0)->hl_left, NO_HIGHLIGHT_LEFT);
  EXPECT_EQ(physical_row(0)->hl_right, NO_HIGHLIGHT_RIGHT);
  update_display(true);
  EXPECT_EQ(physical_row(0)->hl_left, 0);
  EXPECT_EQ(physical_row(0)->hl_right, 100);
  EXPECT_EQ(physical_row(1)->hl_left, -shift_left);
  EXPECT_EQ(physical_row(1)->hl_right, 95 - shift_left);
}

// ---- sending rows --------------------------------------------------------------

TEST_F(DisplayTest, RowComparisonSendsOnlyTheDifferingMiddle) {
  struct Case {
    std::string on_terminal, wanted, sent;
  };
  const std::vector<Case> cases = {
      {"hello world", "hello WORLD", "WORLD"},
      {"abcdef", "abXdef", "X"},
      {"same", "same", ""},
      // A blank tail of more than 3 characters is erased, not written.
      {"abc defghijkl", "abc", ""},
      // Up to 3 blanks are cheaper to write.
      {"abcdefg", "abcd", "   "},
      {"", "new", "new"},
  };
  for (const Case& c : cases) {
    VirtualRow* v = virtual_row(3);
    VirtualRow* p = physical_row(3);
    p->flags = 0;
    p->text = padded(c.on_terminal, ' ', 84);
    v->text = padded(c.wanted, ' ', 84);
    v->flags = ROW_CHANGED;
    v->want_fg = v->fg = 7;
    v->want_bg = v->bg = 0;
    ScriptedKeys::output().clear();
    send_row(3);
    EXPECT_EQ(ScriptedKeys::output(), c.sent) << c.on_terminal << " -> " << c.wanted;
    EXPECT_EQ(p->text, v->text);
    EXPECT_FALSE(v->flags & ROW_CHANGED);
  }
}

TEST_F(DisplayTest, ColourChangeSendsTheWholeRowAndWritesATailAfterText) {
  // The common tail held text, so the blanks at the end of the row are
  // written, not erased, when new colours force the whole row out.
  term.erase_to_eol = [] {
    ScriptedKeys::output() += "<ce>";
    return 0;
  };
  struct Case {
    std::string on_terminal, wanted, sent;
  };
  const std::vector<Case> cases = {
      {"abd world", "abc world", padded("abc world", ' ')},
      // A blank common tail may still be erased.
      {"abd", "abc", "abc<ce>"},
  };
  for (const Case& c : cases) {
    VirtualRow* v = virtual_row(3);
    VirtualRow* p = physical_row(3);
    p->flags = 0;
    p->text = padded(c.on_terminal, ' ', 84);
    v->text = padded(c.wanted, ' ', 84);
    v->flags = ROW_CHANGED;
    v->fg = 7;
    v->want_fg = 1;
    ScriptedKeys::output().clear();
    send_row(3);
    EXPECT_EQ(ScriptedKeys::output(), c.sent) << c.on_terminal;
    EXPECT_EQ(v->fg, 1);
  }
}

TEST_F(DisplayTest, InvalidRowIsSentWhole) {
  VirtualRow* v = virtual_row(2);
  VirtualRow* p = physical_row(2);
  p->flags = ROW_INVALID;
  v->text = padded("x", ' ', 84);
  v->flags = ROW_CHANGED;
  send_row(2);
  EXPECT_EQ(ScriptedKeys::output(), padded("x", ' '));
  EXPECT_FALSE(p->flags & ROW_INVALID);
}

// ---- pop-up --------------------------------------------------------------------

TEST_F(DisplayTest, PopupLeavesTheBufferUnchangedAndPushesBackTheEndingKey) {
  Buffer* b = find_buffer("[List]", true, BF_INVISIBLE);
  ASSERT_NE(b, nullptr);
  for (int i = 0; i < 30; ++i) append_line(b, "entry " + std::to_string(i));
  std::vector<std::string> before = lines_of(b);
  keys_.add('x');
  EXPECT_EQ(popup_buffer(b), TRUE);
  EXPECT_EQ(lines_of(b), before);
  EXPECT_EQ(row_text(0).substr(0, 7), "entry 0");
  EXPECT_EQ(last_message, "--- more ---");
  EXPECT_EQ(read_raw_key(), 'x');
  EXPECT_TRUE(current_window->redisplay & WF_HARD);
}

TEST_F(DisplayTest, PopupPagesOnSpaceAndEndsWithDashes) {
  Buffer* b = find_buffer("[List]", true, BF_INVISIBLE);
  ASSERT_NE(b, nullptr);
  for (int i = 0; i < 30; ++i) append_line(b, "entry " + std::to_string(i));
  keys_.add(' ');
  keys_.add(' ');
  popup_buffer(b);
  EXPECT_EQ(keys_.unread(), 0u);
  // Second page: entries 22..29, then the dashes, then blank rows.
  EXPECT_EQ(row_text(0).substr(0, 8), "entry 22");
  EXPECT_EQ(row_text(8).substr(0, 43), std::string(42, '-') + " ");
  EXPECT_EQ(row_text(9), std::string(80, ' '));
  EXPECT_EQ(lines_of(b).size(), 30u);
}

TEST_F(DisplayTest, PopupThatFillsAPageExactlyWaitsAtMoreOnce) {
  Buffer* b = find_buffer("[List]", true, BF_INVISIBLE);
  ASSERT_NE(b, nullptr);
  // 21 entries and the dashes fill the 22 rows of a page.
  for (int i = 0; i < 21; ++i) append_line(b, "entry " + std::to_string(i));
  keys_.add(' ');
  last_message.clear();
  popup_buffer(b);
  EXPECT_EQ(keys_.unread(), 0u);
  EXPECT_EQ(last_message, "--- more ---");
  EXPECT_EQ(row_text(21).substr(0, 42), std::string(42, '-'));
}

// ---- stopping ------------------------------------------------------------------

TEST_F(DisplayTest, StopWithDiscmdOffLeavesTheMessageLine) {
  term.erase_to_eol = [] {
    ScriptedKeys::output() += "<ce>";
    return 0;
  };
  int saved = discmd;
  discmd = FALSE;
  ScriptedKeys::output().clear();
  stop_display();
  discmd = saved;
  EXPECT_EQ(ScriptedKeys::output(), "");
  EXPECT_EQ(term_row, term.last_row);
  EXPECT_EQ(term_col, 0);
  ScriptedKeys::output().clear();
  stop_display();
  EXPECT_EQ(ScriptedKeys::output(), "<ce>");
}

// ---- size changes --------------------------------------------------------------

TEST_F(DisplayTest, ResizeIgnoresUnusableSizesAndClampsScreens) {
  resize_display(0, 0);
  resize_display(3, 80);
  EXPECT_EQ(term.last_row, 23);
  EXPECT_EQ(term.cols, 80);
  resize_display(100, 300);
  EXPECT_EQ(term.max_row, 99);
  EXPECT_EQ(term.max_cols, 300);
  ASSERT_NE(virtual_row(99), nullptr);
  EXPECT_EQ(virtual_row(100), nullptr);
  EXPECT_EQ(screen_list->last_row, 99);
  resize_display(10, 40);
  EXPECT_EQ(screen_list->last_row, 9);
  EXPECT_EQ(screen_list->cols, 40);
  EXPECT_LE(current_window->top_row + current_window->rows, 8);
  EXPECT_EQ(screen_garbage, 1);
}

// ---- the real driver on a pseudo-terminal --------------------------------------

// Opens the terminal driver on a pseudo-terminal of 24 x 80 with TERM=xterm
// and collects what the driver writes.
class PtyDisplayTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    saved_ops_ = term;
    term = original_driver;
    term.last_row = term.max_row = 23;
    term.cols = term.max_cols = 80;
    // The terminal's description and size as the environment gives them,
    // put back afterwards: a later test that opens the driver must not
    // find an xterm and send its set-up strings to the test's output.
    for (auto& [name, value, saved] : environment_) {
      const char* old = getenv(name);
      saved = old ? std::optional<std::string>(old) : std::nullopt;
      setenv(name, value, 1);
    }
    term_input_fd = term_output_fd = slave_;
    ASSERT_EQ(start_display(), TRUE);
    term.flush();
    drain();
  }
  void TearDown() override {
    term.close();
    forget_terminal();
    term_input_fd = 0;
    term_output_fd = 1;
    read_interrupted_hook = nullptr;
    clear_key_sequences();
    close(master_);
    close(slave_);
    term = saved_ops_;
    for (auto& [name, value, saved] : environment_) {
      if (saved)
        setenv(name, saved->c_str(), 1);
      else
        unsetenv(name);
    }
    DisplayTest::TearDown();
  }
  // Everything the terminal received since the last drain.
  std::string drain() {
    std::string got;
    char buf[4096];
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) break;
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }
  int master_ = -1;
  int slave_ = -1;
  TerminalDriver saved_ops_{};
  struct Variable {
    const char* name;
    const char* value;
    std::optional<std::string> saved;
  };
  Variable environment_[3] = {{"TERM", "xterm", {}}, {"LINES", "24", {}}, {"COLUMNS", "80", {}}};
};

TEST_F(PtyDisplayTest, OpenTakesTheSizeAndPutsTheLineInRawMode) {
  EXPECT_EQ(term.last_row, 23);
  EXPECT_EQ(term.cols, 80);
  EXPECT_EQ(os, "UNIX");
  termios modes{};
  ASSERT_EQ(tcgetattr(slave_, &modes), 0);
  EXPECT_FALSE(modes.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_FALSE(modes.c_iflag & (ICRNL | IXON));
  EXPECT_EQ(modes.c_cc[VMIN], 1);
}

TEST_F(PtyDisplayTest, OneInsertedCharacterSendsAFewDozenBytes) {
  std::vector<std::string> texts;
  for (int i = 0; i < 22; ++i) texts.push_back(std::string(79, static_cast<char>('a' + i % 26)));
  for (const auto& t : texts) append_line(main_buffer, t);
  Window* w = current_window;
  w->top_line = w->dot_line = nth_line(main_buffer, 0);
  w->redisplay = WF_HARD | WF_MODE;
  update_display(true);
  std::string full = drain();
  EXPECT_GT(full.size(), 22u * 79u);  // the first update draws everything

  w->dot_line = nth_line(main_buffer, 5);
  w->dot_offset = 70;
  ASSERT_EQ(insert_chars(1, 'X'), TRUE);
  update_display(true);
  std::string delta = drain();
  EXPECT_NE(delta.find("X"), std::string::npos);
  EXPECT_LT(delta.size(), 60u) << delta;
  EXPECT_EQ(row_text(5), std::string(70, 'f') + "X" + std::string(9, 'f'));
}

TEST_F(PtyDisplayTest, ZeroAndFFBytesAreKeysAndTimeoutIsNot) {
  ASSERT_EQ(write(master_, "\xff\x00", 2), 2);
  EXPECT_EQ(read_byte_blocking(), 0xFF);
  EXPECT_EQ(read_byte_timed(), 0);
  EXPECT_EQ(read_byte_timed(), READ_TIMEOUT);
}

TEST_F(PtyDisplayTest, KeySequencesArriveAsOneKey) {
  // xterm's up arrow from the key-capability table.
  ASSERT_EQ(write(master_, "\x1bOA", 3), 3);
  EXPECT_EQ(term.get_char(), SPEC | 'P');
  EXPECT_EQ(apply_palette("KEYMAP FN1 \x1b[99~"), 0);
  ASSERT_EQ(write(master_, "\x1b[99~", 5), 5);
  EXPECT_EQ(term.get_char(), SPEC | '1');
}

TEST_F(PtyDisplayTest, PaletteColoursAreSentOnlyOnChange) {
  EXPECT_EQ(apply_palette("CLRMAP 0 <F0>"), 0);
  EXPECT_EQ(apply_palette("CLRMAP 9 <B9>"), 0);
  EXPECT_EQ(apply_palette("CLRMAP 16 <X>"), 1);
  EXPECT_EQ(apply_palette("CLRMAP 9"), 1);
  EXPECT_EQ(apply_palette("PALETTE 1 x"), 0);
  drain();
  term.set_background(1);
  term.set_background(9);
  term.set_foreground(0);
  term.set_foreground(0);
  term.flush();
  EXPECT_EQ(drain(), "<B9><B9><F0>");
}

// On xterm, which gives colours by number ("AF", "AB"), a colour that
// $palette gave a string is sent as that string; the others by number.
TEST_F(PtyDisplayTest, PaletteStringsComeBeforeNumberedColours) {
  EXPECT_EQ(apply_palette("CLRMAP 2 <F2>"), 0);
  EXPECT_EQ(apply_palette("CLRMAP 13 <B5>"), 0);
  drain();
  term.set_foreground(2);
  term.set_foreground(3);
  term.set_background(5);
  term.set_background(4);
  term.flush();
  EXPECT_EQ(drain(), "<F2>\x1b[33m<B5>\x1b[44m");
}

TEST_F(PtyDisplayTest, TerminalRestoredWhenKilledBySignal) {
  EXPECT_EXIT(std::raise(SIGTERM), ::testing::KilledBySignal(SIGTERM), "");
  termios modes{};
  ASSERT_EQ(tcgetattr(slave_, &modes), 0);
  EXPECT_TRUE(modes.c_lflag & ICANON);
  EXPECT_TRUE(modes.c_lflag & ECHO);
  ASSERT_EQ(set_raw_mode(), 0);
}

TEST_F(PtyDisplayTest, HangUpEndsWithStatusOne) {
  EXPECT_EXIT(
      {
        // A pair of this process's own: the test's master stays open in
        // the parent, so closing it here would not hang up the line.
        int master = -1;
        int slave = -1;
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) std::_Exit(2);
        term_input_fd = slave;
        close(master);
        read_byte_blocking();
      },
      ::testing::ExitedWithCode(1), "");
}

TEST_F(PtyDisplayTest, NewWindowSizeIsAppliedAndUnusableSizesIgnored) {
  struct Case {
    int rows, cols;
    int last_row, width;  // expected afterwards
  };
  const std::vector<Case> cases = {
      {30, 100, 29, 100},
      {0, 0, 29, 100},    // the terminal does not know its size
      {3, 100, 29, 100},  // no room for a window and the message line
      {100, 300, 99, 300},
      {24, 80, 23, 80},
  };
  for (const Case& c : cases) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(c.rows);
    size.ws_col = static_cast<unsigned short>(c.cols);
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
    winch_pending = 1;
    apply_new_size();
    EXPECT_EQ(winch_pending, 0);
    EXPECT_EQ(term.last_row, c.last_row) << c.rows;
    EXPECT_EQ(term.cols, c.width) << c.cols;
    EXPECT_EQ(current_window->top_row + current_window->rows, c.last_row - 1) << c.rows;
    update_display(true);
  }
}

TEST_F(PtyDisplayTest, SizeChangeToTheSameSizeStillLeavesOneWindow) {
  ASSERT_EQ(split_current_window(FALSE, 1), TRUE);
  ASSERT_EQ(windows().size(), 2u);
  winch_pending = 1;
  apply_new_size();  // the pseudo-terminal is still 24 x 80
  EXPECT_EQ(windows().size(), 1u);
  EXPECT_EQ(current_window->top_row + current_window->rows, 22);
  EXPECT_EQ(screen_garbage, 1);
}

int hook_master = -1;
int hook_calls = 0;

TEST_F(PtyDisplayTest, SizeChangeDuringABlockedReadIsNoKey) {
  install_window_size_signal();
  hook_master = master_;
  hook_calls = 0;
  read_interrupted_hook = [] {
    winch_pending = 0;
    ++hook_calls;
    // The read goes on waiting after the hook: give it a real key.
    if (write(hook_master, "k", 1) != 1) std::abort();
  };
  pid_t parent = getpid();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    usleep(100 * 1000);
    kill(parent, SIGWINCH);
    std::_Exit(0);
  }
  EXPECT_EQ(read_byte_blocking(), 'k');
  EXPECT_EQ(hook_calls, 1);
  waitpid(child, nullptr, 0);
  signal(SIGWINCH, SIG_DFL);
}

// ---- key queue -------------------------------------------------------------------

TEST(KeyQueueTest, FullQueueBeepsAndDrops) {
  ScriptedKeys keys;
  for (int i = 0; i < KEY_QUEUE_SIZE + 1; ++i) queue_key(i);
  EXPECT_EQ(typeahead(), 1);
  TerminalDriver scripted = term;
  term.get_char = original_driver.get_char;
  for (int i = 0; i < KEY_QUEUE_SIZE; ++i) ASSERT_EQ(term.get_char(), i);
  term = scripted;
  replace_queue(42);
  replace_queue(43);
  term.get_char = original_driver.get_char;
  EXPECT_EQ(term.get_char(), 43);
  term = scripted;
}

}  // namespace
