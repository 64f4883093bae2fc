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

// Longest screen name; a longer one is refused ("Screen name too long").
inline constexpr std::size_t SCREEN_NAME_MAX = 128;

// First screen = the current screen.
extern Screen* screen_list;

// A new screen with the driver's geometry and one full-size window on b,
// appended to screen_list (not selected). The window's dot is b's saved dot,
// or the dot of a window already showing b. nullptr when memory is short.
Screen* create_screen(std::string_view name, Buffer* b);
// Makes s the current screen (moved to the head of screen_list), saving the
// old screen's geometry and current window and adopting s's; with announce
// "[Switched to screen %s]". FALSE for a null s; TRUE otherwise (at once,
// with no message, when s is already current).
int select_screen(Screen* s, bool announce);
// Exact, case-sensitive lookup; nullptr when none.
Screen* find_screen_by_name(std::string_view name);
// Draws the screens from the last to s, each over the previous, ending with
// s selected and the list order unchanged. Nothing with GF_NO_REPAINT.
void repaint_screens(Screen* s);
// Fills "[Screens]" (created invisible if missing): names cut or padded to
// 15 columns, then the buffers of each window, lines kept within 78
// characters. Status of clearing it, FALSE when a line cannot be appended.
int build_screen_list();

// The core of find-screen with the name already read: the screen of that
// name, or a new one showing the current buffer (which first takes the
// current window's dot), is selected with announcement. FALSE without a
// message when the new screen cannot be allocated. Each of these three
// refuses a name longer than SCREEN_NAME_MAX with "Screen name too long".
int find_screen_named(std::string_view name);
// The core of delete-screen: "[No such screen]" or "%Can't delete current
// screen" and FALSE; otherwise the screen and its windows are freed (each
// buffer keeps the position of its last window) and the screens repainted.
int delete_screen_named(std::string_view name);
// The core of rename-screen: "[Screen name already in use]" and FALSE when
// any screen (the current one included) has that name; else TRUE.
int rename_current_screen(std::string_view name);

// Frees every screen with its windows and every buffer, and resets
// screen_list, window_list, current_window, buffer_list, current_buffer,
// the saved window and use_counter; key bindings and hooks that ran a
// buffer as a macro are cleared. For shutdown and for test fixtures.
void free_all_buffers_and_screens();

// Visits every window of every screen (the primitives' fix-up walk).
template <typename F>
void for_each_window(F&& visit);

// Commands.
int cycle_screens(int f, int n);
int list_screens(int f, int n);

#include "text/screen_walk.h"
