// Tabs and indentation: the tab key, newline-and-indent and the C-language
// helpers of CMODE (line breaks, closing fences, "#").
#include <climits>
#include <cstdint>
#include <string>

#include "commands/edit.h"
#include "commands/motion.h"
#include "core/editor.h"
#include "core/input.h"
#include "text/buffer.h"
#include "text/line.h"
#include "text/position.h"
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

// Indentation column of a line from its leading spaces and tabs; with
// $hardtab 0 a tab ends the indentation.
int64_t indentation_column(const Line* line) {
  int64_t column = 0;
  for (int32_t i = 0; i < line->length(); ++i) {
    int c = line->byte(i);
    if (c == ' ') ++column;
    else if (c == '\t' && hardtab > 0) column += char_width('\t', column);
    else break;
  }
  return column;
}

// Inserts blanks that indent to column from column 0: tabs and spaces, or
// only spaces when $hardtab is 0.
int insert_indentation(int64_t column) {
  if (hardtab <= 0) return insert_repeated(column, ' ');
  int status = insert_repeated(column / hardtab, '\t');
  if (status != TRUE) return status;
  return insert_repeated(column % hardtab, ' ');
}

// Deletes the characters before dot that lie past column target, in one
// deletion: what deleting them one by one until dot's column is no longer
// above target leaves, found in one walk over the line (every byte is at
// least one column wide, so columns only grow along it).
int delete_back_to_column(int64_t target) {
  const Window* w = current_window;
  const std::string_view text = w->dot_line->view();
  int32_t keep = 0;
  int64_t column = 0;
  while (keep < w->dot_offset) {
    const CharStep step = char_step(text, keep, column);
    if (column + step.width > target) break;
    column += step.width;
    keep += step.length;
  }
  // The characters from keep to dot (in UTF-8 mode a character may be
  // several bytes).
  int32_t count = 0;
  for (int32_t i = keep; i < w->dot_offset; i += char_length(text, i)) ++count;
  if (count == 0) return TRUE;
  return delete_previous_character(FALSE, count) == TRUE ? TRUE : FALSE;
}

// Deletes the run of spaces and tabs just before dot, in one deletion.
int delete_blanks_before_dot() {
  const Window* w = current_window;
  int32_t start = w->dot_offset;
  while (start > 0 && is_blank(w->dot_line->byte(start - 1))) --start;
  int32_t count = w->dot_offset - start;
  if (count == 0) return TRUE;
  return delete_previous_character(FALSE, count) == TRUE ? TRUE : FALSE;
}

// Makes dot's column equal to target when only blanks precede dot: deletes
// while it is too large, then adds tabs (while a whole tab stop is missing)
// and spaces, each kind in one insertion.
int indent_dot_to(int64_t target) {
  if (delete_back_to_column(target) != TRUE) return FALSE;
  int64_t column = dot_column(false);
  if (hardtab > 0 && target - column >= hardtab) {
    // The first tab reaches the next stop, every further one a whole stop.
    int64_t first_stop = column + char_width('\t', column);
    int64_t tabs = 1 + (target - first_stop) / hardtab;
    if (int status = insert_repeated(tabs, '\t'); status != TRUE) return status;
    column = first_stop + (tabs - 1) * hardtab;
  }
  return target > column ? insert_repeated(target - column, ' ') : TRUE;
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
// fence c before it, skipping nested pairs; dot stays. The line of the
// match, or nullptr when there is none.
const Line* find_opening_fence(int c, int open) {
  const Buffer* b = current_buffer;
  Position p = dot_position();
  if (!step_backward(p, b)) return nullptr;
  int depth = 1;
  for (;;) {
    int ch = char_at(p);
    if (ch == c) ++depth;
    else if (ch == open) --depth;
    if (depth == 0) return p.line;
    if (!step_backward(p, b)) return nullptr;  // start of buffer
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
  // The spaces to a far stop go in a piece at a time, so the abort key can
  // stop them.
  return insert_repeated(softtab - dot_column(false) % softtab, ' ');
}

int newline_and_indent(int, int n) {
  if (in_view_mode()) return refuse_in_view_mode();
  if (n < 0) return FALSE;
  for (int i = 0; i < n; ++i) {
    if (i > 0 && abort_requested()) return ABORT;
    int64_t column = indentation_column(current_window->dot_line);
    if (split_line() != TRUE) return FALSE;
    if (int status = insert_indentation(column); status != TRUE) return status;
  }
  return TRUE;
}

int c_newline() {
  if (in_view_mode()) return refuse_in_view_mode();
  if (delete_blanks_before_dot() != TRUE) return FALSE;
  const bool after_brace = char_before_dot() == '{';
  if (split_line() != TRUE) return FALSE;
  // Text moved to the new line keeps its own indentation.
  if (current_window->dot_line->length() != 0) return TRUE;
  Line* head = current_buffer->header;
  const Line* source = current_window->dot_line->prev();
  while (source != head && source->length() == 0) source = source->prev();
  std::string indent;
  for (int32_t i = 0; i < source->length() && indent.size() < INDENT_COPY_MAX; ++i) {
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
  const Line* match = find_opening_fence(c, open);
  if (match) {
    int32_t offset = 0;
    while (offset < match->length() && is_blank(match->byte(offset))) ++offset;
    if (int status = indent_dot_to(column_of(match, offset)); status != TRUE) return status;
  }
  return insert_repeated(n, c);
}

int c_pound() {
  if (in_view_mode()) return refuse_in_view_mode();
  if (only_blanks_before_dot() && delete_back_to_column(0) != TRUE) return FALSE;
  return insert_chars(1, '#');
}
