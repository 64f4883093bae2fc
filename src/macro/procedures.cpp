// Running macros: the loop check before a run, the lines with their
// directives, procedure parameters, error reports with their place, the
// debugger, and the procedure commands.
#include "macro/procedures.h"

#include <array>
#include <new>
#include <unordered_map>
#include <vector>

#include "core/edit_loop.h"
#include "core/editor.h"
#include "core/input.h"
#include "core/keys.h"
#include "core/prompt.h"
#include "display/display.h"
#include "display/message.h"
#include "display/terminal.h"
#include "macro/command_line.h"
#include "macro/evaluate.h"
#include "macro/values.h"
#include "macro/variables.h"
#include "text/buffer.h"
#include "text/line.h"
#include "text/window.h"

int skip_level = 0;
int storing_procedure = FALSE;
std::string track_command;

namespace {

// The abort key typed while a macro runs stops it (the look at the keyboard
// that every long loop makes; any other key typed meanwhile stays queued).
int abort_key_not_typed(int) { return abort_requested() ? FALSE : TRUE; }

}  // namespace

int (*macro_watch)(int count) = abort_key_not_typed;

namespace {

// The name of the procedure being stored. A name, not a pointer: the
// buffer may be deleted while lines are stored.
std::string procedure_being_stored;

// Longest procedure name and parameter name.
constexpr std::size_t PROCEDURE_NAME_MAX = 125;
constexpr std::size_t PARAMETER_NAME_MAX = 15;

enum Directive : int {
  DIR_IF, DIR_ELSE, DIR_ENDIF, DIR_GOTO, DIR_RETURN, DIR_ENDM,
  DIR_WHILE, DIR_ENDWHILE, DIR_BREAK, DIR_FORCE, DIR_NONE,
};

struct DirectiveName {
  std::string_view name;
  std::size_t compare;  // characters compared
};

// In the order they are tried.
constexpr std::array<DirectiveName, 10> directives = {{
    {"if", 2}, {"else", 4}, {"endif", 5}, {"goto", 4}, {"return", 6},
    {"endm", 4}, {"while", 5}, {"endwhile", 7}, {"break", 5}, {"force", 5},
}};

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string_view without_leading_blanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  return text.substr(i);
}

// The directive a line beginning with "!" names, or DIR_NONE.
Directive directive_of(std::string_view line) {
  std::string_view word = line.substr(1);
  for (std::size_t i = 0; i < directives.size(); ++i) {
    const DirectiveName& d = directives[i];
    if (word.substr(0, d.compare) == d.name.substr(0, d.compare)) return static_cast<Directive>(i);
  }
  return DIR_NONE;
}

// The text after a directive's word, from the first blank.
std::string_view directive_rest(std::string_view line) {
  std::size_t blank = line.find_first_of(" \t");
  return blank == std::string_view::npos ? std::string_view() : line.substr(blank);
}

// A buffer's lines as a run sees them, with the loops matched up.
struct Program {
  std::vector<std::string> text;      // each line as it stands in the buffer
  std::vector<std::string_view> line; // the same without leading blanks
  std::vector<int> loop_end;          // !while, !break: index of its !endwhile
  std::vector<int> loop_start;        // !endwhile: index of its !while
  int locals = 0;                     // lines beginning with "local"
  std::unordered_map<std::string, int> labels;  // !goto targets found so far
};

// A loop error of the check before a run: the message and its line (from 1).
struct ScanError {
  const char* message = nullptr;
  int line = 0;
};

void copy_lines(const Buffer* b, Program& p) {
  for (const Line* l = b->header->next(); l != b->header; l = l->next()) p.text.emplace_back(l->view());
  p.line.reserve(p.text.size());
  for (const std::string& t : p.text) p.line.push_back(without_leading_blanks(t));
  p.loop_end.assign(p.text.size(), -1);
  p.loop_start.assign(p.text.size(), -1);
}

// Matches every !while and !break with the !endwhile of its loop (a !break
// with that of its innermost loop) and counts the "local" lines. Lines of
// procedure definitions are passed over.
ScanError scan_loops(Program& p) {
  struct Open {
    int line;
    bool is_while;
  };
  std::vector<Open> open;
  bool storing = false;
  for (std::size_t i = 0; i < p.line.size(); ++i) {
    std::string_view t = p.line[i];
    int number = static_cast<int>(i) + 1;
    if (t.empty()) continue;
    if (starts_with(t, "store-procedure")) {
      storing = true;
      continue;
    }
    if (starts_with(t, "!endm")) {
      storing = false;
      continue;
    }
    if (storing) continue;
    if (starts_with(t, "local")) {
      ++p.locals;
    } else if (starts_with(t, "!wh")) {
      open.push_back({static_cast<int>(i), true});
    } else if (starts_with(t, "!br")) {
      if (open.empty()) return {"%%!BREAK outside of any !WHILE loop", number};
      open.push_back({static_cast<int>(i), false});
    } else if (starts_with(t, "!endw")) {
      if (open.empty()) return {"%%!ENDWHILE with no preceding !WHILE", number};
      for (;;) {
        Open record = open.back();
        open.pop_back();
        p.loop_end[static_cast<std::size_t>(record.line)] = static_cast<int>(i);
        if (record.is_while) {
          p.loop_start[i] = record.line;
          break;
        }
        // A !break is inside a loop, so a !while is still open below it.
      }
    }
  }
  if (!open.empty())
    return {"%%!WHILE with no matching !ENDWHILE", static_cast<int>(p.line.size()) + 1};
  return {};
}

// The line after the label line that label names: the first line, leading
// blanks not skipped, that is "*" followed by text beginning with label.
// -1 when there is none.
int find_label(Program& p, const std::string& label) {
  if (auto known = p.labels.find(label); known != p.labels.end()) return known->second;
  int found = -1;
  for (std::size_t i = 0; i < p.text.size(); ++i) {
    std::string_view t = p.text[i];
    if (!t.empty() && t[0] == '*' && starts_with(t.substr(1), label)) {
      found = static_cast<int>(i);
      break;
    }
  }
  p.labels.emplace(label, found);
  return found;
}

// One running buffer, innermost first, for the error reports and the
// depth limit.
struct RunFrame {
  Buffer* buffer;
  int line;  // index of the line being run
  RunFrame* outer;
};
RunFrame* innermost_run = nullptr;
int run_depth = 0;

// What a run holds while it lasts, given back on every way out: the
// buffer's execution count and the frame of this run.
class RunScope {
 public:
  explicit RunScope(Buffer* b) : frame_{b, 0, innermost_run} {
    ++b->exec_count;
    innermost_run = &frame_;
    ++run_depth;
  }
  ~RunScope() {
    --frame_.buffer->exec_count;
    innermost_run = frame_.outer;
    --run_depth;
  }
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;
  RunFrame& frame() { return frame_; }

 private:
  RunFrame frame_;
};

// Puts back command_line_rest after a directive replaced it.
class RestScope {
 public:
  explicit RestScope(std::string_view rest) : saved_(command_line_rest) { command_line_rest = rest; }
  ~RestScope() { command_line_rest = saved_; }
  RestScope(const RestScope&) = delete;
  RestScope& operator=(const RestScope&) = delete;

 private:
  std::string_view saved_;
};

// The live line of b with the given index (its header when b has fewer).
Line* line_with_index(const Buffer* b, int index) {
  Line* l = b->header->next();
  while (index-- > 0 && l != b->header) l = l->next();
  return l;
}

// A line whose command (or condition) failed: every window of the current
// screen on b, and b itself, go to its start.
void show_failing_line(Buffer* b, int index) {
  Line* l = line_with_index(b, index);
  for (Window* w = window_list; w; w = w->chain) {
    if (w->shown_buffer != b) continue;
    w->dot_line = l;
    w->dot_offset = 0;
    w->redisplay |= WF_HARD;
  }
  b->dot_line = l;
  b->dot_offset = 0;
}

// ---- the debugger -----------------------------------------------------------------

constexpr std::string_view DEBUG_HELP =
    "(e)val exp, (c/x)ommand, (t)rack exp, (^G)abort, <SP>exec, <META> stop debug";

// Runs a command line for the debugger without changing $status. The line
// is a copy: what it runs may reach the debugger again and change
// track_command meanwhile.
void run_keeping_status(std::string line) {
  int saved = command_status;
  run_command_line(line);
  command_status = saved;
}

// Runs a command with $discmd and $disinp on, then puts them back.
int run_shown(CommandHandler command) {
  int saved_discmd = discmd, saved_disinp = disinp;
  discmd = disinp = TRUE;
  int status = command(FALSE, 1);
  discmd = saved_discmd;
  disinp = saved_disinp;
  return status;
}

// Reads an expression for the debugger's e and t keys.
bool read_expression(std::string_view prompt, std::string& expression) {
  int saved_disinp = disinp;
  disinp = TRUE;
  message_forced(prompt);
  int status = read_line(expression, static_cast<int>(TOKEN_SIZE), CTRL | 'M');
  disinp = saved_disinp;
  return status != ABORT;
}

// The command whose argument is a secret: its lines are shown without it.
constexpr std::string_view KEY_COMMAND = "set-encryption-key";

// Whether the command token of a line names KEY_COMMAND, as far as can be
// told without running anything: a function (or "@", "#", "$") might name
// it, so its arguments count as secret too.
bool may_name_key_command(const std::string& token) {
  switch (token_kind(token)) {
    case TOKEN_NULL: return false;
    case TOKEN_COMMAND: return token == KEY_COMMAND;
    case TOKEN_STRING: return std::string_view(token).substr(1) == KEY_COMMAND;
    case TOKEN_USER: return read_user_variable(std::string_view(token).substr(1)) == KEY_COMMAND;
    default: return true;
  }
}

// A line as the debugger shows it: when it may set the cipher key (its
// command is set-encryption-key, or the rest of the line names it, as a line
// run by execute-command-line would), everything after the command stands
// as "***", so that a key never shows on the screen.
std::string shown_line(std::string_view line) {
  std::string_view rest = line;
  if (!rest.empty() && rest[0] == '!') {
    if (directive_of(rest) != DIR_FORCE) return std::string(line);
    rest = directive_rest(rest);
  }
  std::string command = next_token(rest);
  if (token_kind(command) != TOKEN_COMMAND) command = next_token(rest);  // after a count
  const bool secret = rest.find_first_not_of(" \t") != std::string_view::npos &&
                      (may_name_key_command(command) || rest.find(KEY_COMMAND) != std::string_view::npos);
  if (!secret) return std::string(line);
  std::string shown(line.substr(0, line.size() - rest.size()));
  if (shown.empty() || shown.back() != ' ') shown += ' ';
  return shown + "***";
}

std::string debug_line(const Buffer* b, std::string_view text) {
  std::string prompt = "<<<";
  if (!track_command.empty()) {
    run_keeping_status(track_command);
    prompt += "[=" + read_user_variable("track") + "]";
  }
  prompt += b->buffer_name;
  prompt += ":";
  prompt += shown_line(text);
  prompt += ">>>";
  return prompt;
}

void show_debug_text(std::string_view text) {
  std::size_t width = term.cols > 1 ? static_cast<std::size_t>(term.cols - 1) : 0;
  message_forced(text.substr(0, width));
  update_display(true);
}

int read_debug_key() {
  int key;
  do key = read_key();
  while (key & MOUS);
  drop_character_rest(key);
  return key;
}

bool bound_to_meta_prefix(int key) {
  const KeyBinding* binding = find_binding(key);
  return binding && binding->kind == BIND_COMMAND && binding->command == meta_prefix;
}

// Before a line runs with $debug on: TRUE to run it, FALSE to abort the
// macro. step_over: the line runs without the debugger, which the run turns
// on again after it.
int debug_prompt(const Buffer* b, std::string_view text, bool& step_over) {
  // The debugger talks to the user, whatever line is running.
  int saved_running = running_command_line;
  struct Restore {
    int& flag;
    int value;
    ~Restore() { flag = value; }
  } restore{running_command_line, saved_running};
  running_command_line = FALSE;

  std::string prompt = debug_line(b, text);
  for (;;) {
    show_debug_text(prompt);
    int key = read_debug_key();
    if (bound_to_meta_prefix(key)) {
      macro_debug = FALSE;
      return TRUE;
    }
    if (key == abort_key) return FALSE;
    switch (key) {
      case ' ':
        return TRUE;
      case '?':
        prompt = DEBUG_HELP;
        continue;
      case 'c':
        run_shown(execute_command_line);
        break;
      case 'x': {
        int saved = command_status;
        run_shown(execute_named_command);
        command_status = saved;
        break;
      }
      case 'e': {
        std::string expression;
        if (read_expression("Exp:", expression)) {
          run_keeping_status("set %track " + expression);
          message_forced(" = [" + read_user_variable("track") + "]");
          update_display(true);
          read_debug_key();
        }
        continue;  // the previous prompt again
      }
      case 't': {
        std::string expression;
        if (read_expression("Exp: ", expression)) track_command = "set %track " + expression;
        break;
      }
      case 's':
        step_over = true;
        macro_debug = FALSE;
        return TRUE;
      default:
        term_beep();
        break;
    }
    prompt = debug_line(b, text);
  }
}

// ---- running a buffer -------------------------------------------------------------

// Binds the procedure's parameters to the next arguments (the calling
// line's tokens, or replies to "Argument: "). The first reply that fails
// gives its status.
int bind_parameters(const Buffer* b) {
  for (const std::string& name : b->param_names) {
    std::string value;
    int status = read_reply("Argument: ", value, static_cast<int>(TOKEN_SIZE));
    if (status != TRUE) return status;
    if (name.empty() || (name[0] != '%' && name[0] != '$')) continue;  // takes its argument, binds nothing
    VariableRef ref = find_variable(name, SCOPE_LOCAL);
    if (ref.kind != VAR_NONE) set_variable(ref, value);
  }
  return TRUE;
}

void store_line(std::string_view text) {
  Buffer* target = find_buffer(procedure_being_stored, false, 0);
  if (target) append_line(target, text);
}

// How one line ends: go on at next, or end the run with status (reported
// at the line when report is set; the cursor goes to the line when it
// failed as a command).
struct Step {
  int next;
  bool end = false;
  int status = TRUE;
  const char* report = nullptr;
  bool show_line = false;
};

Step fail(const char* report, int status = FALSE) {
  Step s{0};
  s.end = true;
  s.status = status;
  s.report = report;
  return s;
}

// A command line or a directive's condition that failed.
Step failed_line(int status) {
  Step s = fail("%%Macro Failed", status);
  s.show_line = true;
  return s;
}

Step finish(int status) {
  Step s{0};
  s.end = true;
  s.status = status;
  return s;
}

// The matching end of a loop directive, or -1 with nothing recorded.
int recorded(const std::vector<int>& table, int i) { return table[static_cast<std::size_t>(i)]; }

Step run_directive(Program& p, int i, Directive d) {
  std::string_view line = p.line[static_cast<std::size_t>(i)];
  RestScope rest(directive_rest(line));
  Step go{i + 1};
  std::string value;
  switch (d) {
    case DIR_IF:
      if (skip_level > 0) {
        ++skip_level;
      } else {
        // A condition that cannot be evaluated fails the line.
        int status = macro_argument(value);
        if (status != TRUE) return failed_line(status);
        if (!string_to_logical(value)) skip_level = 1;
      }
      return go;
    case DIR_ELSE:
      if (skip_level == 0)
        skip_level = 1;
      else if (skip_level == 1)
        skip_level = 0;
      return go;
    case DIR_ENDIF:
      if (skip_level > 0) --skip_level;
      return go;
    case DIR_GOTO: {
      if (skip_level > 0) return go;
      std::string label = next_token(command_line_rest, TOKEN_SIZE);
      int target = find_label(p, label);
      if (target < 0) return fail("%%No such label");
      return Step{target + 1};
    }
    case DIR_RETURN: {
      if (skip_level > 0) return go;
      int status = macro_argument(value);
      if (status != TRUE) return failed_line(status);
      return_value = value;
      return finish(TRUE);
    }
    case DIR_WHILE: {
      int end = recorded(p.loop_end, i);
      if (end < 0) return fail("%%Internal While loop error");
      if (skip_level > 0) return Step{end + 1};
      int status = macro_argument(value);
      if (status != TRUE) return failed_line(status);
      return string_to_logical(value) ? go : Step{end + 1};
    }
    case DIR_ENDWHILE: {
      if (skip_level > 0) {
        --skip_level;
        return go;
      }
      int start = recorded(p.loop_start, i);
      if (start < 0) return fail("%%Internal While loop error");
      return Step{start};
    }
    case DIR_BREAK: {
      if (skip_level > 0) return go;
      int end = recorded(p.loop_end, i);
      if (end < 0) return fail("%%Internal While loop error");
      return Step{end + 1};
    }
    case DIR_FORCE:
      // A failure of the forced line does not stop the run.
      run_command_line(command_line_rest);
      return go;
    case DIR_ENDM:
    case DIR_NONE:
      break;
  }
  return go;
}

// One line of the run at index i.
Step run_line(Program& p, Buffer* b, int i) {
  std::string_view t = p.line[static_cast<std::size_t>(i)];
  Step go{i + 1};
  if (t.empty() || t[0] == ';') return go;

  bool step_over = false;
  if (macro_debug && !storing_procedure && skip_level == 0) {
    if (debug_prompt(b, t, step_over) != TRUE) return fail("[Macro aborted]");
  }
  Directive d = DIR_NONE;
  if (t[0] == '!') {
    d = directive_of(t);
    if (d == DIR_NONE) return fail("%%Unknown Directive");
    if (d == DIR_ENDM) {
      storing_procedure = FALSE;
      procedure_being_stored.clear();
      return go;
    }
  }
  if (storing_procedure) {
    store_line(t);
    return go;
  }
  if (t[0] == '*') return go;

  Step step = go;
  if (d == DIR_NONE) {
    int status = run_command_line(t);
    if (status != TRUE) step = failed_line(status);
  } else {
    step = run_directive(p, i, d);
  }
  if (step_over) macro_debug = TRUE;
  return step;
}

}  // namespace

void report_macro_error(std::string_view message, const Buffer* b, int line_number) {
  std::string text = "\n";
  text += message;
  text += " in < ";
  text += b->buffer_name;
  text += "> at line ";
  text += int_to_string(line_number);
  message_forced(text);
  pause_pending = TRUE;
}

int run_buffer(Buffer* b) {
  if (run_depth >= MACRO_DEPTH_MAX) {
    if (innermost_run)
      report_macro_error("%%Macro calls nested too deeply", innermost_run->buffer,
                         innermost_run->line + 1);
    else
      report_macro_error("%%Macro calls nested too deeply", b, 1);
    return FALSE;
  }
  skip_level = 0;
  RunScope run(b);
  Program p;
  try {
    copy_lines(b, p);
  } catch (const std::bad_alloc&) {
    report_macro_error("%%Out of Memory during macro execution", b, 1);
    return FALSE;
  }
  if (ScanError e = scan_loops(p); e.message) {
    report_macro_error(e.message, b, e.line);
    return FALSE;
  }
  this_command_flags = last_command_flags;

  if (b->param_count < 0) b->param_count = 0;
  LocalVariables locals(b, p.locals + b->param_count);
  if (!locals.ok()) {
    report_macro_error("%%Out of memory allocating locals", b, 1);
    return FALSE;
  }
  if (int status = bind_parameters(b); status != TRUE) return status;

  int count = static_cast<int>(p.line.size());
  for (int i = 0; i < count && !exit_requested;) {
    run.frame().line = i;
    Step step = macro_watch(0) ? run_line(p, b, i) : fail("[Macro aborted]", ABORT);
    if (step.end) {
      if (step.show_line) show_failing_line(b, i);
      if (step.report) report_macro_error(step.report, b, i + 1);
      skip_level = 0;
      return step.status;
    }
    i = step.next;
  }
  skip_level = 0;
  return TRUE;
}

// ---- commands ---------------------------------------------------------------------

int store_procedure(int, int) {
  if (!running_command_line) return FALSE;
  std::string name = next_token(command_line_rest, PROCEDURE_NAME_MAX + 1);
  Buffer* b = find_buffer("[" + name + "]", true, BF_INVISIBLE);
  if (!b) {
    message("Can not create macro");
    return FALSE;
  }
  if (b->exec_count > 0) {
    message("%%Can not redefine an executing procedure");
    return FALSE;
  }
  clear_buffer(b);
  b->param_count = 0;
  b->param_names.clear();
  for (;;) {
    std::string parameter = next_token(command_line_rest, PARAMETER_NAME_MAX + 1);
    if (parameter.empty() || parameter[0] == ';') break;
    b->param_names.push_back(std::move(parameter));
    ++b->param_count;
  }
  storing_procedure = TRUE;
  procedure_being_stored = b->buffer_name;
  return TRUE;
}

namespace {

// Runs b n times, stopping at the first status that is not TRUE.
int run_times(Buffer* b, int n) {
  int status = TRUE;
  for (int i = 0; i < n && status == TRUE; ++i) status = run_buffer(b);
  return status;
}

}  // namespace

int execute_procedure(int, int n) {
  std::string name;
  int status = read_reply("Execute procedure: ", name, static_cast<int>(TOKEN_SIZE));
  if (status != TRUE) return status;
  Buffer* b = find_buffer("[" + name + "]", false, 0);
  if (!b) {
    message("No such procedure");
    return FALSE;
  }
  return run_times(b, n);
}

int execute_buffer(int, int n) {
  Buffer* b = read_buffer_name("Execute buffer", current_buffer->buffer_name, false);
  if (!b) return ABORT;
  return run_times(b, n);
}
