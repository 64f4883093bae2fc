// Fuzz target: a stream of keys typed into the editor, in-process.
//
// Each input starts the editor as the program entry does (bindings, display,
// first buffer and screen, the command line) on a terminal of the size the
// input asks for, with a few files named on the command line, then runs the
// edit loop on the input's keys until they run out. Then the abort key
// arrives for ever and an exit is requested, so a prompt still waiting ends
// and the run ends with it. A key that keeps the editor busy for long (a
// count in the millions, a keyboard macro replayed that often) gets the
// abort key typed at it on the terminal, as a user would, and a run whose
// text has grown a lot stops typing. The target reports a finding when the
// editor goes on reading keys long after the script ended (something
// ignores the abort key), when a line ring, a dot, a mark or a top line is
// left broken (see editor_text_fault), and on any crash, sanitizer report
// or time-out (a command the abort key does not stop).
//
// Input layout:
//   byte 0   terminal rows (4 + b % 97), byte 1 columns (3 + b % 254)
//   byte 2   options: 1 not restricted: file commands may take names and
//            shell commands run (only while file access is fenced in,
//            see fence_files; the shell itself is a stand-in that runs
//            nothing), 2 files in VIEW mode (-v), 4 pop-up lists
//            ($popflag), 8 safe saving off ($ssave), 16 files in CRYPT
//            mode with a key (-k), 32 the text is UTF-8 (-u)
//   then     the keys: every byte is what the terminal delivers, except
//            0xFF, which starts a two-byte event: 0xFF 0xFF is the byte
//            0xFF; 0xFF r c with r >= 0x80 resizes the terminal to
//            (r - 0x80) x c; 0xFF k with k < 0x80 is the function key SPEC|k.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sanitizer/allocator_interface.h>

#include "core/edit_loop.h"
#include "core/editor.h"
#include "core/input.h"
#include "core/keys.h"
#include "display/display.h"
#include "display/message.h"
#include "display/resize.h"
#include "display/terminal.h"
#include "editor_state.h"
#include "files/fileio.h"
#include "files/shell.h"
#include "fuzz_support.h"
#include "key_script.h"
#include "text_checks.h"
#include "text/buffer.h"
#include "text/line.h"
#include "text/screen.h"
#include "text/window.h"

namespace {

// A key still running after this long gets the abort key typed at it, and
// again after each further stretch of that length.
constexpr auto PATIENCE = std::chrono::milliseconds(100);
// Reads after the keys ran out before the editor counts as stuck: each read
// past the end delivers the abort key, which ends any prompt.
constexpr std::size_t READS_AFTER_END = 1000;
// A run whose memory has grown by this much stops typing: keys that copy
// and yank the whole buffer double it each time.
constexpr std::size_t GROWTH_LIMIT = 8u << 20;

constexpr int OPTION_NAMES = 1;
constexpr int OPTION_VIEW = 2;
constexpr int OPTION_POPUPS = 4;
constexpr int OPTION_NO_SSAVE = 8;
constexpr int OPTION_CRYPT = 16;
constexpr int OPTION_UTF8 = 32;

struct Resize {
  std::size_t before_key;
  int rows, cols;
};

bool files_fenced = false;
int pty_master = -1;
int pty_slave = -1;
std::vector<Resize> resizes;
std::size_t next_resize = 0;
std::size_t reads_past_end = 0;
std::size_t allocated_at_start = 0;
KeyScript* script = nullptr;

// What the watchdog thread knows of the run: whether the edit loop runs,
// when the key now running was read, and the byte the terminal sends for
// the abort key (0 when no single byte does).
std::atomic<bool> loop_running{false};
std::atomic<std::chrono::steady_clock::rep> key_read_at{0};
std::atomic<int> abort_byte{7};

// Sets the pseudo-terminal's size; the editor reads it back through
// TIOCGWINSZ as it would from a real terminal.
void set_terminal_size(int rows, int cols) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  ioctl(pty_master, TIOCSWINSZ, &size);
}

// With TAVIK_FUZZ_SHOW set, the end of each run is shown (show_outcome);
// with TAVIK_FUZZ_TRACE, each key as it is read, with the time, the size of
// the current buffer and the memory the run holds.
const bool showing = getenv("TAVIK_FUZZ_SHOW") != nullptr;
const bool tracing = getenv("TAVIK_FUZZ_TRACE") != nullptr;
std::vector<int> typed_keys;  // the script, for the trace

void trace_read(std::size_t reads) {
  int value = reads < typed_keys.size() ? typed_keys[reads] : abort_key;
  std::string name = key_name(value > 0xFF ? value : char_to_key(value));
  std::fprintf(stderr, "%8.3fs key %zu %s in %s (%ld bytes, %lld allocated)\n",
               static_cast<double>(std::clock()) / CLOCKS_PER_SEC, reads, name.c_str(),
               current_buffer ? current_buffer->buffer_name.c_str() : "",
               current_buffer ? buffer_size(current_buffer) : 0,
               static_cast<long long>(__sanitizer_get_current_allocated_bytes()) -
                   static_cast<long long>(allocated_at_start));
}

// Takes back abort keys the watchdog typed that the editor never read (the
// command ended before it looked).
void drain_terminal() {
  int ready = 0;
  char bytes[64];
  while (ioctl(pty_slave, FIONREAD, &ready) == 0 && ready > 0)
    if (::read(pty_slave, bytes, sizeof bytes) <= 0) break;
}

// Before every read (reads done so far): the key before has ended; a resize
// due at this key arrives as SIGWINCH would while the driver waits (the
// driver then applies it at once); the terminal output of the last key is
// dropped.
void before_read(std::size_t reads) {
  if (tracing) trace_read(reads);
  drain_terminal();
  KeyScript::output().clear();
  KeyScript::columns_at_read().clear();
  if (__sanitizer_get_current_allocated_bytes() > allocated_at_start + GROWTH_LIMIT) script->end();
  while (next_resize < resizes.size() && resizes[next_resize].before_key <= reads) {
    set_terminal_size(resizes[next_resize].rows, resizes[next_resize].cols);
    ++next_resize;
    winch_pending = 1;
    if (read_interrupted_hook) read_interrupted_hook();
  }
  if (script->unread() == 0 && ++reads_past_end > READS_AFTER_END)
    report_finding("the editor kept reading keys after the script ended and the abort key came");
  bool plain = (abort_key & ~(CTRL | 0xFF)) == 0;
  abort_byte = plain ? key_to_char(abort_key) : 0;
  key_read_at = std::chrono::steady_clock::now().time_since_epoch().count();
}

// The watchdog: types the abort key on the terminal at a key that has run
// for longer than PATIENCE, as a user would at a command that takes too
// long. The editor looks for it every few thousand steps of such work.
void watch_keys() {
  for (;;) {
    std::this_thread::sleep_for(PATIENCE / 5);
    if (!loop_running) continue;
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    auto started = std::chrono::steady_clock::duration(key_read_at.load());
    char byte = static_cast<char>(abort_byte.load());
    if (now - started < PATIENCE || byte == 0) continue;
    if (::write(pty_master, &byte, 1) == 1)
      key_read_at = now.count();  // the next one after another stretch
  }
}

// The command interpreter is never started: shell commands, filters and
// pipes see a command that succeeds with no output, or fails when its text
// says "fail". Raw mode is not touched either.
int no_shell(const char* command) { return std::strstr(command, "fail") ? 256 : 0; }
int raw_mode_kept() { return 0; }

// Past the end of the script: the run is over, and the abort key (whatever
// key it is now) ends whatever still waits for a key.
int keys_ran_out() {
  request_exit(0);
  return abort_key;
}

// The keys of the input, from offset 3 on; resize events go to `resizes`.
std::vector<int> decode_keys(const uint8_t* data, std::size_t size) {
  std::vector<int> keys;
  for (std::size_t i = 3; i < size; ++i) {
    if (data[i] != 0xFF) {
      keys.push_back(data[i]);
      continue;
    }
    if (i + 1 >= size) break;
    uint8_t event = data[++i];
    if (event == 0xFF) {
      keys.push_back(0xFF);
    } else if (event >= 0x80) {
      if (i + 1 >= size) break;
      resizes.push_back({keys.size(), event - 0x80, data[++i]});
    } else {
      keys.push_back(SPEC | event);
    }
  }
  return keys;
}

// The files named on the command line: nested, long and short names, with
// blanks and UTF-8, absolute and relative, as users and other programs
// (git) name them. Some start out not read; switching to them reads them.
std::vector<std::string> make_files() {
  const std::string& dir = scratch_dir();
  std::string nested = dir + "/src/a nested dir/\u00fcmlaut n\u00e4me.c";
  std::string crlf = dir + "/windows-line-ends-notes.txt";
  std::string plain = "p.txt";  // relative to the scratch directory
  // An absolute name of 255 characters, the longest a buffer holds (longer
  // when the scratch directory itself is that deep).
  std::size_t room = 255 > dir.size() + 6 ? 255 - dir.size() - 5 : 1;
  std::string longest = dir + "/" + std::string(room, 'L') + ".txt";
  write_scratch_file(nested,
                     "#include <stdio.h>\n\nint main(void) {\n\tif (1) {\n\t\tputs(\"hi\");\n\t}\n"
                     "\treturn 0;\n}\n");
  write_scratch_file(crlf, "first line\r\n\tindented \xc3\xa9t\xc3\xa9\r\n\r\nlast, unended");
  write_scratch_file(dir + "/" + plain,
                     "The quick brown fox jumps over the lazy dog.\n"
                     "A line long enough to run past the right edge of a narrow terminal and "
                     "then some more words to wrap and fill with.\n\n  indented paragraph\n");
  write_scratch_file(longest, "x\n");
  // UTF-8 of every kind: two-byte letters, wide characters and an emoji,
  // combining marks (one after a tab, alone), a C1 control, invalid bytes
  // and a line wider than most terminals.
  std::string utf8_text = "u.txt";
  std::string wide;
  for (int i = 0; i < 70; ++i) wide += "\xe6\x97\xa5";
  write_scratch_file(dir + "/" + utf8_text,
                     "caf\xc3\xa9 na\xc3\xafve stra\xc3\x9f" "e \xe2\x82\xac\n"
                     "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xf0\x9f\x98\x80 e\xcc\x81\t\xcc\x81x\n"
                     "\xff\xc3( \xc2\x85 \xe2\x82\n" +
                         wide + "\n");
  return {nested, crlf, plain, longest, utf8_text};
}

// With TAVIK_FUZZ_SHOW set, what the run left behind goes to standard
// error: the terminal image and the buffers, to see what an input does.
void show_outcome() {
  if (!showing) return;
  std::fprintf(stderr, "---- %d x %d terminal, last message \"%s\"\n", term.last_row + 1,
               term.cols, last_message.c_str());
  for (int row = 0; row <= term.last_row; ++row)
    if (VirtualRow* r = virtual_row(row))
      std::fprintf(stderr, "|%s|\n", r->text.substr(0, static_cast<std::size_t>(term.cols)).c_str());
  for (Buffer* b = buffer_list; b; b = b->chain) {
    std::fprintf(stderr, "---- buffer \"%s\" file \"%s\"%s\n", b->buffer_name.c_str(),
                 b->file_name.c_str(), (b->buffer_flags & BF_CHANGED) ? " changed" : "");
    int shown = 0;
    for (Line* l = b->header->next(); l != b->header && shown < 8; l = l->next(), ++shown)
      std::fprintf(stderr, "  %s\n", std::string(l->view()).c_str());
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  home_in_scratch();
  pty_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pty_master < 0 || grantpt(pty_master) != 0 || unlockpt(pty_master) != 0)
    report_finding("no pseudo-terminal for the terminal size");
  pty_slave = ::open(ptsname(pty_master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pty_slave < 0) report_finding("no pseudo-terminal for the terminal size");
  // Raw, as the editor keeps its terminal, so that a byte typed on it (the
  // watchdog's abort key) is ready at once; nothing else is ever typed on it.
  termios modes{};
  tcgetattr(pty_slave, &modes);
  cfmakeraw(&modes);
  tcsetattr(pty_slave, TCSANOW, &modes);
  term_input_fd = pty_slave;
  files_fenced = fence_files(*argc, *argv);  // after opening the terminal, which is a write
  init_case_tables();
  init_default_bindings();
  remember_start_state();
  std::thread(watch_keys).detach();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  int rows = 4 + data[0] % 97;
  int cols = 3 + data[1] % 254;
  int options = data[2];

  clear_scratch();
  // The editor runs in the scratch directory, so relative names land there;
  // the fuzzer's own files are written between inputs, from where it started.
  std::string started_in = std::filesystem::current_path().string();
  if (chdir(scratch_dir().c_str()) != 0) report_finding("cannot enter the scratch directory");
  std::vector<std::string> files = make_files();
  // Work files of shell commands go to the scratch directory too; the
  // fuzzer's own temporary files stay where it started.
  std::string fuzzer_tmpdir = getenv("TMPDIR") ? getenv("TMPDIR") : "";
  setenv("TMPDIR", scratch_dir().c_str(), 1);
  restore_start_state();
  shell_calls.system = no_shell;
  shell_calls.set_raw_mode = raw_mode_kept;
  restricted_mode = (files_fenced && (options & OPTION_NAMES)) ? FALSE : TRUE;
  ssave = (options & OPTION_NO_SSAVE) ? FALSE : TRUE;

  resizes.clear();
  next_resize = 0;
  reads_past_end = 0;
  std::vector<int> keys = decode_keys(data, size);
  if (tracing) typed_keys = keys;

  EditorState state;
  if (!state.set_up(rows, cols)) report_finding("the start-up state could not be built");
  set_terminal_size(rows, cols);
  KeyScript typed({}, keys_ran_out);
  for (int key : keys) typed.add(key);
  KeyScript::before_read() = before_read;
  script = &typed;
  allocated_at_start = __sanitizer_get_current_allocated_bytes();
  popflag = (options & OPTION_POPUPS) ? TRUE : FALSE;  // set_up turned it off

  drain_terminal();  // an abort key typed at the end of the last input
  if (start_display() == TRUE) {
    std::vector<std::string> args = {"tavik"};
    if (options & OPTION_VIEW) args.push_back("-v");
    if (options & OPTION_CRYPT) args.push_back("-kfuzz key");
    if (options & OPTION_UTF8) args.push_back("-u");
    args.insert(args.end(), files.begin(), files.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    parse_command_line(static_cast<int>(args.size()), argv.data());
    key_read_at = std::chrono::steady_clock::now().time_since_epoch().count();
    loop_running = true;
    edit_loop();
    loop_running = false;
    show_outcome();
    if (std::string fault = editor_text_fault(); !fault.empty()) report_finding(fault);
    stop_display();
  }
  script = nullptr;
  state.tear_down();
  shell_calls = real_shell_calls;
  if (fuzzer_tmpdir.empty())
    unsetenv("TMPDIR");
  else
    setenv("TMPDIR", fuzzer_tmpdir.c_str(), 1);
  if (chdir(started_in.c_str()) != 0) report_finding("cannot go back to " + started_in);
  return 0;
}
