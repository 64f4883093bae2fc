// The screen commands and the operations on screens that draw: selecting a
// screen (its geometry goes to the terminal driver), repainting, finding,
// deleting and cycling screens.
#include "commands/screen_commands.h"

#include <string>

#include "commands/window_commands.h"
#include "core/editor.h"
#include "core/prompt.h"
#include "display/display.h"
#include "display/message.h"
#include "display/terminal.h"
#include "text/buffer.h"
#include "text/line.h"
#include "text/screen.h"
#include "text/window.h"

namespace {

// The window being left keeps its place on the terminal (another screen may
// not cover it), so its mode line is drawn there as that of a window that is
// not current and the changed rows are sent before the other screen takes
// over. current_window is cleared only while that one mode line is drawn.
void show_leaving_mode_line() {
  Window* leaving = current_window;
  if (!leaving) return;
  leaving->redisplay |= WF_MODE;
  if (!virtual_row(0)) return;  // no display yet
  current_window = nullptr;
  mode_line_text(leaving);
  current_window = leaving;
  for (int row = 0; row < term.last_row; ++row) {
    VirtualRow* v = virtual_row(row);
    if (v && (v->flags & ROW_CHANGED)) send_row(row);
  }
  term.flush();
}

}  // namespace

int select_screen(Screen* s, bool announce) {
  if (!s) return FALSE;
  if (s == screen_list) return TRUE;
  Screen* old = screen_list;

  show_leaving_mode_line();

  old->row_origin = term.row_origin;
  old->col_origin = term.col_origin;
  old->last_row = term.last_row;
  old->cols = term.cols;
  old->current_window_of = current_window;

  screen_to_front(s);
  window_list = s->first_window;
  make_current_window(s->current_window_of);

  adopt_screen_geometry();
  mark_all_windows();
  if (announce) message("[Switched to screen %s]", s->screen_name.c_str());
  return TRUE;
}

void repaint_screens(Screen* s) {
  if ((gflags & GF_NO_REPAINT) || !s) return;
  if (s == screen_list) {
    if (term.clear_desktop) term.clear_desktop();
    if (!s->chain) screen_garbage = TRUE;
  }
  // The screens after s first, so that s is drawn over them and, for the
  // current screen, is selected again at the end with the old list order.
  repaint_screens(s->chain);
  select_screen(s, false);
  update_display(true);
}

int find_screen_named(std::string_view name_view) {
  if (screen_name_too_long(name_view)) return FALSE;
  const std::string name(name_view);
  Screen* s = find_screen_by_name(name);
  if (!s) {
    current_buffer->dot_line = current_window->dot_line;
    current_buffer->dot_offset = current_window->dot_offset;
    s = create_screen(name, current_buffer);
    if (!s) return FALSE;
  }
  return select_screen(s, true);
}

int delete_screen_named(std::string_view name) {
  if (screen_name_too_long(name)) return FALSE;
  Screen* s = find_screen_by_name(name);
  if (!s) {
    message("[No such screen]");
    return FALSE;
  }
  if (s == screen_list) {
    message("%%Can't delete current screen");
    return FALSE;
  }
  delete_screen_record(s);
  repaint_screens(screen_list);
  return TRUE;
}

// ---- commands ---------------------------------------------------------------

int cycle_screens(int, int) {
  Screen* last = screen_list;
  while (last && last->chain) last = last->chain;
  return select_screen(last, true);
}

int list_screens(int, int) {
  int status = build_screen_list();
  if (status != TRUE) return status;
  Buffer* list = find_buffer("[Screens]", false, 0);
  return list ? show_list_buffer(list) : FALSE;
}
