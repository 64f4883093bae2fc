// Global editor state, the command contract and the small helpers that every
// part of the editor uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The statuses TRUE, FALSE, ABORT and the command flags (CF_*,
// this_command_flags, last_command_flags) are the text model's, and so are
// the settings its rules read ($hardtab, $disphigh, $undoflag, $dispundo)
// and the read-only guard refuse_in_view_mode.
#include "text/buffer.h"
#include "text/columns.h"
#include "text/services.h"
#include "text/status.h"
#include "text/undo.h"
#include "text/settings.h"

// Every command takes f (TRUE when a numeric argument was given) and n (the
// argument, 1 by default) and returns a status. A failing command writes its
// reason on the message line itself before it returns FALSE.
using CommandHandler = int (*)(int f, int n);

// Bits of $gflags.
inline constexpr int GF_READ_FIRST = 1;
inline constexpr int GF_NO_REPAINT = 2;
inline constexpr int GF_EXIT = 4;

// Keyboard macro states.
enum MacroMode : int { MACRO_STOP = 0, MACRO_PLAY = 1, MACRO_RECORD = 2 };
inline constexpr int MACRO_KEYS = 4096;

struct Buffer;

// What a key, or a hook, runs.
enum BindingKind : int { BIND_NONE = 0, BIND_COMMAND = 1, BIND_MACRO = 2 };
struct KeyBinding {
  int code = 0;
  BindingKind kind = BIND_NONE;
  CommandHandler command = nullptr;  // for BIND_COMMAND
  Buffer* macro = nullptr;           // for BIND_MACRO
};

// ---- state of the edit loop -------------------------------------------------
extern int exit_requested;
extern int exit_value;
extern int pending_prefix;  // META/CTLX bits left by a prefix command
extern int pending_prefix_f;
extern int pending_prefix_n;
extern int universal_arg_key;
extern int restricted_mode;
extern int pause_pending;

extern int macro_mode;
extern int16_t macro_keys[MACRO_KEYS];
extern int macro_end;  // index one past the last recorded key
extern int macro_pos;  // next key to replay, or next slot to record into
extern int macro_repeat;

// The seven hooks.
extern KeyBinding cmd_hook, wrap_hook, read_hook, write_hook, buf_hook, exb_hook, exit_hook;

// The settings (fillcol, discmd, ...) are declared by their list,
// text/settings.h.

// Records an exit request with status v; the edit loop returns at its next pass.
int request_exit(int v);

// Guard: beep, "[That command is RESTRICTED]", FALSE.
int refuse_restricted();

// Restricted mode lets the user save only the files named on the command
// line: those names are allowed here at start-up, and save-file refuses
// any other name a buffer may have come to carry.
void allow_restricted_write(std::string_view file_name);
bool restricted_write_allowed(std::string_view file_name);
// The first limit bytes of text (all of it when shorter).
std::string bounded(std::string_view text, std::size_t limit);
