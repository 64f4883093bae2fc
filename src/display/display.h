// The display update: two screen images and the pass that brings the
// terminal up to date with the windows of the current screen.
#pragma once

struct Buffer;

extern int screen_garbage;  // clear and redraw the whole terminal next pass

int start_display();
void stop_display();
void update_display(bool force);
void mark_mode_lines();
void mark_all_windows();
int popup_buffer(Buffer* b);
void adopt_screen_geometry();
void resize_display(int rows, int cols);

// update-screen command.
int update_screen(int f, int n);
