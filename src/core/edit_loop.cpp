// The edit loop: turns keys into command calls, with prefixes and numeric
// arguments, and executes one key (a bound command, a bound macro or the
// insertion of a printable character).
#include "core/edit_loop.h"

#include <climits>
#include <new>
#include <string>
#include <string_view>

#include "commands/abbrev.h"
#include "commands/edit.h"
#include "commands/paste.h"
#include "commands/words.h"
#include "core/input.h"
#include "core/keys.h"
#include "core/prompt.h"
#include "display/display.h"
#include "display/message.h"
#include "display/resize.h"
#include "display/terminal.h"
#include "files/file_commands.h"
#include "macro/procedures.h"
#include "text/buffer.h"
#include "text/characters.h"
#include "text/line.h"
#include "text/undo.h"
#include "text/window.h"

namespace {

bool is_digit_key(int key) { return key >= '0' && key <= '9'; }

// n * 10 + digit, held at INT_MAX instead of overflowing.
int append_digit(int n, int digit) {
  if (n > (INT_MAX - digit) / 10) return INT_MAX;
  return n * 10 + digit;
}

// META digits: escape 1 2 forms the argument 12 when nothing is bound to
// the META digit itself. Returns the command key.
int read_meta_digits(int key, int& f, int& n) {
  f = TRUE;
  n = 0;
  int sign = 1;
  key &= ~META;
  while (is_digit_key(key) || key == '-') {
    if (key == '-') {
      if (sign == -1 || n != 0) break;
      sign = -1;
    } else {
      n = append_digit(n, key - '0');
    }
    if (n == 0 && sign == -1)
      message("Arg:");
    else
      message("Arg: %d", n * sign);
    key = read_key();
  }
  n *= sign;
  return key;
}

// The universal argument: ^U alone is 4, each further ^U multiplies by 4,
// digits give the number, a leading minus makes it negative. A minus after
// the sign or the digits ends the argument and is the command key.
int read_universal_argument(int& f, int& n) {
  f = TRUE;
  n = 4;
  int sign = 0;
  message("Arg: 4");
  int key;
  for (;;) {
    key = read_key();
    if (key == universal_arg_key) {
      // A product that would overflow starts again at 1; a count of 0 (after
      // a lone minus) stays 0.
      n = n <= INT_MAX / 4 ? n * 4 : 1;
    } else if (key == '-') {
      if (sign != 0) break;
      sign = -1;
      n = 0;
    } else if (is_digit_key(key)) {
      if (sign == 0) {
        sign = 1;
        n = 0;
      }
      n = append_digit(n, key - '0');
    } else {
      break;
    }
    message("Arg: %d", sign >= 0 ? n : (n == 0 ? -1 : -n));
  }
  if (sign == -1) n = n == 0 ? -1 : -n;
  return key;
}

bool is_meta_digit(int key) {
  if (!(key & META)) return false;
  int rest = key & ~META;
  return (is_digit_key(rest) || rest == '-') && !find_binding(key);
}

bool dot_before_line_end() {
  return current_window->dot_line != current_buffer->header &&
         current_window->dot_offset < current_window->dot_line->length();
}

// Bytes of the character under the cursor (before the end of its line).
int32_t dot_character_length() {
  const Window* w = current_window;
  return char_length(w->dot_line->view(), w->dot_offset);
}

// Typing over the text in OVER and REP modes, a character (key, or the
// bytes of a UTF-8 character) replacing a character. In OVER mode a tab is
// kept until the cursor reaches the column just before the next tab stop.
int overwrite_typed(int key, std::string_view character, int& n) {
  for (bool first = true;; first = false) {
    if (!first && abort_requested()) return ABORT;
    if ((current_buffer->modes & MD_REP) || !overwrite_keeps_tab()) {
      record_undo(UNDO_CPOS, 0, 0);
      int status = delete_chars(dot_character_length(), false);
      if (status != TRUE) return status;
    }
    int status = character.size() > 1 ? insert_text(character) : insert_chars(1, key);
    --n;
    if (n <= 0 || !dot_before_line_end() || status != TRUE) return status;
  }
}

bool wants_wrap(int key, int n) {
  return key == ' ' && (current_buffer->modes & MD_WRAP) && fillcol > 0 && n >= 0 &&
         dot_column(false) > fillcol && !in_view_mode();
}

// In CMODE a closing brace re-indents its line and "#" goes to column 0.
int insert_character(int key, std::string_view character, int n) {
  if (character.size() > 1) return insert_repeated_text(n, character);
  if (current_buffer->modes & MD_CMODE) {
    if (key == '}') return c_close_brace(n, key);
    if (key == '#') return c_pound();
  }
  return insert_repeated(n, key);
}

// ASAVE mode saves the buffer after every $asave typed characters.
void count_down_auto_save() {
  if (--acount > 0) return;
  update_display(true);
  save_file(FALSE, 0);
  acount = asave;
}

// The word being typed for abbreviations: a word character about to be
// inserted adds to it, another character to be inserted ends it (expanding
// it), and a key that inserts nothing forgets it.
// character holds the bytes of a UTF-8 character the key starts (in UTF-8
// mode), which is a word character or not as a whole.
void track_typed_word(int key, std::string_view character, int n) {
  const bool multibyte = character.size() > 1;
  if (key < 0x20 || key > 0xFF || n <= 0)
    forget_typed_word();
  else if (multibyte ? is_word_character(character) : is_word_char(key))
    for (int i = 0; i < n && static_cast<std::size_t>(i) <= TYPED_WORD_MAX; ++i) {
      if (!multibyte) note_typed_char(key);
      for (std::size_t k = 0; multibyte && k < character.size(); ++k) note_typed_char(static_cast<unsigned char>(character[k]));
    }
  else
    expand_typed_word();
}

int insert_typed(int key, int n) {
  // The bytes of a UTF-8 character arrive as keys of their own and go in
  // as one character.
  const std::string character = typed_character(key);
  track_typed_word(key, character, n);
  // Mouse events nothing is bound to (releases, the other buttons) pass
  // without a sound.
  if (key & MOUS) {
    last_command_flags = 0;
    return TRUE;
  }
  if (wants_wrap(key, n)) run_binding(wrap_hook, FALSE, 1);
  if (key < 0x20 || key > 0xFF) {
    // A UTF-8 character typed after a prefix key: the rest of its bytes go
    // with it.
    if (key & (META | CTLX)) typed_character(key & 0xFF);
    term_beep();
    message("[Key not bound]");
    last_command_flags = 0;
    return FALSE;
  }
  if (n <= 0) {
    last_command_flags = 0;
    return n == 0 ? TRUE : FALSE;
  }
  this_command_flags = 0;
  int status = TRUE;
  if ((current_buffer->modes & (MD_OVER | MD_REP)) && dot_before_line_end())
    status = overwrite_typed(key, character, n);
  if (n > 0 && status != ABORT) status = insert_character(key, character, n);
  if ((current_buffer->modes & MD_ABBREV) && abquick && typed_word_is_abbreviation()) expand_typed_word();
  if ((key == '}' || key == ')' || key == ']') && (current_buffer->modes & MD_CMODE)) flash_fence(key);
  if (current_buffer->modes & MD_ASAVE) count_down_auto_save();
  last_command_flags = this_command_flags;
  return status;
}

// A paste goes in as it came, whatever is bound and whatever the count.
int insert_pasted_text() {
  // It ends the word being typed, which stays as typed.
  forget_typed_word();
  this_command_flags = 0;
  int status = insert_paste(pasted_text);
  last_command_flags = this_command_flags;
  return status;
}

}  // namespace

int execute_key(int key, int f, int n) {
  if (key == PASTE_KEY) return insert_pasted_text();
  if (KeyBinding* binding = find_binding(key)) {
    // A command key ends the word being typed: a word typed as an
    // abbreviation expands before the command runs (Return after the last
    // word of a line, say), then the word is empty, so that a word finished
    // after the cursor moved never expands.
    expand_typed_word();
    if (binding->kind == BIND_COMMAND &&
        (binding->command == meta_prefix || binding->command == ctlx_prefix))
      return run_binding(*binding, f, n);
    this_command_flags = 0;
    // Each command the user types starts a new undo step.
    if (binding->kind == BIND_COMMAND) record_undo(UNDO_CMND, 1, 0);
    int status = run_binding(*binding, f, n);
    last_command_flags = this_command_flags;
    return status;
  }
  return insert_typed(key, n);
}

namespace {

int binding_depth = 0;

// Counts one run of a binding inside another (a hook whose command runs a
// hook, and so on) for as long as it lives.
class BindingDepth {
 public:
  BindingDepth() { ++binding_depth; }
  ~BindingDepth() { --binding_depth; }
  BindingDepth(const BindingDepth&) = delete;
  BindingDepth& operator=(const BindingDepth&) = delete;
};

}  // namespace

int run_binding(const KeyBinding& binding, int f, int n) {
  if (binding.kind == BIND_NONE) return TRUE;
  BindingDepth depth;
  if (binding_depth > MACRO_DEPTH_MAX) {
    message("%%Macro calls nested too deeply");
    return FALSE;
  }
  switch (binding.kind) {
    case BIND_COMMAND:
      return binding.command ? binding.command(f, n) : TRUE;
    case BIND_MACRO: {
      if (!binding.macro) return FALSE;
      // A negative count runs the macro once.
      int times = n > 0 ? n : 1;
      for (int i = 0; i < times; ++i) {
        if (i > 0 && abort_requested()) return ABORT;
        int status = run_buffer(binding.macro);
        if (status != TRUE) return status;
      }
      return TRUE;
    }
    default:
      return TRUE;
  }
}

int read_argument_and_key(int& f, int& n) {
  int key = read_key();
  if (message_present) {
    erase_message();
    update_display(false);
  }
  if (key == PASTE_KEY) {
    // A prefix typed before a paste is forgotten: the paste is text.
    pending_prefix = 0;
    f = FALSE;
    n = 1;
    return key;
  }
  if (pending_prefix != 0) {
    key = fold_prefix_case(key | pending_prefix);
    f = pending_prefix_f;
    n = pending_prefix_n;
    pending_prefix = 0;
  } else {
    f = FALSE;
    n = 1;
  }
  if (is_meta_digit(key)) key = read_meta_digits(key, f, n);
  if (key == universal_arg_key) key = read_universal_argument(f, n);
  return key;
}

namespace {

constexpr std::string_view PAUSE_TEXT = "--- Press any key to Continue ---";

// Shows the pause after a macro error: the error report stays on the message
// line and the pause text follows it there when the line has room for both;
// when it has not, the report alone stays (the editor waits all the same).
// $lastmesg keeps the report.
void show_pause() {
  const std::string report = message_present ? last_message : std::string();
  if (report.empty()) {
    message_forced(PAUSE_TEXT);
    return;
  }
  std::string text = report;
  text += ' ';
  text += PAUSE_TEXT;
  if (message_text_width(text) <= term.cols - 1) {
    message_forced(text);
    last_message = report;
  }
}

// Shows the pause after a macro error and waits for a key.
void pause_after_error() {
  show_pause();
  drop_character_rest(read_raw_key());
  screen_garbage = TRUE;
  update_display(false);
  erase_message_forced();
  pause_pending = 0;
}

void run_command_hook() {
  int saved = last_command_flags;
  run_binding(cmd_hook, FALSE, 1);
  last_command_flags = saved;
}

}  // namespace

namespace {

// The mode-line clock and position are redrawn between keys when they are on.
void refresh_mode_line_clock() {
  if (typeahead()) return;
  if (timeflag && time_of_day() != last_time) mark_mode_lines();
  if (posflag) mark_mode_lines();
}

// Memory ran out where the editor's own code cannot return a status (a
// string, a list): the work stops there, with the usual message, and the
// editor goes on with the next key.
void report_out_of_memory() noexcept {
  try {
    message_forced("%Out of memory");
  } catch (const std::bad_alloc&) {
  }
}

// Everything of a pass before the key is read: the pause after a macro
// error, the command hook, a size change and the display.
void prepare_for_key() {
  if (pause_pending) pause_after_error();
  if (exit_requested) return;
  run_command_hook();
  refresh_mode_line_clock();
  if (continued_pending) note_continue();
  if (winch_pending) apply_new_size();
  sync_mouse_reporting();
  update_display(false);
}

}  // namespace

int edit_loop() {
  last_command_flags = 0;
  for (;;) {
    // A stopped count belongs to the command it stopped. A keyboard macro
    // being replayed is one piece of work: its keys count on.
    if (macro_mode != MACRO_PLAY) forget_abort();
    hold_memory_reserve();
    try {
      prepare_for_key();
    } catch (const std::bad_alloc&) {
      report_out_of_memory();
    }
    if (exit_requested) return exit_value;
    discmd = TRUE;
    disinp = TRUE;
    try {
      int f, n;
      int key = read_argument_and_key(f, n);
      execute_key(key, f, n);
    } catch (const std::bad_alloc&) {
      report_out_of_memory();
    }
  }
}

// ---- commands ---------------------------------------------------------------

int abort_command(int, int) {
  term_beep();
  macro_mode = MACRO_STOP;
  message("[Aborted]");
  return ABORT;
}

int nop_command(int, int) { return TRUE; }

int meta_prefix(int f, int n) {
  pending_prefix |= META;
  pending_prefix_f = f;
  pending_prefix_n = n;
  return TRUE;
}

int ctlx_prefix(int f, int n) {
  pending_prefix |= CTLX;
  pending_prefix_f = f;
  pending_prefix_n = n;
  return TRUE;
}

// The edit loop reads the argument itself; the command only has to exist so
// that the key can be bound and described.
int universal_argument(int, int) { return TRUE; }

int begin_macro(int, int) {
  if (macro_mode != MACRO_STOP) {
    message("%%Macro already active");
    return FALSE;
  }
  message("[Start macro]");
  macro_pos = macro_end = 0;
  macro_mode = MACRO_RECORD;
  return TRUE;
}

int end_macro(int, int) {
  if (macro_mode == MACRO_STOP) {
    message("%%Macro not active");
    return FALSE;
  }
  if (macro_mode == MACRO_RECORD) {
    message("[End macro]");
    macro_mode = MACRO_STOP;
  }
  return TRUE;
}

int execute_macro(int, int n) {
  if (macro_mode != MACRO_STOP) {
    message("%%Macro already active");
    return FALSE;
  }
  if (n > 0) {
    macro_repeat = n;
    macro_mode = MACRO_PLAY;
    macro_pos = 0;
  }
  return TRUE;
}

int exit_tavik(int f, int n) {
  if (f == FALSE && any_changed_buffer()) {
    int answer = ask_yes_no("Modified buffers exist. Leave anyway");
    if (answer != TRUE) {
      erase_message();
      return answer;
    }
  }
  request_exit(f == TRUE ? n : 0);
  erase_message();
  return TRUE;
}

// Each buffer is saved where it is, without being made current: a current
// buffer that the current window does not show would let a hook edit one
// buffer through another's lines.
int quick_exit(int f, int n) {
  for (Buffer* b = buffer_list; b; b = b->chain) {
    if (!(b->buffer_flags & BF_CHANGED) || (b->buffer_flags & BF_INVISIBLE)) continue;
    message("[Saving %s]", b->file_name.c_str());
    message("\n");
    int status = save_buffer(b, f, n);
    if (status != TRUE) return status;
  }
  exit_tavik(f, n);
  return TRUE;
}
