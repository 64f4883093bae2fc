// Global editor state and the guards shared by all commands.
#include "core/editor.h"

#include <cstring>
#include <set>

#include "core/edit_loop.h"
#include "core/input.h"
#include "core/keys.h"
#include "core/prompt.h"
#include "display/message.h"
#include "display/terminal.h"
#include "files/file_commands.h"

int exit_requested = 0;
int exit_value = 0;
int pending_prefix = 0;
int pending_prefix_f = FALSE;
int pending_prefix_n = 1;
int universal_arg_key = 0x0155;  // CTRL-U
int restricted_mode = 0;
int pause_pending = 0;

int macro_mode = MACRO_STOP;
int16_t macro_keys[MACRO_KEYS];
int macro_end = 0;
int macro_pos = 0;
int macro_repeat = 0;

KeyBinding cmd_hook, wrap_hook, read_hook, write_hook, buf_hook, exb_hook, exit_hook;


int request_exit(int v) {
  exit_value = v;
  exit_requested = 1;
  gflags |= GF_EXIT;
  return TRUE;
}

int refuse_restricted() {
  term_beep();
  message("[That command is RESTRICTED]");
  return FALSE;
}

namespace {
std::set<std::string, std::less<>> restricted_writable;
}

void allow_restricted_write(std::string_view file_name) { restricted_writable.emplace(file_name); }

bool restricted_write_allowed(std::string_view file_name) {
  return restricted_writable.find(file_name) != restricted_writable.end();
}

std::string bounded(std::string_view text, std::size_t limit) {
  return std::string(text.substr(0, limit));
}

// ---- what the text model needs from above -------------------------------------

namespace {

void show_message(std::string_view text) { message("%s", std::string(text).c_str()); }
void show_forced(std::string_view text) { message_forced(text); }
void read_buffer_file(Buffer* b) {
  // A missing or unreadable file has already been reported.
  read_in(b, b->file_name, !(b->modes & MD_VIEW));
}
void run_buffer_hook(BufferHook moment) {
  run_binding(moment == BufferHook::LEAVING ? exb_hook : buf_hook, FALSE, 1);
}
// Key bindings that run b as a macro go, and hooks that run b go back to
// the nop command.
void forget_macro_buffer(Buffer* b) {
  unbind_macro(b);
  for (KeyBinding* hook : {&cmd_hook, &wrap_hook, &read_hook, &write_hook, &buf_hook, &exb_hook, &exit_hook}) {
    if (hook->kind == BIND_MACRO && hook->macro == b) {
      hook->kind = BIND_COMMAND;
      hook->command = nop_command;
      hook->macro = nullptr;
    }
  }
}
std::string char_name(int c) { return key_name(char_to_key(c)); }
ScreenArea terminal_area() { return {term.row_origin, term.col_origin, term.last_row, term.cols}; }

// Filled in before main runs, so that every program linking the editor (the
// editor and its tests) has the text model talking to the real layers.
[[maybe_unused]] const bool text_services_installed = [] {
  text_services = TextServices{
      .show = show_message,
      .show_forced = show_forced,
      .beep = term_beep,
      .ask_yes_no = ask_yes_no,
      .read_buffer_file = read_buffer_file,
      .run_buffer_hook = run_buffer_hook,
      .buffer_going = forget_macro_buffer,
      .char_name = char_name,
      .screen_area = terminal_area,
  };
  return true;
}();

}  // namespace
