// A shared test fixture: the editor's global state as start-up leaves it
// (EditorState, editor_state.h) on a 24-row, 80-column terminal (message
// line on row 23, so the window has 22 text rows).
//
// The display's images are not allocated (as when a test runs alone, before
// start_display): a fixture that wants them allocates them with
// resize_display, and set_terminal_size keeps them the size of the
// terminal.
//
// TearDown frees every screen, window and buffer and the images; the
// settings (a test may change any of them) go back to what they were before
// SetUp, so the next test starts clean.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "commands/buffer_commands.h"
#include "commands/kill_commands.h"
#include "commands/named_commands.h"
#include "commands/screen_commands.h"
#include "commands/undo_commands.h"
#include "commands/window_commands.h"
#include "editor_state.h"
#include "settings_snapshot.h"
#include "text/buffer.h"
#include "text/line.h"
#include "text/screen.h"
#include "text/window.h"

class EditorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(state_.set_up(24, 80));
    main_buffer = state_.main_buffer;
  }

  void TearDown() override { state_.tear_down(); }

  Buffer* main_buffer = nullptr;

 public:
  // A terminal of rows x cols. When the display's images are allocated
  // they are made again for that size (writing a row of the images goes as
  // far as term.cols), with the screens and windows cut to fit.
  static void set_terminal_size(int rows, int cols) {
    if (virtual_row(0)) {
      resize_display(rows, cols);
      return;
    }
    term.max_row = term.last_row = rows - 1;
    term.max_cols = term.cols = cols;
  }

  // Appends text lines to b (no undo, no change flag). An empty buffer's
  // saved dot moves onto the first appended line.
  static void add_lines(Buffer* b, std::initializer_list<std::string_view> lines) {
    for (std::string_view text : lines) ASSERT_EQ(append_line(b, text), TRUE);
  }

  // The text lines of b, first to last.
  static std::vector<std::string> lines_of(const Buffer* b) {
    std::vector<std::string> out;
    for (const Line* l = b->header->next(); l != b->header; l = l->next()) out.emplace_back(l->view());
    return out;
  }

  // The n-th text line of b counted from 0 (the header when past the end).
  static Line* nth_line(const Buffer* b, int n) {
    Line* l = b->header->next();
    while (n-- > 0 && l != b->header) l = l->next();
    return l;
  }

  // The windows of the current screen, top to bottom.
  static std::vector<Window*> windows() {
    std::vector<Window*> out;
    for (Window* w = window_list; w; w = w->chain) out.push_back(w);
    return out;
  }

 private:
  // Every setting goes back to what it was when the fixture was made.
  KeptSettings settings_;
  EditorState state_;
};
