// Selecting and repainting screens, and the screen commands.
#pragma once

#include <string_view>

struct Screen;

// Makes s the current screen (moved to the head of screen_list), saving the
// old screen's geometry and current window and adopting s's; with announce
// "[Switched to screen %s]". FALSE for a null s; TRUE otherwise (at once,
// with no message, when s is already current).
int select_screen(Screen* s, bool announce);
// Draws the screens from the last to s, each over the previous, ending with
// s selected and the list order unchanged. Nothing with GF_NO_REPAINT.
void repaint_screens(Screen* s);
// The core of find-screen with the name already read: the screen of that
// name, or a new one showing the current buffer (which first takes the
// current window's dot), is selected with announcement. FALSE without a
// message when the new screen cannot be allocated. This and
// delete_screen_named refuse a name longer than SCREEN_NAME_MAX with "Screen
// name too long".
int find_screen_named(std::string_view name);
// The core of delete-screen: "[No such screen]" or "%Can't delete current
// screen" and FALSE; otherwise the screen and its windows are freed (each
// buffer keeps the position of its last window) and the screens repainted.
int delete_screen_named(std::string_view name);
int cycle_screens(int f, int n);
int list_screens(int f, int n);
