// Windows: views of one buffer on a band of rows of the current screen.
#pragma once

#include <array>
#include <cstdint>

#include "text/buffer.h"

struct Line;

// Redisplay flags.
inline constexpr unsigned WF_FORCE = 0x01;  // reframe around dot using reframe_row
inline constexpr unsigned WF_MOVE = 0x02;   // dot moved
inline constexpr unsigned WF_EDIT = 0x04;   // the dot line changed
inline constexpr unsigned WF_HARD = 0x08;   // redraw every row
inline constexpr unsigned WF_MODE = 0x10;   // redraw the mode line
inline constexpr unsigned WF_COLOR = 0x20;  // colours changed

struct Window {
  Window* chain = nullptr;  // next window of the screen, top to bottom
  Buffer* shown_buffer = nullptr;
  Line* top_line = nullptr;  // line on the first text row
  Line* dot_line = nullptr;
  int32_t dot_offset = 0;
  std::array<Line*, NMARKS> mark_line{};  // nullptr when unset
  std::array<int32_t, NMARKS> mark_offset{};
  int top_row = 0;      // first text row, within the screen
  int rows = 0;         // text rows; the mode line is the row after them
  int reframe_row = 0;  // >0 row from the top, <0 from the bottom, 0 middle
  unsigned redisplay = 0;
  int fg_color = 7;
  int bg_color = 0;
  int first_column = 0;  // horizontal scroll
};

extern Window* current_window;
extern Window* window_list;  // first window of the current screen
extern int default_fg_color;
extern int default_bg_color;

// Allocates a window (reclaiming allocator); nullptr when memory is short.
Window* window_alloc();
// Frees a window record. The caller has unlinked it and settled its buffer.
void window_free(Window* w);
// Saved-position rule: copy a window's position into its buffer / back.
void save_window_into_buffer(const Window* w, Buffer* b);
void load_window_from_buffer(Window* w, const Buffer* b);
// The window stops showing its buffer: display_count drops, and at 0 the
// buffer takes the window's position.
void release_window_buffer(Window* w);

// Makes w the current window; current_buffer follows it.
void make_current_window(Window* w);

// The window remembered by save-window, or nullptr. window_free forgets it
// when that window is freed.
extern Window* saved_window;

// Moves line forward (n > 0) or back (n < 0) by |n| lines within b's ring:
// never past b's header going forward, never before b's first text line
// going back.
Line* line_forward(const Buffer* b, Line* line, int n);
// Number of lines from `from` forward to `to`, or -1 when `to` is not met
// before b's header (the header itself is met and counted).
int lines_between(const Buffer* b, const Line* from, const Line* to);

// 1-based row of dot in the current window: lines from top_line to dot_line
// (walking round through the header if need be), plus 1 ($cwline).
int window_dot_row();
// 1-based position of current_window in the current screen's list.
int window_number();
// Number of windows of the current screen.
int count_windows();
// Shows a list buffer: with $popflag on and no window of the current screen
// showing it, as a pop-up (popup_buffer's status). Otherwise in a window
// other than the current one (splitting a single window first; FALSE when
// that fails): every window of the screen showing b goes to its first line
// with no marks, b gets VIEW mode. The current window does not change.
int show_list_buffer(Buffer* b);

// Commands. Each returns TRUE, or writes its reason and returns FALSE with
// nothing changed. Windows that would keep no text row are removed, never
// kept; the first window of the current screen is always window_list.
int next_window(int f, int n);
int previous_window(int f, int n);
// move-window-down, move-window-up: the window's top line n lines on / back
// (dot kept when it stays in view); the abort key stops a huge count.
int move_window_down(int f, int n);
int move_window_up(int f, int n);
int split_current_window(int f, int n);
int delete_window(int f, int n);
int delete_other_windows(int f, int n);
int grow_window(int f, int n);
int shrink_window(int f, int n);
int resize_window(int f, int n);
int scroll_next_up(int f, int n);
int scroll_next_down(int f, int n);
int save_window(int f, int n);
int restore_window(int f, int n);
int redraw_display(int f, int n);
int clear_and_redraw(int f, int n);
int change_screen_size(int f, int n);
int change_screen_width(int f, int n);
int change_screen_column(int f, int n);
int change_screen_row(int f, int n);
