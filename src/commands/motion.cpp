// Cursor motion, marks and paging.
#include "commands/motion.h"

#include <climits>
#include <string>

#include "commands/edit.h"
#include "core/editor.h"
#include "core/prompt.h"
#include "display/message.h"
#include "macro/values.h"
#include "text/buffer.h"
#include "text/columns.h"
#include "text/line.h"
#include "text/window.h"

int64_t goal_column = 0;
std::string paralead = " \t";
std::string fmtlead;
int overlap = 2;

namespace {

// Longest reply to "Line to GOTO: ".
constexpr int GOTO_REPLY_MAX = 128;

Line* header() { return current_buffer->header; }

void move_dot(Line* line, int32_t offset) {
  current_window->dot_line = line;
  current_window->dot_offset = offset;
  current_window->redisplay |= WF_MOVE;
}

// Starts or continues a run of vertical motions: takes the goal column from
// dot unless the previous command was a vertical motion too.
void note_vertical_motion() {
  if (!(last_command_flags & CF_GOAL)) goal_column = dot_column(false);
  this_command_flags |= CF_GOAL;
}

// Lines of a page: the window's rows less $overlap, plus the mode line's row
// when mode lines are off; at least 1.
int page_lines(const Window* w) {
  long long n = static_cast<long long>(w->rows) - overlap + (modeflag ? 0 : 1);
  if (n <= 0) return 1;
  return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

// The word test of the paragraph motions: a letter by the case tables, a
// digit or "_"; a line end is never a word character.
bool dot_in_word() {
  const Window* w = current_window;
  if (w->dot_offset >= w->dot_line->length()) return false;
  const int c = w->dot_line->byte(w->dot_offset);
  return is_letter(c) || (c >= '0' && c <= '9') || c == '_';
}

bool starts_with_one_of(const Line* line, const std::string& set) {
  return line->length() > 0 && set.find(static_cast<char>(line->byte(0))) != std::string::npos;
}

// Moves to the end of the next paragraph.
void to_paragraph_end() {
  Window* w = current_window;
  bool found = true;
  while (!dot_in_word())
    if (forward_character(FALSE, 1) != TRUE) {
      found = false;
      break;
    }
  w->dot_offset = 0;
  if (found) w->dot_line = w->dot_line->next();
  // A paragraph ends before an empty line, a line that starts a paragraph
  // and a formatter line.
  while (w->dot_line != header() && w->dot_line->length() > 0 &&
         !starts_with_one_of(w->dot_line, paralead) && !starts_with_one_of(w->dot_line, fmtlead))
    w->dot_line = w->dot_line->next();
  while (!dot_in_word() && backward_character(FALSE, 1) == TRUE) {}
  w->dot_offset = w->dot_line->length();
}

// Moves to the first word of the previous paragraph.
void to_paragraph_start() {
  Window* w = current_window;
  // Step back first: from the first word of a paragraph this reaches the
  // paragraph before it.
  bool moved = backward_character(FALSE, 1) == TRUE;
  while (moved && !dot_in_word()) moved = backward_character(FALSE, 1) == TRUE;
  w->dot_offset = 0;
  // The lead test looks at the line itself (it starts the paragraph); the
  // formatter test at the line above (a formatter line is not part of it).
  while (w->dot_line->prev() != header() && w->dot_line->length() > 0 &&
         !starts_with_one_of(w->dot_line, paralead) && !starts_with_one_of(w->dot_line->prev(), fmtlead))
    w->dot_line = w->dot_line->prev();
  while (!dot_in_word() && forward_character(FALSE, 1) == TRUE) {}
}

// Runs one paragraph step; false when it left dot where it was, so a count
// larger than the paragraphs left ends at once.
bool repeat_moves(void (*step)()) {
  const Line* line = current_window->dot_line;
  const int32_t offset = current_window->dot_offset;
  step();
  return current_window->dot_line != line || current_window->dot_offset != offset;
}

int no_mark(int m) {
  message("No mark %d in this window", m);
  return FALSE;
}

}  // namespace

int dot_char() {
  const Window* w = current_window;
  if (w->dot_offset >= w->dot_line->length()) return LINE_END;
  return w->dot_line->byte(w->dot_offset);
}

int32_t goal_offset(const Line* line) { return offset_for_goal(line, goal_column); }

int mark_number(int f, int n) {
  int m = f ? n : 0;
  return ((m % NMARKS) + NMARKS) % NMARKS;
}

int beginning_of_line(int, int) {
  current_window->dot_offset = 0;
  return TRUE;
}

int end_of_line(int, int) {
  current_window->dot_offset = current_window->dot_line->length();
  return TRUE;
}

int backward_character(int f, int n) {
  if (n < 0) return forward_character(f, negate_count(n));
  Window* w = current_window;
  while (n-- > 0) {
    if (w->dot_offset > 0) {
      --w->dot_offset;
    } else {
      if (w->dot_line->prev() == header()) return FALSE;
      move_dot(w->dot_line->prev(), w->dot_line->prev()->length());
    }
  }
  return TRUE;
}

int forward_character(int f, int n) {
  if (n < 0) return backward_character(f, negate_count(n));
  Window* w = current_window;
  while (n-- > 0) {
    if (w->dot_offset < w->dot_line->length()) {
      ++w->dot_offset;
    } else {
      if (w->dot_line == header()) return FALSE;
      move_dot(w->dot_line->next(), 0);
    }
  }
  return TRUE;
}

int beginning_of_file(int, int) {
  move_dot(header()->next(), 0);
  return TRUE;
}

int end_of_file(int, int) {
  move_dot(header(), 0);
  return TRUE;
}

int goto_line(int f, int n) {
  if (!f) {
    std::string reply;
    int status = read_reply("Line to GOTO: ", reply, GOTO_REPLY_MAX + 1);
    if (status != TRUE) {
      message("[Aborted]");
      return status;
    }
    n = string_to_int(reply);
  }
  if (n <= 0) return FALSE;
  move_dot(header()->next(), 0);
  return next_line(f, n - 1);
}

int next_line(int f, int n) {
  if (n < 0) return previous_line(f, negate_count(n));
  Window* w = current_window;
  if (w->dot_line == header()) return FALSE;
  note_vertical_motion();
  Line* line = w->dot_line;
  while (n-- > 0 && line != header()) line = line->next();
  move_dot(line, goal_offset(line));
  return TRUE;
}

int previous_line(int f, int n) {
  if (n < 0) return next_line(f, negate_count(n));
  Window* w = current_window;
  if (w->dot_line->prev() == header()) return FALSE;
  note_vertical_motion();
  Line* line = w->dot_line;
  while (n-- > 0 && line->prev() != header()) line = line->prev();
  move_dot(line, goal_offset(line));
  return TRUE;
}

int next_paragraph(int f, int n) {
  if (n < 0) return previous_paragraph(f, negate_count(n));
  while (n-- > 0 && repeat_moves(to_paragraph_end)) {}
  current_window->redisplay |= WF_MOVE;
  return TRUE;
}

int previous_paragraph(int f, int n) {
  if (n < 0) return next_paragraph(f, negate_count(n));
  while (n-- > 0 && repeat_moves(to_paragraph_start)) {}
  current_window->redisplay |= WF_MOVE;
  return TRUE;
}

int next_page(int f, int n) {
  Window* w = current_window;
  if (!f) n = page_lines(w);
  else if (n < 0) return previous_page(f, negate_count(n));
  Line* line = w->top_line;
  while (n-- > 0 && line != header()) line = line->next();
  w->top_line = line;
  move_dot(line, 0);
  w->redisplay |= WF_HARD;
  return TRUE;
}

int previous_page(int f, int n) {
  Window* w = current_window;
  if (!f) n = page_lines(w);
  else if (n < 0) return next_page(f, negate_count(n));
  Line* line = w->top_line;
  while (n-- > 0 && line->prev() != header()) line = line->prev();
  w->top_line = line;
  move_dot(line, 0);
  w->redisplay |= WF_HARD;
  return TRUE;
}

int set_mark(int f, int n) {
  int m = mark_number(f, n);
  current_window->mark_line[m] = current_window->dot_line;
  current_window->mark_offset[m] = current_window->dot_offset;
  message("[Mark %d set]", m);
  return TRUE;
}

int remove_mark(int f, int n) {
  int m = mark_number(f, n);
  current_window->mark_line[m] = nullptr;
  current_window->mark_offset[m] = 0;
  message("[Mark %d removed]", m);
  return TRUE;
}

int exchange_point_and_mark(int f, int n) {
  Window* w = current_window;
  int m = mark_number(f, n);
  if (!w->mark_line[m]) return no_mark(m);
  Line* line = w->dot_line;
  int32_t offset = w->dot_offset;
  move_dot(w->mark_line[m], w->mark_offset[m]);
  w->mark_line[m] = line;
  w->mark_offset[m] = offset;
  return TRUE;
}

int goto_mark(int f, int n) {
  Window* w = current_window;
  int m = mark_number(f, n);
  if (!w->mark_line[m]) return no_mark(m);
  move_dot(w->mark_line[m], w->mark_offset[m]);
  return TRUE;
}

int forward_characters(int64_t count) {
  while (count > 0) {
    int step = count > INT_MAX ? INT_MAX : static_cast<int>(count);
    int status = forward_character(TRUE, step);
    if (status != TRUE) return status;
    count -= step;
  }
  return TRUE;
}
