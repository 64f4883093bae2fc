// Following a change of the terminal window's size.
#include "display/resize.h"

#include <sys/ioctl.h>

#include "core/editor.h"
#include "display/display.h"
#include "display/message.h"
#include "display/terminal.h"
#include "text/window.h"

volatile std::sig_atomic_t winch_pending = 0;

void on_window_size_signal(int) { winch_pending = 1; }

void install_window_size_signal() {
  struct sigaction action {};
  action.sa_handler = on_window_size_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read returns and applies the size
  sigaction(SIGWINCH, &action, nullptr);
}

void apply_new_size() {
  winch_pending = 0;
  winsize size{};
  if (ioctl(term_input_fd, TIOCGWINSZ, &size) < 0) return;
  int rows = size.ws_row;
  int cols = size.ws_col;
  // A size of 0 means the terminal does not know; tiny sizes cannot hold a
  // window, its mode line and the message line.
  if (rows < 4 || cols < 3) return;
  resize_display(rows, cols);
  if (term.last_row != rows - 1 || term.cols != cols) return;  // no memory for the new images
  keep_only_current_window(term.last_row - 1);
  term.move(0, 0);
  term.erase_to_eop();
  term_row = term_col = 0;
}

void note_continue() {
  continued_pending = 0;
  screen_garbage = 1;
  // A size change while stopped was signalled to others, if at all.
  winsize size{};
  if (ioctl(term_input_fd, TIOCGWINSZ, &size) == 0 && (size.ws_row != term.max_row + 1 || size.ws_col != term.max_cols))
    winch_pending = 1;
}

void apply_size_change_and_redraw() {
  // A prompt may be waiting for its reply: it comes back with what was typed.
  const MessageLineState kept = message_line_state();
  if (continued_pending) note_continue();
  if (winch_pending) apply_new_size();
  update_display(true);
  restore_message_line(kept);
}
