// Screens: named sets of windows, each with its own geometry. Selecting,
// repainting and the screen commands are in commands/screen_commands.h.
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

// Longest screen name; a longer one is refused ("Screen name too long").
inline constexpr std::size_t SCREEN_NAME_MAX = 128;
// "Screen name too long" and true for a name longer than SCREEN_NAME_MAX.
bool screen_name_too_long(std::string_view name);

// First screen = the current screen.
extern Screen* screen_list;

// A new screen with the driver's geometry and one full-size window on b,
// appended to screen_list (not selected). The geometry is that of the
// terminal area (text_services.screen_area). The window's dot is b's saved dot,
// or the dot of a window already showing b. nullptr when memory is short.
Screen* create_screen(std::string_view name, Buffer* b);
// Exact, case-sensitive lookup; nullptr when none.
Screen* find_screen_by_name(std::string_view name);
// Fills "[Screens]" (created invisible if missing): names cut or padded to
// 15 columns, then the buffers of each window, lines kept within 78
// characters. Status of clearing it, FALSE when a line cannot be appended.
int build_screen_list();

// Moves s to the head of screen_list (it becomes the current screen's
// record; the caller adopts its windows and geometry).
void screen_to_front(Screen* s);
// Unlinks a screen that is not current and frees it with its windows (each
// buffer keeps the position of the last of its windows to go).
void delete_screen_record(Screen* s);
// The core of rename-screen: "[Screen name already in use]" and FALSE when
// any screen (the current one included) has that name; else TRUE.
int rename_current_screen(std::string_view name);

// Frees every screen with its windows and every buffer, and resets
// screen_list, window_list, current_window, buffer_list, current_buffer,
// the saved window and use_counter; each buffer is announced to
// text_services.buffer_going first. For shutdown and for test fixtures.
void free_all_buffers_and_screens();

// Visits every window of every screen (the primitives' fix-up walk).
template <typename F>
void for_each_window(F&& visit);

#include "text/screen_walk.h"
