// The terminal driver: the only code that talks to the terminal.
#pragma once

#include <csignal>
#include <string>
#include <string_view>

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

// Every operation returns 0 unless said otherwise:
//   open        termcap set-up, raw mode, sizes, key strings, handlers that
//               restore the terminal on fatal signals; exits with status 1
//               (after printing why) when the terminal cannot be used.
//   close       keypad local, flush, restore the user's terminal modes.
//   get_char    flushes output, then the next entry of the key queue,
//               decoding terminal input when the queue is empty.
//   flush       writes all pending output (short and interrupted writes are
//               repeated); 1 when the output could not all be written.
//   move        cursor to (row, col) of the editor's area (origins added).
//   set_foreground / set_background send a colour string only on change.
extern TerminalDriver term;

extern int can_reverse;    // the terminal has "so" and "se"
extern int can_erase_eol;  // the terminal has "ce"

// Where the driver reads and writes; standard input and output unless a test
// points them elsewhere (e.g. at a pseudo-terminal) before open.
extern int term_input_fd;
extern int term_output_fd;

extern std::string os;  // $os, "UNIX" once raw mode was set

// Called first by the routine of a fatal signal, before the terminal is
// restored and the process dies by that signal; only calls that are safe in
// a signal routine may be made. The file locks install theirs.
extern void (*fatal_signal_cleanup)();

// Beeps through the driver (a no-op before the terminal is open).
void term_beep();

// Input from the terminal. A read that reports end of file or an I/O error
// (the terminal went away) ends the editor with status 1, terminal restored.
inline constexpr int READ_TIMEOUT = -1;  // distinct from every byte value
int read_byte_blocking();                // 0..255
int read_byte_timed();                   // 0..255, or READ_TIMEOUT after half a second
// Called when a read was interrupted while a window-size change is pending,
// or after the editor was continued; it applies the change (or redraws the
// whole terminal), and the read then goes on waiting. The display installs
// its own; nullptr simply goes on waiting.
extern void (*read_interrupted_hook)();
// Set when the editor was continued after a stop (kill -STOP, or a stop
// signal, on which the driver hands the terminal back first): raw mode is
// taken back at once, the terminal's key modes at the next read; what the
// others drew on the terminal meanwhile is for the display to clear.
extern volatile std::sig_atomic_t continued_pending;
// The queue of decoded keys that get_char serves.
inline constexpr int KEY_QUEUE_SIZE = 256;
void queue_key(int value);    // beeps and drops the value when the queue is full
void replace_queue(int value);
// 1 when the key queue holds an entry, else the bytes the terminal has ready.
int typeahead();
// Bytes the terminal has ready to be read (0 when it cannot tell).
int terminal_bytes_ready();
// The entries of the key queue that get_char has not served yet, oldest
// first: how many there are, the i-th of them, and taking count of them out
// from the i-th on (the entries after them move up).
int queued_entries();
int queued_entry(int i);
void drop_queued(int i, int count);
// Room left for new entries, the waiting ones first moved to the front.
int key_queue_room();

// Saves the user's terminal modes (the first time only) and switches to raw
// mode; 0, or -1 after printing why. Also sets $os.
int set_raw_mode();
// Writes the "is" string and puts the user's modes back; 0, or -1 on failure.
int restore_tty();
// Forgets the terminal the driver was opened on, its capability strings and
// the line modes saved from it, as before the first open (for tests that
// open the driver on a terminal of their own: nothing of it may reach the
// next test's terminal).
void forget_terminal();
// Sends a capability string with padding; nullptr sends nothing.
void put_cap(const char* cap);

// Tells the terminal to report the mouse, or to stop, when $mouse no longer
// matches what it was told last; nothing on a terminal without "XM". The
// edit loop calls it between keys, the driver when it takes the terminal
// (back); handing the terminal back turns the reports off.
void sync_mouse_reporting();
// The terminal was told to report the mouse and has not been told to stop.
bool mouse_reports_on();

// Handles a text assigned to $palette: "KEYMAP name sequence" adds an input
// sequence for a key, "CLRMAP index string" replaces colour string index
// (0-7 foreground, 8-15 background). 0 when applied or not a palette form;
// 1 when an operand is missing or the index is not 0..15.
int apply_palette(std::string_view text);

// Local date and time as ctime gives it, without the newline.
std::string current_time();

// Index 0..15 of an upper-case colour name, -1 when it names no colour.
int colour_index(std::string_view name);
// The upper-case name of colour index 0..15; empty for any other index.
std::string_view colour_name(int index);
