// The buffer commands that ask nothing: next-buffer, unmark-buffer,
// list-buffers, and the core of the mode commands.
#include "commands/buffer_commands.h"

#include "commands/window_commands.h"
#include "core/editor.h"
#include "core/input.h"
#include "display/display.h"
#include "display/message.h"
#include "display/terminal.h"
#include "text/buffer.h"
#include "text/window.h"

namespace {

constexpr std::size_t MODE_ANSWER_MAX = 127;

}  // namespace

int apply_mode_change(std::string_view answer, bool global, bool add) {
  std::string name(answer.substr(0, MODE_ANSWER_MAX));
  // The case of the first letter picks foreground or background colour.
  bool capital = !name.empty() && name[0] >= 'A' && name[0] <= 'Z';
  // Folded only after the capital test, which needs the first letter as typed; the lookups below
  // then ignore case.
  for (char& c : name) c = static_cast<char>(to_upper(c));

  // Colours are tried before modes and ignore add, so deleting a colour name sets that colour just
  // as adding it does.
  int colour = colour_index(name);
  if (colour >= 0) {
    if (global)
      (capital ? default_fg_color : default_bg_color) = colour;
    else
      (capital ? current_window->fg_color : current_window->bg_color) = colour;
    current_window->redisplay |= WF_COLOR;
    erase_message();
    return TRUE;
  }

  for (int i = 0; i < NUM_MODES; ++i) {
    if (name != mode_names[i]) continue;
    // Bit i belongs to mode_names[i], so the order of the names must match the MD_ bits: index 3
    // gives 1u << 3, or 8.
    unsigned bit = 1u << i;
    unsigned& word = global ? global_modes : current_buffer->modes;
    if (add) {
      word |= bit;
      if (bit == MD_OVER) word &= ~MD_REP;
      if (bit == MD_REP) word &= ~MD_OVER;
    } else {
      word &= ~bit;
    }
    // A global change leaves current_buffer->modes as it was, so no mode line is marked.
    if (!global) mark_mode_lines();
    erase_message();
    return TRUE;
  }
  message("No such mode!");
  return FALSE;
}

int next_buffer(int f, int n) {
  if (!f) n = 1;
  if (n <= 0) return FALSE;
  for (int i = 0; i < n; ++i) {
    // The first switch runs without polling; n = 3 polls twice. Stopping or failing part of the
    // way leaves the last buffer reached current.
    if (i > 0 && abort_requested()) return ABORT;
    Buffer* b = next_visible_buffer();
    if (!b) return FALSE;
    int status = switch_to_buffer(b);
    if (status != TRUE) return status;
  }
  return TRUE;
}

int unmark_buffer(int, int) {
  // Clears only the flag; the text is neither written nor altered.
  current_buffer->buffer_flags &= ~BF_CHANGED;
  mark_mode_lines();
  return TRUE;
}

int list_buffers(int f, int) {
  int status = build_buffer_list(f != FALSE);
  if (status != TRUE) return status;
  // Looked up only after a successful build; a null result becomes FALSE.
  Buffer* list = find_buffer(BUFFER_LIST_NAME, false, 0);
  return list ? show_list_buffer(list) : FALSE;
}
