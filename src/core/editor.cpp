// Global editor state and the guards shared by all commands.
#include "core/editor.h"

#include <cstring>
#include <set>

#include "display/message.h"
#include "display/terminal.h"

int exit_requested = 0;
int exit_value = 0;
int pending_prefix = 0;
int pending_prefix_f = FALSE;
int pending_prefix_n = 1;
int this_command_flags = 0;
int last_command_flags = 0;
int universal_arg_key = 0x0155;  // CTRL-U
int restricted_mode = 0;
int pause_pending = 0;

int macro_mode = MACRO_STOP;
int16_t macro_keys[MACRO_KEYS];
int macro_end = 0;
int macro_pos = 0;
int macro_repeat = 0;

KeyBinding cmd_hook, wrap_hook, read_hook, write_hook, buf_hook, exb_hook, exit_hook;

int gflags = GF_READ_FIRST;
int hardtab = 8;
int softtab = 0;
int fillcol = 72;
int undoflag = TRUE;
int modeflag = TRUE;
int popflag = TRUE;
int dispundo = FALSE;
int yankflag = FALSE;
int timeflag = FALSE;
int posflag = FALSE;
int discmd = TRUE;
int disinp = TRUE;
int disphigh = FALSE;
int acount = 256;
int asave = 256;
std::string lterm;

int request_exit(int v) {
  exit_value = v;
  exit_requested = 1;
  gflags |= GF_EXIT;
  return TRUE;
}

int refuse_in_view_mode() {
  term_beep();
  message("[Key illegal in VIEW mode]");
  return FALSE;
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

char* copy_bounded(char* dest, const char* source, std::size_t limit) {
  std::size_t i = 0;
  for (; i < limit && source[i]; ++i) dest[i] = source[i];
  dest[i] = '\0';
  return dest;
}

std::string bounded(std::string_view text, std::size_t limit) {
  return std::string(text.substr(0, limit));
}
