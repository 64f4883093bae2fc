// Screens: named sets of windows with their own geometry; creating,
// finding, renaming and listing them.
#include "text/screen.h"

#include <new>

#include "text/buffer.h"
#include "text/line.h"
#include "text/services.h"
#include "text/status.h"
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
  const ScreenArea area = text_services.screen_area();
  s->row_origin = area.row_origin;
  s->col_origin = area.col_origin;
  s->last_row = area.last_row;
  s->cols = area.cols;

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
  w->rows = area.last_row - 1;
  w->reframe_row = 0;
  w->redisplay = WF_MODE | WF_HARD;
  w->first_column = 0;

  Screen** link = &screen_list;
  while (*link) link = &(*link)->chain;
  *link = s;
  return s;
}

Screen* find_screen_by_name(std::string_view name) {
  for (Screen* s = screen_list; s; s = s->chain)
    if (s->screen_name == name) return s;
  return nullptr;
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

void screen_to_front(Screen* s) {
  unlink_screen(s);
  s->chain = screen_list;
  screen_list = s;
}

void delete_screen_record(Screen* s) {
  unlink_screen(s);
  free_screen_windows(s);
  destroy_screen(s);
}

bool screen_name_too_long(std::string_view name) {
  if (name.size() <= SCREEN_NAME_MAX) return false;
  report("Screen name too long");
  return true;
}

int rename_current_screen(std::string_view name_view) {
  if (screen_name_too_long(name_view)) return FALSE;
  // A copy first: the name may be a view of a screen's own name.
  std::string name(name_view);
  if (find_screen_by_name(name)) {
    report("[Screen name already in use]");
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
    text_services.buffer_going(b);
    destroy_buffer(b);
  }
  current_buffer = nullptr;
  use_counter = 0;
}

