// One input of the macro language's fuzz target, shared by the target
// (macro_fuzz.cpp) and the unit test that replays its seeds.
//
// The input's text is a command file: each run starts the editor afresh
// (buffers and one screen on a silent 24 x 80 terminal whose keyboard
// answers every question with the abort key; the caller has put the
// settings, bindings, hooks and the macro language's state back with
// restore_start_state of fuzz_support.h), puts the text into a buffer and
// runs it, under a budget: at most
// MACRO_INPUT_LINES lines executed in all, repeat counts of at most
// MACRO_INPUT_COUNT either way and MACRO_INPUT_BYTES read from files in all (a command
// file may name an endless one), so that every input ends, and quickly. Afterwards the
// editor must be whole: no run left in progress, no line half-consumed,
// every buffer's line ring closed, every window inside its buffer. Crashes,
// overflows and leaks are the sanitizers' to report.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/edit_loop.h"
#include "core/editor.h"
#include "core/input.h"
#include "core/keys.h"
#include "core/prompt.h"
#include "text/settings.h"
#include "display/display.h"
#include "display/terminal.h"
#include "files/fileio.h"
#include "macro/command_line.h"
#include "macro/procedures.h"
#include "macro/variables.h"
#include "text/buffer.h"
#include "text/kill.h"
#include "text/line.h"
#include "text/screen.h"
#include "text/window.h"

inline constexpr long MACRO_INPUT_LINES = 5000;
inline constexpr int MACRO_INPUT_COUNT = 100;
inline constexpr std::size_t MACRO_INPUT_BYTES = 1 << 20;

namespace macro_input {

inline long lines_left = 0;
inline std::size_t bytes_left = 0;

inline int budget(int count) {
  // Negative counts repeat too (insert-string, delete-next-character, ...).
  if (count != 0) return count >= -MACRO_INPUT_COUNT && count <= MACRO_INPUT_COUNT ? TRUE : FALSE;
  return --lines_left >= 0 ? TRUE : FALSE;
}

// Reads files as the file layer does, until the budget is spent: then every
// file ends.
inline ssize_t budgeted_read(int fd, void* data, std::size_t size) {
  if (bytes_left == 0) return 0;
  ssize_t got = real_file_calls.read(fd, data, std::min(size, bytes_left));
  if (got > 0) bytes_left -= static_cast<std::size_t>(got);
  return got;
}

// A terminal that shows nothing and whose keyboard types the abort key.
inline void silence_terminal() {
  term.open = term.close = term.open_keyboard = term.close_keyboard = [] { return 0; };
  term.get_char = [] { return 7; };  // CTRL-G
  term.put_char = [](int) { return 0; };
  term.flush = term.erase_to_eol = term.erase_to_eop = term.clear_desktop = [] { return 0; };
  term.move = [](int, int) { return 0; };
  term.beep = [] { return 0; };
  term.set_reverse = term.set_resolution = term.set_foreground = term.set_background = [](int) { return 0; };
}

// The editor's buffers and screen as the program entry makes them, on a
// 24 x 80 terminal, in restricted mode, with the input's budget.
inline void start_editor() {
  free_all_buffers_and_screens();
  restricted_mode = TRUE;
  term.max_row = term.last_row = 23;
  term.max_cols = term.cols = 80;
  term.row_origin = term.col_origin = 0;
  init_editor("main");
  resize_display(24, 80);
  lines_left = MACRO_INPUT_LINES;
  bytes_left = MACRO_INPUT_BYTES;
  macro_watch = budget;
  file_calls.read = budgeted_read;
}

// What must hold after any input; the first thing that does not, or
// nullptr.
inline const char* broken() {
  if (skip_level != 0) return "lines are still being skipped";
  if (running_command_line || !command_line_rest.empty()) return "a command line is still running";
  if (innermost_block != &global_block) return "a local variable block is still pushed";
  if (!current_window || !current_buffer || current_window->shown_buffer != current_buffer)
    return "the current window does not show the current buffer";
  for (Buffer* b = buffer_list; b; b = b->chain) {
    if (b->exec_count != 0) return "a buffer still counts as executing";
    long count = 0;
    for (Line* l = b->header->next();; l = l->next()) {
      if (l->prev()->next() != l) return "a line ring is broken";
      if (l == b->header) break;
      if (++count > 100000000) return "a line ring does not close";
    }
  }
  for (Window* w = window_list; w; w = w->chain) {
    bool dot_found = false, top_found = false;
    const Buffer* b = w->shown_buffer;
    for (Line* l = b->header->next();; l = l->next()) {
      dot_found = dot_found || l == w->dot_line;
      top_found = top_found || l == w->top_line;
      if (l == b->header) break;
    }
    if (!dot_found || !top_found) return "a window points outside its buffer";
    if (w->dot_offset < 0 || w->dot_offset > w->dot_line->length()) return "a window's dot is off its line";
  }
  return nullptr;
}

}  // namespace macro_input

// Runs text as a command file. Returns what broke, or nullptr.
inline const char* run_macro_input(std::string_view text) {
  macro_input::start_editor();
  Buffer* b = find_buffer("fuzz.cmd", true, 0);
  if (!b) return "no buffer for the input";
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (append_line(b, line) != TRUE) return "the input does not fit";
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  run_buffer(b);
  const char* fault = macro_input::broken();
  free_all_buffers_and_screens();
  return fault;
}
