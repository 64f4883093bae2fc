// Keyboard reading: the key-sequence map, the push-back key, keyboard-macro
// record and replay.
#pragma once

#include <string_view>

// Where keys come from. The terminal driver installs its reader; tests may
// install a scripted one. Returns a byte 0..255, or KEY_NONE when no more
// input will ever come (end of file on the terminal).
inline constexpr int KEY_NONE = -1;

int add_key_sequence(std::string_view text, int code);
// Next key from the keyboard macro, the push-back or the terminal.
int read_raw_key();
// One key, control characters as CTRL codes.
int read_key();
// One key with a META or CTLX prefix folded in.
int read_command_key();
void push_back_key(int key);
int key_to_char(int code);
int char_to_key(int c);

extern int last_key;  // $lastkey
