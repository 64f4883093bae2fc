// Evaluation of one token: literals, variables, functions, "@" prompts and
// "#" buffer lines.
#include "macro/evaluate.h"

#include "core/editor.h"
#include "core/keys.h"
#include "core/prompt.h"
#include "display/message.h"
#include "macro/functions.h"
#include "macro/values.h"
#include "macro/variables.h"
#include "text/buffer.h"
#include "text/line.h"
#include "text/screen.h"
#include "text/window.h"

namespace {

int evaluation_depth = 0;

// Counts one level of nesting for as long as it lives.
class DepthGuard {
 public:
  DepthGuard() { ++evaluation_depth; }
  ~DepthGuard() { --evaluation_depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
  bool too_deep() const { return evaluation_depth > EVALUATION_DEPTH_MAX; }
};

// "@" and a token: that token's value is shown as a prompt and the user's
// reply (possibly empty) is the value.
int interactive_argument(std::string_view rest, std::string& value) {
  std::string prompt;
  int status = evaluate_token(rest, prompt);
  if (status != TRUE) return status;
  message("%s", prompt.c_str());
  std::string reply;
  status = read_line(reply, static_cast<int>(VALUE_MAX) + 1, CTRL | 'M');
  if (status == ABORT) return ABORT;
  value = std::move(reply);
  return TRUE;
}

// The window whose dot stands for b's position: the current window when it
// shows b, else the first window of any screen that does; nullptr when no
// window shows b (b's own saved position counts then).
Window* window_showing(Buffer* b) {
  if (current_window && current_window->shown_buffer == b) return current_window;
  Window* found = nullptr;
  for_each_window([&](Window* w) {
    if (!found && w->shown_buffer == b) found = w;
  });
  return found;
}

// "#" and a token naming a buffer: the rest of the line at that buffer's
// position ("<END>" at its end), which then moves to the next line. A
// shown buffer reads from and moves the dot of a window showing it; a
// buffer no window shows reads its saved position.
int buffer_line(std::string_view rest, std::string& value) {
  std::string name;
  int status = evaluate_token(rest, name);
  if (status != TRUE) return status;
  Buffer* b = find_buffer(name, false, 0);
  if (!b) return FALSE;
  Window* w = window_showing(b);
  Line*& line = w ? w->dot_line : b->dot_line;
  int32_t& offset = w ? w->dot_offset : b->dot_offset;
  if (line == b->header) {
    value = "<END>";
    return TRUE;
  }
  std::string_view text = line->view();
  value.assign(text.substr(std::min<std::size_t>(static_cast<std::size_t>(offset), text.size())));
  line = line->next();
  offset = 0;
  if (w) w->redisplay |= WF_MOVE;
  return TRUE;
}

}  // namespace

TokenKind token_kind(std::string_view token) {
  if (token.empty()) return TOKEN_NULL;
  switch (token[0]) {
    case '@': return TOKEN_ARGUMENT;
    case '#': return TOKEN_BUFFER_LINE;
    case '%': return TOKEN_USER;
    case '$': return TOKEN_ENVIRONMENT;
    case '&': return TOKEN_FUNCTION;
    case '!': return TOKEN_DIRECTIVE;
    case '*': return TOKEN_LABEL;
    case '"': return TOKEN_STRING;
    default: break;
  }
  if (token[0] >= '0' && token[0] <= '9') return TOKEN_NUMBER;
  return TOKEN_COMMAND;
}

int evaluate_token(std::string_view token, std::string& value) {
  DepthGuard depth;
  if (depth.too_deep()) {
    // Given up like an aborted prompt, so that no function turns it into
    // a value.
    message("%%Expression nested too deeply");
    return ABORT;
  }
  switch (token_kind(token)) {
    case TOKEN_NULL:
      value.clear();
      return TRUE;
    case TOKEN_NUMBER:
    case TOKEN_COMMAND:
      value.assign(token);
      return TRUE;
    case TOKEN_STRING:
      value.assign(token.substr(1));
      return TRUE;
    case TOKEN_USER:
      value = read_user_variable(token.substr(1));
      return TRUE;
    case TOKEN_ENVIRONMENT:
      value = read_environment_variable(token.substr(1));
      return TRUE;
    case TOKEN_FUNCTION:
      return call_function(std::string(token.substr(1)), value);
    case TOKEN_ARGUMENT:
      return interactive_argument(token.substr(1), value);
    case TOKEN_BUFFER_LINE:
      return buffer_line(token.substr(1), value);
    case TOKEN_DIRECTIVE:
    case TOKEN_LABEL:
      return FALSE;
  }
  return FALSE;
}
