// Shell commands and filters: an interactive shell, one command, a command
// whose output becomes a buffer, and a command that filters the current
// buffer, each with the terminal handed over in the user's own modes and
// taken back afterwards.
#include "files/shell.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "commands/window_commands.h"
#include "core/editor.h"
#include "core/prompt.h"
#include "display/display.h"
#include "display/message.h"
#include "display/resize.h"
#include "display/terminal.h"
#include "files/file_commands.h"
#include "files/lock.h"
#include "text/buffer.h"
#include "text/window.h"

const ShellCalls real_shell_calls = {
    .system = std::system,
    .set_raw_mode = ::set_raw_mode,
};
ShellCalls shell_calls = real_shell_calls;

namespace {

// Longest command the prompts take.
constexpr std::size_t COMMAND_MAX = 255;
constexpr int RAW_MODE_ATTEMPTS = 3;
constexpr const char* REOPEN_ERROR = "** Error reopening terminal device **";

struct TerminalSize {
  int rows = 0;
  int cols = 0;
  bool operator==(const TerminalSize&) const = default;
};

TerminalSize terminal_size() {
  winsize ws{};
  if (ioctl(term_input_fd, TIOCGWINSZ, &ws) != 0) return {};
  return {ws.ws_row, ws.ws_col};
}

void write_to_terminal(std::string_view text) {
  while (!text.empty()) {
    ssize_t done = ::write(term_output_fd, text.data(), text.size());
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(done));
  }
}

// Raw mode again after a command. When it cannot be had, nothing is left
// that could keep the terminal raw or a file locked while the editor may not
// be able to go on: the user's modes are put back and the locks released.
bool take_terminal_back() {
  for (int attempt = 0; attempt < RAW_MODE_ATTEMPTS; ++attempt)
    if (shell_calls.set_raw_mode() == 0) return true;
  restore_tty();
  unlock_all();
  write_to_terminal(REOPEN_ERROR);
  write_to_terminal("\r\n");
  message("%s", REOPEN_ERROR);
  return false;
}

// One key from the terminal, thrown away. A change of the window size while
// it waits is left for the edit loop, so the command's output stays on the
// screen until the key comes.
void wait_for_any_key() {
  void (*saved_hook)() = read_interrupted_hook;
  read_interrupted_hook = nullptr;
  term.get_char();
  read_interrupted_hook = saved_hook;
}

// Reads the command for shell-command, pipe-command and filter-buffer. A
// command too long is refused (FALSE), never cut: a cut one would run as
// another command.
int read_command(std::string_view prompt, std::string& command) {
  return read_bounded_reply(prompt, command, COMMAND_MAX, "Command too long");
}

// The user's command with its input (unless empty) and output redirected as
// a whole: in a group, closed on a line of its own so that a comment at the
// end of the command cannot swallow the redirections.
std::string redirected(const std::string& command, std::string_view input, std::string_view output) {
  std::string text = "{ ";
  text.append(command).append("\n}");
  if (!input.empty()) text.append(" <").append(shell_quote(input));
  text.append(" >").append(shell_quote(output));
  return text;
}

std::string work_file_error() {
  std::string text = "[Cannot make a work file: ";
  text.append(std::strerror(errno)).append("]");
  return text;
}

// Takes the old "command" buffer out of the way: out of every window of the
// current screen (the current window shows another buffer instead), then
// deleted. FALSE when it cannot be deleted (the reason is shown).
int remove_command_buffer(Buffer* old) {
  {
    // The buffer hooks of the switch must not delete it first.
    BufferHold hold(old);
    if (old->display_count > 0) delete_other_windows(FALSE, 1);
    if (current_window->shown_buffer == old) {
      Buffer* other = next_visible_buffer();
      if (other && other != old) switch_to_buffer(other);
    }
  }
  return kill_buffer(old);
}

}  // namespace

std::string shell_quote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  quoted += '\'';
  return quoted;
}

WorkFile::WorkFile() {
  const char* tmpdir = std::getenv("TMPDIR");
  for (const char* dir : {tmpdir, "/tmp"}) {
    if (!dir || !*dir) continue;
    std::string pattern = std::string(dir) + "/tavikXXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0) continue;
    ::close(fd);
    path_ = pattern;
    return;
  }
}

WorkFile::~WorkFile() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

int run_shell_command(std::string_view text) {
  std::string command(text);
  TerminalSize before = terminal_size();
  term.move(term.last_row, 0);
  term.flush();
  if (term.close_keyboard) term.close_keyboard();
  restore_tty();

  int status = shell_calls.system(command.c_str());

  screen_garbage = TRUE;
  if (term.open_keyboard) term.open_keyboard();
  if (!take_terminal_back()) return FALSE;
  // The program may have had the terminal's foreground to itself, so the
  // size-change signal of a resize went to it alone: look for ourselves.
  TerminalSize after = terminal_size();
  if (!(after == before)) winch_pending = 1;
  return status == 0 ? TRUE : FALSE;
}

int i_shell(int, int) {
  if (restricted_mode) return refuse_restricted();
  const char* shell = std::getenv("SHELL");
  return run_shell_command(shell_quote(shell && *shell ? shell : "/bin/sh"));
}

int shell_command(int, int) {
  if (restricted_mode) return refuse_restricted();
  std::string command;
  int status = read_command("!", command);
  if (status != TRUE) return status;
  status = run_shell_command(command);
  if (!running_command_line) {
    message("[End]");
    term.flush();
    wait_for_any_key();
  }
  return status;
}

int execute_program(int f, int n) { return shell_command(f, n); }

namespace {

// The work file's text as the buffer "command", shown in a new window.
int show_command_output(const std::string& output) {
  if (split_current_window(FALSE, 1) != TRUE) return FALSE;
  Buffer* b = find_buffer("command", true, 0);
  if (!b) {
    message("Cannot create buffer");
    return FALSE;
  }
  BufferHold hold(b);
  switch_to_buffer(b);
  int status = read_in(b, output, false);
  // The work file goes: the buffer names no file, so that nothing the user
  // does with it can reach a file of that name.
  b->file_name.clear();
  if (status != TRUE) return FALSE;
  b->modes |= MD_VIEW;
  mark_mode_lines();
  return TRUE;
}

// Runs the command with its output in a work file, then shows it. The work
// file is gone when this returns; what to say then is left in failure.
int pipe_through(const std::string& command, std::string& failure) {
  WorkFile output;
  if (!output.ok()) {
    failure = work_file_error();
    return FALSE;
  }
  int status = run_shell_command(redirected(command, {}, output.path()));
  // Drawn again at once, so that the messages that follow are not wiped out
  // by the redraw.
  update_display(true);
  if (status != TRUE) {
    failure = "[Execution failed]";
    return FALSE;
  }
  return show_command_output(output.path());
}

// Writes b's text to a work file, runs the command on it and reads its
// output back into b. The work files are gone when this returns; what to say
// then is left in failure.
int filter_through(Buffer* b, const std::string& command, std::string& failure) {
  WorkFile input, output;
  if (!input.ok() || !output.ok()) {
    failure = work_file_error();
    return FALSE;
  }
  if (write_work_file(b, input.path()) != TRUE) {
    failure = "[Cannot write filter file]";
    return FALSE;
  }
  int status = run_shell_command(redirected(command, input.path(), output.path()));
  update_display(true);  // before the messages that follow
  if (status == TRUE) {
    status = read_work_file(b, output.path());
    if (status == TRUE) b->buffer_flags |= BF_CHANGED;
  }
  if (status != TRUE) failure = "[Execution failed]";
  return status;
}

}  // namespace

int pipe_command(int, int) {
  if (restricted_mode) return refuse_restricted();
  std::string command;
  int status = read_command("@", command);
  if (status != TRUE) return status;
  if (Buffer* old = find_buffer("command", false, 0))
    if (remove_command_buffer(old) != TRUE) return FALSE;
  std::string failure;
  status = pipe_through(command, failure);
  if (!failure.empty()) message("%s", failure.c_str());
  return status;
}

int filter_buffer(int, int) {
  if (restricted_mode) return refuse_restricted();
  if (in_view_mode()) return refuse_in_view_mode();
  Buffer* b = current_buffer;
  // The hooks of the write and the read may switch buffers: the filter
  // works on b all the same, and b cannot be deleted meanwhile.
  BufferHold hold(b);
  // The output replaces the whole buffer, which would take the text that
  // narrowing hides with it.
  if (b->buffer_flags & BF_NARROWED) {
    message("[Cannot filter a narrowed buffer]");
    return FALSE;
  }
  std::string command;
  int status = read_command("#", command);
  if (status != TRUE) return status;
  std::string file_name = b->file_name;
  FileStamp disk = b->disk;  // reading the output must not make the buffer forget its file
  std::string failure;
  status = filter_through(b, command, failure);
  b->file_name = file_name;
  b->disk = disk;
  mark_mode_lines();
  if (!failure.empty()) message("%s", failure.c_str());
  return status;
}
