// Screens: named sets of windows with their own geometry, selecting,
// cycling, deleting, renaming and listing them.
#include "text/screen.h"

#include <new>

#include "core/editor.h"
#include "display/display.h"
#include "display/message.h"
#include "display/terminal.h"
#include "text/buffer.h"
#include "text/line.h"
#include "text/window.h"

Screen* screen_list = nullptr;

namespace {

constexpr std::size_t LIST_NAME_COLUMNS = 15;
constexpr std::size_t LIST_LINE_MAX = 78;

// The dot a new window on b starts with: b's saved dot when no window shows
// b; otherwise the saved dot is stale (and may point at freed lines), so the
// dot of the current window, or of the first window showing b, is taken.
void initial_dot(const Buffer* b, Line*& line, int32_t& offset) {
  line = b->dot_line;
  offset = b->dot_offset;
  if (b->display_count == 0) return;
  const Window* source = nullptr;
  if (current_window && current_window->shown_buffer == b) source = current_window;
  for_each_window([&](const Window* w) {
    if (!source && w->shown_buffer == b) source = w;
  });
  if (source) {
    line = source->dot_line;
    offset = source->dot_offset;
  }
}

void destroy_screen(Screen* s) {
  s->~Screen();
  reclaiming_free(s);
}

// Frees the windows of a screen that is not current; each buffer keeps the
// position of the last of its windows to go.
void free_screen_windows(Screen* s) {
  for (Window* w = s->first_window; w;) {
    Window* next = w->chain;
    release_window_buffer(w);
    window_free(w);
    w = next;
  }
  s->first_window = nullptr;
  s->current_window_of = nullptr;
}

void unlink_screen(Screen* s) {
  for (Screen** link = &screen_list; *link; link = &(*link)->chain) {
    if (*link == s) {
      *link = s->chain;
      s->chain = nullptr;
      return;
    }
  }
}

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

std::string padded_name(const std::string& name) {
  std::string line = name.substr(0, LIST_NAME_COLUMNS);
  line.append(LIST_NAME_COLUMNS - line.size(), ' ');
  return line;
}

}  // namespace

Screen* create_screen(std::string_view name, Buffer* b) {
  void* memory = reclaiming_alloc(sizeof(Screen));
  if (!memory) return nullptr;
  Screen* s = new (memory) Screen{};
  s->screen_name = std::string(name);
  s->row_origin = term.row_origin;
  s->col_origin = term.col_origin;
  s->last_row = term.last_row;
  s->cols = term.cols;

  Window* w = window_alloc();
  if (!w) {
    destroy_screen(s);
    return nullptr;
  }
  s->first_window = w;
  s->current_window_of = w;
  initial_dot(b, w->dot_line, w->dot_offset);
  w->shown_buffer = b;
  ++b->display_count;
  w->top_line = b->header;
  w->top_row = 0;
  w->rows = term.last_row - 1;
  w->reframe_row = 0;
  w->redisplay = WF_MODE | WF_HARD;
  w->first_column = 0;

  Screen** link = &screen_list;
  while (*link) link = &(*link)->chain;
  *link = s;
  return s;
}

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

  unlink_screen(s);
  s->chain = screen_list;
  screen_list = s;
  window_list = s->first_window;
  make_current_window(s->current_window_of);

  adopt_screen_geometry();
  mark_all_windows();
  if (announce) message("[Switched to screen %s]", s->screen_name.c_str());
  return TRUE;
}

Screen* find_screen_by_name(std::string_view name) {
  for (Screen* s = screen_list; s; s = s->chain)
    if (s->screen_name == name) return s;
  return nullptr;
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

int build_screen_list() {
  Buffer* list = find_buffer("[Screens]", true, BF_INVISIBLE);
  if (!list) return FALSE;
  list->buffer_flags &= ~BF_CHANGED;
  int status = clear_buffer(list);
  if (status != TRUE) return status;
  list->file_name.clear();

  if (append_line(list, "Screen         Buffers") != TRUE) return FALSE;
  if (append_line(list, "------         -------") != TRUE) return FALSE;
  for (const Screen* s = screen_list; s; s = s->chain) {
    std::string line = padded_name(s->screen_name);
    for (const Window* w = s->first_window; w; w = w->chain) {
      const std::string& name = w->shown_buffer->buffer_name;
      if (line.size() + 1 + name.size() > LIST_LINE_MAX) {
        if (append_line(list, line) != TRUE) return FALSE;
        line.assign(LIST_NAME_COLUMNS, ' ');
      }
      if (line.size() > LIST_NAME_COLUMNS) line += ' ';
      line += name;
    }
    if (append_line(list, line) != TRUE) return FALSE;
  }
  return TRUE;
}

namespace {

// Screen names are refused, never cut, when too long.
bool screen_name_too_long(std::string_view name) {
  if (name.size() <= SCREEN_NAME_MAX) return false;
  message("Screen name too long");
  return true;
}

}  // namespace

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
  unlink_screen(s);
  free_screen_windows(s);
  destroy_screen(s);
  repaint_screens(screen_list);
  return TRUE;
}

int rename_current_screen(std::string_view name_view) {
  if (screen_name_too_long(name_view)) return FALSE;
  // A copy first: the name may be a view of a screen's own name.
  std::string name(name_view);
  if (find_screen_by_name(name)) {
    message("[Screen name already in use]");
    return FALSE;
  }
  screen_list->screen_name = std::move(name);
  return TRUE;
}

void free_all_buffers_and_screens() {
  while (Screen* s = screen_list) {
    screen_list = s->chain;
    for (Window* w = s->first_window; w;) {
      Window* next = w->chain;
      window_free(w);
      w = next;
    }
    destroy_screen(s);
  }
  window_list = nullptr;
  current_window = nullptr;
  saved_window = nullptr;
  while (Buffer* b = buffer_list) {
    buffer_list = b->chain;
    forget_macro_buffer(b);
    destroy_buffer(b);
  }
  current_buffer = nullptr;
  use_counter = 0;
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
