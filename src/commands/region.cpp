// The region between dot and mark 0, the commands on it, and narrowing.
#include "commands/region.h"

#include <algorithm>
#include <climits>

#include "commands/edit.h"
#include "commands/motion.h"
#include "core/editor.h"
#include "core/input.h"
#include "display/message.h"
#include "text/buffer.h"
#include "text/kill.h"
#include "text/line.h"
#include "text/position.h"
#include "text/screen_walk.h"
#include "text/undo.h"
#include "text/window.h"

namespace {

// The region ends at the end of the buffer (dot or mark on the header) and
// starts inside a line: what is left of that line becomes the last line,
// whose line end is implicit and cannot be deleted. A region that starts at
// the beginning of a line takes its last line whole, line end included.
bool ends_after_implicit_line_end(const Region& r) {
  const Line* header = current_buffer->header;
  const Window* w = current_window;
  bool at_end = w->dot_line == header || w->mark_line[0] == header;
  return at_end && r.start_offset > 0;
}

// Walks the region one character at a time, a line end as 13, telling
// visit whether the character is a line end (a carriage return may also be
// a byte of its line); it stops early only at the end of the buffer.
template <typename Visit>
int walk_region_ends(const Region& r, Visit&& visit) {
  const Buffer* b = current_buffer;
  Position p{r.start_line, r.start_offset};
  for (int64_t i = 0; i < r.size && !at_end(p, b); ++i) {
    int status = visit(char_at(p), p.offset >= p.line->length());
    if (status != TRUE) return status;
    step_forward(p, b);
  }
  return TRUE;
}

template <typename Visit>
int walk_region(const Region& r, Visit&& visit) {
  return walk_region_ends(r, [&visit](int c, bool) { return visit(c); });
}

int case_region(bool to_upper_case) {
  if (in_view_mode()) return refuse_in_view_mode();
  Region r;
  int status = get_region(r);
  if (status != TRUE) return status;
  mark_buffer_changed(WF_HARD);
  Window* w = current_window;
  Line* saved_line = w->dot_line;
  int32_t saved_offset = w->dot_offset;
  w->dot_line = r.start_line;
  w->dot_offset = r.start_offset;
  const Line* header = current_buffer->header;
  int status_of_walk = TRUE;
  for (int64_t i = 0; i < r.size && w->dot_line != header; ++i) {
    if (i > 0 && abort_requested()) {
      status_of_walk = ABORT;
      break;
    }
    Line* line = w->dot_line;
    if (w->dot_offset >= line->length()) {
      w->dot_line = line->next();
      w->dot_offset = 0;
      continue;
    }
    int c = line->byte(w->dot_offset);
    if (utf8 && c >= 0x80) {
      // A UTF-8 letter wholly inside the region changes when its other case
      // is as long; every other byte stays as it is.
      const int length = std::max(1, utf8_sequence_length(line->view().substr(static_cast<std::size_t>(w->dot_offset))));
      if (length <= r.size - i) change_dot_letter_case(to_upper_case);
      w->dot_offset += length;
      i += length - 1;
      continue;
    }
    bool changes = to_upper_case ? is_lower(c) : is_upper(c);
    if (changes) replace_char(to_upper_case ? to_upper(c) : to_lower(c));
    ++w->dot_offset;
  }
  w->dot_line = saved_line;
  w->dot_offset = saved_offset;
  return status_of_walk;
}

// Every window on the current buffer to the start of first, redrawn.
void reset_windows_to_top(Line* first) {
  Buffer* b = current_buffer;
  for_each_window([&](Window* w) {
    if (w->shown_buffer != b) return;
    w->top_line = first;
    w->dot_line = first;
    w->dot_offset = 0;
    for (int i = 0; i < NMARKS; ++i) {
      w->mark_line[i] = first;
      w->mark_offset[i] = 0;
    }
    w->redisplay |= WF_HARD | WF_MODE;
  });
}

}  // namespace

bool change_dot_letter_case(bool to_upper_case) {
  Window* w = current_window;
  if (!utf8 || w->dot_line == current_buffer->header) return false;
  const std::string_view text = w->dot_line->view().substr(static_cast<std::size_t>(w->dot_offset));
  const int length = utf8_sequence_length(text);
  if (length < 2) return false;
  const std::string other = changed_case(text.substr(0, static_cast<std::size_t>(length)), to_upper_case);
  if (other.empty()) return false;
  const int32_t start = w->dot_offset;
  for (std::size_t k = 0; k < other.size(); ++k) {
    w->dot_offset = start + static_cast<int32_t>(k);
    replace_char(static_cast<unsigned char>(other[k]));
  }
  w->dot_offset = start;
  return true;
}

int get_region(Region& r) {
  const Window* w = current_window;
  const Line* header = current_buffer->header;
  Line* mark = w->mark_line[0];
  if (!mark) {
    message("No mark set in this window");
    return FALSE;
  }
  if (mark == w->dot_line) {
    r.start_line = mark;
    bool dot_first = w->dot_offset < w->mark_offset[0];
    r.start_offset = dot_first ? w->dot_offset : w->mark_offset[0];
    r.size = dot_first ? w->mark_offset[0] - w->dot_offset : w->dot_offset - w->mark_offset[0];
    return TRUE;
  }
  // Outward from dot in both directions at once, one line each per pass.
  Line* forward = w->dot_line;
  int64_t forward_size = int64_t{forward->length()} - w->dot_offset + 1;
  Line* backward = w->dot_line;
  int64_t backward_size = w->dot_offset;
  while (forward != header || backward->prev() != header) {
    if (forward != header) {
      forward = forward->next();
      if (forward == mark) {
        r.start_line = w->dot_line;
        r.start_offset = w->dot_offset;
        r.size = forward_size + w->mark_offset[0];
        return TRUE;
      }
      forward_size += int64_t{forward->length()} + 1;
    }
    if (backward->prev() != header) {
      backward = backward->prev();
      backward_size += int64_t{backward->length()} + 1;
      if (backward == mark) {
        r.start_line = mark;
        r.start_offset = w->mark_offset[0];
        r.size = backward_size - w->mark_offset[0];
        return TRUE;
      }
    }
  }
  message("Bug: lost mark");
  return FALSE;
}

int region_lines() {
  Region r;
  if (get_region(r) != TRUE) return 0;
  current_window->dot_line = r.start_line;
  current_window->dot_offset = r.start_offset;
  const Line* header = current_buffer->header;
  int64_t total = int64_t{r.start_offset} + r.size;
  int count = 0;
  for (const Line* line = r.start_line; total > 0 && line != header && count < INT_MAX;
       line = line->next()) {
    total -= int64_t{line->length()} + 1;
    ++count;
  }
  return count;
}

std::string region_text(const Region& r) {
  std::string text;
  text.reserve(static_cast<std::size_t>(r.size));
  walk_region(r, [&](int c) {
    text += static_cast<char>(c);
    return TRUE;
  });
  return text;
}

int kill_region(int, int) {
  if (in_view_mode()) return refuse_in_view_mode();
  Region r;
  int status = get_region(r);
  if (status != TRUE) return status;
  begin_kill();
  record_undo(UNDO_CPOS, 0, 0);
  int64_t size = r.size;
  if (size > 0 && ends_after_implicit_line_end(r)) --size;
  current_window->dot_line = r.start_line;
  current_window->dot_offset = r.start_offset;
  current_window->redisplay |= WF_MOVE;
  return delete_repeated(size, true);
}

int copy_region(int, int) {
  Region r;
  int status = get_region(r);
  if (status != TRUE) return status;
  begin_kill();
  int64_t copied = 0;
  status = walk_region_ends(r, [&copied](int c, bool line_end) {
    if (copied++ > 0 && abort_requested()) return ABORT;
    return line_end ? kill_insert(KILL_FORWARD, c) : kill_insert_byte(KILL_FORWARD, c);
  });
  if (status != TRUE) return status;
  message("[region copied]");
  return TRUE;
}

int case_region_lower(int, int) { return case_region(false); }

int case_region_upper(int, int) { return case_region(true); }

int indent_region(int f, int n) {
  if (in_view_mode()) return refuse_in_view_mode();
  int tabs = f ? n : 1;
  int count = region_lines();
  Window* w = current_window;
  bool c_mode = (current_buffer->modes & MD_CMODE) != 0;
  int status = TRUE;
  for (int i = 0; i < count; ++i) {
    if (i > 0 && abort_requested()) {
      status = ABORT;
      break;
    }
    w->dot_offset = 0;
    const Line* line = w->dot_line;
    bool directive = c_mode && line->length() > 0 && line->byte(0) == '#';
    // A huge count can run out of memory, or be stopped: the lines after
    // keep their indentation.
    if (!directive && tabs > 0 && (status = insert_repeated(tabs, '\t')) != TRUE) break;
    next_line(FALSE, 1);
  }
  w->dot_offset = 0;
  this_command_flags &= ~CF_GOAL;
  mark_buffer_changed(WF_EDIT);
  return status;
}

int undent_region(int f, int n) {
  if (in_view_mode()) return refuse_in_view_mode();
  int tabs = f ? n : 1;
  int count = region_lines();
  Window* w = current_window;
  int status = TRUE;
  for (int i = 0; i < count; ++i) {
    if (i > 0 && abort_requested()) {
      status = ABORT;
      break;
    }
    // At most tabs leading tabs go, in one deletion: once the line no longer
    // starts with a tab, the rest of a huge count has nothing to do.
    w->dot_offset = 0;
    const Line* line = w->dot_line;
    int32_t leading = 0;
    while (leading < tabs && leading < line->length() && line->byte(leading) == '\t') ++leading;
    if (leading > 0) delete_chars(leading, false);
    next_line(FALSE, 1);
  }
  this_command_flags &= ~CF_GOAL;
  mark_buffer_changed(WF_EDIT);
  return status;
}

int narrow_to_region(int, int) {
  Buffer* b = current_buffer;
  Window* w = current_window;
  if (b->buffer_flags & BF_NARROWED) {
    message("%%This buffer is already narrowed");
    return FALSE;
  }
  Region r;
  int status = get_region(r);
  if (status != TRUE) return status;
  w->dot_line = r.start_line;
  w->dot_offset = 0;
  w->redisplay |= WF_MOVE;
  int64_t extent = int64_t{r.start_offset} + r.size;
  if (extent <= r.start_line->length()) {
    message("%%Must narrow at least 1 full line");
    return FALSE;
  }
  Line* header = b->header;
  // Dot to the first line not wholly inside the region; it and the lines
  // after it are cut off below, the lines above the region's first line
  // above. Every window goes to the first narrowed line first, so that no
  // reference is left on a cut-off line.
  forward_characters(extent);
  w->dot_offset = 0;
  Line* bottom = w->dot_line;
  Line* first = r.start_line;
  w->dot_line = first;
  reset_windows_to_top(first);
  if (first != header->next()) {
    b->narrow_top = header->next();
    splice_out(header->next(), first->prev());
  }
  if (bottom != header) {
    b->narrow_bottom = bottom;
    splice_out(bottom, header->prev());
  }
  // Entries hold line numbers, which now count from another line.
  forget_undo_history(b);
  b->buffer_flags |= BF_NARROWED;
  message("[Buffer is narrowed]");
  return TRUE;
}

int widen_from_region(int, int) {
  Buffer* b = current_buffer;
  Window* w = current_window;
  if (!(b->buffer_flags & BF_NARROWED)) {
    message("%%This buffer is not narrowed");
    return FALSE;
  }
  Line* header = b->header;
  if (Line* top = b->narrow_top) {
    splice_in(top, header->next());
    b->narrow_top = nullptr;
  }
  if (Line* bottom = b->narrow_bottom) {
    // A position at the end of the narrowed text stays where that text ends.
    if (w->dot_line == header) {
      w->dot_line = bottom;
      w->dot_offset = 0;
    }
    for (int i = 0; i < NMARKS; ++i)
      if (w->mark_line[i] == header) {
        w->mark_line[i] = bottom;
        w->mark_offset[i] = 0;
      }
    splice_in(bottom, header);
    b->narrow_bottom = nullptr;
  }
  for_each_window([&](Window* v) {
    if (v->shown_buffer == b) v->redisplay |= WF_HARD | WF_MODE;
  });
  forget_undo_history(b);
  b->buffer_flags &= ~BF_NARROWED;
  message("[Buffer is widened]");
  return TRUE;
}
