// Fence matching: goto-matching-fence and the flash of the opening fence
// after a closing one is typed in CMODE.
#include "commands/edit.h"
#include "commands/motion.h"
#include "core/editor.h"
#include "display/display.h"
#include "display/terminal.h"
#include "text/buffer.h"
#include "text/line.h"
#include "text/position.h"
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

// True when p cannot move further in the direction: at the end of the last
// text line (or on the header line) going forward, at the start of the first
// text line going backward.
bool at_buffer_edge(const Position& p, bool forward) {
  const Buffer* b = current_buffer;
  if (forward) return at_end(p, b) || (p.line->next() == b->header && p.offset == p.line->length());
  return at_start(p, b);
}

}  // namespace

int goto_matching_fence(int, int) {
  const Buffer* b = current_buffer;
  Position p = dot_position();
  const int start = char_at(p);
  const FencePair pair = fence_pair(start);
  if (!pair.other) {
    term_beep();
    return FALSE;
  }
  int depth = 1;
  while (depth > 0 && !at_buffer_edge(p, pair.forward)) {
    if (pair.forward)
      step_forward(p, b);
    else
      step_backward(p, b);
    const int ch = char_at(p);
    if (ch == start) ++depth;
    else if (ch == pair.other) --depth;
  }
  if (depth == 0) {
    move_dot_to(p);
    return TRUE;
  }
  term_beep();
  return FALSE;
}

int flash_fence(int c) {
  update_display(false);
  const Buffer* b = current_buffer;
  Window* w = current_window;
  const int open = c == ')' ? '(' : c == '}' ? '{' : '[';
  // Only text shown in the window is searched: stop on the line above it.
  const Line* limit = w->top_line->prev();
  Position p = dot_position();
  int depth = 1;
  if (step_backward(p, b)) {  // over the fence just typed
    while (depth > 0 && p.line != limit) {
      if (!step_backward(p, b)) break;  // start of buffer
      const int ch = char_at(p);
      if (ch == c) ++depth;
      else if (ch == open) --depth;
    }
  }
  if (depth == 0) {
    // The pause: the match stays under the cursor for $tpause updates, cut
    // short as soon as the user types on. Dot stands on it only meanwhile.
    const Position saved = dot_position();
    move_dot_to(p);
    for (long i = 0; i < term.pause_count && !typeahead(); ++i) update_display(false);
    move_dot_to(saved);
  }
  w->redisplay |= WF_MOVE;
  return TRUE;
}
