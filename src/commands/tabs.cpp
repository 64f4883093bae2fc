// Tab conversion and trimming over a run of lines: the work of detab-region,
// entab-region and trim-region.
#include <climits>

#include "commands/edit.h"
#include "commands/motion.h"
#include "commands/region.h"
#include "core/editor.h"
#include "core/input.h"
#include "text/buffer.h"
#include "text/columns.h"
#include "text/line.h"
#include "text/window.h"

namespace {

bool is_blank(int c) { return c == ' ' || c == '\t'; }

// Replaces the tab at dot by the spaces that reach the tab stop after column;
// dot stays before the spaces.
int expand_tab_at_dot(long long column) {
  const int width = hardtab - static_cast<int>(column % hardtab);
  if (delete_chars(1, false) != TRUE) return FALSE;
  return insert_space(TRUE, width);
}

// The step from dot to the next character and the columns it counts: in
// byte mode a byte and one column (the offset stands for the column once
// the earlier tabs are expanded); in UTF-8 mode a character and its display
// width, since its bytes are no measure of its columns.
CharStep step_at_dot(long long column) {
  const Window* w = current_window;
  if (!utf8) return {1, 1};
  return char_step(w->dot_line->view(), w->dot_offset, column);
}

// Every tab of the dot line becomes spaces.
int detab_dot_line() {
  Window* w = current_window;
  w->dot_offset = 0;
  long long column = 0;
  while (w->dot_offset < w->dot_line->length()) {
    if (w->dot_offset > 0 && abort_requested()) return ABORT;
    if (dot_char() == '\t' && expand_tab_at_dot(column) != TRUE) return FALSE;
    const CharStep step = step_at_dot(column);
    w->dot_offset += step.length;
    column += step.width;
  }
  return TRUE;
}

// Runs of blanks of the dot line that reach a tab stop become one tab; a run
// still open at the end of the line stays spaces.
int entab_dot_line() {
  Window* w = current_window;
  w->dot_offset = 0;
  long long column = 0;  // each character counts one (in UTF-8 mode its width) once tabs are expanded
  long long run = -1;    // column where the open run of blanks began
  while (w->dot_offset < w->dot_line->length()) {
    if (column > 0 && abort_requested()) return ABORT;
    if (run >= 0 && column >= run - run % hardtab + hardtab) {
      const int32_t length = static_cast<int32_t>(column - run);
      if (length > 1) {
        w->dot_offset -= length;
        if (delete_chars(length, false) != TRUE) return FALSE;
        if (insert_chars(1, '\t') != TRUE) return FALSE;
      }
      run = -1;
    }
    const int ch = dot_char();
    if (ch == '\t') {
      if (expand_tab_at_dot(column) != TRUE) return FALSE;
      if (run < 0) run = column;
    } else if (ch == ' ') {
      if (run < 0) run = column;
    } else {
      run = -1;
    }
    const CharStep step = step_at_dot(column);
    w->dot_offset += step.length;
    column += step.width;
  }
  return TRUE;
}

// Cuts the trailing spaces and tabs at or after dot off the dot line. The
// deletion primitive keeps every window's dot and marks inside the line.
int trim_dot_line() {
  Window* w = current_window;
  const Line* line = w->dot_line;
  int32_t end = line->length();
  while (end > w->dot_offset && is_blank(line->byte(end - 1))) --end;
  if (end == line->length()) return TRUE;
  const int32_t saved = w->dot_offset;
  w->dot_offset = end;
  if (delete_chars(line->length() - end, false) != TRUE) return FALSE;
  w->dot_offset = saved < w->dot_line->length() ? saved : w->dot_line->length();
  return TRUE;
}

// Runs convert on n lines from the dot line, stepping with next-line
// (backward for a negative n). Stops at the first conversion or motion that
// fails; running out of lines before the count is done gives FALSE. The
// abort key stops it between lines and inside a line (ABORT).
int convert_lines(int n, int (*convert)()) {
  if (in_view_mode()) return refuse_in_view_mode();
  const int step = n < 0 ? -1 : 1;
  int count = n < 0 ? negate_count(n) : n;
  int status = TRUE;
  for (bool first = true; count > 0; first = false) {
    if (!first && abort_requested()) {
      status = ABORT;
      break;
    }
    if (int converted = convert(); converted != TRUE) {
      status = converted == ABORT ? ABORT : FALSE;
      break;
    }
    --count;
    if (next_line(TRUE, step) != TRUE) {
      if (count > 0) status = FALSE;
      break;
    }
  }
  current_window->dot_offset = 0;
  this_command_flags &= ~CF_GOAL;
  mark_buffer_changed(WF_EDIT);
  return status;
}

}  // namespace

int detab_lines(int n) {
  if (in_view_mode()) return refuse_in_view_mode();
  if (hardtab <= 0) return FALSE;
  return convert_lines(n, detab_dot_line);
}

int entab_lines(int n) {
  if (in_view_mode()) return refuse_in_view_mode();
  if (hardtab <= 0) return FALSE;
  return convert_lines(n, entab_dot_line);
}

int trim_lines(int n) { return convert_lines(n, trim_dot_line); }

namespace {

// The lines a region command converts: n lines with an argument, else the
// lines the region touches (dot moved to its start). FALSE, after the
// region's own message, when there is no region.
bool lines_to_convert(int f, int n, int& count) {
  if (f) {
    count = n;
    return true;
  }
  Region region;
  if (get_region(region) != TRUE) return false;
  count = region_lines();
  return true;
}

int convert_region(int f, int n, int (*convert)(int n), bool needs_tab_stops) {
  if (in_view_mode()) return refuse_in_view_mode();
  if (needs_tab_stops && hardtab <= 0) return FALSE;
  int count = 0;
  if (!lines_to_convert(f, n, count)) return FALSE;
  return convert(count);
}

}  // namespace

int detab_region(int f, int n) { return convert_region(f, n, detab_lines, true); }
int entab_region(int f, int n) { return convert_region(f, n, entab_lines, true); }
int trim_region(int f, int n) { return convert_region(f, n, trim_lines, false); }
