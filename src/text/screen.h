// Screens: named sets of windows, each with its own geometry.
#pragma once

#include <string>
#include <string_view>

struct Window;
struct Buffer;

struct Screen {
  Screen* chain = nullptr;
  Window* first_window = nullptr;
  Window* current_window_of = nullptr;  // saved while another screen is current
  std::string screen_name;
  // Saved copies of the terminal driver's geometry.
  int row_origin = 0;
  int col_origin = 0;
  int last_row = 0;
  int cols = 0;
};

// First screen = the current screen.
extern Screen* screen_list;

Screen* create_screen(std::string_view name, Buffer* b);
int select_screen(Screen* s, bool announce);
Screen* find_screen_by_name(std::string_view name);
void repaint_screens(Screen* s);
int build_screen_list();

// Visits every window of every screen (the primitives' fix-up walk).
template <typename F>
void for_each_window(F&& visit);

// Commands.
int cycle_screens(int f, int n);
int list_screens(int f, int n);

#include "text/screen_walk.h"
