// Start-up, the edit loop and the execution of one key.
#pragma once

#include <string_view>

#include "core/editor.h"

// Creates the kill ring, hooks, the first buffer, the system buffers and the
// first screen. On failure requests an exit with status 1 and returns FALSE.
int init_editor(std::string_view first_buffer_name);
// The seven hooks as they start: $wraphook runs wrap-word, the others nop.
void set_default_hooks();
void parse_command_line(int argc, char** argv);
// Runs keys until an exit is requested; returns exit_value.
int edit_loop();
// Reads the next key, folding in a pending prefix and a numeric argument
// (META digits, the universal argument); sets f and n for it.
int read_argument_and_key(int& f, int& n);
int execute_key(int key, int f, int n);
int run_binding(const KeyBinding& binding, int f, int n);

// Commands of the edit loop.
int abort_command(int f, int n);
int nop_command(int f, int n);
int meta_prefix(int f, int n);
int ctlx_prefix(int f, int n);
int universal_argument(int f, int n);
int begin_macro(int f, int n);
int end_macro(int f, int n);
int execute_macro(int f, int n);
int exit_tavik(int f, int n);
// Saves every changed visible buffer, then exits; stops at the first buffer
// that cannot be saved.
int quick_exit(int f, int n);
