// Clicks and the wheel: the window and the character under the mouse.
#include "commands/mouse.h"

#include <algorithm>
#include <climits>

#include "commands/window_commands.h"
#include "core/editor.h"
#include "core/input.h"
#include "display/display.h"
#include "display/message.h"
#include "text/buffer.h"
#include "text/columns.h"
#include "text/line.h"
#include "text/window.h"

namespace {

struct Place {
  Window* window = nullptr;
  bool on_mode_line = false;
  int text_row = 0;  // row within the window's text
};

// The window of the current screen that shows row, on a text row or on its
// mode line.
Place place_at(int row) {
  for (Window* w = window_list; w; w = w->chain) {
    int text_rows = w->rows + (modeflag ? 0 : 1);
    if (row >= w->top_row && row < w->top_row + text_rows) return {w, false, row - w->top_row};
    if (modeflag && row == w->top_row + w->rows) return {w, true, 0};
  }
  return {};
}

int not_in_a_window() {
  message("[Not in a window]");
  return FALSE;
}

// Offset of the character of line shown at display column, or the line's
// end when the line is shorter.
int32_t offset_at_column(const Line* line, int64_t column) {
  int64_t at = 0;
  const std::string_view text = line->view();
  for (int32_t offset = 0; offset < line->length();) {
    // In UTF-8 mode a whole character: a click on either column of a wide
    // one lands on it.
    const CharStep step = char_step(text, offset, at);
    at += step.width;
    if (at > column) return offset;
    offset += step.length;
  }
  return line->length();
}

int scroll_at_mouse(int lines) {
  Place p = place_at(ypos);
  if (!p.window) return not_in_a_window();
  Window* was = current_window;
  make_current_window(p.window);
  int status = move_window_up(TRUE, lines);
  make_current_window(was);
  return status;
}

// MOUSE_WHEEL_LINES * n lines, held within int.
int wheel_lines(long long n) {
  constexpr long long most = INT_MAX;
  return static_cast<int>(std::clamp(MOUSE_WHEEL_LINES * n, -most, most));
}

}  // namespace

int move_to_mouse(int, int) {
  Place p = place_at(ypos);
  if (!p.window || xpos < 0) return not_in_a_window();
  Window* w = p.window;
  // The dot row of the current window may show its line shifted left.
  int64_t shift = 0;
  if (w == current_window && !p.on_mode_line) {
    const VirtualRow* v = virtual_row(ypos);
    if (v && (v->flags & ROW_SHIFTED)) shift = shift_left;
  }
  if (w != current_window) {
    make_current_window(w);
    mark_mode_lines();
  }
  if (p.on_mode_line) return TRUE;
  Line* line = line_forward(w->shown_buffer, w->top_line, p.text_row);
  w->dot_line = line;
  w->dot_offset = line == w->shown_buffer->header ? 0 : offset_at_column(line, xpos + w->first_column + shift);
  w->redisplay |= WF_MOVE;
  return TRUE;
}

int mouse_scroll_up(int, int n) { return scroll_at_mouse(wheel_lines(n)); }

int mouse_scroll_down(int, int n) { return scroll_at_mouse(wheel_lines(-static_cast<long long>(n))); }
