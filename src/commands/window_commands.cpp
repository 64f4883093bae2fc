// The window commands: switching, scrolling, splitting, deleting and
// resizing the windows of the current screen, the terminal-area commands and
// the list display.
#include "commands/window_commands.h"

#include <climits>

#include "commands/motion.h"
#include "core/editor.h"
#include "core/input.h"
#include "display/display.h"
#include "display/message.h"
#include "display/terminal.h"
#include "text/buffer.h"
#include "text/line.h"
#include "text/screen.h"
#include "text/window.h"

namespace {

// -n without overflow for the smallest int.
int negate(int n) { return n == INT_MIN ? INT_MAX : -n; }

// The first window of the current screen changes: window_list and the
// screen's record stay equal.
void set_first_window(Window* w) {
  window_list = w;
  if (screen_list) screen_list->first_window = w;
}

Window* window_before(Window* w) {
  Window* prev = nullptr;
  for (Window* x = window_list; x && x != w; x = x->chain) prev = x;
  return prev;
}

Window* last_window() {
  Window* w = window_list;
  while (w && w->chain) w = w->chain;
  return w;
}

// Unlinks w from the current screen's list (w must be on it).
void unlink_window(Window* w) {
  Window* prev = window_before(w);
  if (prev)
    prev->chain = w->chain;
  else
    set_first_window(w->chain);
  w->chain = nullptr;
}

// Text rows the display gives a window: the mode-line row shows text too
// when mode lines are off.
int text_rows(int rows) { return rows + (modeflag ? 0 : 1); }

bool single_window() { return !window_list || !window_list->chain; }

}  // namespace

// ---- the list display -----------------------------------------------------------

int show_list_buffer(Buffer* b) {
  // A list shown only on another screen would stay out of sight, so the
  // test is for a window of the current screen.
  bool shown = false;
  for (Window* w = window_list; w; w = w->chain) shown = shown || w->shown_buffer == b;
  if (!shown) {
    if (popflag) return popup_buffer(b);
    if (single_window() && split_current_window(FALSE, 0) != TRUE) return FALSE;
    Window* w = window_list;
    while (w == current_window) w = w->chain;
    release_window_buffer(w);
    w->shown_buffer = b;
    ++b->display_count;
  }
  for (Window* w = window_list; w; w = w->chain) {
    if (w->shown_buffer != b) continue;
    w->top_line = b->header->next();
    w->dot_line = b->header->next();
    w->dot_offset = 0;
    w->mark_line.fill(nullptr);
    w->mark_offset.fill(0);
    w->redisplay |= WF_MODE | WF_HARD;
  }
  b->modes |= MD_VIEW;
  mark_mode_lines();
  return TRUE;
}

// ---- switching ----------------------------------------------------------------

int next_window(int f, int n) {
  Window* target;
  if (f) {
    int k = count_windows();
    if (n < 0) n = (n < -k - 1) ? 0 : k + n + 1;
    if (n <= 0 || n > k) {
      message("Window number out of range");
      return FALSE;
    }
    target = window_list;
    while (--n > 0) target = target->chain;
  } else {
    target = current_window->chain ? current_window->chain : window_list;
  }
  make_current_window(target);
  mark_mode_lines();
  return TRUE;
}

int previous_window(int f, int n) {
  if (f) return next_window(TRUE, negate(n));
  Window* target = window_before(current_window);
  if (!target) target = last_window();
  make_current_window(target);
  mark_mode_lines();
  return TRUE;
}

// ---- scrolling the window over its text ---------------------------------------

int move_window_up(int, int n) {
  Window* w = current_window;
  const Buffer* b = w->shown_buffer;
  // n > 0 brings earlier lines into view: the top line moves back, a stretch
  // of lines at a time, so that the abort key can stop a huge count.
  int status = TRUE;
  long long left = -static_cast<long long>(n);
  Line* top = w->top_line;
  while (left != 0) {
    const int step = static_cast<int>(left > ABORT_POLL_STEPS    ? ABORT_POLL_STEPS
                                      : left < -ABORT_POLL_STEPS ? -ABORT_POLL_STEPS
                                                                 : left);
    Line* moved = line_forward(b, top, step);
    left -= step;
    if (moved == top) break;  // at the edge of the buffer
    top = moved;
    if (left != 0 && abort_requested(ABORT_POLL_STEPS)) {
      status = ABORT;
      break;
    }
  }
  w->top_line = top;
  w->redisplay |= WF_HARD;

  Line* l = w->top_line;
  for (int i = 0; i < w->rows; ++i) {
    if (l == w->dot_line) return status;
    if (l == b->header) break;
    l = l->next();
  }
  w->dot_line = line_forward(b, w->top_line, w->rows / 2);
  w->dot_offset = 0;
  return status;
}

int move_window_down(int f, int n) { return move_window_up(f, negate(n)); }

// ---- splitting and deleting -----------------------------------------------------

int split_current_window(int f, int n) {
  Window* cw = current_window;
  if (cw->rows <= (modeflag ? 2 : 1)) {
    message("Cannot split a %d line window", cw->rows);
    return FALSE;
  }
  Window* nw = window_alloc();
  if (!nw) {
    message_forced("%Out of memory");
    return FALSE;
  }
  Buffer* b = cw->shown_buffer;
  ++b->display_count;
  nw->shown_buffer = b;
  nw->dot_line = cw->dot_line;
  nw->dot_offset = cw->dot_offset;
  nw->mark_line = cw->mark_line;
  nw->mark_offset = cw->mark_offset;
  nw->first_column = cw->first_column;

  int upper = (cw->rows - 1) / 2;
  int lower = cw->rows - upper - 1;
  int d = window_dot_row() - 1;
  Line* top = cw->top_line;

  if ((!f && d <= upper) || (f && n == 1)) {
    // The current window stays on top. Dot on the row that becomes the
    // mode line: both windows start a line further down.
    if (d == upper) top = line_forward(b, top, 1);
    cw->rows = upper;
    nw->chain = cw->chain;
    cw->chain = nw;
    nw->top_row = cw->top_row + upper + 1;
    nw->rows = lower;
  } else {
    Window* prev = window_before(cw);
    if (prev)
      prev->chain = nw;
    else
      set_first_window(nw);
    nw->chain = cw;
    nw->top_row = cw->top_row;
    nw->rows = upper;
    cw->top_row += upper + 1;
    cw->rows = lower;
    top = line_forward(b, top, upper + 1);
  }
  cw->top_line = top;
  nw->top_line = top;
  cw->redisplay |= WF_MODE | WF_HARD;
  nw->redisplay |= WF_MODE | WF_HARD;
  return TRUE;
}

int delete_window(int, int) {
  if (single_window()) {
    message("Can not delete this window");
    return FALSE;
  }
  Window* cw = current_window;
  Window* target = nullptr;
  for (Window* w = window_list; w && !target; w = w->chain) {
    if (w == cw) continue;
    if (cw->top_row == 0 ? w->top_row == cw->rows + 1 : w->top_row + w->rows == cw->top_row - 1)
      target = w;
  }
  if (!target) return FALSE;
  if (cw->top_row == 0) target->top_row = 0;
  target->rows += cw->rows + 1;

  unlink_window(cw);
  release_window_buffer(cw);
  make_current_window(target);
  window_free(cw);
  target->redisplay |= WF_HARD;
  mark_mode_lines();
  return TRUE;
}

int delete_other_windows(int, int) {
  keep_only_current_window(term.last_row - 1);
  return TRUE;
}

// ---- resizing -----------------------------------------------------------------------

namespace {

// Moves the border between the current window and its partner by n >= 0
// rows, in the current window's favour when grow is set.
int move_border(int n, bool grow) {
  if (single_window()) {
    message("Only one window");
    return FALSE;
  }
  Window* cw = current_window;
  Window* partner = cw->chain;
  bool below = partner != nullptr;
  if (!below) partner = window_before(cw);

  // Without mode lines a window of 0 rows still shows one line.
  const Window* giver = grow ? partner : cw;
  if (!(modeflag ? giver->rows > n : giver->rows >= n)) {
    message("Impossible change");
    return FALSE;
  }
  int step = grow ? n : -n;
  if (below) {
    partner->top_line = line_forward(partner->shown_buffer, partner->top_line, step);
    partner->top_row += step;
  } else {
    cw->top_line = line_forward(cw->shown_buffer, cw->top_line, -step);
    cw->top_row -= step;
  }
  cw->rows += step;
  partner->rows -= step;
  cw->redisplay |= WF_MODE | WF_HARD;
  partner->redisplay |= WF_MODE | WF_HARD;
  return TRUE;
}

}  // namespace

int grow_window(int, int n) { return n < 0 ? move_border(negate(n), false) : move_border(n, true); }

int shrink_window(int, int n) { return n < 0 ? move_border(negate(n), true) : move_border(n, false); }

int resize_window(int f, int n) {
  if (!f || n == current_window->rows) return TRUE;
  long long change = static_cast<long long>(n) - current_window->rows;
  if (change < INT_MIN + 1) change = INT_MIN + 1;
  return grow_window(TRUE, static_cast<int>(change));
}

int scroll_next_up(int f, int n) {
  next_window(FALSE, 1);
  previous_page(f, n);
  return previous_window(FALSE, 1);
}

int scroll_next_down(int f, int n) {
  next_window(FALSE, 1);
  next_page(f, n);
  return previous_window(FALSE, 1);
}

int save_window(int, int) {
  saved_window = current_window;
  return TRUE;
}

int restore_window(int, int) {
  for (Window* w = window_list; w; w = w->chain) {
    if (w == saved_window) {
      make_current_window(w);
      mark_mode_lines();
      return TRUE;
    }
  }
  message("[No such window exists]");
  return FALSE;
}

// ---- redraw requests ----------------------------------------------------------------

int redraw_display(int f, int n) {
  current_window->reframe_row = f ? n : 0;
  current_window->redisplay |= WF_FORCE;
  return TRUE;
}

int clear_and_redraw(int f, int) {
  if (f) {
    current_window->reframe_row = 0;
    current_window->redisplay |= WF_FORCE;
  } else {
    screen_garbage = TRUE;
  }
  return TRUE;
}

// ---- the terminal area ----------------------------------------------------------------

namespace {

// The windows fit into message row n - 1: windows starting below row n - 2
// go, the one reaching row n - 2 or beyond is cut to end there. A window
// that would keep no text row goes too, and the one above it then reaches
// to row n - 2 instead.
void fit_windows_above(int n) {
  Window* prev = nullptr;
  for (Window* w = window_list; w;) {
    Window* next = w->chain;
    bool cut = w->top_row + w->rows - 1 >= n - 2;
    if (w->top_row > n - 2 || (cut && text_rows(n - w->top_row - 2) <= 0)) {
      unlink_window(w);
      release_window_buffer(w);
      if (w == current_window) make_current_window(window_list);
      window_free(w);
    } else {
      if (cut) {
        w->rows = n - w->top_row - 2;
        w->redisplay |= WF_MODE | WF_HARD;
      }
      prev = w;
    }
    w = next;
  }
  if (prev && prev->top_row + prev->rows < n - 2) {
    prev->rows = n - prev->top_row - 2;
    prev->redisplay |= WF_MODE | WF_HARD;
  }
}

}  // namespace

int change_screen_size(int f, int n) {
  if (!f) n = term.max_row + 1;
  if (n < 3 || n > term.max_row + 1) {
    message("%%Screen size out of range");
    return FALSE;
  }
  if (n - 1 == term.last_row) return TRUE;
  if (n - 1 > term.last_row) {
    Window* last = last_window();
    last->rows = n - last->top_row - 2;
    last->redisplay |= WF_MODE | WF_HARD;
  } else {
    fit_windows_above(n);
  }
  term.last_row = n - 1;
  screen_garbage = TRUE;
  return TRUE;
}

int change_screen_width(int f, int n) {
  if (!f) n = term.max_cols;
  if (n < 10 || n > term.max_cols) {
    message("%%Screen width out of range");
    return FALSE;
  }
  term.cols = n;
  term.margin = n / 10;
  term.scroll_size = n - 2 * (n / 10);
  for (Window* w = window_list; w; w = w->chain) w->redisplay |= WF_MOVE | WF_HARD | WF_MODE;
  screen_garbage = TRUE;
  return TRUE;
}

int change_screen_column(int f, int n) {
  if (!f) n = 0;
  if (n < 0 || n > term.max_cols - term.cols) {
    message("%%Column origin out of range");
    return FALSE;
  }
  term.col_origin = n;
  screen_garbage = TRUE;
  return TRUE;
}

int change_screen_row(int f, int n) {
  if (!f) n = 0;
  if (n < 0 || n > term.max_row - term.last_row) {
    message("%%Row origin out of range");
    return FALSE;
  }
  term.row_origin = n;
  screen_garbage = TRUE;
  return TRUE;
}
