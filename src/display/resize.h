// Following a change of the terminal window's size.
#pragma once

#include <csignal>

// Set by the SIGWINCH routine, cleared by apply_new_size.
extern volatile std::sig_atomic_t winch_pending;

// Installs on_window_size_signal for SIGWINCH, without SA_RESTART, so that a
// blocked terminal read is interrupted and can apply the change at once.
void install_window_size_signal();
// The signal routine: only sets winch_pending.
void on_window_size_signal(int signal_number);
// Clears winch_pending, asks the terminal for its size and, when the size is
// usable (at least 4 rows and 3 columns), resizes the display, makes the
// current window fill the screen and clears the terminal. Sizes of zero or
// below that minimum are ignored.
void apply_new_size();
// After the editor was continued (continued_pending): clears the flag and
// asks for the whole terminal to be cleared and drawn again, and for a new
// size when the terminal's differs from the display's.
void note_continue();
// apply_new_size when a size change is pending (after note_continue when
// the editor was continued), then a forced update and the message line as
// it stood (a prompt with the reply so far, the cursor after it): the
// driver calls it when a terminal read was interrupted by a size change or
// a continue, so the new size, or the editor's screen, shows at once.
void apply_size_change_and_redraw();
