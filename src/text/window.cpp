// Windows: the records, the saved-position rule and the walks over a
// window's lines.
#include "text/window.h"

#include <new>

#include "text/line.h"
#include "text/screen.h"

Window* current_window = nullptr;
Window* window_list = nullptr;
Window* saved_window = nullptr;
int default_fg_color = 7;
int default_bg_color = 0;

namespace {

// Lines from `from` forward to `to`, walking round the ring through the
// header when needed; 0 when `to` is not on from's ring.
int ring_distance(const Line* from, const Line* to) {
  int count = 0;
  for (const Line* l = from; l != to; l = l->next()) {
    ++count;
    if (l->next() == from) return 0;
  }
  return count;
}

}  // namespace

// ---- helpers ------------------------------------------------------------------

Window* window_alloc() {
  void* memory = reclaiming_alloc(sizeof(Window));
  if (!memory) return nullptr;
  Window* w = new (memory) Window{};
  w->fg_color = default_fg_color;
  w->bg_color = default_bg_color;
  return w;
}

void window_free(Window* w) {
  if (!w) return;
  if (saved_window == w) saved_window = nullptr;
  w->~Window();
  reclaiming_free(w);
}

void save_window_into_buffer(const Window* w, Buffer* b) {
  b->dot_line = w->dot_line;
  b->dot_offset = w->dot_offset;
  b->mark_line = w->mark_line;
  b->mark_offset = w->mark_offset;
  b->first_column = w->first_column;
}

void load_window_from_buffer(Window* w, const Buffer* b) {
  w->dot_line = b->dot_line;
  w->dot_offset = b->dot_offset;
  w->mark_line = b->mark_line;
  w->mark_offset = b->mark_offset;
  w->first_column = b->first_column;
}

void release_window_buffer(Window* w) {
  Buffer* b = w->shown_buffer;
  if (!b) return;
  if (--b->display_count <= 0) {
    b->display_count = 0;
    save_window_into_buffer(w, b);
  }
}

void make_current_window(Window* w) {
  current_window = w;
  current_buffer = w->shown_buffer;
}

Line* line_forward(const Buffer* b, Line* line, int n) {
  for (; n > 0 && line != b->header; --n) line = line->next();
  for (; n < 0 && line->prev() != b->header; ++n) line = line->prev();
  return line;
}

int window_dot_row() {
  return ring_distance(current_window->top_line, current_window->dot_line) + 1;
}

int window_number() {
  int number = 1;
  for (Window* w = window_list; w && w != current_window; w = w->chain) ++number;
  return number;
}

int count_windows() {
  int count = 0;
  for (Window* w = window_list; w; w = w->chain) ++count;
  return count;
}

void mark_mode_lines() {
  for (Window* w = window_list; w; w = w->chain) w->redisplay |= WF_MODE;
}

void mark_all_windows() {
  for (Window* w = window_list; w; w = w->chain) w->redisplay |= WF_HARD | WF_MODE;
}

void keep_only_current_window(int rows) {
  Window* cw = current_window;
  // List order frees the windows above the current one first, then those
  // below, so the last one freed leaves its position in a shared buffer.
  for (Window* w = window_list; w;) {
    Window* next = w->chain;
    if (w != cw) {
      release_window_buffer(w);
      window_free(w);
    }
    w = next;
  }
  cw->chain = nullptr;
  window_list = cw;
  if (screen_list) screen_list->first_window = cw;
  cw->top_line = line_forward(cw->shown_buffer, cw->top_line, -cw->top_row);
  cw->top_row = 0;
  cw->rows = rows;
  cw->redisplay |= WF_MODE | WF_HARD;
}
