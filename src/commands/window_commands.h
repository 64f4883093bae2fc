// The window commands and the list display.
//
// Each command returns TRUE, or writes its reason and returns FALSE with
// nothing changed. Windows that would keep no text row are removed, never
// kept; the first window of the current screen is always window_list.
#pragma once

struct Buffer;

// Shows a list buffer: with $popflag on and no window of the current screen
// showing it, as a pop-up (popup_buffer's status). Otherwise in a window
// other than the current one (splitting a single window first; FALSE when
// that fails): every window of the screen showing b goes to its first line
// with no marks, b gets VIEW mode. The current window does not change.
int show_list_buffer(Buffer* b);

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
