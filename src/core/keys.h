// Key codes, key names, the binding table and the command-name table.
#pragma once

#include <string>
#include <span>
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

inline constexpr int BINDING_SLOTS = 300;

struct CommandEntry {
  std::string_view name;
  CommandHandler handler;
};

extern int abort_key;  // CTRL-G by default
extern int quote_key;  // CTRL-Q by default
extern int sterm;      // $sterm, escape by default
extern int isterm;     // $isterm

// Name of a key code ("^X^F", "M-A", "FNP"), and the inverse.
std::string key_name(int code);
int parse_key_name(std::string_view text);

// The binding table, ended by the first BIND_NONE entry.
extern KeyBinding key_bindings[BINDING_SLOTS];
void init_default_bindings();
KeyBinding* find_binding(int code);
int unbind_code(int code);
void unbind_macro(Buffer* b);
// Binds code to a command or macro buffer; FALSE when the table is full.
int bind_key(int code, int kind, CommandHandler command, Buffer* macro);

// The command-name table, sorted by name.
std::span<const CommandEntry> command_table();
CommandHandler find_command(std::string_view name);
// The first name of a command, or the macro buffer's name; empty when none.
std::string binding_name(const KeyBinding& b);

// Upper-cases a letter after META or CTLX (not with SPEC, SHFT, MOUS, ALTD).
int fold_prefix_case(int code);
