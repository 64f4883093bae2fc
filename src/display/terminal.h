// The terminal driver: the only code that talks to the terminal.
#pragma once

#include <string>

// Operations table and size fields of the one terminal.
struct TerminalDriver {
  int max_row = 120;   // largest allowed last_row
  int last_row = 0;    // row of the message line; windows have last_row rows
  int max_cols = 132;  // largest allowed cols
  int cols = 0;        // columns in use
  int row_origin = 0;  // first terminal row of the editor's area
  int col_origin = 0;  // first terminal column of the editor's area
  int margin = 8;      // columns kept left of the cursor on a shifted line
  int scroll_size = 64;
  long pause_count = 10;

  int (*open)();
  int (*close)();
  int (*open_keyboard)();
  int (*close_keyboard)();
  int (*get_char)();
  int (*put_char)(int c);
  int (*flush)();
  int (*move)(int row, int col);
  int (*erase_to_eol)();
  int (*erase_to_eop)();
  int (*clear_desktop)();
  int (*beep)();
  int (*set_reverse)(int state);
  int (*set_resolution)(int value);
  int (*set_foreground)(int color);
  int (*set_background)(int color);
};

extern TerminalDriver term;

extern int can_reverse;
extern int can_erase_eol;

// Beeps through the driver (a no-op before the terminal is open).
void term_beep();
