// Text lines and the primitives that change text. Each primitive edits the
// current buffer at the current window's dot, then walks every window of
// every screen so that dots, marks and top lines keep pointing at the same
// characters.
#include "text/line.h"

#include <cstdlib>
#include <cstring>

#include "commands/edit.h"
#include "commands/motion.h"
#include "core/editor.h"
#include "display/message.h"
#include "files/fileio.h"
#include "text/buffer.h"
#include "text/kill.h"
#include "text/screen.h"
#include "text/undo.h"
#include "text/window.h"

namespace {

constexpr int32_t LINE_LIMIT = INT32_MAX;


// Room for a line that is expected to grow: a multiple of 16 bytes.
int64_t grown_capacity(int64_t length) { return (length + 15) & ~int64_t{15}; }

// The ring changes below also keep the undo recorder's known line number
// right, so that recording a change never has to count lines from the top.
void link_before(Line* line, Line* before) {
  line->fwd = before;
  line->bwd = before->bwd;
  before->bwd->fwd = line;
  before->bwd = line;
  line_added(line);
}

void unlink(Line* line) {
  line_removing(line);
  line->bwd->fwd = line->fwd;
  line->fwd->bwd = line->bwd;
}

// Puts replacement in line's place in the ring.
void link_in_place_of(Line* line, Line* replacement) {
  replacement->fwd = line->fwd;
  replacement->bwd = line->bwd;
  line->bwd->fwd = replacement;
  line->fwd->bwd = replacement;
  line_replaced(line, replacement);
}

// Removes count bytes at start from line and moves every dot and mark behind
// them down; one inside the removed span lands at start.
void remove_bytes(Line* line, int32_t start, int32_t count) {
  char* text = line->text();
  std::memmove(text + start, text + start + count,
               static_cast<std::size_t>(line->used - start - count));
  line->used -= count;
  auto settle = [&](int32_t& offset) {
    if (offset >= start) offset = offset - count < start ? start : offset - count;
  };
  for_each_window([&](Window* w) {
    if (w->dot_line == line) settle(w->dot_offset);
    for (int i = 0; i < NMARKS; ++i)
      if (w->mark_line[i] == line) settle(w->mark_offset[i]);
  });
}

// Hands text[first..last] to the kill ring, walking from first towards last.
int kill_bytes(const Line* line, int32_t first, int32_t last, int direction) {
  int32_t step = first <= last ? 1 : -1;
  for (int32_t i = first;; i += step) {
    if (kill_insert(direction, line->byte(i)) != TRUE) return FALSE;
    if (i == last) return TRUE;
  }
}

// Records an undo entry as if dot stood at offset of the dot line.
void record_at(int32_t offset, int kind, int count, int c, std::string_view text = {}) {
  int32_t saved = current_window->dot_offset;
  current_window->dot_offset = offset;
  record_undo(kind, count, c, text);
  current_window->dot_offset = saved;
}

// insert_chars at the end of the buffer: a new line before the header.
int insert_at_end(int32_t n, int c) {
  Line* header = current_window->dot_line;
  if (current_window->dot_offset != 0) {
    message("bug: linsert");
    return FALSE;
  }
  int64_t capacity = grown_capacity(n);
  if (capacity > LINE_LIMIT) {
    message_forced("%Out of memory");
    return FALSE;
  }
  Line* line = line_alloc(static_cast<int32_t>(capacity));
  if (!line) return FALSE;
  // The new line brings its own line end: recorded apart, so that undo
  // removes the line too and the buffer ends as it did.
  record_undo(UNDO_INSC, 1, LINE_END);
  record_undo(UNDO_INSC, n, c);
  mark_buffer_changed(WF_EDIT);
  line->used = n;
  std::memset(line->text(), c, static_cast<std::size_t>(n));
  link_before(line, header);
  current_window->dot_line = line;
  current_window->dot_offset = n;
  // Another window whose first row showed the end of the buffer now shows
  // the new line there; its dot stays at the end.
  for_each_window([&](Window* w) {
    if (w != current_window && w->top_line == header) w->top_line = line;
  });
  return TRUE;
}

int forward_delete(int64_t n, bool to_kill) {
  while (n > 0) {
    Line* line = current_window->dot_line;
    int32_t offset = current_window->dot_offset;
    if (line == current_buffer->header) return FALSE;
    int64_t rest = line->used - offset;
    int32_t chunk = static_cast<int32_t>(rest < n ? rest : n);
    if (chunk == 0) {
      // The last line's end is implicit unless the line is empty: nothing
      // there to delete.
      if (line->fwd == current_buffer->header && line->used > 0) return FALSE;
      // The kill comes first, as for a chunk: when it fails nothing changes.
      if (to_kill && kill_insert(KILL_FORWARD, LINE_END) != TRUE) return FALSE;
      if (join_line() != TRUE) return FALSE;
      mark_buffer_changed(WF_HARD);
      n -= 1;
      continue;
    }
    // The kill comes first: when it fails the chunk stays, unrecorded.
    if (to_kill && kill_bytes(line, offset, offset + chunk - 1, KILL_FORWARD) != TRUE)
      return FALSE;
    record_undo(UNDO_DSTR, chunk, 0, std::string_view(line->text() + offset, chunk));
    mark_buffer_changed(WF_EDIT);
    remove_bytes(line, offset, chunk);
    n -= chunk;
  }
  return TRUE;
}

// Backward deletion over the line start of the dot line: joins it to the
// previous line, dot ending at the join point.
int delete_line_start(bool to_kill) {
  Line* line = current_window->dot_line;
  Line* previous = line->bwd;
  // At the end of the buffer after a non-empty last line there is no stored
  // line end to delete: dot steps back over the implicit one, and nothing
  // changes.
  if (line == current_buffer->header && previous->used > 0) {
    current_window->dot_line = previous;
    current_window->dot_offset = previous->used;
    current_window->redisplay |= WF_MOVE;
    return TRUE;
  }
  if (to_kill && kill_insert(KILL_BACKWARD, LINE_END) != TRUE) return FALSE;
  current_window->dot_line = previous;
  current_window->dot_offset = previous->used;
  if (join_line() != TRUE) {
    current_window->dot_line = line;
    current_window->dot_offset = 0;
    return FALSE;
  }
  mark_buffer_changed(WF_HARD);
  return TRUE;
}

int backward_delete(int64_t n, bool to_kill) {
  while (n > 0) {
    Line* line = current_window->dot_line;
    int32_t offset = current_window->dot_offset;
    if (line == current_buffer->header->fwd && offset == 0) return FALSE;
    int32_t chunk = static_cast<int32_t>(offset < n ? offset : n);
    if (chunk == 0) {
      if (delete_line_start(to_kill) != TRUE) return FALSE;
      n -= 1;
      continue;
    }
    int32_t start = offset - chunk;
    if (to_kill && kill_bytes(line, offset - 1, start, KILL_BACKWARD) != TRUE) return FALSE;
    record_at(start, UNDO_DSTR, chunk, 0, std::string_view(line->text() + start, chunk));
    mark_buffer_changed(WF_EDIT);
    remove_bytes(line, start, chunk);
    n -= chunk;
  }
  return TRUE;
}

// join_line when the next line's text fits into the dot line's spare room.
void join_in_place(Line* line, Line* next) {
  int32_t old_used = line->used;
  std::memcpy(line->text() + old_used, next->text(), static_cast<std::size_t>(next->used));
  for_each_window([&](Window* w) {
    if (w->top_line == next) w->top_line = line;
    if (w->dot_line == next) {
      w->dot_line = line;
      w->dot_offset += old_used;
    }
    for (int i = 0; i < NMARKS; ++i)
      if (w->mark_line[i] == next) {
        w->mark_line[i] = line;
        w->mark_offset[i] += old_used;
      }
  });
  line->used += next->used;
  unlink(next);
  line_release(next);
}

// join_line into a new line made of both texts.
void join_into(Line* line, Line* next, Line* joined) {
  int32_t first_used = line->used;
  std::memcpy(joined->text(), line->text(), static_cast<std::size_t>(first_used));
  std::memcpy(joined->text() + first_used, next->text(), static_cast<std::size_t>(next->used));
  line_removing(next);
  joined->fwd = next->fwd;
  joined->bwd = line->bwd;
  line->bwd->fwd = joined;
  next->fwd->bwd = joined;
  line_replaced(line, joined);
  auto move = [&](Line*& ref, int32_t& offset) {
    if (ref == line) {
      ref = joined;
    } else if (ref == next) {
      ref = joined;
      offset += first_used;
    }
  };
  for_each_window([&](Window* w) {
    if (w->top_line == line || w->top_line == next) w->top_line = joined;
    move(w->dot_line, w->dot_offset);
    for (int i = 0; i < NMARKS; ++i) move(w->mark_line[i], w->mark_offset[i]);
  });
  line_release(line);
  line_release(next);
}

}  // namespace

Line* line_alloc(int32_t length) {
  if (length < 0) length = 0;
  auto* line = static_cast<Line*>(
      reclaiming_alloc(sizeof(Line) + static_cast<std::size_t>(length)));
  if (!line) {
    message_forced("%Out of memory");
    return nullptr;
  }
  line->fwd = nullptr;
  line->bwd = nullptr;
  line->capacity = length;
  line->used = length;
  return line;
}

void line_release(Line* line) {
  line_released(line);
  // Lines read from a file may live in a shared block.
  if (release_file_line(line)) return;
  reclaiming_free(line);
}

void line_free(Line* line) {
  Line* next = line->fwd;
  for_each_window([&](Window* w) {
    if (w->top_line == line) w->top_line = next;
    if (w->dot_line == line) {
      w->dot_line = next;
      w->dot_offset = 0;
    }
    for (int i = 0; i < NMARKS; ++i)
      if (w->mark_line[i] == line) {
        w->mark_line[i] = next;
        w->mark_offset[i] = 0;
      }
  });
  for (Buffer* b = buffer_list; b; b = b->chain) {
    if (b->display_count != 0) continue;
    if (b->dot_line == line) {
      b->dot_line = next;
      b->dot_offset = 0;
    }
    for (int i = 0; i < NMARKS; ++i)
      if (b->mark_line[i] == line) {
        b->mark_line[i] = next;
        b->mark_offset[i] = 0;
      }
  }
  unlink(line);
  line_release(line);
}

void mark_buffer_changed(int window_flags) {
  unsigned bits = static_cast<unsigned>(window_flags);
  if (current_buffer->display_count != 1) bits = WF_HARD;
  if (!(current_buffer->buffer_flags & BF_CHANGED)) {
    current_buffer->buffer_flags |= BF_CHANGED;
    bits |= WF_MODE;
  }
  for_each_window([&](Window* w) {
    if (w->shown_buffer == current_buffer) w->redisplay |= bits;
  });
}

int insert_chars(int32_t n, int c) {
  if (in_view_mode()) return refuse_in_view_mode();
  if (n == 0) return TRUE;
  if (n < 0) return FALSE;
  Line* line = current_window->dot_line;
  int32_t offset = current_window->dot_offset;
  if (line == current_buffer->header) return insert_at_end(n, c);

  int64_t new_used = int64_t{line->used} + n;
  Line* target = line;
  if (new_used > line->capacity) {
    int64_t capacity = grown_capacity(new_used);
    if (capacity > LINE_LIMIT) {
      message_forced("%Out of memory");
      return FALSE;
    }
    target = line_alloc(static_cast<int32_t>(capacity));
    if (!target) return FALSE;
  }
  record_undo(UNDO_INSC, n, c);
  mark_buffer_changed(WF_EDIT);

  std::size_t tail = static_cast<std::size_t>(line->used - offset);
  if (target != line) {
    std::memcpy(target->text(), line->text(), static_cast<std::size_t>(offset));
    std::memcpy(target->text() + offset + n, line->text() + offset, tail);
    link_in_place_of(line, target);
  } else {
    std::memmove(line->text() + offset + n, line->text() + offset, tail);
  }
  target->used = static_cast<int32_t>(new_used);
  std::memset(target->text() + offset, c, static_cast<std::size_t>(n));

  // Another window's dot and every mark exactly at offset stay in front of
  // the new text; only the current window's dot moves past it.
  for_each_window([&](Window* w) {
    if (w->top_line == line) w->top_line = target;
    if (w->dot_line == line) {
      w->dot_line = target;
      if (w == current_window || w->dot_offset > offset) w->dot_offset += n;
    }
    for (int i = 0; i < NMARKS; ++i)
      if (w->mark_line[i] == line) {
        w->mark_line[i] = target;
        if (w->mark_offset[i] > offset) w->mark_offset[i] += n;
      }
  });
  if (target != line) line_release(line);
  return TRUE;
}

int insert_text(std::string_view text) {
  if (text.empty()) return TRUE;
  if (text.size() > static_cast<std::size_t>(INT32_MAX)) {
    message("%%Can not insert string");
    return FALSE;
  }
  UndoEntry* before = current_buffer->undo_list;
  record_undo(UNDO_ISTR, static_cast<int>(text.size()), 0);
  UndoEntry* entry = current_buffer->undo_list != before ? current_buffer->undo_list : nullptr;

  int saved_replaying = undo_replaying;
  undo_replaying = 1;
  int status = TRUE;
  int inserted = 0;  // characters the undo entry must delete again
  for (char ch : text) {
    // A character typed at the end of the buffer makes a new last line,
    // which brings its own line end: undo deletes that too, so that the
    // buffer ends as it did.
    bool new_last_line = ch != LINE_END && current_window->dot_line == current_buffer->header;
    status = ch == LINE_END ? split_line() : insert_chars(1, static_cast<unsigned char>(ch));
    if (status != TRUE) {
      message("%%Can not insert string");
      break;
    }
    inserted += new_last_line ? 2 : 1;
  }
  undo_replaying = saved_replaying;

  // The entry must cover exactly what went in, or undo would delete the
  // wrong text. It is still the newest unless memory ran short and it was
  // given back.
  if (entry && current_buffer->undo_list == entry) {
    if (inserted == 0)
      drop_newest_undo();
    else
      entry->count = inserted;
  }
  return status;
}

bool overwrite_keeps_tab() {
  const Line* line = current_window->dot_line;
  int32_t offset = current_window->dot_offset;
  return offset < line->used && line->byte(offset) == '\t' && hardtab > 0 &&
         dot_column(false) % hardtab != hardtab - 1;
}

int overwrite_char(int c) {
  Line* line = current_window->dot_line;
  int32_t offset = current_window->dot_offset;
  if (offset < line->used) {
    if (!overwrite_keeps_tab()) {
      int status = delete_chars(1, false);
      if (status != TRUE) return status;
    }
  }
  return insert_chars(1, c);
}

int overwrite_text(std::string_view text) {
  for (char ch : text) {
    int status = ch == LINE_END ? split_line() : overwrite_char(static_cast<unsigned char>(ch));
    if (status != TRUE) {
      message("%%Out of memory while overwriting");
      return status;
    }
  }
  return TRUE;
}

int split_line() {
  if (in_view_mode()) return refuse_in_view_mode();
  Line* line = current_window->dot_line;
  int32_t offset = current_window->dot_offset;
  Line* first = line_alloc(offset);
  if (!first) return FALSE;
  record_undo(UNDO_INSC, 1, LINE_END);
  mark_buffer_changed(WF_HARD);

  std::memcpy(first->text(), line->text(), static_cast<std::size_t>(offset));
  std::memmove(line->text(), line->text() + offset, static_cast<std::size_t>(line->used - offset));
  line->used -= offset;
  link_before(first, line);

  auto move = [&](Line*& ref, int32_t& ref_offset) {
    if (ref != line) return;
    if (ref_offset < offset)
      ref = first;
    else
      ref_offset -= offset;
  };
  for_each_window([&](Window* w) {
    if (w->top_line == line) w->top_line = first;
    move(w->dot_line, w->dot_offset);
    for (int i = 0; i < NMARKS; ++i) move(w->mark_line[i], w->mark_offset[i]);
  });
  return TRUE;
}

int delete_chars(int32_t n, bool to_kill) {
  if (in_view_mode()) return refuse_in_view_mode();
  if (n > 0) return forward_delete(n, to_kill);
  if (n < 0) return backward_delete(-int64_t{n}, to_kill);
  return TRUE;
}

int join_line() {
  if (in_view_mode()) return refuse_in_view_mode();
  Line* line = current_window->dot_line;
  Line* header = current_buffer->header;
  if (line == header) return FALSE;
  Line* next = line->fwd;
  if (next == header) {
    // Only an empty last line has something to remove: the line itself.
    if (line->used == 0) {
      record_at(0, UNDO_DELC, 1, LINE_END);
      line_free(line);
    }
    return TRUE;
  }
  // The entry stands where the line end was, whatever the dot offset.
  if (next->used <= line->capacity - line->used) {
    record_at(line->used, UNDO_DELC, 1, LINE_END);
    join_in_place(line, next);
    return TRUE;
  }
  int64_t length = int64_t{line->used} + next->used;
  if (length > LINE_LIMIT) {
    message_forced("%Out of memory");
    return FALSE;
  }
  Line* joined = line_alloc(static_cast<int32_t>(length));
  if (!joined) return FALSE;
  record_at(line->used, UNDO_DELC, 1, LINE_END);
  join_into(line, next, joined);
  return TRUE;
}

int replace_dot_line(std::string_view text) {
  current_window->dot_offset = 0;
  Line* line = current_window->dot_line;
  if (line != current_buffer->header && line->fwd == current_buffer->header) {
    // The last line's end is implicit and cannot be killed: replace the text
    // only, so that no empty line appears after it.
    if (line->used > 0) {
      int status = kill_to_end_of_line(FALSE, 1);
      if (status != TRUE) return status;
    }
    int status = insert_text(text);
    if (status != TRUE) return status;
    current_window->dot_offset = 0;
    return TRUE;
  }
  int status = kill_to_end_of_line(TRUE, 1);
  if (status != TRUE) return status;
  status = insert_text(text);
  if (status != TRUE) return status;
  status = split_line();
  if (status != TRUE) return status;
  return previous_line(TRUE, 1);
}

char* copy_dot_line(char* dest) {
  const Line* line = current_window->dot_line;
  std::size_t length = static_cast<std::size_t>(line->used);
  if (length > DOT_LINE_COPY - 1) length = DOT_LINE_COPY - 1;
  std::memcpy(dest, line->text(), length);
  dest[length] = '\0';
  return dest;
}

int append_line(Buffer* b, std::string_view text) {
  if (text.size() > static_cast<std::size_t>(LINE_LIMIT)) {
    message_forced("%Out of memory");
    return FALSE;
  }
  Line* line = line_alloc(static_cast<int32_t>(text.size()));
  if (!line) return FALSE;
  std::memcpy(line->text(), text.data(), text.size());
  link_before(line, b->header);
  if (b->dot_line == b->header) b->dot_line = line;
  return TRUE;
}

// ---- allocation -------------------------------------------------------------

namespace {

// Gives back the oldest undo entries of the buffer entered longest ago.
// false when no buffer has history left to give.
bool reclaim_one_undo() {
  for (;;) {
    Buffer* victim = oldest_undo_owner();
    if (!victim) return false;
    if (free_oldest_undos(victim)) return true;
    victim->last_used = 0;  // no history: never picked again
  }
}

constexpr std::size_t MEMORY_RESERVE = std::size_t{4} << 20;
void* memory_reserve = nullptr;

}  // namespace

void* reclaiming_alloc(std::size_t size) {
  if (size == 0) size = 1;
  for (;;) {
    if (void* p = std::malloc(size)) return p;
    if (!reclaim_one_undo()) {
      release_memory_reserve();
      return nullptr;
    }
  }
}

void* reclaiming_realloc(void* old, std::size_t size) {
  if (!old) return reclaiming_alloc(size);
  if (size == 0) size = 1;
  for (;;) {
    if (void* p = std::realloc(old, size)) return p;
    if (!reclaim_one_undo()) {
      release_memory_reserve();
      return nullptr;
    }
  }
}

void hold_memory_reserve() {
  if (memory_reserve) return;
  // volatile: the probe must really be allocated, not optimised away.
  void* volatile probe = std::malloc(2 * MEMORY_RESERVE);
  if (!probe) return;
  std::free(probe);
  memory_reserve = std::malloc(MEMORY_RESERVE);
}

bool release_memory_reserve() {
  if (!memory_reserve) return false;
  std::free(memory_reserve);
  memory_reserve = nullptr;
  return true;
}

void reclaiming_free(void* p) { std::free(p); }
