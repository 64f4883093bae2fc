// Start-up: the first buffer, window and screen, and the command line.
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "commands/motion.h"
#include "core/edit_loop.h"
#include "core/keys.h"
#include "display/display.h"
#include "display/message.h"
#include "files/crypt.h"
#include "files/file_commands.h"
#include "files/names.h"
#include "macro/command_files.h"
#include "macro/command_line.h"
#include "macro/values.h"
#include "macro/variables.h"
#include "search/search_commands.h"
#include "search/search_state.h"
#include "text/buffer.h"
#include "text/characters.h"
#include "text/kill.h"
#include "text/screen.h"
#include "text/window.h"

namespace {

KeyBinding command_hook_named(std::string_view name) {
  KeyBinding hook;
  if (CommandHandler handler = find_command(name)) {
    hook.kind = BIND_COMMAND;
    hook.command = handler;
  } else {
    hook.kind = BIND_COMMAND;
    hook.command = nop_command;
  }
  return hook;
}

}  // namespace

void set_default_hooks() {
  cmd_hook = read_hook = write_hook = buf_hook = exb_hook = exit_hook = command_hook_named("nop");
  wrap_hook = command_hook_named("wrap-word");
}

namespace {

// Command-line state: options change how the file names after them are
// handled.
struct StartupState {
  bool view = false;
  bool error_file = false;
  bool startup_done = false;
  bool encrypt = false;
  std::string key;  // the -k key as typed; wiped when start-up is done
  bool key_refused = false;  // a -k key was too long
  bool goto_set = false;
  bool search_set = false;
  bool search_refused = false;  // the -s pattern was too long for $search
  int goto_line = 1;
  int goto_char = 1;
  bool goto_too_large = false;  // a goto number beyond 32 bits: never wrapped
  Buffer* first = nullptr;
  // A refusal while the arguments are read: shown once the display is up,
  // which would otherwise clear it before anyone could read it.
  std::string notice;
  // The buffers of the files named so far, by where their names lead (a
  // lookup per name, however many files are named).
  std::map<FileIdentity, Buffer*> named;
};

// b is still a buffer: a start-up file run between two names may have
// deleted it.
bool is_listed(const Buffer* b) {
  for (const Buffer* l = buffer_list; l && b; l = l->chain)
    if (l == b) return true;
  return false;
}

void add_file_buffer(StartupState& state, std::string_view file_name) {
  if (file_name.size() > FILE_NAME_MAX) {
    state.notice = "%File name too long: " + std::string(file_name.substr(0, 40));
    return;
  }
  if (names_directory(file_name)) {  // as find-file: no buffer for a directory
    state.notice = directory_message(file_name);
    return;
  }
  // A file named twice (same.txt ./same.txt, or through a link) is one
  // buffer, as find-file would make it.
  Buffer*& b = state.named[file_identity(file_name)];
  if (!is_listed(b)) {
    std::string name = make_buffer_name(file_name);
    make_unique_name(name);
    b = find_buffer(name, true, 0);
    if (!b) {
      state.notice = "Cannot create buffer";
      return;
    }
    b->file_name = std::string(file_name);
    b->active = false;
  }
  allow_restricted_write(file_name);
  if (!state.first) state.first = b;
  if (state.view) b->modes |= MD_VIEW;
  if (state.encrypt) {
    b->modes |= MD_CRYPT;
    b->crypt_key = encipher_key(state.key);
  }
}

// The key of -k is copied out, then blanked in the argument list, so that
// other users cannot read it there (ps, /proc).
void take_key(StartupState& state, char* argument) {
  state.encrypt = true;
  wipe_secret(state.key);
  // A key too long is refused, never cut (the files would be enciphered with
  // another key than the one given): the buffers are left without a key, so
  // the key is asked for when their files are first read.
  if (std::strlen(argument + 2) > CRYPT_KEY_MAX) {
    state.notice = "%Encryption key too long";
    state.key_refused = true;
  } else {
    state.key = argument + 2;
  }
  for (char* p = argument + 2; *p; ++p) *p = '\0';
}

// -i: the variable named by the rest of the option (at most 16 characters)
// gets the value, the next argument, found the way the set command finds
// it. FALSE when there is no such variable: the value is then not used. A
// value the variable refuses (a file name too long) is reported once the
// display is up.
bool set_variable_option(StartupState& state, std::string_view name, std::string_view value) {
  std::string cut = bounded(name, VARIABLE_TOKEN_SIZE - 1);
  VariableRef ref = find_variable(cut, SCOPE_GLOBAL);
  if (ref.kind == VAR_NONE) {
    message("%%No such variable as '%s'", cut.c_str());
    return false;
  }
  last_message.clear();
  if (set_variable(ref, value) != TRUE && !last_message.empty()) state.notice = last_message;
  return true;
}

// A goto line or character from the command line.
void set_goto_number(StartupState& state, int& number, std::string_view text) {
  state.goto_set = true;
  std::optional<int32_t> exact = string_to_int_exact(text);
  if (!exact) state.goto_too_large = true;
  number = exact.value_or(0);
}

// One option: the text after the "-". value: the argument after it, the
// value of -i, or null when none follows. TRUE when the option used it.
bool handle_option(StartupState& state, std::string_view option, const char* value) {
  char letter = static_cast<char>(to_upper(option.empty() ? 0 : option[0]));
  std::string_view rest = option.empty() ? option : option.substr(1);
  switch (letter) {
    case 'C': state.view = false; break;
    case 'V': state.view = true; break;
    case 'G':
      set_goto_number(state, state.goto_line, rest);
      break;
    case 'P':
      set_goto_number(state, state.goto_char, rest);
      break;
    case 'E': state.error_file = true; break;
    case 'I':
      return value && set_variable_option(state, rest, value);
    case 'R': restricted_mode = TRUE; break;
    case 'U':
      // -u (or -u1): the text is UTF-8; -u0: the text is bytes, whatever
      // the locale says.
      if (!set_utf8_mode(rest.empty() || string_to_int(rest) != 0)) state.notice = "%No UTF-8 locale available";
      break;
    case 'S':
      // The pattern becomes $search at once, whether or not the search is
      // then made; one too long for it is refused, not cut.
      state.search_set = true;
      state.search_refused = set_search_pattern(rest) != TRUE;
      break;
    default: break;  // unknown options are ignored
  }
  return false;
}

// Goes to the goto line and character, or to the first match of the -s
// pattern; true when a failure was reported.
bool go_to_start_position(const StartupState& state) {
  if (state.goto_set && state.search_set) {
    update_display(true);
    message("[Can not search and goto at the same time!]");
    return true;
  }
  if (state.search_set) {
    // $search (the last -s pattern, unless the start-up file changed it) is
    // searched for from the start of the first buffer.
    if (state.search_refused) message("Search string too long");
    if (state.search_refused || hunt_forward(FALSE, 0) != TRUE) {
      std::string shown = last_message;
      update_display(true);
      message("%s", shown.c_str());
      return true;
    }
    return false;
  }
  if (!state.goto_set) return false;
  int status = state.goto_too_large ? FALSE : goto_line(TRUE, state.goto_line);
  if (status == TRUE) status = forward_character(TRUE, state.goto_char - 1);
  if (status != TRUE) {
    update_display(true);
    message("[Bogus goto argument]");
    return true;
  }
  return false;
}

}  // namespace

int init_editor(std::string_view first_buffer_name) {
  kill_reset();
  set_default_hooks();
  Buffer* first = find_buffer(first_buffer_name, true, 0);
  Buffer* list = find_buffer("[Buffers]", true, BF_INVISIBLE);
  if (!first || !list) return request_exit(1), FALSE;
  find_buffer("[Screens]", true, BF_INVISIBLE);
  find_buffer("[Undos]", true, BF_INVISIBLE);
  Screen* screen = create_screen("MAIN", first);
  if (!screen) return request_exit(1), FALSE;
  window_list = screen->first_window;
  current_window = screen->current_window_of;
  current_buffer = first;
  return TRUE;
}

void parse_command_line(int argc, char** argv) {
  pause_pending = 0;
  disphigh = FALSE;
  lterm.clear();
  StartupState state;
  bool files_only = false;  // after "--" every argument names a file
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (files_only) {
      add_file_buffer(state, arg);
    } else if (arg == "--") {
      files_only = true;
    } else if (arg.size() > 1 && arg[0] == '-' && (arg[1] == 'k' || arg[1] == 'K')) {
      take_key(state, argv[i]);
    } else if (arg.size() > 1 && arg[0] == '-') {
      if (handle_option(state, arg.substr(1), i + 1 < argc ? argv[i + 1] : nullptr)) ++i;
    } else if (arg.size() > 1 && arg[0] == '@') {
      // A start-up file named here replaces the default one, even when it
      // cannot be found.
      if (run_startup_file(arg.substr(1)) == TRUE) state.startup_done = true;
    } else if (!arg.empty() && arg[0] == '+') {
      // A lone "+" names line 0, which the goto then refuses.
      set_goto_number(state, state.goto_line, arg.substr(1));
    } else {
      add_file_buffer(state, arg);
    }
  }
  wipe_secret(state.key);
  if (state.error_file && run_startup_file("error.cmd") == TRUE) state.startup_done = true;
  if (!state.startup_done) run_startup_file("");

  // A start-up file may have deleted buffers, main or the first file's
  // among them, or shown main in a window of its own.
  if (!is_listed(state.first)) state.first = nullptr;
  // The first file would ask for the key at once, over the refusal of the
  // one given: it is left to be read (and its key asked for) when the user
  // goes to it, and the first screen says why.
  const bool waits_for_key = state.first && state.key_refused && (state.first->modes & MD_CRYPT) &&
                             state.first->crypt_key.empty();
  if (state.first && (gflags & GF_READ_FIRST) && !waits_for_key) {
    switch_to_buffer(state.first);
    state.first->modes |= global_modes;
    std::string shown = last_message;
    update_display(true);
    if (!shown.empty()) message("%s", shown.c_str());
    // Looked up only now: the hooks of the switch may have deleted it.
    Buffer* main_buffer = find_buffer("main", false, 0);
    if (main_buffer && main_buffer != state.first && main_buffer->display_count == 0) kill_buffer(main_buffer);
  } else if (Buffer* main_buffer = find_buffer("main", false, 0)) {
    main_buffer->modes |= global_modes;
  }
  if ((!waits_for_key && go_to_start_position(state)) || state.notice.empty()) return;
  update_display(true);
  message_forced(state.notice);
}
