// Key names, the binding table with its default keymap, the command-name
// lookups and the commands that inspect and change bindings.
#include "core/keys.h"

#include <algorithm>
#include <array>

#include "commands/window_commands.h"
#include "core/edit_loop.h"
#include "core/input.h"
#include "core/prompt.h"
#include "display/message.h"
#include "macro/command_line.h"
#include "display/terminal.h"
#include "text/buffer.h"
#include "text/line.h"
#include "text/window.h"

// Maps key codes to commands and macro buffers through key_bindings, a dense array that ends at
// its first BIND_NONE entry. init_default_bindings fills it by turning printed key names into
// codes with parse_key_name and command names into handlers with find_command. Later changes go
// through bind_key and unbind_code, which leave no gap before the end marker, and find_binding
// scans up to that marker. The binding commands read a key with read_key_to_bind and then use
// these functions. abort_key, quote_key and universal_arg_key mirror part of the table, so
// bind_to_key updates them together with it.
int abort_key = CTRL | 'G';
int quote_key = CTRL | 'Q';

KeyBinding key_bindings[BINDING_SLOTS];

namespace {

// The key texts are read by parse_key_name, so they must use its prefixes in its order: "^X^F"
// becomes CTLX | CTRL | 'F' (0x0546). A new row needs the array size raised with it, and the total
// must stay below BINDING_SLOTS, because init_default_bindings fills the slots without a check.
// Keep each key unique: of two rows with one code, find_binding would see only the first.
constexpr std::array<DefaultBinding, 157> default_bindings = {{
    // Control keys.
    {"^A", "beginning-of-line"}, {"^B", "backward-character"}, {"^C", "insert-space"},
    {"^D", "delete-next-character"}, {"^E", "end-of-line"}, {"^F", "forward-character"},
    {"^G", "abort-command"}, {"^H", "delete-previous-character"}, {"^I", "handle-tab"},
    {"^J", "newline-and-indent"}, {"^K", "kill-to-end-of-line"}, {"^L", "clear-and-redraw"},
    {"^M", "newline"}, {"^N", "next-line"}, {"^O", "open-line"}, {"^P", "previous-line"},
    {"^Q", "quote-character"}, {"^R", "search-reverse"}, {"^S", "search-forward"},
    {"^T", "transpose-characters"}, {"^U", "universal-argument"}, {"^V", "next-page"},
    {"^W", "kill-region"}, {"^X", "ctlx-prefix"}, {"^Y", "yank"}, {"^Z", "previous-page"},
    {"^[", "meta-prefix"}, {"^\\", "search-forward"}, {"^^", "quote-character"},
    {"^_", "undo"}, {"^?", "delete-previous-character"},
    // CTRL-X with a control key.
    {"^X^A", "append-file"}, {"^X^B", "list-buffers"}, {"^X^C", "exit-tavik"},
    {"^X^D", "detab-region"}, {"^X^E", "entab-region"}, {"^X^F", "find-file"},
    {"^X^I", "insert-file"}, {"^X^K", "macro-to-key"}, {"^X^L", "case-region-lower"},
    {"^X^M", "delete-mode"}, {"^X^N", "move-window-down"}, {"^X^O", "delete-blank-lines"},
    {"^X^P", "move-window-up"}, {"^X^R", "read-file"}, {"^X^S", "save-file"},
    {"^X^T", "trim-region"}, {"^X^U", "case-region-upper"}, {"^X^V", "view-file"},
    {"^X^W", "write-file"}, {"^X^X", "exchange-point-and-mark"}, {"^X^Z", "shrink-window"},
    {"^X^\\", "save-file"},
    // CTRL-X with a plain key.
    {"^X?", "describe-key"}, {"^X!", "shell-command"}, {"^X@", "pipe-command"},
    {"^X#", "filter-buffer"}, {"^X$", "execute-program"}, {"^X=", "buffer-position"},
    {"^X(", "begin-macro"}, {"^X)", "end-macro"}, {"^X<", "narrow-to-region"},
    {"^X>", "widen-from-region"}, {"^X^", "grow-window"}, {"^X ", "remove-mark"},
    {"^X0", "delete-window"}, {"^X1", "delete-other-windows"}, {"^X2", "split-current-window"},
    {"^XA", "set"}, {"^XB", "select-buffer"}, {"^XC", "i-shell"}, {"^XE", "execute-macro"},
    {"^XG", "display"}, {"^XK", "delete-buffer"}, {"^XM", "add-mode"},
    {"^XN", "change-file-name"}, {"^XO", "next-window"}, {"^XP", "previous-window"},
    {"^XR", "reverse-incremental-search"}, {"^XS", "incremental-search"}, {"^XU", "list-undos"},
    {"^XW", "resize-window"}, {"^XX", "next-buffer"}, {"^XY", "cycle-ring"},
    {"^XZ", "grow-window"},
    // Meta with a control key.
    {"M-^C", "count-words"}, {"M-^E", "execute-procedure"}, {"M-^F", "goto-matching-fence"},
    {"M-^G", "goto-mark"}, {"M-^H", "delete-previous-word"}, {"M-^K", "unbind-key"},
    {"M-^L", "redraw-display"}, {"M-^M", "delete-global-mode"}, {"M-^N", "name-buffer"},
    {"M-^R", "query-replace-string"}, {"M-^S", "execute-file"}, {"M-^V", "scroll-next-down"},
    {"M-^U", "delete-undos"}, {"M-^W", "kill-paragraph"}, {"M-^X", "execute-command-line"},
    {"M-^Y", "delete-kill-ring"}, {"M-^Z", "scroll-next-up"}, {"M-^\\", "execute-file"},
    // Meta with a plain key.
    {"M- ", "set-mark"}, {"M-?", "help"}, {"M-!", "redraw-display"}, {"M-)", "indent-region"},
    {"M-(", "undent-region"}, {"M-.", "set-mark"}, {"M->", "end-of-file"},
    {"M-<", "beginning-of-file"}, {"M-~", "unmark-buffer"}, {"M-A", "apropos"},
    {"M-B", "previous-word"}, {"M-C", "case-word-capitalize"}, {"M-D", "delete-next-word"},
    {"M-E", "set-encryption-key"}, {"M-F", "next-word"}, {"M-G", "goto-line"},
    {"M-K", "bind-to-key"}, {"M-L", "case-word-lower"}, {"M-M", "add-global-mode"},
    {"M-N", "next-paragraph"}, {"M-P", "previous-paragraph"}, {"M-Q", "fill-paragraph"},
    {"M-R", "replace-string"}, {"M-U", "case-word-upper"}, {"M-V", "previous-page"},
    {"M-W", "copy-region"}, {"M-X", "execute-named-command"}, {"M-Y", "yank-pop"},
    {"M-Z", "quick-exit"},
    // Alt keys.
    {"A-B", "list-screens"}, {"A-C", "cycle-screens"}, {"A-D", "delete-screen"},
    {"A-F", "find-screen"}, {"A-N", "rename-screen"}, {"A-R", "hunt-backward"},
    {"A-S", "hunt-forward"},
    // Function keys: arrows P N B F, home <, end >, page keys Z V, insert C, delete D.
    {"FN<", "beginning-of-file"}, {"FNP", "previous-line"}, {"FNZ", "previous-page"},
    {"FNB", "backward-character"}, {"FNL", "redraw-display"}, {"FNF", "forward-character"},
    {"FN>", "end-of-file"}, {"FNN", "next-line"}, {"FNV", "next-page"},
    {"FNC", "insert-space"}, {"FND", "delete-next-character"}, {"FN^B", "previous-word"},
    {"FN^F", "next-word"}, {"FN^Z", "previous-paragraph"}, {"FN^V", "next-paragraph"},
    // Mouse keys (while $mouse is on): the left button, the wheel.
    {"MSL", "move-to-mouse"}, {"MSU", "mouse-scroll-up"}, {"MSD", "mouse-scroll-down"},
}};

// Command names are compared on at most this many characters.
constexpr std::size_t COMMAND_NAME_COMPARE = 128;

// Column at which key names start in the binding list (counted from 0).
constexpr std::size_t BINDING_LIST_KEY_COLUMN = 25;

// substr clamps the length, so a text shorter than prefix simply compares unequal.
bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Skips prefix at the front of text when it is there.
bool take_prefix(std::string_view& text, std::string_view prefix) {
  if (!starts_with(text, prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// Index of the end marker, i.e. the number of bindings.
int end_of_table() {
  // The bound stops the scan inside the array even if no marker were found; the result would then
  // be BINDING_SLOTS.
  int i = 0;
  while (i < BINDING_SLOTS && key_bindings[i].kind != BIND_NONE) ++i;
  return i;
}

// Each pass either steps on or shortens the table by one entry, so the loop ends. Removal goes by
// code, not by slot, and so relies on a code standing in the table only once.
void unbind_command_everywhere(CommandHandler handler) {
  for (int i = 0; i < BINDING_SLOTS && key_bindings[i].kind != BIND_NONE;) {
    const KeyBinding& b = key_bindings[i];
    // unbind_code moves the last entry into this slot: look at it again.
    if (b.kind == BIND_COMMAND && b.command == handler)
      unbind_code(b.code);
    else
      ++i;
  }
}

bool is_command(CommandHandler handler, std::string_view name) {
  // The null check matters because find_command also gives nullptr for an unknown name, and two
  // nulls would count as a match. Handlers are compared, not names, so a second name for the same
  // handler matches too.
  return handler != nullptr && handler == find_command(name);
}

void echo_key_name(int code) {
  echo_command_text(key_name(code));
  term.flush();
}

}  // namespace

// ---- key names ----------------------------------------------------------------

int fold_prefix_case(int code) {
  // Folding makes M-a and M-A one binding: 0x0261 becomes 0x0241. A plain 'a' has neither prefix
  // flag and keeps its case, otherwise typed text would change. One of the four excluded flags is
  // enough to keep the letter as it is, even beside META or CTLX.
  if (!(code & (META | CTLX)) || (code & (SPEC | SHFT | MOUS | ALTD))) return code;
  int c = code & 0xFF;
  if (!is_lower(c)) return code;
  return (code & ~0xFF) | to_upper(c);
}

// The prefixes are written in the order in which parse_key_name takes them off; changing one side
// alone would break names with several prefixes. For example 0x0546 gives "^X", then "^", then
// "F".
std::string key_name(int code) {
  std::string name;
  if (code & CTLX) name += "^X";
  if (code & ALTD) name += "A-";
  if (code & SHFT) name += "S-";
  if (code & MOUS) name += "MS";
  if (code & META) name += "M-";
  if (code & SPEC) name += "FN";
  char c = static_cast<char>(code & 0xFF);
  if (code & CTRL) {
    name += '^';
    // CTRL-space (the NUL character) alone prints as ^@; after a prefix the
    // blank is kept.
    if (c == ' ' && name.size() == 1) c = '@';
  }
  name += c;
  return name;
}

int parse_key_name(std::string_view text) {
  int flags = 0;
  // The length test keeps "^X" by itself as the key CTRL-X (0x0158); only with something behind it
  // is it the prefix, as in "^XA" (0x0441).
  if (text.size() > 2 && take_prefix(text, "^X")) flags |= CTLX;
  if (take_prefix(text, "A-")) flags |= ALTD;
  if (take_prefix(text, "S-")) flags |= SHFT;
  if (take_prefix(text, "MS")) flags |= MOUS;
  if (take_prefix(text, "M-")) flags |= META;
  if (take_prefix(text, "FN")) flags |= SPEC;
  // A lone "^" is the character itself, so "^X^" gives CTLX | '^' (0x045E), while "^^" gives CTRL
  // | '^' (0x015E).
  if (text.size() > 1 && text[0] == '^') {
    flags |= CTRL;
    text.remove_prefix(1);
    // Reverses the special case in key_name: "^@" is CTRL with a blank, 0x0120, not CTRL with the
    // character '@'.
    if (text[0] == '@') return fold_prefix_case(flags | ' ');
  }
  int c = text.empty() ? 0 : static_cast<unsigned char>(text[0]);
  if (c < 32) {  // a raw control character
    // Moves the character to the letter it is typed with: the byte 1 becomes 65, 'A', and with
    // CTRL the code is 0x0141, the same as for the text "^A".
    c += 64;
    flags |= CTRL;
  }
  return fold_prefix_case(flags | c);
}

// ---- the binding table --------------------------------------------------------

std::span<const DefaultBinding> default_keymap() { return default_bindings; }

namespace {

// Commands the keymap names that are still to be built; each goes from
// here when it is. None are left.
constexpr std::array<std::string_view, 0> unbuilt{};

}  // namespace

std::span<const std::string_view> unbuilt_commands() { return unbuilt; }

bool is_unbuilt_command(std::string_view name) {
  // With the list empty, the search finds nothing and the answer is false for any name.
  return std::find(unbuilt.begin(), unbuilt.end(), name) != unbuilt.end();
}

void init_default_bindings() {
  // Clearing the whole table first means that the slot after the last binding is already an end
  // marker when the loop below finishes.
  std::fill(std::begin(key_bindings), std::end(key_bindings), KeyBinding{});
  int used = 0;
  for (const DefaultBinding& d : default_bindings) {
    CommandHandler handler = find_command(d.command);
    // used does not advance for an unknown command, so a skipped row leaves no empty slot. A gap
    // would act as the end marker and hide the bindings behind it.
    if (!handler) continue;
    KeyBinding& b = key_bindings[used++];
    b.code = parse_key_name(d.key);
    b.kind = BIND_COMMAND;
    b.command = handler;
  }
  // These values repeat rows of default_bindings and must change with them. quote-character also
  // starts on ^^, but only ^Q is tracked.
  universal_arg_key = CTRL | 'U';
  abort_key = CTRL | 'G';
  quote_key = CTRL | 'Q';
  sterm = isterm = CTRL | '[';
}

// The pointer leads into the table itself, so the caller can change the entry in place. It should
// not be kept across unbind_code, which may put another binding into that slot.
KeyBinding* find_binding(int code) {
  for (int i = 0; i < BINDING_SLOTS && key_bindings[i].kind != BIND_NONE; ++i)
    if (key_bindings[i].code == code) return &key_bindings[i];
  return nullptr;
}

int binding_count() { return end_of_table(); }

int unbind_code(int code) {
  KeyBinding* b = find_binding(code);
  if (!b) return FALSE;
  // A binding was found, so the table is not empty and last is at least 0. With five bindings,
  // removing slot 1 copies slot 4 over it and clears slot 4; when the removed entry is the last
  // one, it is copied onto itself and then cleared. The order of the bindings is therefore not
  // kept.
  int last = end_of_table() - 1;
  *b = key_bindings[last];
  key_bindings[last] = KeyBinding{};
  return TRUE;
}

// The table holds plain Buffer pointers, and binding_name reads the buffer through them, so a
// macro's bindings have to be gone before its buffer is freed.
void unbind_macro(Buffer* macro) {
  for (int i = 0; i < BINDING_SLOTS && key_bindings[i].kind != BIND_NONE;) {
    const KeyBinding& b = key_bindings[i];
    // unbind_code moves the last entry into this slot: look at it again.
    if (b.kind == BIND_MACRO && b.macro == macro)
      unbind_code(b.code);
    else
      ++i;
  }
}

// kind must not be BIND_NONE: such an entry would end the table at its slot and cut off the ones
// after it. Replacing an existing code takes no new slot, so it works even when the table is full.
int bind_key(int code, BindingKind kind, CommandHandler command, Buffer* macro) {
  KeyBinding* b = find_binding(code);
  if (!b) {
    // With 298 bindings, end is 298: the entry goes into slot 298 and the marker into 299, the
    // last slot. With 299 bindings, end + 1 is 300 and the key is refused.
    int end = end_of_table();
    // The new entry and the end marker after it must both fit.
    if (end + 1 >= BINDING_SLOTS) {
      message("Binding table FULL!");
      return FALSE;
    }
    b = &key_bindings[end];
    key_bindings[end + 1] = KeyBinding{};
  }
  b->code = code;
  b->kind = kind;
  // The pointer that does not belong to kind is set to null, which also clears what a replaced
  // binding of the other kind left behind.
  b->command = kind == BIND_COMMAND ? command : nullptr;
  b->macro = kind == BIND_MACRO ? macro : nullptr;
  return TRUE;
}

// ---- the command-name table ---------------------------------------------------

CommandHandler find_command(std::string_view name) {
  // The search is only right while the table is sorted the way string_view::compare orders text,
  // byte by byte, so an entry out of place can become impossible to find.
  std::span<const CommandEntry> table = command_table();
  std::string_view key = name.substr(0, COMMAND_NAME_COMPARE);
  std::size_t low = 0;
  std::size_t high = table.size();
  // The candidates are the entries from low up to but not including high. With five entries, mid
  // is 2; if the name sorts after that entry, low becomes 3 and the next mid is 4. The search
  // fails when low meets high.
  while (low < high) {
    std::size_t mid = low + (high - low) / 2;
    // Both sides are cut to the same length, so a longer name still matches an entry that agrees
    // with it on the first 128 characters.
    std::string_view probe = table[mid].name.substr(0, COMMAND_NAME_COMPARE);
    int order = probe.compare(key);
    if (order == 0) return table[mid].handler;
    if (order < 0)
      low = mid + 1;
    else
      high = mid;
  }
  return nullptr;
}

std::string binding_name(const KeyBinding& b) {
  if (b.kind == BIND_COMMAND) {
    // Bindings store only the handler, so the name is found by going through the command table.
    // When several names share a handler, the first in table order is shown, whichever name was
    // used to bind the key.
    for (const CommandEntry& e : command_table())
      if (e.handler == b.command) return std::string(e.name);
    return {};
  }
  if (b.kind == BIND_MACRO && b.macro) return b.macro->buffer_name;
  return {};
}

std::string command_name_of_key(std::string_view key_text) {
  const KeyBinding* b = find_binding(parse_key_name(key_text));
  // "ERROR" means that the key has no binding; an empty result means that it has one for which no
  // name was found.
  if (!b) return "ERROR";
  return binding_name(*b);
}

int set_hook_from_name(KeyBinding& hook, std::string_view name) {
  if (name.empty()) {
    hook.kind = BIND_NONE;
    hook.command = nullptr;
    hook.macro = nullptr;
    return TRUE;
  }
  // Command names are tried first, so a command hides a macro of the same name. For the name "foo"
  // the macro buffer looked up below is "[foo]".
  if (CommandHandler handler = find_command(name)) {
    hook.kind = BIND_COMMAND;
    hook.command = handler;
    hook.macro = nullptr;
    return TRUE;
  }
  std::string macro_name = "[";
  macro_name.append(name).append("]");
  // The hook is written only after the buffer has been found, which is why a failed lookup leaves
  // it as it was.
  Buffer* macro = find_buffer(macro_name, false, 0);
  if (!macro) {
    message("[No such function]");
    return FALSE;
  }
  hook.kind = BIND_MACRO;
  hook.command = nullptr;
  hook.macro = macro;
  return TRUE;
}

// ---- the binding commands -----------------------------------------------------

int read_key_to_bind(bool single) {
  if (running_command_line) {
    // From a command line the key is the next argument, given by its name.
    // An empty name (the line ran out) names no key.
    std::string text;
    if (macro_argument(text) != TRUE || text.empty()) return NO_KEY;
    return parse_key_name(text);
  }
  // A single read returns a prefix key such as escape as a key of its own; read_command_key would
  // take it as the start of a longer key.
  int key = single ? read_key() : read_command_key();
  drop_character_rest(key);
  return key;
}

// The command name is read before the key because the command decides how the key is read. Nothing
// in the table changes until both are known, so an unknown command or a missing key leaves the
// bindings alone.
int bind_to_key(int, int) {
  CommandHandler handler = read_command_name(": bind-to-key ");
  if (!handler) {
    message("[No such function]");
    return FALSE;
  }
  // The echo belongs to the prompt of an interactive user; on a command line there is no typed key
  // to show.
  if (!running_command_line) {
    echo_command_text(" ");
    term.flush();
  }
  bool prefix_like = is_command(handler, "meta-prefix") || is_command(handler, "ctlx-prefix") ||
                     is_command(handler, "universal-argument") ||
                     is_command(handler, "abort-command");
  int code = read_key_to_bind(prefix_like);
  if (code == NO_KEY) return FALSE;
  if (!running_command_line) echo_key_name(code);

  // These three commands keep exactly one key, which the readers track.
  int* tracked = is_command(handler, "universal-argument") ? &universal_arg_key
                 : is_command(handler, "abort-command")    ? &abort_key
                 : is_command(handler, "quote-character")  ? &quote_key
                                                           : nullptr;
  if (tracked) {
    // The old keys go first, so that the command ends up on the new key alone. Binding
    // universal-argument to ^T removes ^U, sets universal_arg_key to 0x0154, and then bind_key
    // replaces the command that ^T had. For quote-character both ^Q and ^^ are removed.
    unbind_command_everywhere(handler);
    *tracked = code;
  }
  if (bind_key(code, BIND_COMMAND, handler, nullptr) != TRUE) return FALSE;
  // Set only once the binding is in place. Other keys of meta-prefix stay bound, but both settings
  // follow the newest one.
  if (is_command(handler, "meta-prefix")) sterm = isterm = code;
  return TRUE;
}

int macro_to_key(int, int) {
  std::string name;
  // The name goes in brackets: at most a buffer name less two characters.
  int status = read_bounded_reply(": macro-to-key ", name, BUFFER_NAME_MAX - 2, "Buffer name too long");
  if (status != TRUE) return status;
  // The lookup comes before the key is read, so the user is not asked for a key when the macro
  // does not exist.
  Buffer* macro = find_buffer("[" + name + "]", false, 0);
  if (!macro) {
    message("Macro not defined");
    return FALSE;
  }
  // The name is passed as an argument to "%s", since a percent sign in it would otherwise be read
  // as part of the format.
  message("%s", (": macro-to-key " + name + " ").c_str());
  int code = read_key_to_bind(false);
  if (code == NO_KEY) return FALSE;
  echo_key_name(code);
  return bind_key(code, BIND_MACRO, nullptr, macro);
}

int unbind_key(int, int) {
  message(": unbind-key ");
  // Read with prefixes folded in, so the key has the same code as in the table: escape followed by
  // a lower-case k is looked up as M-K.
  int code = read_key_to_bind(false);
  if (code == NO_KEY) return FALSE;
  echo_key_name(code);
  if (unbind_code(code) != TRUE) {
    message("[Key not bound]");
    return FALSE;
  }
  return TRUE;
}

int describe_key(int, int) {
  message(": describe-key ");
  int code = read_key_to_bind(false);
  if (code == NO_KEY) return FALSE;
  echo_key_name(code);
  const KeyBinding* b = find_binding(code);
  // An unbound key and a binding without a name both give an empty string here, and both are shown
  // as "Not Bound". The command still returns TRUE, because describing an unbound key is not a
  // failure.
  std::string name = b ? binding_name(*b) : std::string();
  echo_command_text(" ");
  echo_command_text(name.empty() ? "Not Bound" : name);
  term.flush();
  return TRUE;
}

// ---- the binding list ---------------------------------------------------------

namespace {

bool wanted(std::string_view name, bool all, std::string_view filter) {
  // The filter may stand anywhere in the name and its case counts: "word" finds "next-word",
  // "Word" does not.
  return all || name.find(filter) != std::string_view::npos;
}

// Adds the lines of one name: the name with its first key, then one line
// per further key (indented to the key column), or the name alone. The
// separator (an empty line) comes after the key lines, or before the name
// when it has no key.
template <typename Matches>
int add_name_with_keys(Buffer* list, std::string_view name, Matches matches, bool separator) {
  std::string line(name);
  bool any_key = false;
  for (int i = 0; i < BINDING_SLOTS && key_bindings[i].kind != BIND_NONE; ++i) {
    if (!matches(key_bindings[i])) continue;
    // "set" is padded from 3 to 25 characters before its first key. The line is emptied after each
    // key, so further keys follow 25 blanks. The size test keeps a longer name from being cut.
    if (line.size() < BINDING_LIST_KEY_COLUMN) line.resize(BINDING_LIST_KEY_COLUMN, ' ');
    line += key_name(key_bindings[i].code);
    if (append_line(list, line) != TRUE) return FALSE;
    any_key = true;
    line.clear();
  }
  if (separator && append_line(list, "") != TRUE) return FALSE;
  // Without a key, line was never cleared and still holds the bare name.
  if (!any_key && append_line(list, line) != TRUE) return FALSE;
  return TRUE;
}

}  // namespace

int build_binding_list(bool all, std::string_view filter) {
  Buffer* list = find_buffer("Binding list", true, BF_INVISIBLE);
  // The buffer is used again by each call, so it is emptied first; otherwise the new list would
  // follow the old one.
  if (!list || clear_buffer(list) != TRUE) {
    message("Can not display binding list");
    return FALSE;
  }
  message("[Building binding list]");

  // Keys are matched by handler, so a command with two names is listed under both, each time with
  // the same keys.
  for (const CommandEntry& e : command_table()) {
    if (!wanted(e.name, all, filter)) continue;
    auto matches = [&](const KeyBinding& b) { return b.kind == BIND_COMMAND && b.command == e.handler; };
    if (add_name_with_keys(list, e.name, matches, false) != TRUE) return FALSE;
  }

  // Macro buffers follow; the first one brings one empty line with it.
  bool first_macro = true;
  for (Buffer* macro = buffer_list; macro; macro = macro->chain) {
    // Macro buffers are recognised by the leading bracket of their names, the form that
    // macro_to_key and set_hook_from_name look up. They are listed even when no key runs them.
    if (!starts_with(macro->buffer_name, "[") || !wanted(macro->buffer_name, all, filter)) continue;
    auto matches = [&](const KeyBinding& b) { return b.kind == BIND_MACRO && b.macro == macro; };
    if (add_name_with_keys(list, macro->buffer_name, matches, first_macro) != TRUE) return FALSE;
    // Cleared only after a macro has been listed, so buffers passed over above do not use up the
    // separator.
    first_macro = false;
  }

  int status = show_list_buffer(list);
  erase_message();
  return status;
}

// With all set the filter is not looked at.
int describe_bindings(int, int) { return build_binding_list(true, ""); }

int apropos(int, int) {
  std::string filter;
  int status = read_reply("Apropos string: ", filter, 128);
  // Any reply status other than TRUE goes back to the caller, and the existing list stays
  // untouched.
  if (status != TRUE) return status;
  return build_binding_list(false, filter);
}
