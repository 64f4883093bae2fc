// Key codes, key names, the binding table and the command-name table.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/editor.h"

// The system headers define a CTRL() macro; key codes use the name.
#ifdef CTRL
#undef CTRL
#endif

// A key code: the low byte is the character, the higher bits are flags.
inline constexpr int CTRL = 0x0100;
inline constexpr int META = 0x0200;
inline constexpr int CTLX = 0x0400;
inline constexpr int SPEC = 0x0800;
inline constexpr int MOUS = 0x1000;
inline constexpr int SHFT = 0x2000;
inline constexpr int ALTD = 0x4000;

// Slots of the binding table; the last usable one always holds the end
// marker, so at most BINDING_SLOTS - 1 bindings exist at a time.
inline constexpr int BINDING_SLOTS = 300;

struct CommandEntry {
  std::string_view name;
  CommandHandler handler;
};

// One entry of the default keymap: a printed key name and a command name.
struct DefaultBinding {
  std::string_view key;
  std::string_view command;
};

extern int abort_key;  // CTRL-G by default
extern int quote_key;  // CTRL-Q by default
// sterm and isterm ($sterm, $isterm, escape by default) are settings.

// Name of a key code ("^X^F", "M-A", "FNP"), and the inverse. parse_key_name
// reads the prefixes and one character; anything after it is ignored. An
// empty text (or prefixes alone) reads as the character 0, a raw control
// character, and so gives CTRL | '@' (0x0140) with those prefixes.
std::string key_name(int code);
int parse_key_name(std::string_view text);

// The binding table, ended by the first BIND_NONE entry.
extern KeyBinding key_bindings[BINDING_SLOTS];
// The 157 bindings the table starts with: 154 keys of the keyboard and three
// of the mouse.
std::span<const DefaultBinding> default_keymap();
// The commands the default keymap names that are still to be built: their
// keys stay unbound until they are. Every other name in the keymap is in the
// command table (a test checks both ways).
std::span<const std::string_view> unbuilt_commands();
bool is_unbuilt_command(std::string_view name);
// Empties the table and binds every default key whose command exists in the
// command table; the tracked keys go back to ^U, ^G, ^Q and escape.
void init_default_bindings();
// First entry with that code, or nullptr.
KeyBinding* find_binding(int code);
// Removes the first binding of code (the last entry moves into its slot).
// TRUE when one was removed, FALSE when the key was not bound.
int unbind_code(int code);
// Removes every binding to the macro buffer b.
void unbind_macro(Buffer* b);
// Binds code to a command or macro buffer, replacing an existing binding of
// the code in place. FALSE with "Binding table FULL!" when the table is full.
int bind_key(int code, BindingKind kind, CommandHandler command, Buffer* macro);
// Number of bindings in the table.
int binding_count();

// The command-name table, sorted by name.
std::span<const CommandEntry> command_table();
// Halving search comparing at most 128 characters; nullptr when unknown.
CommandHandler find_command(std::string_view name);
// The first name of a command, or the macro buffer's name; empty when none.
std::string binding_name(const KeyBinding& b);
// binding_name of the key called key_text, or "ERROR" when it is not bound.
std::string command_name_of_key(std::string_view key_text);
// Sets a hook from a name: empty: nothing runs; a command name: that command;
// otherwise the macro buffer "[name]". FALSE with "[No such function]" when
// that buffer does not exist (the hook is then unchanged).
int set_hook_from_name(KeyBinding& hook, std::string_view name);

// Upper-cases a letter after META or CTLX (not with SPEC, SHFT, MOUS, ALTD).
int fold_prefix_case(int code);

// The key a binding command acts on: with single set one key as typed (so a
// prefix key itself can be bound), otherwise with META/CTLX folded in. From
// the command text while running_command_line is set; NO_KEY when the
// command text gives none.
inline constexpr int NO_KEY = -1;
int read_key_to_bind(bool single);
// Fills "Binding list" with every command (all set) or those whose name
// contains filter, each with its keys, then the macro buffers, and shows it.
int build_binding_list(bool all, std::string_view filter);

// Commands.
int describe_key(int f, int n);
int bind_to_key(int f, int n);
int macro_to_key(int f, int n);
int unbind_key(int f, int n);
int describe_bindings(int f, int n);
int apropos(int f, int n);
