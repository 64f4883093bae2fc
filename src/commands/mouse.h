// The commands the mouse keys run by default. Each works at $xpos and $ypos
// (column and row within the editor's area, from 0), which the last mouse
// key set, so a macro can run them at any place too.
#pragma once

// Lines one turn of the wheel scrolls.
inline constexpr int MOUSE_WHEEL_LINES = 3;

// move-to-mouse: the window under the place becomes current; in its text the
// point goes to the character shown there (to the end of a line that is
// shorter, to the end of the buffer below its last line). On a mode line
// only the window changes. "[Not in a window]" and FALSE elsewhere.
int move_to_mouse(int f, int n);
// mouse-scroll-up, mouse-scroll-down: the window under the place shows
// MOUSE_WHEEL_LINES * n lines further up or down (as move-window-up and
// move-window-down); the current window stays current.
int mouse_scroll_up(int f, int n);
int mouse_scroll_down(int f, int n);
