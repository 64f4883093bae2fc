// Fence matching: goto-matching-fence and the flash of the opening fence
// after a closing one is typed in CMODE.
#include "commands/edit.h"
#include "commands/motion.h"
#include "core/editor.h"
#include "display/display.h"
#include "display/terminal.h"
#include "text/buffer.h"
#include "text/line.h"
#include "text/window.h"

namespace {

// The pair a fence character belongs to, and the direction to look for its
// partner. Zero other for a character that is no fence.
struct FencePair {
  int other;
  bool forward;
};

FencePair fence_pair(int c) {
  switch (c) {
    case '(': return {')', true};
    case '{': return {'}', true};
    case '[': return {']', true};
    case ')': return {'(', false};
    case '}': return {'{', false};
    case ']': return {'[', false};
    default: return {0, false};
  }
}

// True when dot cannot move further in the direction: at the end of the last
// text line (or on the header line) going forward, at the start of the first
// text line going backward.
bool at_buffer_edge(bool forward) {
  const Window* w = current_window;
  const Line* head = current_buffer->header;
  if (forward)
    return w->dot_line == head || (w->dot_line->next() == head && w->dot_offset == w->dot_line->length());
  return w->dot_offset == 0 && w->dot_line->prev() == head;
}

}  // namespace

int goto_matching_fence(int, int) {
  Window* w = current_window;
  const int start = dot_char();
  const FencePair pair = fence_pair(start);
  if (!pair.other) {
    term_beep();
    return FALSE;
  }
  Line* saved_line = w->dot_line;
  const int32_t saved_offset = w->dot_offset;
  int depth = 1;
  while (depth > 0 && !at_buffer_edge(pair.forward)) {
    if (pair.forward) forward_character(FALSE, 1);
    else backward_character(FALSE, 1);
    const int ch = dot_char();
    if (ch == start) ++depth;
    else if (ch == pair.other) --depth;
  }
  if (depth == 0) {
    w->redisplay |= WF_MOVE;
    return TRUE;
  }
  w->dot_line = saved_line;
  w->dot_offset = saved_offset;
  term_beep();
  return FALSE;
}

int flash_fence(int c) {
  update_display(false);
  Window* w = current_window;
  Line* saved_line = w->dot_line;
  const int32_t saved_offset = w->dot_offset;
  const int open = c == ')' ? '(' : c == '}' ? '{' : '[';
  // Only text shown in the window is searched: stop on the line above it.
  const Line* limit = w->top_line->prev();
  int depth = 1;
  if (backward_character(FALSE, 1) == TRUE) {  // over the fence just typed
    while (depth > 0 && w->dot_line != limit) {
      if (backward_character(FALSE, 1) != TRUE) break;  // start of buffer
      const int ch = dot_char();
      if (ch == c) ++depth;
      else if (ch == open) --depth;
    }
  }
  if (depth == 0) {
    // The pause: the match stays under the cursor for $tpause updates, cut
    // short as soon as the user types on.
    for (long i = 0; i < term.pause_count && !typeahead(); ++i) update_display(false);
  }
  w->dot_line = saved_line;
  w->dot_offset = saved_offset;
  w->redisplay |= WF_MOVE;
  return TRUE;
}
