// Windows: views of one buffer on a band of rows of the current screen. The
// commands on windows are in commands/window_commands.h.
#pragma once

#include <array>
#include <cstdint>

#include "text/buffer.h"
#include "text/line.h"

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
  int64_t first_column = 0;  // horizontal scroll (display columns are 64-bit)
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

// 1-based row of dot in the current window: lines from top_line to dot_line
// (walking round through the header if need be), plus 1 ($cwline).
int window_dot_row();
// 1-based position of current_window in the current screen's list.
int window_number();
// Number of windows of the current screen.
int count_windows();
// Frees every window of the current screen but the current one (each
// buffer keeps the position of the last of its windows to go) and gives it
// rows text rows from the top, its text staying where it was on the screen.
void keep_only_current_window(int rows);
// Redraw requests for the windows of the current screen: WF_MODE on every
// one / WF_HARD and WF_MODE on every one.
void mark_mode_lines();
void mark_all_windows();
