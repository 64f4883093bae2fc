// The terminal driver: termcap strings, raw line modes, buffered output and
// the queue of decoded input keys.
#include "display/terminal.h"

#include <termcap.h>
#include <termios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/editor.h"
#include "core/input.h"
#include "core/keys.h"
#include "display/display.h"
#include "display/resize.h"
#include "display/terminfo_param.h"


int can_reverse = 0;
int can_erase_eol = 1;
int term_input_fd = 0;
int term_output_fd = 1;
std::string os;
void (*read_interrupted_hook)() = nullptr;
volatile std::sig_atomic_t continued_pending = 0;
void (*fatal_signal_cleanup)() = nullptr;

namespace {

// ---- capability strings -----------------------------------------------------

enum CapSlot : int {
  CAP_CL, CAP_CM, CAP_CE, CAP_SE, CAP_SO, CAP_IS, CAP_KS, CAP_KE,
  CAP_C0, CAP_D0 = CAP_C0 + 8, CAP_COUNT = CAP_D0 + 8,
};

constexpr std::array<const char*, CAP_COUNT> cap_names = {
    "cl", "cm", "ce", "se", "so", "is", "ks", "ke",
    "c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7",
    "d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7",
};

std::array<const char*, CAP_COUNT> caps{};  // nullptr when missing
std::array<std::string, 16> palette_strings;  // CLRMAP copies, kept alive here
char cap_area[1024];
char termcap_entry[1024];
const char* close_string = nullptr;

// ---- what the terminal offers beyond that table ------------------------------

char extension_area[512];
bool colour_strings = false;             // the terminal has "c0": colours by the table
const char* af_cap = nullptr;            // "AF", "AB": a colour by its number
const char* ab_cap = nullptr;
const char* colour_reset_cap = nullptr;  // "op", else "me": the terminal's own colours
int colour_count = 0;                    // "Co"
const char* paste_on_cap = nullptr;      // "BE", "BD": bracketed paste, when "PS"
const char* paste_off_cap = nullptr;     // and "PE" exist too
const char* mouse_cap = nullptr;         // "XM": mouse reports on (1) or off (0)
bool mouse_sent = false;                 // the terminal was told to report the mouse
// Undoes the input modes and colours set through the strings above; sent
// whenever the terminal is handed back (exit, subshell, fatal signal).
std::string give_back;

// The report of a mouse event in the form "XM" asks for begins so.
constexpr const char* MOUSE_REPORT_START = "\x1b[<";

constexpr int DEFAULT_FG = 7;  // the editor's own colours, 7 on 0
constexpr int DEFAULT_BG = 0;

struct KeyCap {
  const char* name;
  int code;
};

// Input strings of the terminal's special keys and the key codes they give.
constexpr KeyCap key_caps[] = {
    {"bt", SHFT | CTRL | 'i'}, {"kA", CTRL | 'O'},
    {"k1", SPEC | '1'}, {"k2", SPEC | '2'}, {"k3", SPEC | '3'},
    {"k4", SPEC | '4'}, {"k5", SPEC | '5'}, {"k6", SPEC | '6'},
    {"k7", SPEC | '7'}, {"k8", SPEC | '8'}, {"k9", SPEC | '9'},
    {"kb", CTRL | 'H'}, {"k0", SPEC | '0'}, {"kC", CTRL | 'L'},
    {"k;", SPEC | '0'}, {"kD", SPEC | 'D'},
    {"F1", SHFT | SPEC | '1'}, {"F2", SHFT | SPEC | '2'}, {"F3", SHFT | SPEC | '3'},
    {"F4", SHFT | SPEC | '4'}, {"F5", SHFT | SPEC | '5'}, {"F6", SHFT | SPEC | '6'},
    {"F7", SHFT | SPEC | '7'}, {"F8", SHFT | SPEC | '8'}, {"F9", SHFT | SPEC | '9'},
    {"kd", SPEC | 'N'}, {"FA", SHFT | SPEC | '0'}, {"kE", CTRL | 'K'},
    {"kF", CTRL | 'V'}, {"kH", SPEC | '>'}, {"@7", SPEC | '>'}, {"kh", SPEC | '<'},
    {"kI", SPEC | 'C'}, {"kL", CTRL | 'K'}, {"kl", SPEC | 'B'}, {"kN", SPEC | 'V'},
    {"kP", SPEC | 'Z'}, {"kR", CTRL | 'Z'}, {"kr", SPEC | 'F'}, {"ku", SPEC | 'P'},
    {"K1", SPEC | '<'}, {"K2", SPEC | 'V'}, {"K3", ' '}, {"K4", SPEC | '>'},
    {"K5", CTRL | 'V'}, {"kw", CTRL | 'E'},
};
static_assert(std::size(key_caps) == 46);

// ---- line modes -------------------------------------------------------------

termios saved_tty_modes{};
termios raw_tty_modes{};
bool modes_saved = false;  // saved_tty_modes holds the user's own modes
volatile std::sig_atomic_t raw_active = 0;
// Raw mode is the editor's: set_raw_mode took it and nothing handed the
// terminal back on purpose since (a stop hands it back only for the stop).
volatile std::sig_atomic_t terminal_held = 0;
// The terminal's own key and input modes are to be asked for again (keypad,
// bracketed paste, mouse reports): set after a continue, done between reads.
volatile std::sig_atomic_t keyboard_modes_lost = 0;
bool driver_open = false;

// The cursor motion to the terminal's bottom left corner, ready for the stop
// routine, which cannot make it; stop_cursor_row is the row it was made for,
// -1 while there is none (or it is being made).
char stop_cursor[64];
volatile std::sig_atomic_t stop_cursor_row = -1;

// ---- output -----------------------------------------------------------------

// Large enough for a whole screen of a big terminal, so that one update goes
// out in one write.
char output_buffer[64 * 1024];
int output_fill = 0;

// ---- input ------------------------------------------------------------------

int key_queue[KEY_QUEUE_SIZE];
int queue_read = 0;
int queue_write = 0;

int current_fg = -1;
int current_bg = -1;

// Writes all of [data, data + size), repeating short and interrupted writes.
// False when the output cannot be written.
bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Gives the terminal its own modes back: only calls that are safe inside a
// signal routine.
void hand_back_modes() {
  raw_active = 0;
  if (close_string) write_all(term_output_fd, close_string, std::strlen(close_string));
  write_all(term_output_fd, give_back.data(), give_back.size());
  if (caps[CAP_KE]) write_all(term_output_fd, caps[CAP_KE], std::strlen(caps[CAP_KE]));
  tcsetattr(term_input_fd, TCSADRAIN, &saved_tty_modes);
}

// Restores the terminal from a signal routine or an exit path for good.
void restore_raw_terminal() {
  if (!raw_active) return;
  terminal_held = 0;
  hand_back_modes();
}

void restore_at_exit() { restore_raw_terminal(); }

// Fatal signals: put the terminal back, then die by the same signal.
void on_fatal_signal(int signal_number) {
  if (fatal_signal_cleanup) fatal_signal_cleanup();
  if (output_fill > 0) write_all(term_output_fd, output_buffer, output_fill);
  output_fill = 0;
  restore_raw_terminal();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

// ---- stopping and continuing ----------------------------------------------------

void install_stop_handlers();

// Raw mode again at once after a continue, so that keys neither echo nor
// raise signals while the editor works on; the rest (the key modes, the
// redraw) waits for the next read. Safe inside a signal routine.
void take_raw_modes_back() {
  if (!terminal_held) return;
  if (tcsetattr(term_input_fd, TCSADRAIN, &raw_tty_modes) == 0) raw_active = 1;
  keyboard_modes_lost = 1;
  continued_pending = 1;
}

// A stop asked for (the suspend character while the terminal is the
// user's, kill -TSTP): the terminal gets its own modes back, the cursor at
// the bottom, before the process stops as it would have without this
// routine. When the process group has no shell to continue it the system
// does not stop it, and the editor takes the terminal back at once.
void on_stop_signal(int) {
  const int saved_errno = errno;
  if (raw_active) {
    if (stop_cursor_row >= 0) write_all(term_output_fd, stop_cursor, std::strlen(stop_cursor));
    hand_back_modes();
  }
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  sigaction(SIGTSTP, &plain, nullptr);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  std::raise(SIGTSTP);  // the process stops here until continued
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  install_stop_handlers();
  take_raw_modes_back();
  errno = saved_errno;
}

// Continued, after a stop of any kind (kill -STOP cannot be caught, and the
// shell may have changed the line modes meanwhile).
void on_continue_signal(int) {
  const int saved_errno = errno;
  take_raw_modes_back();
  errno = saved_errno;
}

void install_stop_handlers() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGTSTP);
  sigaddset(&action.sa_mask, SIGCONT);
  // Other calls go on where they were; the wait for a key (ppoll) returns
  // all the same, and the redraw follows.
  action.sa_flags = SA_RESTART;
  action.sa_handler = on_stop_signal;
  sigaction(SIGTSTP, &action, nullptr);
  action.sa_handler = on_continue_signal;
  sigaction(SIGCONT, &action, nullptr);
}

// Makes the stop routine's cursor motion when the terminal's size changed.
// Called outside signal routines only.
void prepare_stop_cursor() {
  const int bottom = term.max_row;
  if (stop_cursor_row == bottom || !caps[CAP_CM]) return;
  stop_cursor_row = -1;
  const char* motion = tgoto(caps[CAP_CM], 0, bottom);
  if (!motion) return;
  // The routine writes it as it stands: without padding ("$<5>").
  std::size_t n = 0;
  for (const char* c = motion; *c; ++c) {
    if (c[0] == '$' && c[1] == '<' && std::strchr(c, '>')) {
      c = std::strchr(c, '>');
      continue;
    }
    if (n + 1 >= sizeof stop_cursor) return;
    stop_cursor[n++] = *c;
  }
  stop_cursor[n] = '\0';
  stop_cursor_row = bottom;
}

void install_fatal_signal_handlers() {
  static constexpr int fatal_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV,
                                          SIGABRT, SIGBUS, SIGFPE, SIGILL,  SIGPIPE};
  struct sigaction action {};
  action.sa_handler = on_fatal_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (int s : fatal_signals) sigaction(s, &action, nullptr);
}

// The terminal went away: nothing more can be read or shown.
[[noreturn]] void lost_terminal() {
  restore_raw_terminal();
  std::exit(1);
}

int tc_open_keyboard();

// After a continue: raw mode, if the continue routine could not set it (the
// editor was in the background), and the key modes the terminal forgot.
void reopen_keyboard_after_continue() {
  keyboard_modes_lost = 0;
  if (!terminal_held) return;
  if (!raw_active && tcsetattr(term_input_fd, TCSADRAIN, &raw_tty_modes) == 0) raw_active = 1;
  mouse_sent = false;  // the stop turned the reports off
  tc_open_keyboard();
}

// Waits for the terminal to be readable; false after timeout_ms (-1: never).
// Interrupted waits apply a pending size change or continue and go on
// waiting.
bool wait_readable(int timeout_ms) {
  sigset_t noticed;
  sigemptyset(&noticed);
  sigaddset(&noticed, SIGWINCH);
  sigaddset(&noticed, SIGCONT);
  const timespec limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
  for (;;) {
    // The signals stay blocked from the test of their flags until ppoll
    // waits with them unblocked, so a size change or a continue cannot
    // arrive in between and go unnoticed until the next key.
    sigset_t waiting;
    sigprocmask(SIG_BLOCK, &noticed, &waiting);
    if (keyboard_modes_lost) {
      sigprocmask(SIG_SETMASK, &waiting, nullptr);
      reopen_keyboard_after_continue();
      continue;
    }
    if ((winch_pending || continued_pending) && read_interrupted_hook) {
      sigprocmask(SIG_SETMASK, &waiting, nullptr);
      read_interrupted_hook();
      continue;
    }
    sigdelset(&waiting, SIGWINCH);
    sigdelset(&waiting, SIGCONT);
    pollfd p{term_input_fd, POLLIN, 0};
    int n = ::ppoll(&p, 1, timeout_ms < 0 ? nullptr : &limit, &waiting);
    int error = errno;
    sigprocmask(SIG_UNBLOCK, &noticed, nullptr);
    if (n > 0) return true;
    if (n == 0) return false;
    if (error != EINTR) lost_terminal();
  }
}

// One byte of a terminal that poll reported readable (or that blocks).
int read_one_byte() {
  for (;;) {
    unsigned char c;
    ssize_t n = ::read(term_input_fd, &c, 1);
    if (n == 1) return c;
    if (n == 0) lost_terminal();  // end of file: the terminal hung up
    if (errno == EINTR) {
      if ((winch_pending || continued_pending) && read_interrupted_hook) read_interrupted_hook();
      continue;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      wait_readable(-1);
      continue;
    }
    lost_terminal();
  }
}

// The size after the environment, else after termcap; 0 when unknown.
int size_from(const char* env_name, const char* cap) {
  if (const char* s = std::getenv(env_name); s && *s) {
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (*end == '\0' && v > 0 && v < 10000) return static_cast<int>(v);
  }
  int v = tgetnum(cap);
  return v > 0 ? v : 0;
}

[[noreturn]] void fail_open(const char* text) {
  std::fputs(text, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  restore_raw_terminal();
  std::exit(1);
}

// ---- the operations ---------------------------------------------------------

int tc_flush() {
  // Nothing reaches the terminal before it is opened (or after it is closed).
  if (!driver_open) {
    output_fill = 0;
    return 0;
  }
  bool ok = write_all(term_output_fd, output_buffer, static_cast<std::size_t>(output_fill));
  output_fill = 0;
  prepare_stop_cursor();
  return ok ? 0 : 1;
}

int tc_put_char(int c) {
  if (output_fill >= static_cast<int>(sizeof output_buffer)) tc_flush();
  output_buffer[output_fill++] = static_cast<char>(c);
  return 0;
}

int tc_open_keyboard() {
  put_cap(caps[CAP_KS]);
  put_cap(paste_on_cap);
  sync_mouse_reporting();
  tc_flush();
  return 0;
}

int tc_close_keyboard() {
  put_cap(caps[CAP_KE]);
  tc_flush();
  return 0;
}

int tc_close() {
  put_cap(caps[CAP_KE]);
  tc_close_keyboard();
  tc_flush();
  driver_open = false;
  return restore_tty();
}

int tc_get_char() {
  tc_flush();
  while (queue_read == queue_write) decode_input();
  int value = key_queue[queue_read++];
  if (queue_read == queue_write) queue_read = queue_write = 0;
  return value;
}

int tc_move(int row, int col) {
  if (caps[CAP_CM]) put_cap(tgoto(caps[CAP_CM], col + term.col_origin, row + term.row_origin));
  return 0;
}

int tc_erase_to_eol() {
  put_cap(caps[CAP_CE]);
  return 0;
}

int tc_set_foreground(int color);
int tc_set_background(int color);

int tc_erase_to_eop() {
  tc_set_foreground(desired_fg);
  tc_set_background(desired_bg);
  put_cap(caps[CAP_CL]);
  return 0;
}

int tc_beep() {
  tc_put_char(7);
  return 0;
}

int tc_set_reverse(int state) {
  if (state) {
    put_cap(caps[CAP_SO]);
    return 0;
  }
  put_cap(caps[CAP_SE]);
  // Some terminals drop their colours at the end of standout.
  current_fg = current_bg = -1;
  tc_set_foreground(desired_fg);
  tc_set_background(desired_bg);
  return 0;
}

int tc_set_resolution(int) { return 0; }

// Colours by number, on terminals without the "c0" strings: 7 on 0, the
// editor's default, is the terminal's own pair, which "op" (or "me") gives
// back for both at once; the others go through "AF" and "AB", all 16 where
// the terminal has them, else modulo 8.
int numbered_colour(int color) { return colour_count >= 16 ? color : color & 7; }

void reset_colours_keeping(int fg, int bg) {
  put_cap(colour_reset_cap);
  current_fg = DEFAULT_FG;
  current_bg = DEFAULT_BG;
  if (fg >= 0) tc_set_foreground(fg);
  if (bg >= 0) tc_set_background(bg);
}

int tc_set_foreground(int color) {
  if (color == current_fg) return 0;
  // The strings of the table (or of $palette) come first; on a terminal
  // without "c0" a colour that $palette gave no string goes by number.
  const char* own = caps[CAP_C0 + (color & 7)];
  if (colour_strings || own) {
    put_cap(own);
  } else if (!af_cap) {
    return 0;
  } else if (color == DEFAULT_FG && colour_reset_cap) {
    reset_colours_keeping(-1, current_bg);
    return 0;
  } else {
    put_cap(with_parameter(af_cap, numbered_colour(color)).c_str());
  }
  current_fg = color;
  return 0;
}

int tc_set_background(int color) {
  if (color == current_bg) return 0;
  const char* own = caps[CAP_D0 + (color & 7)];
  if (colour_strings || own) {
    put_cap(own);
  } else if (!ab_cap) {
    return 0;
  } else if (color == DEFAULT_BG && colour_reset_cap) {
    reset_colours_keeping(current_fg, -1);
    return 0;
  } else {
    put_cap(with_parameter(ab_cap, numbered_colour(color)).c_str());
  }
  current_bg = color;
  return 0;
}

void load_capabilities() {
  char* area = cap_area;
  close_string = tgetstr(const_cast<char*>("is"), &area);
  if (char* pc = tgetstr(const_cast<char*>("pc"), &area)) PC = pc[0];
  UP = tgetstr(const_cast<char*>("up"), &area);
  for (int i = 0; i < CAP_COUNT; ++i) caps[i] = tgetstr(const_cast<char*>(cap_names[i]), &area);
}

void load_key_sequences() {
  char* area = cap_area + sizeof cap_area / 2;  // unused by ncurses, kept for other libraries
  for (const KeyCap& k : key_caps)
    if (const char* s = tgetstr(const_cast<char*>(k.name), &area)) add_key_sequence(s, k.code);
}

// Colours by number, bracketed paste and mouse reports, where the terminal
// has them; and what gives them back.
void load_extensions() {
  colour_strings = caps[CAP_C0] != nullptr;
  char* area = extension_area;
  auto get = [&area](const char* name) -> const char* { return tgetstr(const_cast<char*>(name), &area); };
  af_cap = get("AF");
  ab_cap = get("AB");
  colour_reset_cap = get("op");
  if (!colour_reset_cap) colour_reset_cap = get("me");
  colour_count = tgetnum(const_cast<char*>("Co"));
  const char* be = get("BE");
  const char* bd = get("BD");
  const char* ps = get("PS");
  const char* pe = get("PE");
  if (be && bd && ps && pe && add_key_sequence(ps, PASTE_SEQUENCE) == TRUE) {
    paste_on_cap = be;
    paste_off_cap = bd;
    set_paste_end(pe);
  }
  const char* xm = get("XM");
  if (xm && add_key_sequence(MOUSE_REPORT_START, MOUSE_SEQUENCE) == TRUE) mouse_cap = xm;

  give_back.clear();
  if (paste_off_cap) give_back += paste_off_cap;
  if (mouse_cap) give_back += with_parameter(mouse_cap, 0);
  if (!colour_strings && (af_cap || ab_cap) && colour_reset_cap) give_back += colour_reset_cap;
}

int tc_open() {
  const char* name = std::getenv("TERM");
  if (!name || !*name) fail_open("Environment variable TERM not defined!");
  int status = tgetent(termcap_entry, name);
  if (status < 0) fail_open("Cannot open termcap file");
  if (status == 0) {
    std::printf("Unknown terminal type %s!\n", name);
    std::exit(1);
  }
  int lines = size_from("LINES", "li");
  if (lines <= 0)
    fail_open("Unknown number of screen lines (no LINES in environment, no \"li\" in termcap");
  int columns = size_from("COLUMNS", "co");
  if (columns <= 0)
    fail_open("Unknown number of screen columns (no COLUMNS in environment, no \"co\" in termcap");
  if (lines - 1 <= 2 || columns <= 2) {
    std::printf("Screen size %dx%d too small\n", lines, columns);
    std::exit(1);
  }
  term.last_row = term.max_row = lines - 1;
  term.cols = term.max_cols = columns;

  load_capabilities();
  // Cursor motion is needed for every update, so "cm" is required.
  if (!caps[CAP_CM] || (!caps[CAP_CL] && !UP))
    fail_open("This terminal doesn't have enough power to run Tarnwright!");
  can_reverse = caps[CAP_SO] && caps[CAP_SE];
  can_erase_eol = caps[CAP_CE] != nullptr;
  load_key_sequences();
  load_extensions();

  install_fatal_signal_handlers();
  install_stop_handlers();
  if (set_raw_mode() != 0) fail_open("Cannot open terminal");
  ospeed = static_cast<short>(cfgetospeed(&raw_tty_modes));
  driver_open = true;
  put_cap(close_string);
  put_cap(caps[CAP_KS]);
  tc_open_keyboard();
  return 0;
}

}  // namespace

TerminalDriver term{
    .open = tc_open,
    .close = tc_close,
    .open_keyboard = tc_open_keyboard,
    .close_keyboard = tc_close_keyboard,
    .get_char = tc_get_char,
    .put_char = tc_put_char,
    .flush = tc_flush,
    .move = tc_move,
    .erase_to_eol = tc_erase_to_eol,
    .erase_to_eop = tc_erase_to_eop,
    .clear_desktop = tc_erase_to_eop,
    .beep = tc_beep,
    .set_reverse = tc_set_reverse,
    .set_resolution = tc_set_resolution,
    .set_foreground = tc_set_foreground,
    .set_background = tc_set_background,
};

void term_beep() {
  if (driver_open) term.beep();
}

int set_raw_mode() {
  os = "UNIX";
  termios modes{};
  if (tcgetattr(term_input_fd, &modes) != 0) {
    std::perror("Cannot TCGETA");
    return -1;
  }
  // Keep the user's own modes from the first call: later calls come after a
  // subshell, when the line may have been left in any state.
  if (!modes_saved) {
    saved_tty_modes = modes;
    modes_saved = true;
    std::atexit(restore_at_exit);
  }
  raw_tty_modes = saved_tty_modes;
  // ISTRIP would take the eighth bit off every byte typed: UTF-8 and Latin-1
  // text could not be typed at all.
  raw_tty_modes.c_iflag &= ~(INLCR | IGNCR | ICRNL | IXON | IXOFF | ISTRIP);
  raw_tty_modes.c_lflag &= ~(ISIG | ICANON | ECHO | IEXTEN);
  raw_tty_modes.c_cc[VMIN] = 1;
  raw_tty_modes.c_cc[VTIME] = 0;
  if (tcsetattr(term_input_fd, TCSADRAIN, &raw_tty_modes) != 0) {
    std::perror("Cannot TCSETA");
    return -1;
  }
  raw_active = 1;
  terminal_held = 1;
  return 0;
}

void forget_terminal() {
  caps.fill(nullptr);
  close_string = nullptr;
  UP = nullptr;
  colour_strings = false;
  af_cap = ab_cap = colour_reset_cap = nullptr;
  colour_count = 0;
  paste_on_cap = paste_off_cap = mouse_cap = nullptr;
  mouse_sent = false;
  give_back.clear();
  driver_open = false;
  output_fill = 0;
  raw_active = 0;
  terminal_held = 0;
  keyboard_modes_lost = 0;
  stop_cursor_row = -1;
  modes_saved = false;
}

int restore_tty() {
  if (close_string) write_all(term_output_fd, close_string, std::strlen(close_string));
  write_all(term_output_fd, give_back.data(), give_back.size());
  // The terminal's colours and mouse reports are its own again.
  mouse_sent = false;
  current_fg = current_bg = -1;
  terminal_held = 0;
  raw_active = 0;
  if (!modes_saved) return 0;
  return tcsetattr(term_input_fd, TCSADRAIN, &saved_tty_modes) == 0 ? 0 : -1;
}

void put_cap(const char* cap) {
  if (cap) tputs(cap, 1, tc_put_char);
}

int read_byte_blocking() {
  wait_readable(-1);
  return read_one_byte();
}

int read_byte_timed() {
  if (!wait_readable(500)) return READ_TIMEOUT;
  return read_one_byte();
}

void queue_key(int value) {
  if (queue_write >= KEY_QUEUE_SIZE) {
    term_beep();
    return;
  }
  key_queue[queue_write++] = value;
}

void sync_mouse_reporting() {
  bool want = mouse_reporting && mouse_cap && driver_open;
  if (want == mouse_sent) return;
  put_cap(with_parameter(mouse_cap, want ? 1 : 0).c_str());
  mouse_sent = want;
}

bool mouse_reports_on() { return mouse_sent; }

void replace_queue(int value) {
  queue_read = queue_write = 0;
  queue_key(value);
}

int typeahead() {
  if (queue_read != queue_write) return 1;
  return terminal_bytes_ready();
}

int terminal_bytes_ready() {
  int count = 0;
  if (ioctl(term_input_fd, FIONREAD, &count) < 0) return 0;
  return count;
}

int queued_entries() { return queue_write - queue_read; }

int queued_entry(int i) { return key_queue[queue_read + i]; }

int key_queue_room() {
  if (queue_read > 0) {
    std::memmove(key_queue, key_queue + queue_read,
                 static_cast<std::size_t>(queue_write - queue_read) * sizeof(int));
    queue_write -= queue_read;
    queue_read = 0;
  }
  return KEY_QUEUE_SIZE - queue_write;
}

void drop_queued(int i, int count) {
  int* first = key_queue + queue_read + i;
  std::memmove(first, first + count,
               static_cast<std::size_t>(queue_write - queue_read - i - count) * sizeof(int));
  queue_write -= count;
  if (queue_read == queue_write) queue_read = queue_write = 0;
}

int apply_palette(std::string_view text) {
  if (text.size() < 7) return 0;
  std::string_view form = text.substr(0, 7);
  if (form != "KEYMAP " && form != "CLRMAP ") return 0;
  std::string_view rest = text.substr(7);
  std::size_t blank = rest.find(' ');
  if (blank == std::string_view::npos) return 1;
  std::string first(rest.substr(0, blank));
  std::string second(rest.substr(blank + 1));
  if (form == "KEYMAP ") {
    add_key_sequence(second, parse_key_name(first));
    return 0;
  }
  char* end = nullptr;
  long index = std::strtol(first.c_str(), &end, 10);
  if (first.empty() || *end != '\0' || index < 0 || index > 15) return 1;
  palette_strings[index] = std::move(second);
  caps[CAP_C0 + index] = palette_strings[index].c_str();
  // A new string for the colour in effect must be sent again to be seen.
  current_fg = current_bg = -1;
  return 0;
}

std::string current_time() {
  std::time_t now = std::time(nullptr);
  char text[64];
  if (!ctime_r(&now, text)) return {};
  std::string result(text);
  if (std::size_t nl = result.find('\n'); nl != std::string::npos) result.resize(nl);
  return result;
}

namespace {

constexpr std::array<std::string_view, 16> colour_names = {
    "BLACK", "RED",  "GREEN", "YELLOW", "BLUE",   "MAGENTA",  "CYAN",  "GREY",
    "GRAY",  "LRED", "LGREEN", "LYELLOW", "LBLUE", "LMAGENTA", "LCYAN", "WHITE",
};

}  // namespace

std::string_view colour_name(int index) {
  if (index < 0 || index >= static_cast<int>(colour_names.size())) return {};
  return colour_names[static_cast<std::size_t>(index)];
}

int colour_index(std::string_view name) {
  for (std::size_t i = 0; i < colour_names.size(); ++i)
    if (colour_names[i] == name) return static_cast<int>(i);
  return -1;
}
