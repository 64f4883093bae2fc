// The command-line interpreter: tokens, the replies prompts take from a
// running line, and the execution of one line.
#include "macro/command_line.h"

#include <algorithm>

#include "core/editor.h"
#include "core/keys.h"
#include "core/prompt.h"
#include "display/message.h"
#include "macro/evaluate.h"
#include "macro/procedures.h"
#include "macro/values.h"
#include "text/buffer.h"

std::string_view command_line_rest;

namespace {

// The character a "~" escape stands for.
char escaped(char c) {
  switch (c) {
    case 'b': return 8;
    case 'e': return 27;
    case 'f': return 12;
    case 'l': return 10;
    case 'n': return 13;
    case 'r': return 13;
    case 't': return 9;
    default: return c;
  }
}

// Makes line the running command line for as long as it lives, and puts
// back the line (and the running flag) that was running before.
class LineScope {
 public:
  explicit LineScope(std::string_view line)
      : saved_rest_(command_line_rest), saved_running_(running_command_line) {
    command_line_rest = line;
  }
  ~LineScope() {
    command_line_rest = saved_rest_;
    running_command_line = saved_running_;
  }
  LineScope(const LineScope&) = delete;
  LineScope& operator=(const LineScope&) = delete;

 private:
  std::string_view saved_rest_;
  int saved_running_;
};

// Sets running_command_line to on for as long as it lives.
class RunningScope {
 public:
  explicit RunningScope(int on) : saved_(running_command_line) { running_command_line = on; }
  ~RunningScope() { running_command_line = saved_; }
  RunningScope(const RunningScope&) = delete;
  RunningScope& operator=(const RunningScope&) = delete;

 private:
  int saved_;
};

// The reply from the running line: its next token, evaluated.
int reply_from_line(std::string& reply, int size) {
  std::size_t area = size > 1 ? static_cast<std::size_t>(size) : 1;
  // The token gets one byte more than the area, for the opening quote of a
  // string literal: its value can then fill the area, so that a prompt that
  // refuses an over-long reply sees it whole rather than cut to fit.
  std::string token = next_token(command_line_rest, area + 1);
  std::string value;
  int status = evaluate_token(token, value);
  if (status != TRUE) {
    reply.clear();
    return status;
  }
  // A value longer than the area is cut to it; a prompt whose reply must
  // not be cut gives room for one character too many and refuses it.
  value.resize(std::min(value.size(), area - 1));
  reply = std::move(value);
  return TRUE;
}

}  // namespace

std::string next_token(std::string_view& source, std::size_t size) {
  std::size_t room = size > 0 ? size - 1 : 0;
  std::string token;
  std::size_t i = 0;
  while (i < source.size() && (source[i] == ' ' || source[i] == '\t')) ++i;
  bool quoted = false;
  auto store = [&](char c) {
    if (token.size() < room) token += c;
  };
  while (i < source.size()) {
    char c = source[i];
    if (c == '~') {
      // A "~" at the very end of the line ends the token there.
      if (++i >= source.size()) break;
      store(escaped(source[i++]));
      continue;
    }
    ++i;
    if (quoted && c == '"') break;
    if (!quoted && (c == ' ' || c == '\t')) break;
    if (c == '"') quoted = true;
    store(c);
  }
  source.remove_prefix(i);
  return token;
}

int next_argument(std::string_view prompt, std::string& reply, int size, int terminator) {
  if (running_command_line) return reply_from_line(reply, size);
  if (!discmd)
    erase_message();  // with $discmd off this only puts the cursor there
  else if (!prompt.empty())
    message("%s", std::string(prompt).c_str());
  return read_line(reply, size, terminator);
}

int macro_argument(std::string& reply) {
  RunningScope running(TRUE);
  return next_argument("", reply, static_cast<int>(TOKEN_SIZE), CTRL | 'M');
}

int run_command_line(std::string_view line) {
  if (skip_level != 0) return TRUE;
  LineScope scope(line);
  int f = FALSE;
  int n = 1;
  // Successive lines relate to each other as successive keys do.
  last_command_flags = this_command_flags;
  this_command_flags = 0;

  std::string name;
  int status = macro_argument(name);
  if (status != TRUE) return status;
  if (token_kind(name) != TOKEN_COMMAND) {
    // A repeat count before the command.
    std::string count;
    status = evaluate_token(name, count);
    if (status != TRUE) return status;
    f = TRUE;
    n = string_to_int(count);
    status = macro_argument(name);
    if (status != TRUE) return status;
    if (!macro_watch(n)) {
      message("[Macro aborted]");
      return ABORT;
    }
  }

  if (CommandHandler command = find_command(name)) {
    running_command_line = TRUE;
    status = command(f, n);
  } else {
    Buffer* procedure = find_buffer("[" + name + "]", false, 0);
    if (!procedure) {
      message("[No such function]");
      return FALSE;
    }
    running_command_line = TRUE;
    status = TRUE;
    for (int i = 0; i < n && status == TRUE; ++i) status = run_buffer(procedure);
  }
  command_status = status == TRUE ? TRUE : FALSE;
  return status;
}

int execute_named_command(int f, int n) {
  if (running_command_line) {
    std::string token = next_token(command_line_rest);
    std::string name;
    if (evaluate_token(token, name) != TRUE || name == ERROR_VALUE) return FALSE;
    CommandHandler command = find_command(name);
    if (!command) {
      message("[No such function]");
      return FALSE;
    }
    // The command asks the user, not the line.
    RunningScope interactive(FALSE);
    return command(f, n);
  }
  CommandHandler command = read_command_name(": ");
  if (!command) {
    message("[No such function]");
    return FALSE;
  }
  return command(f, n);
}

int execute_command_line(int, int) {
  std::string line;
  int status = read_reply(": ", line, static_cast<int>(TOKEN_SIZE));
  if (status != TRUE) return status;
  skip_level = 0;
  return run_command_line(line);
}
