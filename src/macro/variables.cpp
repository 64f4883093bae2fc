// Variables: the environment-variable table (the settings list and the
// views of other state), user variables in their blocks, lookup and
// assignment, and the commands that declare, set, show and list them.
#include "macro/variables.h"

#include <algorithm>
#include <array>
#include <climits>
#include <new>
#include <optional>

#include "commands/edit.h"
#include "commands/motion.h"
#include "commands/region.h"
#include "commands/screen_commands.h"
#include "commands/window_commands.h"
#include "commands/words.h"
#include "core/edit_loop.h"
#include "core/editor.h"
#include "core/input.h"
#include "core/keys.h"
#include "core/prompt.h"
#include "text/settings.h"
#include "display/display.h"
#include "display/message.h"
#include "display/terminal.h"
#include "macro/command_line.h"
#include "macro/evaluate.h"
#include "macro/functions.h"
#include "macro/values.h"
#include "search/search_state.h"
#include "text/buffer.h"
#include "text/characters.h"
#include "text/kill.h"
#include "text/line.h"
#include "text/screen.h"
#include "text/undo.h"
#include "text/window.h"

VariableBlock global_block{nullptr, nullptr, std::vector<UserVariable>(GLOBAL_VARIABLES)};
VariableBlock* innermost_block = &global_block;

namespace {

// ---- clamps and actions of the settings list ----------------------------------------
//
// A clamp maps the number given to the number stored, or refuses it
// (nothing stored, nothing done). An action runs after a setting was
// stored; changed says whether its value differs from the one before.

std::optional<int> any_number(int v) { return v; }
std::optional<int> not_negative(int v) {
  if (v < 0) return std::nullopt;
  return v;
}
// Marks above 16 mean no highlighting at all.
std::optional<int> highlight_mark(int v) { return v > 16 ? 255 : v; }
std::optional<int> scroll_step(int v) { return std::max(1, std::min(v, term.cols - 1)); }
std::optional<int> mouse_move(int v) { return std::clamp(v, 0, 2); }
std::optional<int> absolute_value(int v) {
  if (v == INT_MIN) return INT_MAX;
  return v < 0 ? -v : v;
}

void for_each_listed_window(unsigned flags) {
  for (Window* w = window_list; w; w = w->chain) w->redisplay |= flags;
}

void no_action(bool) {}
void redraw_all(bool) { for_each_listed_window(WF_HARD | WF_MODE); }
void redraw_all_when_changed(bool changed) {
  if (changed) redraw_all(true);
}
void mark_mode_lines_all(bool) { for_each_listed_window(WF_MODE); }
void unshift_line(bool) { shift_left = 0; }
void free_undo_when_changed(bool changed) {
  if (changed) free_all_undo();
}
void apply_palette_text(bool) { apply_palette(palette); }
// $wchars marks its characters as the word characters and reads back as
// them in code order.
void apply_word_chars(bool) { set_word_chars(std::string(wchars)); }
// $utf8 changes how the text is measured and shown: the C library's
// character type follows it, and everything is drawn again. Without a UTF-8
// locale to be had the text stays bytes.
void switch_text_mode(bool changed) {
  if (!changed) return;
  if (!set_utf8_mode(utf8 != FALSE)) {
    utf8 = FALSE;
    message("%s", "%No UTF-8 locale available");
    return;
  }
  screen_garbage = 1;
  redraw_all(true);
}

// ---- getters and setters of the settings, one template per kind ------------------

template <int* Global>
std::string get_bool() {
  return logical_to_string(*Global != 0);
}
template <int* Global, void (*Action)(bool)>
int set_bool(std::string_view text) {
  int value = string_to_logical(text) ? TRUE : FALSE;
  bool changed = value != *Global;
  *Global = value;
  Action(changed);
  return TRUE;
}

template <int* Global>
std::string get_int() {
  return int_to_string(*Global);
}
template <int* Global, std::optional<int> (*Clamp)(int), void (*Action)(bool)>
int set_int(std::string_view text) {
  std::optional<int> value = Clamp(string_to_int(text));
  if (!value) return TRUE;
  bool changed = *value != *Global;
  *Global = *value;
  Action(changed);
  return TRUE;
}

template <int* Global>
std::string get_key() {
  return key_name(*Global);
}
template <int* Global, void (*Action)(bool)>
int set_key(std::string_view text) {
  int value = parse_key_name(text);
  bool changed = value != *Global;
  *Global = value;
  Action(changed);
  return TRUE;
}

template <std::string* Global>
std::string get_text() {
  return *Global;
}
template <std::string* Global, std::size_t Limit, void (*Action)(bool)>
int set_text(std::string_view text) {
  if (Limit > 0) text = text.substr(0, Limit);
  bool changed = text != *Global;
  Global->assign(text);
  Action(changed);
  return TRUE;
}

#define SETTING_BOOL(global, name, start, action) \
  EnvironmentVariable{name, VT_BOOL, get_bool<&global>, set_bool<&global, action>},
#define SETTING_INT(global, name, start, clamp, action) \
  EnvironmentVariable{name, VT_INT, get_int<&global>, set_int<&global, clamp, action>},
#define SETTING_KEY(global, name, start, action) \
  EnvironmentVariable{name, VT_KEY, get_key<&global>, set_key<&global, action>},
#define SETTING_TEXT(global, name, start, limit, action) \
  EnvironmentVariable{name, VT_TEXT, get_text<&global>, set_text<&global, limit, action>},

constexpr std::array setting_variables = {
    TAVIK_SETTINGS(SETTING_BOOL, SETTING_INT, SETTING_KEY, SETTING_TEXT)
};

#undef SETTING_BOOL
#undef SETTING_INT
#undef SETTING_KEY
#undef SETTING_TEXT

// ---- views of other state -----------------------------------------------------------

int32_t as_number(std::string_view text) { return string_to_int(text); }
std::string number(long long value) {
  return int_to_string(static_cast<int32_t>(std::clamp<long long>(value, INT_MIN, INT_MAX)));
}

// Text shown through a variable: at most a value's length.
std::string shown(std::string_view text) { return std::string(text.substr(0, VALUE_MAX)); }

template <KeyBinding* Hook>
std::string get_hook() {
  return binding_name(*Hook);
}
// A name that is no command and no procedure leaves the hook unbound.
template <KeyBinding* Hook>
int set_hook(std::string_view name) {
  if (set_hook_from_name(*Hook, name) == TRUE) return TRUE;
  *Hook = KeyBinding{};
  return FALSE;
}

Line* dot_line() { return current_window->dot_line; }
bool at_end_of_buffer() { return current_window->dot_line == current_buffer->header; }

void mark_current_mode_line() { current_window->redisplay |= WF_MODE; }

std::string get_cbflags() { return number(static_cast<int32_t>(current_buffer->buffer_flags)); }
int set_cbflags(std::string_view text) {
  unsigned value = static_cast<unsigned>(as_number(text));
  Buffer* b = current_buffer;
  b->buffer_flags = (b->buffer_flags & ~BF_INVISIBLE) | (value & BF_INVISIBLE);
  if (value & BF_CHANGED) {
    mark_buffer_changed(WF_MODE);
  } else {
    b->buffer_flags &= ~BF_CHANGED;
    mark_current_mode_line();
  }
  return TRUE;
}

// A name too long is refused whole, as the commands that name buffers and
// files refuse it: a cut name would be another buffer's or file's. The
// name is copied before it replaces the old one, which the text may view.
int set_name(std::string& field, std::string_view text, std::size_t limit, const char* too_long) {
  if (text.size() > limit) {
    message("%s", too_long);
    return FALSE;
  }
  std::string name(text);
  field = std::move(name);
  mark_current_mode_line();
  return TRUE;
}

std::string get_cbufname() { return current_buffer->buffer_name; }
int set_cbufname(std::string_view text) {
  return set_name(current_buffer->buffer_name, text, BUFFER_NAME_MAX, "Buffer name too long");
}

// In restricted mode the file name stays: a new one would let save-file
// write anywhere, as change-file-name would.
std::string get_cfname() { return current_buffer->file_name; }
int set_cfname(std::string_view text) {
  if (restricted_mode) return refuse_restricted();
  return set_name(current_buffer->file_name, text, FILE_NAME_MAX, "File name too long");
}

std::string get_cmode() { return number(static_cast<int32_t>(current_buffer->modes)); }
int set_cmode(std::string_view text) {
  current_buffer->modes = static_cast<unsigned>(as_number(text));
  mark_current_mode_line();
  return TRUE;
}

// The code of the character at dot as a signed byte; in UTF-8 mode a UTF-8
// character of several bytes gives its code point (a byte of no character
// stays a signed byte, so that it can be put back).
std::string get_curchar() {
  if (utf8) {
    const std::string_view character = dot_character();
    const int length = utf8_sequence_length(character);
    if (length > 1) return number(static_cast<int32_t>(utf8_code_point(character.substr(0, static_cast<std::size_t>(length)))));
  }
  int c = dot_char();
  return number(static_cast<signed char>(static_cast<unsigned char>(c)));
}
// Replaces the character at dot (13 breaks the line) and leaves dot on it.
// In UTF-8 mode the whole character goes, and a code of 128 and above is a
// code point, put in as its UTF-8 bytes (a negative code is still a byte).
int set_curchar(std::string_view text) {
  if (in_view_mode()) return refuse_in_view_mode();
  const int code = as_number(text);
  int c = code & 0xFF;
  const Window* w = current_window;
  const bool in_line = w->dot_line != current_buffer->header && w->dot_offset < w->dot_line->length();
  delete_chars(in_line ? static_cast<int32_t>(dot_character().size()) : 1, false);  // nothing at the end of the buffer
  int status;
  if (utf8 && code >= 0x80 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF))
    status = insert_text(utf8_encode(static_cast<char32_t>(code)));
  else
    status = c == '\r' ? split_line() : insert_chars(1, c);
  if (status != TRUE) return status;
  backward_character(FALSE, 1);
  return TRUE;
}

std::string get_curcol() { return number(dot_column(false)); }
int set_curcol(std::string_view text) { return move_to_column(as_number(text)); }

// The line number of dot, found from the nearest line whose number is
// known, so that a loop over the lines does not count from the top each time.
std::string get_curline() { return number(dot_line_number()); }
int set_curline(std::string_view text) { return goto_line(TRUE, as_number(text)); }

std::string get_curwidth() { return number(term.cols); }
int set_curwidth(std::string_view text) { return change_screen_width(TRUE, as_number(text)); }

std::string get_curwind() { return number(window_number()); }
int set_curwind(std::string_view text) {
  next_window(TRUE, as_number(text));
  return TRUE;
}

std::string get_cwline() { return number(window_dot_row()); }
int set_cwline(std::string_view text) {
  long long delta = static_cast<long long>(as_number(text)) - window_dot_row();
  return next_line(TRUE, static_cast<int>(std::clamp<long long>(delta, INT_MIN + 1, INT_MAX)));
}

int desk_color = 0;  // BLACK
std::string get_deskcolor() { return std::string(colour_name(desk_color)); }
int set_deskcolor(std::string_view text) {
  std::string name(text);
  make_upper(name);
  int colour = colour_index(name);
  if (colour < 0) return TRUE;
  desk_color = colour;
  repaint_screens(screen_list);
  return TRUE;
}

std::string get_fcol() { return number(current_window->first_column); }
int set_fcol(std::string_view text) {
  current_window->first_column = std::max(0, as_number(text));
  current_window->redisplay |= WF_HARD | WF_MODE;
  return TRUE;
}

std::string get_gmode() { return number(static_cast<int32_t>(global_modes)); }
int set_gmode(std::string_view text) {
  global_modes = static_cast<unsigned>(as_number(text));
  return TRUE;
}

std::string get_kill() { return shown(kill_text()); }
std::string get_language() { return "english"; }

std::string get_lastkey() { return number(last_key); }
int set_lastkey(std::string_view text) {
  last_key = as_number(text);
  return TRUE;
}

std::string get_lastmesg() { return last_message; }
int set_lastmesg(std::string_view text) {
  last_message.assign(text.substr(0, MESSAGE_MAX));
  return TRUE;
}

std::string get_line() { return at_end_of_buffer() ? std::string() : shown(dot_line()->view()); }
// Replaces the dot line: the old text goes to the kill ring, with its line
// break. The last line, whose line break is implicit, keeps it.
int set_line(std::string_view text) {
  if (in_view_mode()) return refuse_in_view_mode();
  Window* w = current_window;
  w->dot_offset = 0;
  w->redisplay |= WF_MOVE;
  bool last = !at_end_of_buffer() && w->dot_line->next() == current_buffer->header;
  if (last) {
    if (w->dot_line->length() > 0) {
      int status = kill_to_end_of_line(FALSE, 1);
      if (status != TRUE) return status;
    }
    int status = insert_text(text);
    w->dot_offset = 0;
    return status;
  }
  if (!at_end_of_buffer()) {
    int status = kill_to_end_of_line(TRUE, 1);
    if (status != TRUE) return status;
  }
  std::string replacement(text);
  replacement += LINE_END;
  int status = insert_text(replacement);
  if (status != TRUE) return status;
  return previous_line(TRUE, 1);
}

std::string get_lwidth() { return number(at_end_of_buffer() ? 0 : dot_line()->length()); }
std::string get_numwind() { return number(count_windows()); }

std::string get_orgcol() { return number(term.col_origin); }
int set_orgcol(std::string_view text) { return change_screen_column(TRUE, as_number(text)); }
std::string get_orgrow() { return number(term.row_origin); }
int set_orgrow(std::string_view text) { return change_screen_row(TRUE, as_number(text)); }

std::string get_os() { return os; }
std::string get_pagelen() { return number(term.last_row + 1); }
int set_pagelen(std::string_view text) { return change_screen_size(TRUE, as_number(text)); }
std::string get_pending() { return logical_to_string(typeahead() != 0); }
std::string get_progname() { return "Tarnwright"; }
std::string get_ram() { return "0"; }

std::string get_region() {
  Region r;
  if (get_region(r) != TRUE) return std::string(ERROR_VALUE);
  Region head = r;
  head.size = std::min<int64_t>(r.size, static_cast<int64_t>(VALUE_MAX));
  return region_text(head);
}

std::string get_scrname() { return screen_list ? screen_list->screen_name : std::string(); }
int set_scrname(std::string_view text) {
  if (Screen* s = find_screen_by_name(text)) select_screen(s, true);
  return TRUE;
}

std::string get_sres() { return {}; }
int set_sres(std::string_view) {
  term.set_resolution(0);
  message("%%Screen resolution can not be changed");
  return FALSE;
}

// Reading $target keeps the command flags of the line before, so that
// setting it lets the next vertical motion keep the new goal column.
int target_flags = 0;
std::string get_target() {
  target_flags = last_command_flags;
  return number(goal_column);
}
int set_target(std::string_view text) {
  goal_column = as_number(text);
  this_command_flags = target_flags | CF_GOAL;
  return TRUE;
}

std::string get_time() { return current_time(); }

// The search state (search/search_state.h keeps the tables in step).
std::string get_match() { return match_text(); }
std::string get_replace() { return replacement_pattern(); }
int set_replace(std::string_view text) { return set_replacement_pattern(text); }
std::string get_search() { return search_pattern(); }
int set_search(std::string_view text) { return set_search_pattern(text); }
std::string get_searchpnt() { return number(searchpnt); }
int set_searchpnt_value(std::string_view text) {
  set_searchpnt(as_number(text));
  return TRUE;
}

std::string get_tpause() { return number(term.pause_count); }
int set_tpause(std::string_view text) {
  term.pause_count = as_number(text);
  return TRUE;
}

std::string get_version() { return "4.04"; }

std::string get_wline() { return number(current_window->rows); }
int set_wline(std::string_view text) { return resize_window(TRUE, as_number(text)); }

std::string get_xpos() { return number(xpos); }
int set_xpos(std::string_view text) {
  xpos = as_number(text);
  return TRUE;
}
std::string get_ypos() { return number(ypos); }
int set_ypos(std::string_view text) {
  ypos = as_number(text);
  return TRUE;
}

constexpr std::array view_variables = {
    EnvironmentVariable{"bufhook", VT_HOOK, get_hook<&buf_hook>, set_hook<&buf_hook>},
    EnvironmentVariable{"cbflags", VT_INT, get_cbflags, set_cbflags},
    EnvironmentVariable{"cbufname", VT_TEXT, get_cbufname, set_cbufname},
    EnvironmentVariable{"cfname", VT_TEXT, get_cfname, set_cfname},
    EnvironmentVariable{"cmdhook", VT_HOOK, get_hook<&cmd_hook>, set_hook<&cmd_hook>},
    EnvironmentVariable{"cmode", VT_INT, get_cmode, set_cmode},
    EnvironmentVariable{"curchar", VT_INT, get_curchar, set_curchar},
    EnvironmentVariable{"curcol", VT_INT, get_curcol, set_curcol},
    EnvironmentVariable{"curline", VT_INT, get_curline, set_curline},
    EnvironmentVariable{"curwidth", VT_INT, get_curwidth, set_curwidth},
    EnvironmentVariable{"curwind", VT_INT, get_curwind, set_curwind},
    EnvironmentVariable{"cwline", VT_INT, get_cwline, set_cwline},
    EnvironmentVariable{"deskcolor", VT_TEXT, get_deskcolor, set_deskcolor},
    EnvironmentVariable{"exbhook", VT_HOOK, get_hook<&exb_hook>, set_hook<&exb_hook>},
    EnvironmentVariable{"exithook", VT_HOOK, get_hook<&exit_hook>, set_hook<&exit_hook>},
    EnvironmentVariable{"fcol", VT_INT, get_fcol, set_fcol},
    EnvironmentVariable{"gmode", VT_INT, get_gmode, set_gmode},
    EnvironmentVariable{"kill", VT_TEXT, get_kill, nullptr},
    EnvironmentVariable{"language", VT_TEXT, get_language, nullptr},
    EnvironmentVariable{"lastkey", VT_INT, get_lastkey, set_lastkey},
    EnvironmentVariable{"lastmesg", VT_TEXT, get_lastmesg, set_lastmesg},
    EnvironmentVariable{"line", VT_TEXT, get_line, set_line},
    EnvironmentVariable{"lwidth", VT_INT, get_lwidth, nullptr},
    EnvironmentVariable{"match", VT_TEXT, get_match, nullptr},
    EnvironmentVariable{"numwind", VT_INT, get_numwind, nullptr},
    EnvironmentVariable{"orgcol", VT_INT, get_orgcol, set_orgcol},
    EnvironmentVariable{"orgrow", VT_INT, get_orgrow, set_orgrow},
    EnvironmentVariable{"os", VT_TEXT, get_os, nullptr},
    EnvironmentVariable{"pagelen", VT_INT, get_pagelen, set_pagelen},
    EnvironmentVariable{"pending", VT_BOOL, get_pending, nullptr},
    EnvironmentVariable{"progname", VT_TEXT, get_progname, nullptr},
    EnvironmentVariable{"ram", VT_INT, get_ram, nullptr},
    EnvironmentVariable{"readhook", VT_HOOK, get_hook<&read_hook>, set_hook<&read_hook>},
    EnvironmentVariable{"region", VT_TEXT, get_region, nullptr},
    EnvironmentVariable{"replace", VT_TEXT, get_replace, set_replace},
    EnvironmentVariable{"scrname", VT_TEXT, get_scrname, set_scrname},
    EnvironmentVariable{"search", VT_TEXT, get_search, set_search},
    EnvironmentVariable{"searchpnt", VT_INT, get_searchpnt, set_searchpnt_value},
    EnvironmentVariable{"sres", VT_TEXT, get_sres, set_sres},
    EnvironmentVariable{"target", VT_INT, get_target, set_target},
    EnvironmentVariable{"time", VT_TEXT, get_time, nullptr},
    EnvironmentVariable{"tpause", VT_INT, get_tpause, set_tpause},
    EnvironmentVariable{"version", VT_TEXT, get_version, nullptr},
    EnvironmentVariable{"wline", VT_INT, get_wline, set_wline},
    EnvironmentVariable{"wraphook", VT_HOOK, get_hook<&wrap_hook>, set_hook<&wrap_hook>},
    EnvironmentVariable{"writehook", VT_HOOK, get_hook<&write_hook>, set_hook<&write_hook>},
    EnvironmentVariable{"xpos", VT_INT, get_xpos, set_xpos},
    EnvironmentVariable{"ypos", VT_INT, get_ypos, set_ypos},
};

// Both lists in one table sorted by name.
constexpr auto environment_table = [] {
  std::array<EnvironmentVariable, setting_variables.size() + view_variables.size()> table{};
  auto end = std::copy(setting_variables.begin(), setting_variables.end(), table.begin());
  std::copy(view_variables.begin(), view_variables.end(), end);
  std::sort(table.begin(), table.end(),
            [](const EnvironmentVariable& a, const EnvironmentVariable& b) { return a.name < b.name; });
  return table;
}();

constexpr bool names_distinct() {
  for (std::size_t i = 1; i < environment_table.size(); ++i)
    if (environment_table[i - 1].name == environment_table[i].name) return false;
  return true;
}
static_assert(names_distinct(), "every environment variable is defined once");

// ---- user variables -----------------------------------------------------------------

std::string_view user_name(std::string_view name) { return name.substr(0, USER_NAME_MAX); }

// The entry called name in b, or -1; the first unused entry ends the search.
int find_in_block(const VariableBlock& b, std::string_view name) {
  for (std::size_t i = 0; i < b.entries.size() && !b.entries[i].name.empty(); ++i)
    if (b.entries[i].name == name) return static_cast<int>(i);
  return -1;
}

// A new entry called name in b; -1 when b is full.
int make_in_block(VariableBlock& b, std::string_view name) {
  for (std::size_t i = 0; i < b.entries.size(); ++i) {
    if (!b.entries[i].name.empty()) continue;
    b.entries[i].name.assign(name);
    b.entries[i].value.reset();
    return static_cast<int>(i);
  }
  return -1;
}

VariableRef user_ref(VariableBlock* b, int index) {
  VariableRef ref;
  ref.kind = VAR_USER;
  ref.block = b;
  ref.index = index;
  return ref;
}

VariableRef find_user(std::string_view name, VariableScope scope) {
  name = user_name(name);
  for (VariableBlock* b = innermost_block; b; b = b->next) {
    if (int i = find_in_block(*b, name); i >= 0) return user_ref(b, i);
    if (scope == SCOPE_LOCAL) break;
  }
  if (scope == SCOPE_LOOKUP || name.empty()) return {};
  VariableBlock* home = scope == SCOPE_LOCAL ? innermost_block : &global_block;
  int i = make_in_block(*home, name);
  return i < 0 ? VariableRef{} : user_ref(home, i);
}

// ---- the commands -----------------------------------------------------------------------

constexpr std::size_t VARIABLE_NAME_MAX = VARIABLE_TOKEN_SIZE - 1;
constexpr std::size_t LIST_NAME_WIDTH = 14;

// The variable name of set and its relatives: from a running line the next
// token as it stands; otherwise the reply to prompt (with completion).
// ABORT when the prompt was aborted.
int read_variable_name(std::string_view prompt, std::string& name) {
  if (running_command_line) {
    name = next_token(command_line_rest, VARIABLE_TOKEN_SIZE);
    return TRUE;
  }
  std::optional<std::string> reply =
      read_name(prompt, "", NAME_VARIABLE, static_cast<int>(VARIABLE_NAME_MAX));
  if (!reply) return ABORT;
  name = std::move(*reply);
  return TRUE;
}

int no_such_variable(const std::string& name) {
  message("%%No such variable as '%s'", name.c_str());
  return FALSE;
}

// The debugger's trace of an assignment: shown until a key is typed; the
// abort key aborts the macro.
int trace(const std::string& text) {
  std::size_t width = term.cols > 1 ? static_cast<std::size_t>(term.cols - 1) : 0;
  message_forced(std::string_view(text).substr(0, width));
  update_display(true);
  const int key = read_key();
  drop_character_rest(key);
  if (key == abort_key) {
    message_forced("[Macro aborted]");
    return FALSE;
  }
  return TRUE;
}

// global and local: the variable is made (or emptied) in its scope.
int declare(std::string_view prompt, VariableScope scope, std::string_view trace_word) {
  std::string name;
  int status = read_variable_name(prompt, name);
  if (status != TRUE) return status;
  VariableRef ref = find_variable(name, scope);
  if (ref.kind == VAR_NONE) return no_such_variable(name);
  status = set_variable(ref, "");
  if (macro_debug && trace("(((" + std::string(trace_word) + " " + name + ")))") != TRUE)
    return FALSE;
  return status;
}

int add_list_line(Buffer* list, std::string_view name, std::string_view value) {
  return append_line(list, pad_to_width(std::string(name), LIST_NAME_WIDTH) + std::string(value));
}

std::string block_heading(const VariableBlock& b) {
  std::string heading = "----- ";
  if (!b.owner) {
    heading += "Global User Variables";
  } else {
    heading += "Defined in " + b.owner->buffer_name;
    if (!b.owner->param_names.empty()) {
      heading += "(";
      for (std::size_t i = 0; i < b.owner->param_names.size(); ++i) {
        if (i > 0) heading += ", ";
        heading += b.owner->param_names[i];
      }
      heading += ")";
    }
  }
  return heading + " -----";
}

int fill_variable_list(Buffer* list) {
  for (const EnvironmentVariable& v : environment_table)
    if (add_list_line(list, "$" + std::string(v.name), v.get()) != TRUE) return FALSE;
  for (const VariableBlock* b = innermost_block; b; b = b->next) {
    if (append_line(list, "") != TRUE || append_line(list, block_heading(*b)) != TRUE) return FALSE;
    for (const UserVariable& u : b->entries) {
      if (u.name.empty()) break;
      if (add_list_line(list, "%" + u.name, u.value ? *u.value : std::string()) != TRUE) return FALSE;
    }
  }
  return TRUE;
}

// Fills the invisible list buffer called name and shows it.
template <typename Fill>
int show_list(std::string_view name, const char* failure, const char* building, Fill fill) {
  Buffer* list = find_buffer(name, true, BF_INVISIBLE);
  if (!list || clear_buffer(list) != TRUE) {
    message("%s", failure);
    return FALSE;
  }
  message("%s", building);
  if (fill(list) != TRUE) return FALSE;
  int status = show_list_buffer(list);
  erase_message();
  return status;
}

}  // namespace

// ---- the table ---------------------------------------------------------------------------

std::span<const EnvironmentVariable> environment_variables() { return environment_table; }

int find_environment_variable(std::string_view name) {
  return lookup_sorted(
      name, environment_table, [](const EnvironmentVariable& v) { return v.name; },
      ENVIRONMENT_NAME_COMPARE);
}

std::string read_environment_variable(std::string_view name) {
  int i = find_environment_variable(name);
  if (i < 0) return std::string(ERROR_VALUE);
  return environment_table[static_cast<std::size_t>(i)].get();
}

// ---- user variables ----------------------------------------------------------------------

LocalVariables::LocalVariables(Buffer* owner, int count) {
  block_.next = innermost_block;
  block_.owner = owner;
  try {
    block_.entries.resize(static_cast<std::size_t>(std::max(count, 0)));
  } catch (const std::bad_alloc&) {
    return;
  }
  innermost_block = &block_;
  pushed_ = true;
}

LocalVariables::~LocalVariables() {
  if (pushed_) innermost_block = block_.next;
}

void reset_user_variables() {
  innermost_block = &global_block;
  for (UserVariable& u : global_block.entries) {
    u.name.clear();
    u.value.reset();
  }
}

std::string read_user_variable(std::string_view name) {
  VariableRef ref = find_user(name, SCOPE_LOOKUP);
  return variable_value(ref);
}

// ---- lookup and assignment ---------------------------------------------------------------

VariableRef find_variable(std::string_view token, VariableScope scope) {
  // "&ind" forms name the variable whose name the next argument gives.
  std::string indirect;
  while (token.substr(0, 4) == "&ind") {
    if (macro_argument(indirect) != TRUE) return {};
    token = indirect;
  }
  if (!token.empty() && token[0] == '$') {
    int i = find_environment_variable(token.substr(1));
    if (i < 0) return {};
    VariableRef ref;
    ref.kind = VAR_ENVIRONMENT;
    ref.index = i;
    return ref;
  }
  if (!token.empty() && token[0] == '%') return find_user(token.substr(1), scope);
  return {};
}

int set_variable(const VariableRef& ref, std::string_view value) {
  if (ref.kind == VAR_USER) {
    ref.block->entries[static_cast<std::size_t>(ref.index)].value = std::string(value);
    return value == ERROR_VALUE ? FALSE : TRUE;
  }
  if (ref.kind == VAR_ENVIRONMENT) {
    const EnvironmentVariable& v = environment_table[static_cast<std::size_t>(ref.index)];
    if (!v.set) {
      message("%%Variable '$%s' is read-only", std::string(v.name).c_str());
      return FALSE;
    }
    return v.set(value);
  }
  return FALSE;
}

std::string variable_value(const VariableRef& ref) {
  if (ref.kind == VAR_USER) {
    const std::optional<std::string>& value = ref.block->entries[static_cast<std::size_t>(ref.index)].value;
    return value ? *value : std::string(ERROR_VALUE);
  }
  if (ref.kind == VAR_ENVIRONMENT) return environment_table[static_cast<std::size_t>(ref.index)].get();
  return std::string(ERROR_VALUE);
}

std::string variable_name(const VariableRef& ref) {
  if (ref.kind == VAR_USER) return "%" + ref.block->entries[static_cast<std::size_t>(ref.index)].name;
  if (ref.kind == VAR_ENVIRONMENT)
    return "$" + std::string(environment_table[static_cast<std::size_t>(ref.index)].name);
  return {};
}

std::vector<std::string> variable_names() {
  std::vector<std::string> names;
  for (const EnvironmentVariable& v : environment_table) names.push_back("$" + std::string(v.name));
  for (const VariableBlock* b = innermost_block; b; b = b->next)
    for (const UserVariable& u : b->entries) {
      if (u.name.empty()) break;
      names.push_back("%" + u.name);
    }
  return names;
}

std::string pad_to_width(std::string text, std::size_t width) {
  if (text.size() >= width) return text;
  while (text.size() < width) text.append(10, ' ');
  text.resize(width);
  return text;
}

// ---- commands -----------------------------------------------------------------------------

int set_command(int f, int n) {
  std::string name;
  int status = read_variable_name("Variable to set", name);
  if (status != TRUE) return status;
  VariableRef ref = find_variable(name, SCOPE_GLOBAL);
  if (ref.kind == VAR_NONE) return no_such_variable(name);

  std::string value;
  if (f == TRUE) {
    value = int_to_string(n);
  } else {
    status = read_reply("Value: ", value, static_cast<int>(TOKEN_SIZE));
    if (status == ABORT) return ABORT;
    // From a line, a value that could not be evaluated fails the command;
    // typed, an empty reply is an empty value.
    if (status != TRUE && running_command_line) return status;
  }
  status = set_variable(ref, value);
  if (macro_debug && name != "%track" && trace("(((" + name + " <- " + value + ")))") != TRUE)
    return FALSE;
  return status;
}

int global_command(int, int) {
  return declare("Global variable to declare", SCOPE_GLOBAL, "Globally declare");
}

int local_command(int, int) {
  return declare("Local variable to declare", SCOPE_LOCAL, "Locally declare");
}

int display_variable(int, int) {
  std::string name;
  int status = read_variable_name("Variable to display", name);
  if (status != TRUE) return status;
  VariableRef ref = find_variable(name, SCOPE_LOOKUP);
  if (ref.kind == VAR_NONE) return no_such_variable(name);
  message_forced(name + " = " + variable_value(ref));
  update_display(true);
  return TRUE;
}

int describe_variables(int, int) {
  return show_list("Variable list", "Can not display variable list", "[Building variable list]",
                   fill_variable_list);
}

int describe_functions(int, int) {
  return show_list("Function list", "Can not display function list", "[Building function list]",
                   [](Buffer* list) {
                     for (const MacroFunction& f : function_table())
                       if (append_line(list, "&" + std::string(f.name)) != TRUE) return FALSE;
                     return append_line(list, "");
                   });
}
