// Shell commands and filters: the terminal handed to another program and
// taken back.
#pragma once

#include <string>
#include <string_view>

// Runs text through the system's command interpreter (/bin/sh -c) with the
// terminal in the user's own modes: the cursor goes to the message line, the
// keyboard is closed and the modes restored; afterwards raw mode comes back,
// the whole screen is redrawn at the next update, and a change of the
// terminal's size while the command ran is applied before the next key.
// TRUE when the command's exit status was 0, FALSE otherwise.
// When raw mode cannot be set again the user's modes stay in force (the
// terminal is never left raw), every lock is released, the editor says so
// ("** Error reopening terminal device **") and goes on running: FALSE.
int run_shell_command(std::string_view text);

// text quoted for the shell as one word: in single quotes, each single
// quote inside written as '\''.
std::string shell_quote(std::string_view text);

// A private work file for a command's input or output: created empty by
// mkstemp (mode 0600) in $TMPDIR, or /tmp when $TMPDIR is unset or cannot
// be used; removed when the object goes. An empty path when none could be
// made (errno then tells why).
class WorkFile {
 public:
  WorkFile();
  ~WorkFile();
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;
  const std::string& path() const { return path_; }
  bool ok() const { return !path_.empty(); }

 private:
  std::string path_;
};

// The operations run_shell_command hands the terminal over with. Tests
// point entries elsewhere (a system() that records, a raw mode that fails);
// everything else uses the real ones.
struct ShellCalls {
  int (*system)(const char* command);
  int (*set_raw_mode)();
};
extern ShellCalls shell_calls;
extern const ShellCalls real_shell_calls;

// Commands. All of them refuse in restricted mode.
// i-shell: an interactive $SHELL (/bin/sh when unset or empty).
int i_shell(int f, int n);
// shell-command ("!"), execute-program ("$"): runs the command; unless a
// command line runs, shows "[End]" and waits for a key before the screen is
// drawn again. An empty reply runs nothing (FALSE), an aborted one ABORT.
int shell_command(int f, int n);
int execute_program(int f, int n);
// pipe-command ("@"): the command's output becomes the buffer "command"
// (an old one is deleted first), shown in VIEW mode in a new window.
// "[Execution failed]" and FALSE when the command fails.
int pipe_command(int f, int n);
// filter-buffer ("#"): the current buffer's text goes through the command
// and its output replaces the text (asking "Discard changes" for a changed
// buffer); the buffer is marked changed and keeps its file name. A command
// that fails leaves the text as it was: "[Execution failed]", FALSE. The
// command sees the plain text of a CRYPT buffer (in a private work file)
// and its output is taken as plain text; the buffer stays CRYPT.
// Refuses in VIEW mode.
int filter_buffer(int f, int n);
