// Cursor motion, marks and paging.
#include "commands/motion.h"

#include <climits>
#include <optional>
#include <string>

#include "commands/edit.h"
#include "commands/words.h"
#include "core/editor.h"
#include "core/input.h"
#include "core/prompt.h"
#include "display/message.h"
#include "macro/values.h"
#include "text/buffer.h"
#include "text/columns.h"
#include "text/line.h"
#include "text/position.h"
#include "text/window.h"

int64_t goal_column = 0;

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

bool starts_with_one_of(const Line* line, const std::string& set) {
  return line->length() > 0 && set.find(static_cast<char>(line->byte(0))) != std::string::npos;
}

// Moves to the end of the next paragraph.
void to_paragraph_end() {
  Window* w = current_window;
  bool found = true;
  while (!in_word())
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
  while (!in_word() && backward_character(FALSE, 1) == TRUE) {}
  w->dot_offset = w->dot_line->length();
}

// Moves to the first word of the previous paragraph.
void to_paragraph_start() {
  Window* w = current_window;
  // Step back first: from the first word of a paragraph this reaches the
  // paragraph before it.
  bool moved = backward_character(FALSE, 1) == TRUE;
  while (moved && !in_word()) moved = backward_character(FALSE, 1) == TRUE;
  w->dot_offset = 0;
  // The lead test looks at the line itself (it starts the paragraph); the
  // formatter test at the line above (a formatter line is not part of it).
  while (w->dot_line->prev() != header() && w->dot_line->length() > 0 &&
         !starts_with_one_of(w->dot_line, paralead) && !starts_with_one_of(w->dot_line->prev(), fmtlead))
    w->dot_line = w->dot_line->prev();
  while (!in_word() && forward_character(FALSE, 1) == TRUE) {}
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

// Dot forward by count characters, a line end counting one, the rest of a
// line at a time. With abortable, the abort key stops it between lines.
int move_forward(int64_t count, bool abortable) {
  Window* w = current_window;
  for (bool first = true; count > 0; first = false) {
    if (abortable && !first && abort_requested()) return ABORT;
    const int64_t rest = int64_t{w->dot_line->length()} - w->dot_offset;
    if (rest > 0) {
      const int64_t step = rest < count ? rest : count;
      w->dot_offset += static_cast<int32_t>(step);
      count -= step;
    } else {
      if (w->dot_line == header()) return FALSE;
      move_dot(w->dot_line->next(), 0);
      --count;
    }
  }
  return TRUE;
}

int move_backward(int64_t count, bool abortable) {
  Window* w = current_window;
  for (bool first = true; count > 0; first = false) {
    if (abortable && !first && abort_requested()) return ABORT;
    if (w->dot_offset > 0) {
      const int64_t step = w->dot_offset < count ? w->dot_offset : count;
      w->dot_offset -= static_cast<int32_t>(step);
      count -= step;
    } else {
      if (w->dot_line->prev() == header()) return FALSE;
      move_dot(w->dot_line->prev(), w->dot_line->prev()->length());
      --count;
    }
  }
  return TRUE;
}

// Dot n whole characters forward or back (UTF-8 mode), a line end counting
// one; the abort key stops a long count.
int move_by_characters(int64_t n, bool forward) {
  const Buffer* b = current_buffer;
  Position p = dot_position();
  int status = TRUE;
  for (int64_t i = 0; i < n; ++i) {
    if (i > 0 && abort_requested()) {
      status = ABORT;
      break;
    }
    if (!(forward ? char_forward(p, b) : char_backward(p, b))) {
      status = FALSE;
      break;
    }
  }
  Window* w = current_window;
  if (p.line != w->dot_line) w->redisplay |= WF_MOVE;
  w->dot_line = p.line;
  w->dot_offset = p.offset;
  return status;
}

// The line n lines after (before, for a negative n) line, stopping at the
// header line going forward and at the first text line going back. ABORT
// in stopped: the abort key stopped the walk where it was.
Line* lines_on(Line* line, int n, int& stopped) {
  stopped = TRUE;
  for (int i = 0; n > 0 && line != header(); --n, ++i) {
    if (i > 0 && abort_requested()) {
      stopped = ABORT;
      break;
    }
    line = line->next();
  }
  for (int i = 0; n < 0 && line->prev() != header(); ++n, ++i) {
    if (i > 0 && abort_requested()) {
      stopped = ABORT;
      break;
    }
    line = line->prev();
  }
  return line;
}

}  // namespace

int dot_char() {
  const Window* w = current_window;
  if (w->dot_offset >= w->dot_line->length()) return LINE_END;
  return w->dot_line->byte(w->dot_offset);
}

std::string_view dot_character() {
  const Window* w = current_window;
  const Line* line = w->dot_line;
  if (line == current_buffer->header || w->dot_offset >= line->length()) return {};
  const std::string_view text = line->view();
  return text.substr(static_cast<std::size_t>(w->dot_offset),
                     static_cast<std::size_t>(char_length(text, w->dot_offset)));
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
  return utf8 ? move_by_characters(n, false) : move_backward(n, true);
}

int forward_character(int f, int n) {
  if (n < 0) return backward_character(f, negate_count(n));
  return utf8 ? move_by_characters(n, true) : move_forward(n, true);
}

int character_extent(int64_t n, int64_t& bytes) {
  bytes = 0;
  const bool forward = n > 0;
  const int64_t count = forward ? n : -n;
  const Buffer* b = current_buffer;
  Position p = dot_position();
  for (int64_t i = 0; i < count; ++i) {
    if (i > 0 && abort_requested()) return ABORT;
    const Position before = p;
    if (!(forward ? char_forward(p, b) : char_backward(p, b))) return FALSE;
    bytes += p.line == before.line ? (forward ? p.offset - before.offset : before.offset - p.offset) : 1;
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
    // A number too long for the prompt, or too large for a line number, is
    // refused whole: cut or wrapped it would name another line.
    int status = read_bounded_reply("Line to GOTO: ", reply, GOTO_REPLY_MAX, "Line number too long");
    if (reply_refused(status, reply)) return FALSE;
    if (status != TRUE) {
      message("[Aborted]");
      return status;
    }
    std::optional<int32_t> number = string_to_int_exact(reply);
    if (!number) {
      message("Line number too large");
      return FALSE;
    }
    n = *number;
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
  int status;
  Line* line = lines_on(w->dot_line, n, status);
  move_dot(line, goal_offset(line));
  return status;
}

int previous_line(int f, int n) {
  if (n < 0) return next_line(f, negate_count(n));
  Window* w = current_window;
  if (w->dot_line->prev() == header()) return FALSE;
  note_vertical_motion();
  int status;
  Line* line = lines_on(w->dot_line, -n, status);
  move_dot(line, goal_offset(line));
  return status;
}

namespace {

// Runs a paragraph step n times, until it moves dot no more or the abort key
// stops it.
int paragraphs(int n, void (*step)()) {
  int status = TRUE;
  for (int i = 0; i < n; ++i) {
    if (i > 0 && abort_requested()) {
      status = ABORT;
      break;
    }
    if (!repeat_moves(step)) break;
  }
  current_window->redisplay |= WF_MOVE;
  return status;
}

// The window's top line and dot n lines on (back for a negative n).
int page(int n) {
  Window* w = current_window;
  int status;
  Line* line = lines_on(w->top_line, n, status);
  w->top_line = line;
  move_dot(line, 0);
  w->redisplay |= WF_HARD;
  return status;
}

}  // namespace

int next_paragraph(int f, int n) {
  if (n < 0) return previous_paragraph(f, negate_count(n));
  return paragraphs(n, to_paragraph_end);
}

int previous_paragraph(int f, int n) {
  if (n < 0) return next_paragraph(f, negate_count(n));
  return paragraphs(n, to_paragraph_start);
}

int next_page(int f, int n) {
  if (!f) n = page_lines(current_window);
  else if (n < 0) return previous_page(f, negate_count(n));
  return page(n);
}

int previous_page(int f, int n) {
  if (!f) n = page_lines(current_window);
  else if (n < 0) return next_page(f, negate_count(n));
  return page(-n);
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

int forward_characters(int64_t count) { return move_forward(count, false); }

int backward_characters(int64_t count) { return move_backward(count, false); }
