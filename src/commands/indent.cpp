// Tabs and indentation: the tab key, newline-and-indent and the C-language
// helpers of CMODE (line breaks, closing fences, "#").
#include <climits>
#include <string>

#include "commands/edit.h"
#include "commands/motion.h"
#include "core/editor.h"
#include "core/input.h"
#include "text/buffer.h"
#include "text/line.h"
#include "text/window.h"

namespace {

// Most leading blanks c_newline copies from the line above.
constexpr std::size_t INDENT_COPY_MAX = 127;

bool is_blank(int c) { return c == ' ' || c == '\t'; }

// The byte before dot, or -1 at the start of the line.
int char_before_dot() {
  const Window* w = current_window;
  return w->dot_offset > 0 ? w->dot_line->byte(w->dot_offset - 1) : -1;
}

// True when only spaces and tabs (or nothing) precede dot on its line.
bool only_blanks_before_dot() {
  const Window* w = current_window;
  for (int32_t i = 0; i < w->dot_offset; ++i)
    if (!is_blank(w->dot_line->byte(i))) return false;
  return true;
}

// Next tab stop after column, saturating.
int next_tab_stop(int column) {
  long long stop = static_cast<long long>(column) - column % hardtab + hardtab;
  return stop > INT_MAX ? INT_MAX : static_cast<int>(stop);
}

// Indentation column of a line from its leading spaces and tabs; with
// $hardtab 0 a tab ends the indentation.
int indentation_column(const Line* line) {
  int column = 0;
  for (int32_t i = 0; i < line->used; ++i) {
    int c = line->byte(i);
    if (c == ' ' && column < INT_MAX) ++column;
    else if (c == '\t' && hardtab > 0) column = next_tab_stop(column);
    else break;
  }
  return column;
}

// Inserts blanks that indent to column from column 0: tabs and spaces, or
// only spaces when $hardtab is 0.
int insert_indentation(int column) {
  if (hardtab <= 0) return insert_chars(column, ' ');
  int status = insert_chars(column / hardtab, '\t');
  if (status != TRUE) return status;
  return insert_chars(column % hardtab, ' ');
}

// Deletes characters before dot while dot's column is above target; stops at
// the first deletion that fails.
int delete_back_to_column(int target) {
  while (dot_column(false) > target)
    if (delete_previous_character(FALSE, 1) != TRUE) return FALSE;
  return TRUE;
}

// Makes dot's column equal to target when only blanks precede dot: deletes
// while it is too large, then adds tabs (while a whole tab stop is missing)
// and spaces.
int indent_dot_to(int target) {
  if (delete_back_to_column(target) != TRUE) return FALSE;
  for (int column = dot_column(false); column < target; column = dot_column(false)) {
    int c = hardtab > 0 && target - column >= hardtab ? '\t' : ' ';
    if (insert_chars(1, c) != TRUE) return FALSE;
  }
  return TRUE;
}

int opening_fence(int c) {
  switch (c) {
    case ')': return '(';
    case ']': return '[';
    case '}': return '{';
    default: return 0;
  }
}

// Looks backward from dot for the opening fence that matches the closing
// fence c before it, skipping nested pairs. On success dot is on the match;
// otherwise dot is wherever the search stopped.
bool find_opening_fence(int c, int open) {
  if (backward_character(FALSE, 1) != TRUE) return false;
  int depth = 1;
  for (;;) {
    int ch = dot_char();
    if (ch == c) ++depth;
    else if (ch == open) --depth;
    if (depth == 0) return true;
    if (backward_character(FALSE, 1) != TRUE) return false;  // start of buffer
  }
}

}  // namespace

int handle_tab(int, int n) {
  if (n < 0) return FALSE;
  if (n != 1) {
    softtab = n;  // 0 returns to real tabs
    return TRUE;
  }
  if (softtab <= 0) return insert_chars(1, '\t');
  return insert_chars(softtab - dot_column(false) % softtab, ' ');
}

int newline_and_indent(int, int n) {
  if (in_view_mode()) return refuse_in_view_mode();
  if (n < 0) return FALSE;
  for (int i = 0; i < n; ++i) {
    if (i > 0 && abort_requested()) return ABORT;
    int column = indentation_column(current_window->dot_line);
    if (split_line() != TRUE) return FALSE;
    if (insert_indentation(column) != TRUE) return FALSE;
  }
  return TRUE;
}

int c_newline() {
  if (in_view_mode()) return refuse_in_view_mode();
  while (is_blank(char_before_dot()))
    if (delete_previous_character(FALSE, 1) != TRUE) return FALSE;
  const bool after_brace = char_before_dot() == '{';
  if (split_line() != TRUE) return FALSE;
  // Text moved to the new line keeps its own indentation.
  if (current_window->dot_line->used != 0) return TRUE;
  Line* head = current_buffer->header;
  const Line* source = current_window->dot_line->bwd;
  while (source != head && source->used == 0) source = source->bwd;
  std::string indent;
  for (int32_t i = 0; i < source->used && indent.size() < INDENT_COPY_MAX; ++i) {
    if (!is_blank(source->byte(i))) break;
    indent.push_back(source->text()[i]);
  }
  if (insert_text(indent) != TRUE) return FALSE;
  if (after_brace) return handle_tab(FALSE, 1);
  return TRUE;
}

int c_close_brace(int n, int c) {
  if (in_view_mode()) return refuse_in_view_mode();
  if (!only_blanks_before_dot()) return insert_repeated(n, c);
  const int open = opening_fence(c);
  if (!open) return FALSE;
  Window* w = current_window;
  Line* saved_line = w->dot_line;
  const int32_t saved_offset = w->dot_offset;
  const bool found = find_opening_fence(c, open);
  int target = 0;
  if (found) {
    const Line* match = w->dot_line;
    int32_t offset = 0;
    while (offset < match->used && is_blank(match->byte(offset))) ++offset;
    target = column_of(match, offset);
  }
  w->dot_line = saved_line;
  w->dot_offset = saved_offset;
  if (found && indent_dot_to(target) != TRUE) return FALSE;
  return insert_repeated(n, c);
}

int c_pound() {
  if (in_view_mode()) return refuse_in_view_mode();
  if (only_blanks_before_dot() && delete_back_to_column(0) != TRUE) return FALSE;
  return insert_chars(1, '#');
}
