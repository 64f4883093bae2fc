// Screen-test harness: runs a program (normally the editor) in a
// pseudo-terminal of a chosen size and TERM, types keys at it, and keeps a
// terminal emulator (libvterm) fed with everything it prints, so that a test
// can read the screen the way a user sees it.
//
// Every wait polls the pty with a time-out; nothing sleeps for a fixed time.
#pragma once

#include <termios.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace screen {

using namespace std::chrono_literals;
using Millis = std::chrono::milliseconds;

// Default time-out of every wait; generous, since sanitizer builds are slow.
inline constexpr Millis WAIT = 5000ms;

// Stands for the test's directory (an absolute path, see dir_length) in
// the arguments of Options: "{dir}/a b/notes" names a file by its absolute
// path, as programs that start an editor do.
inline constexpr std::string_view DIR_TOKEN = "{dir}";

// Length of every test's directory (Session::dir), known before start so
// that a test can make absolute names of an exact length.
std::size_t dir_length();

struct Options {
  int rows = 24;
  int cols = 80;
  std::string term = "xterm";
  // Arguments after the program name; DIR_TOKEN in them is replaced by the
  // test's directory.
  std::vector<std::string> args;
  // Files written into the test's directory before start: {name, content}.
  // A name may be a path relative to that directory; its directories are
  // made as needed.
  std::vector<std::pair<std::string, std::string>> files;
  // The program to run; empty means the editor (TAVIK_BINARY).
  std::string program;
  // Changes to the environment, in order: "NAME=value" sets (or replaces)
  // a variable, a bare "NAME" removes it.
  std::vector<std::string> env;
  // The locale and the terminal: by default the program runs in the C
  // locale (LC_ALL=C, every other locale variable removed) on a terminal
  // that takes bytes as they come; with utf8 in C.UTF-8 on a UTF-8
  // terminal, and rows read as UTF-8 text.
  bool utf8 = false;
  // The program runs as a shell runs a job: in a process group of its own,
  // in the foreground of the terminal, under a parent of the same session
  // that waits for it. Only then does a stop signal stop it: the system
  // ignores one sent to a process group without such a parent.
  bool as_job = false;
};

struct Cursor {
  int row = -1;
  int col = -1;
  bool operator==(const Cursor&) const = default;
};

// The terminal-mode words of a termios record in the form `stty -g` prints
// (hex words separated by colons), so two captures compare as strings.
std::string stty_string(int fd);

// The bytes for libvterm with every private mode change that names several
// modes split into one change per mode; carry keeps an unfinished sequence
// between calls.
std::string one_mode_per_sequence(std::string& carry, std::string_view bytes);

// Converts keys in the editor's key-name notation to the bytes a terminal
// of type `term` sends for them:
//   ^C        a control character (^@ is NUL, ^? is delete, ^[ escape);
//   M-k       escape, then the key k (letters are sent in lower case, so
//             that escape-O never starts a function-key string; M-[ does,
//             and cannot be written here);
//   ^Xk       CTRL-X, then the key k;
//   FNk       a function key, translated through the terminal's
//             description (FNP FNN FNB FNF arrows, FN< home, FN> end,
//             FNV FNZ page down and up, FNC insert, FND delete, FN0-FN9);
//   anything else stands for itself.
// Throws std::invalid_argument for a function key the terminal lacks, and
// for FN^k, which no terminal sends.
std::string key_bytes(std::string_view keys, const std::string& term);

// What a window's mode line shows, and the text the editor draws for it on
// a terminal with reverse video, exactly `cols` characters: fill character
// "=" for the current window, " " for the others.
struct ModeLine {
  std::string buffer = "main";
  std::string file;   // empty: the buffer has no file name
  std::string modes;  // mode names separated by blanks, e.g. "WRAP"
  bool current = true;
  bool changed = false;
  int first_column = 0;  // sideways scroll of the window
};
std::string mode_line(const ModeLine& m, int cols);

// What a row of the emulator shows for bytes printed on it from its first
// column, right blanks removed, on the terminal that takes bytes as they
// come (without Options::utf8): a letter of two UTF-8 bytes takes one
// column or two there, as its bytes fall.
std::string shown_as(std::string_view printed);

class Session;

// The terminal types every editor screen test runs on.
inline const std::vector<std::string> TERMS = {"xterm", "vt100"};

// Waits until the editor has drawn its first screen: a mode line on the row
// above the message line. Keys typed before that could reach the terminal
// while it is still in its normal (line-editing, echoing) modes.
bool wait_for_editor(Session& s, Millis timeout = WAIT);

class Session {
 public:
  explicit Session(Options options);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Input.
  void keys(std::string_view names);  // editor key notation, see key_bytes
  void type(std::string_view text);   // literal text, byte for byte
  void raw(std::string_view bytes);   // the same as type; says "bytes"
  // Pastes text the way a terminal does: between the bracketing sequences
  // when the program has turned bracketed paste on, else as typed.
  void paste(std::string_view text);
  // Mouse events at a screen position, in the form the program asked for;
  // nothing is sent while it has not asked for mouse reports. Button 1 to
  // 3; the wheel turns up (away from the user) or down.
  void click(int row, int col, int button = 1);
  void wheel(int row, int col, bool up);
  // The mouse reports the program asked for: 0 none, 1 clicks, 2 drags,
  // 3 all motion.
  int mouse_mode() const { return mouse_mode_; }
  // The program has turned bracketed paste on (and not off again).
  bool bracketed_paste();

  // Waits; each returns false (and the screen is left as it was seen) when
  // the time-out passes or the process exits before the condition holds.
  bool wait_for(const std::function<bool()>& condition, Millis timeout = WAIT);
  bool wait_row(int row, std::string_view text, Millis timeout = WAIT);       // row contains text
  bool wait_row_is(int row, std::string_view text, Millis timeout = WAIT);    // row equals text, right blanks ignored
  bool wait_message(std::string_view text, Millis timeout = WAIT);            // message line equals text
  bool wait_screen(std::string_view text, Millis timeout = WAIT);             // some row contains text
  bool wait_cursor(Cursor at, Millis timeout = WAIT);
  bool wait_exit(Millis timeout = WAIT);
  // Reads output until nothing new arrived for `quiet` (at most `timeout`).
  void settle(Millis quiet = 300ms, Millis timeout = WAIT);

  // The screen as last fed to the emulator.
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  // Exactly cols() characters, one per column; a character beyond ASCII
  // shows as "?", or with utf8 as its UTF-8 bytes (with its combining
  // marks; the second column of a wide character adds nothing).
  std::string row(int r) const;
  std::string row_trimmed(int r) const;  // right blanks removed
  std::string message() const { return row_trimmed(rows_ - 1); }
  Cursor cursor() const;
  bool reverse(int r, int c) const;
  // Colour index of a cell's text and background; -1 for the terminal's
  // default colour.
  int foreground(int r, int c) const;
  int background(int r, int c) const;
  // The whole screen with row numbers, for failure messages.
  std::string dump() const;

  // Bells the program has rung so far.
  int bells() const { return bells_; }

  // Feeds bytes to the emulator as if the program had printed them: line
  // noise that a redraw of the whole screen must clean up.
  void scribble(std::string_view bytes);

  // Changes the size of the pty (the kernel signals the program) and of
  // the emulator, after reading what the program printed so far. The
  // emulator's screen is blank at the new size, until the program draws.
  void resize(int rows, int cols);

  // Closes the terminal as closing its window does: the master side of the
  // pty goes, and the kernel hangs up the program's terminal (SIGHUP).
  // Nothing can be typed or read afterwards; the screen stays as last seen.
  void hang_up();

  // Process state.
  bool running();
  // Exit status once exited; -1 while running or when killed by a signal.
  int exit_status();
  int term_signal();  // the signal that ended it, 0 for none
  // Terminal modes before start and after exit (stty -g form).
  const std::string& modes_before() const { return modes_before_; }
  const std::string& modes_after() const { return modes_after_; }
  // The terminal's modes as they are now, while the program runs.
  std::string modes_now() const { return stty_string(slave_); }
  // The program's process id.
  int pid() const { return job_pid_ > 0 ? job_pid_ : pid_; }
  // The program is stopped (by a signal), not running or gone.
  bool stopped() const;
  // Puts the terminal's modes back as they were before start, as a shell
  // does for its own prompt while a job is stopped.
  void reset_modes();

  // The test's directory (HOME and current directory of the program).
  const std::string& dir() const { return dir_; }
  // The editor's private state directory: XDG_STATE_HOME is a directory
  // beside the test's (unless Options::env changes it), and this is tavik
  // in it.
  const std::string& state_dir() const { return state_dir_; }
  std::string read_file(const std::string& name) const;

  // Faults found so far: a death by signal, sanitizer reports. The
  // destructor fails the test with these unless `expect_faults` was called.
  std::string faults();
  void expect_faults() { report_faults_ = false; }

 private:
  bool pump(Millis wait);  // true when bytes arrived
  std::string utf8_row(int r) const;
  void reap(bool block);

  std::string term_;
  bool utf8_ = false;
  std::string root_;  // holds dir_ and logs_
  std::string logs_;  // sanitizer log files
  std::string output_;  // raw output, for the sanitizer scan
  bool killed_ = false;  // the harness ended the program itself
  int rows_;
  int cols_;
  std::string dir_;
  std::string state_dir_;
  int master_ = -1;
  int slave_ = -1;
  int pid_ = -1;      // the child the harness waits for
  int job_pid_ = -1;  // the program under it, with as_job
  int wait_status_ = 0;
  bool exited_ = false;
  bool report_faults_ = true;
  int bells_ = 0;
  int mouse_mode_ = 0;
  std::string mode_carry_;  // the start of a mode change cut off by a read
  std::string modes_before_;
  termios termios_before_{};
  std::string modes_after_;
  VTerm* vt_ = nullptr;
  VTermScreen* vts_ = nullptr;
};

}  // namespace screen
