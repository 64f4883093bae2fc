// The buffer, mode and screen commands that ask for a name on the message
// line before they act.
#include "commands/named_commands.h"

#include "commands/buffer_commands.h"
#include "commands/screen_commands.h"

#include <string>

#include "core/prompt.h"
#include "display/display.h"
#include "display/message.h"
#include "text/buffer.h"
#include "text/screen.h"
#include "text/window.h"

namespace {

constexpr int MODE_SIZE = 128;  // replies of at most 127 characters

// The buffer that select-buffer and its relatives offer when the user just
// presses return.
std::string default_buffer_name() {
  Buffer* b = next_visible_buffer();
  return b ? b->buffer_name : "main";
}

// Asks for a buffer by name, creating it when it does not exist. nullptr when
// the prompt was aborted (or the buffer could not be created).
Buffer* ask_for_buffer(std::string_view prompt, bool make_invisible) {
  Buffer* b = read_buffer_name(prompt, default_buffer_name(), true);
  if (b && make_invisible) b->buffer_flags |= BF_INVISIBLE;
  return b;
}

int change_mode(bool global, bool add) {
  std::string prompt = global ? "Global mode to " : "Mode to ";
  prompt += add ? "add: " : "delete: ";
  std::string answer;
  int status = read_reply(prompt, answer, MODE_SIZE);
  if (status != TRUE) return status;
  return apply_mode_change(answer, global, add);
}

// Reads a screen name with the plain prompt; the status when not TRUE. A
// name too long is refused, never cut.
int ask_screen_name(std::string_view prompt, std::string& name) {
  return read_bounded_reply(prompt, name, SCREEN_NAME_MAX, "Screen name too long");
}

}  // namespace

int select_buffer(int f, int) {
  Buffer* b = ask_for_buffer("Use buffer", f == TRUE);
  if (!b) return ABORT;
  return switch_to_buffer(b);
}

int pop_buffer(int f, int) {
  Buffer* b = ask_for_buffer("Pop buffer", f == TRUE);
  if (!b) return ABORT;
  return popup_buffer(b);
}

int delete_buffer(int, int) {
  Buffer* b = ask_for_buffer("Kill buffer", false);
  if (!b) return ABORT;
  return kill_buffer(b);
}

int name_buffer(int, int) {
  for (;;) {
    std::string name;
    if (read_bounded_reply("Change buffer name to: ", name, BUFFER_NAME_MAX, "Buffer name too long") != TRUE)
      return FALSE;
    if (rename_current_buffer(name) == TRUE) break;
    // A command line gives one name: asking it again would read on forever.
    if (running_command_line) {
      message("[Buffer name already in use]");
      return FALSE;
    }
  }
  erase_message();
  return TRUE;
}

int add_mode(int, int) { return change_mode(false, true); }
int delete_mode(int, int) { return change_mode(false, false); }
int add_global_mode(int, int) { return change_mode(true, true); }
int delete_global_mode(int, int) { return change_mode(true, false); }

int find_screen(int, int) {
  std::string name;
  int status = ask_screen_name("Find Screen: ", name);
  if (status != TRUE) return status;
  return find_screen_named(name);
}

int delete_screen(int, int) {
  std::string name;
  int status = ask_screen_name("Delete Screen: ", name);
  if (status != TRUE) return status;
  return delete_screen_named(name);
}

int rename_screen(int, int) {
  std::string name;
  int status = ask_screen_name("Change screen name to: ", name);
  if (status != TRUE) return status;
  return rename_current_screen(name);
}
