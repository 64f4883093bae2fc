// Text lines and the primitives that change text. Each primitive edits the
// current buffer at the current window's dot, then walks every window of
// every screen so that dots, marks and top lines keep pointing at the same
// characters.
#include "text/line.h"

#include <sys/mman.h>

#include <algorithm>
#include <span>

#include <cstdlib>
#include <cstring>

#include "text/buffer.h"
#include "text/columns.h"
#include "text/kept_position.h"
#include "text/kill.h"
#include "text/line_numbers.h"
#include "text/line_store.h"
#include "text/screen.h"
#include "text/services.h"
#include "text/undo.h"
#include "text/window.h"

long line_growths = 0;

namespace {

using LA = LineAccess;

constexpr int64_t LINE_LIMIT = INT32_MAX;

// Room for a line that grows: at least half as much again as it holds, so
// that a run of insertions into one line reallocates it a logarithmic
// number of times, and a multiple of 16 bytes.
int64_t grown_capacity(int64_t length, int64_t old_length) {
  int64_t room = length;
  if (old_length > 0) room = std::max(room, old_length + old_length / 2);
  room = (room + 15) & ~int64_t{15};
  return room > LINE_LIMIT ? LINE_LIMIT : room;
}

void out_of_memory() { report_forced("%Out of memory"); }

// ---- ring changes ------------------------------------------------------------
//
// They also keep the remembered line number right, so that recording a
// change never has to count lines from the top.

void link_before(Line* line, Line* before) {
  LA::join(before->prev(), line);
  LA::join(line, before);
  line_added(line);
}

void unlink(Line* line) {
  line_removing(line);
  LA::join(line->prev(), line->next());
}

// Puts replacement in line's place in the ring.
void link_in_place_of(Line* line, Line* replacement) {
  Line* before = line->prev();
  Line* after = line->next();
  LA::join(before, replacement);
  LA::join(replacement, after);
  line_replaced(line, replacement);
}

// Every reference to `from` (top lines, dots, marks of every window) goes to
// `to` with its offset unchanged.
void move_references(const Line* from, Line* to) {
  for_each_window([&](Window* w) {
    if (w->top_line == from) w->top_line = to;
    if (w->dot_line == from) w->dot_line = to;
    for (int i = 0; i < NMARKS; ++i)
      if (w->mark_line[i] == from) w->mark_line[i] = to;
  });
  KeptPosition::for_each([&](Line*& line, int32_t&) {
    if (line == from) line = to;
  });
}

// The line, in an allocation of its own with room for at least `needed`
// bytes: itself, or a copy that took its place in the ring and its
// references (a line of an arena moves out of it so, and a line that grows
// moves to room half as large again). nullptr (with "%Out of memory") when
// memory is short; the line is then unchanged.
Line* with_room(Line* line, int64_t needed) {
  if (LA::is_own(line) && needed <= LA::capacity(line)) return line;
  if (needed > LINE_LIMIT) {
    out_of_memory();
    return nullptr;
  }
  int64_t capacity = needed > line->length() ? grown_capacity(needed, line->length())
                                             : ((needed + 15) & ~int64_t{15});
  if (capacity > LINE_LIMIT) capacity = LINE_LIMIT;
  Line* grown = LA::allocate(static_cast<int32_t>(capacity), line->length());
  if (!grown) {
    out_of_memory();
    return nullptr;
  }
  ++line_growths;
  std::memcpy(LA::chars(grown), line->text(), static_cast<std::size_t>(line->length()));
  link_in_place_of(line, grown);
  move_references(line, grown);
  line_release(line);
  return grown;
}

// Removes count bytes at start from line and moves every dot and mark behind
// them down; one inside the removed span lands at start.
void remove_bytes(Line* line, int32_t start, int32_t count) {
  char* text = LA::chars(line);
  std::memmove(text + start, text + start + count,
               static_cast<std::size_t>(line->length() - start - count));
  LA::set_length(line, line->length() - count);
  auto settle = [&](int32_t& offset) {
    if (offset >= start) offset = offset - count < start ? start : offset - count;
  };
  for_each_window([&](Window* w) {
    if (w->dot_line == line) settle(w->dot_offset);
    for (int i = 0; i < NMARKS; ++i)
      if (w->mark_line[i] == line) settle(w->mark_offset[i]);
  });
  KeptPosition::for_each([&](Line*& kept, int32_t& offset) {
    if (kept == line) settle(offset);
  });
}

// Hands text[first..last] to the kill ring, walking from first towards last.
int kill_bytes(const Line* line, int32_t first, int32_t last, int direction) {
  int32_t step = first <= last ? 1 : -1;
  for (int32_t i = first;; i += step) {
    if (kill_insert_byte(direction, line->byte(i)) != TRUE) return FALSE;
    if (i == last) return TRUE;
  }
}

// Records an undo entry as if dot stood at offset of the dot line.
void record_at(int32_t offset, UndoKind kind, int count, int c, std::string_view text = {}) {
  int32_t saved = current_window->dot_offset;
  current_window->dot_offset = offset;
  record_undo(kind, count, c, text);
  current_window->dot_offset = saved;
}

// n bytes at dot: a copy of bytes, or n copies of fill when bytes is null.
// record() runs once the room is there, just before the change. At the end
// of the buffer they make a new last line. FALSE, with nothing changed or
// recorded, when memory is short or dot is beyond the header's offset 0
// ("bug: linsert").
template <typename Record>
int put_bytes(const char* bytes, int32_t n, int fill, Record&& record) {
  Line* line = current_window->dot_line;
  int32_t offset = current_window->dot_offset;
  auto copy_in = [&](char* to) {
    if (bytes)
      std::memcpy(to, bytes, static_cast<std::size_t>(n));
    else
      std::memset(to, fill, static_cast<std::size_t>(n));
  };
  if (line == current_buffer->header) {
    if (offset != 0) {
      report("bug: linsert");
      return FALSE;
    }
    Line* added = LA::allocate(static_cast<int32_t>(grown_capacity(n, 0)), n);
    if (!added) {
      out_of_memory();
      return FALSE;
    }
    record();
    copy_in(LA::chars(added));
    link_before(added, line);
    current_window->dot_line = added;
    current_window->dot_offset = n;
    // Another window whose first row showed the end of the buffer now shows
    // the new line there; its dot stays at the end.
    for_each_window([&](Window* w) {
      if (w != current_window && w->top_line == line) w->top_line = added;
    });
    return TRUE;
  }
  if (int64_t{line->length()} + n > LINE_LIMIT) {
    out_of_memory();
    return FALSE;
  }
  Line* target = with_room(line, int64_t{line->length()} + n);
  if (!target) return FALSE;
  record();
  char* text = LA::chars(target);
  std::memmove(text + offset + n, text + offset, static_cast<std::size_t>(target->length() - offset));
  copy_in(text + offset);
  LA::set_length(target, target->length() + n);
  // Another window's dot and every mark exactly at offset stay in front of
  // the new text; only the current window's dot moves past it.
  for_each_window([&](Window* w) {
    if (w->dot_line == target && (w == current_window || w->dot_offset > offset)) w->dot_offset += n;
    for (int i = 0; i < NMARKS; ++i)
      if (w->mark_line[i] == target && w->mark_offset[i] > offset) w->mark_offset[i] += n;
  });
  KeptPosition::for_each([&](Line*& kept, int32_t& kept_offset) {
    if (kept == target && kept_offset > offset) kept_offset += n;
  });
  return TRUE;
}

// Records the insertion of text (first character c, n characters) at dot as
// typing does: one INSC entry, and at the end of the buffer one for the line
// end the new last line brings.
void record_insertion(int32_t n, int c) {
  if (current_window->dot_line == current_buffer->header) record_undo(UNDO_INSC, 1, LINE_END);
  record_undo(UNDO_INSC, n, c);
}

// A piece of text without carriage returns at dot, recorded by record.
template <typename Record>
int insert_piece(std::string_view piece, Record&& record) {
  if (in_view_mode()) return refuse_in_view_mode();
  if (piece.empty()) return TRUE;
  if (piece.size() > static_cast<std::size_t>(LINE_LIMIT)) {
    out_of_memory();
    return FALSE;
  }
  if (put_bytes(piece.data(), static_cast<int32_t>(piece.size()), 0, record) != TRUE) return FALSE;
  mark_buffer_changed(WF_EDIT);
  return TRUE;
}

int forward_delete(int64_t n, bool to_kill) {
  while (n > 0) {
    Line* line = current_window->dot_line;
    int32_t offset = current_window->dot_offset;
    if (line == current_buffer->header) return FALSE;
    int64_t rest = line->length() - offset;
    int32_t chunk = static_cast<int32_t>(rest < n ? rest : n);
    if (chunk == 0) {
      // The last line's end is implicit unless the line is empty: nothing
      // there to delete.
      if (line->next() == current_buffer->header && line->length() > 0) return FALSE;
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
    line = with_room(line, line->length());
    if (!line) return FALSE;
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
  Line* previous = line->prev();
  // At the end of the buffer after a non-empty last line there is no stored
  // line end to delete: dot steps back over the implicit one, and nothing
  // changes.
  if (line == current_buffer->header && previous->length() > 0) {
    current_window->dot_line = previous;
    current_window->dot_offset = previous->length();
    current_window->redisplay |= WF_MOVE;
    return TRUE;
  }
  if (to_kill && kill_insert(KILL_BACKWARD, LINE_END) != TRUE) return FALSE;
  current_window->dot_line = previous;
  current_window->dot_offset = previous->length();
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
    if (line == current_buffer->header->next() && offset == 0) return FALSE;
    int32_t chunk = static_cast<int32_t>(offset < n ? offset : n);
    if (chunk == 0) {
      if (delete_line_start(to_kill) != TRUE) return FALSE;
      n -= 1;
      continue;
    }
    int32_t start = offset - chunk;
    if (to_kill && kill_bytes(line, offset - 1, start, KILL_BACKWARD) != TRUE) return FALSE;
    line = with_room(line, line->length());
    if (!line) return FALSE;
    record_at(start, UNDO_DSTR, chunk, 0, std::string_view(line->text() + start, chunk));
    mark_buffer_changed(WF_EDIT);
    remove_bytes(line, start, chunk);
    n -= chunk;
  }
  return TRUE;
}

// join_line once line has room for next's text: next's text is appended,
// every reference to next moves onto line, and next goes.
void join_into(Line* line, Line* next) {
  int32_t old_used = line->length();
  std::memcpy(LA::chars(line) + old_used, next->text(), static_cast<std::size_t>(next->length()));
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
  KeptPosition::for_each([&](Line*& kept, int32_t& offset) {
    if (kept == next) {
      kept = line;
      offset += old_used;
    }
  });
  LA::set_length(line, old_used + next->length());
  unlink(next);
  line_release(next);
}

// The text of a string up to its next carriage return.
std::string_view first_piece(std::string_view text) {
  std::size_t end = text.find(LINE_END);
  return end == std::string_view::npos ? text : text.substr(0, end);
}

// Where the first line break in text is (its size when there is none):
// the first carriage return that byte_returns, the ascending offsets of the
// carriage returns that are bytes of their line counted from `at` before
// text, does not name. The offsets passed are dropped from byte_returns.
std::size_t line_break_in(std::string_view text, std::size_t at, std::span<const std::size_t>& byte_returns) {
  for (std::size_t from = 0;;) {
    std::size_t cr = text.find(LINE_END, from);
    if (cr == std::string_view::npos) return text.size();
    while (!byte_returns.empty() && byte_returns.front() < at + cr) byte_returns = byte_returns.subspan(1);
    if (byte_returns.empty() || byte_returns.front() != at + cr) return cr;
    byte_returns = byte_returns.subspan(1);
    from = cr + 1;
  }
}

}  // namespace

Line* line_alloc(int32_t length) {
  if (length < 0) length = 0;
  Line* line = LA::allocate(length, length);
  if (!line) out_of_memory();
  return line;
}

void line_release(Line* line) {
  line_released(line);
  LA::free(line);
}

void line_free(Line* line) {
  Line* next = line->next();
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
  KeptPosition::for_each([&](Line*& kept, int32_t& offset) {
    if (kept == line) {
      kept = next;
      offset = 0;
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

// ---- changing text -------------------------------------------------------------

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
  if (put_bytes(nullptr, n, c, [&] { record_insertion(n, c); }) != TRUE) return FALSE;
  mark_buffer_changed(WF_EDIT);
  return TRUE;
}

int insert_text(std::string_view text) {
  int64_t done = 0;
  return insert_text(text, done);
}

int insert_text(std::string_view text, int64_t& done) { return insert_text(text, done, {}); }

int insert_text(std::string_view text, int64_t& done, std::span<const std::size_t> byte_returns) {
  done = 0;
  if (text.empty()) return TRUE;
  if (text.size() > static_cast<std::size_t>(INT32_MAX)) {
    report("%Can not insert string");
    return FALSE;
  }
  UndoEntry* before = current_buffer->undo_list;
  record_undo(UNDO_ISTR, static_cast<int>(text.size()), 0);
  UndoEntry* entry = current_buffer->undo_list != before ? current_buffer->undo_list : nullptr;

  int saved_replaying = undo_replaying;
  undo_replaying = 1;
  int status = TRUE;
  int64_t inserted = 0;  // characters the undo entry must delete again
  std::size_t at = 0;     // where text now starts in the text given
  while (!text.empty()) {
    std::string_view piece = text.substr(0, line_break_in(text, at, byte_returns));
    if (!piece.empty()) {
      // Text typed at the end of the buffer makes a new last line, which
      // brings its own line end: undo deletes that too, so that the buffer
      // ends as it did.
      bool new_last_line = current_window->dot_line == current_buffer->header;
      status = insert_piece(piece, [] {});
      if (status != TRUE) break;
      inserted += static_cast<int64_t>(piece.size()) + (new_last_line ? 1 : 0);
      done += static_cast<int64_t>(piece.size());
      text.remove_prefix(piece.size());
      at += piece.size();
    }
    if (text.empty()) break;
    status = split_line();
    if (status != TRUE) break;
    ++inserted;
    ++done;
    text.remove_prefix(1);
    ++at;
  }
  if (status != TRUE) report("%Can not insert string");
  undo_replaying = saved_replaying;

  // The entry must cover exactly what went in, or undo would delete the
  // wrong text. It is still the newest unless memory ran short and it was
  // given back.
  if (entry && current_buffer->undo_list == entry) {
    if (inserted == 0)
      drop_newest_undo();
    else
      entry->count = inserted > INT32_MAX ? INT32_MAX : static_cast<int>(inserted);
  }
  return status;
}

int insert_line_bytes(std::string_view text) {
  // At the end of the buffer the text makes a new last line, whose line end
  // undo deletes too.
  int count = static_cast<int>(std::min<std::size_t>(text.size(), INT32_MAX - 1)) +
              (current_window->dot_line == current_buffer->header ? 1 : 0);
  return insert_piece(text, [count] { record_undo(UNDO_ISTR, count, 0); });
}

bool overwrite_keeps_tab() {
  const Line* line = current_window->dot_line;
  int32_t offset = current_window->dot_offset;
  return offset < line->length() && line->byte(offset) == '\t' && hardtab > 0 &&
         dot_column(false) % hardtab != hardtab - 1;
}

namespace {

// Bytes of the character at dot (1 in byte mode); the dot is before the end
// of its line.
int32_t dot_character_bytes() {
  return char_length(current_window->dot_line->view(), current_window->dot_offset);
}

// overwrite_char with a character of one or more bytes.
int overwrite_character(std::string_view character) {
  const Line* line = current_window->dot_line;
  if (current_window->dot_offset < line->length() && !overwrite_keeps_tab()) {
    int status = delete_chars(dot_character_bytes(), false);
    if (status != TRUE) return status;
  }
  if (character.size() == 1) return insert_chars(1, static_cast<unsigned char>(character[0]));
  auto record = [&] {
    record_insertion(static_cast<int32_t>(character.size()), static_cast<unsigned char>(character[0]));
  };
  return insert_piece(character, record);
}

// In UTF-8 mode the run of characters under dot that as many characters of
// piece replace: its bytes in the line (at most available) and the bytes
// of piece that replace it.
void matching_characters(std::string_view text, int32_t offset, int64_t available, std::string_view piece,
                         int64_t& line_bytes, std::size_t& piece_bytes) {
  line_bytes = 0;
  piece_bytes = 0;
  while (line_bytes < available && piece_bytes < piece.size()) {
    line_bytes += char_length(text, offset + static_cast<int32_t>(line_bytes));
    piece_bytes += static_cast<std::size_t>(char_length(piece, static_cast<int32_t>(piece_bytes)));
  }
  if (line_bytes > available) line_bytes = available;
}

}  // namespace

int overwrite_char(int c) {
  const char character = static_cast<char>(c);
  return overwrite_character(std::string_view(&character, 1));
}

namespace {

// Overwrites with a piece of text that holds no carriage return: the run of
// characters under dot up to the next tab is replaced in one step, a tab is
// typed over by the one-character rule, and what is left at the end of the
// line is inserted in one step.
int overwrite_piece(std::string_view piece) {
  while (!piece.empty()) {
    const Line* line = current_window->dot_line;
    int32_t offset = current_window->dot_offset;
    int32_t available = line == current_buffer->header ? 0 : line->length() - offset;
    if (available == 0) {
      auto record = [&] {
        record_insertion(static_cast<int32_t>(piece.size()), static_cast<unsigned char>(piece[0]));
      };
      return insert_piece(piece, record);
    }
    if (line->byte(offset) == '\t') {
      const auto first = static_cast<std::size_t>(char_length(piece, 0));
      int status = overwrite_character(piece.substr(0, first));
      if (status != TRUE) return status;
      piece.remove_prefix(first);
      continue;
    }
    const char* tab = static_cast<const char*>(
        std::memchr(line->text() + offset, '\t', static_cast<std::size_t>(available)));
    int64_t run = tab ? tab - (line->text() + offset) : available;
    std::size_t replacing = 0;
    if (utf8) {
      // Characters replace characters, whatever their lengths in bytes.
      matching_characters(line->view(), offset, run, piece, run, replacing);
    } else {
      if (run > static_cast<int64_t>(piece.size())) run = static_cast<int64_t>(piece.size());
      replacing = static_cast<std::size_t>(run);
    }
    int status = delete_chars(static_cast<int32_t>(run), false);
    if (status != TRUE) return status;
    std::string_view part = piece.substr(0, replacing);
    auto record = [&] {
      record_insertion(static_cast<int32_t>(part.size()), static_cast<unsigned char>(part[0]));
    };
    status = insert_piece(part, record);
    if (status != TRUE) return status;
    piece.remove_prefix(part.size());
  }
  return TRUE;
}

}  // namespace

int overwrite_text(std::string_view text) {
  while (!text.empty()) {
    std::string_view piece = first_piece(text);
    int status = piece.empty() ? TRUE : overwrite_piece(piece);
    text.remove_prefix(piece.size());
    if (status == TRUE && !text.empty()) {
      status = split_line();
      text.remove_prefix(1);
    }
    if (status != TRUE) {
      report("%Out of memory while overwriting");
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
  // The second half stays in the line's record, which must be its own.
  if (line != current_buffer->header) {
    line = with_room(line, line->length());
    if (!line) {
      line_release(first);
      return FALSE;
    }
  }
  record_undo(UNDO_INSC, 1, LINE_END);
  mark_buffer_changed(WF_HARD);

  char* text = LA::chars(line);
  std::memcpy(LA::chars(first), text, static_cast<std::size_t>(offset));
  std::memmove(text, text + offset, static_cast<std::size_t>(line->length() - offset));
  LA::set_length(line, line->length() - offset);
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
  KeptPosition::for_each(move);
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
  Line* next = line->next();
  if (next == header) {
    // Only an empty last line has something to remove: the line itself.
    if (line->length() == 0) {
      record_at(0, UNDO_DELC, 1, LINE_END);
      line_free(line);
    }
    return TRUE;
  }
  int64_t length = int64_t{line->length()} + next->length();
  if (length > LINE_LIMIT) {
    out_of_memory();
    return FALSE;
  }
  // A join makes the line exactly as long as both (a line that had room
  // keeps it).
  if (length > LA::capacity(line) || !LA::is_own(line)) {
    Line* joined = LA::allocate(static_cast<int32_t>(length), line->length());
    if (!joined) {
      out_of_memory();
      return FALSE;
    }
    std::memcpy(LA::chars(joined), line->text(), static_cast<std::size_t>(line->length()));
    link_in_place_of(line, joined);
    move_references(line, joined);
    line_release(line);
    line = joined;
  }
  // The entry stands where the line end was, whatever the dot offset.
  record_at(line->length(), UNDO_DELC, 1, LINE_END);
  join_into(line, next);
  return TRUE;
}

int replace_char(int c) {
  if (in_view_mode()) return refuse_in_view_mode();
  Line* line = current_window->dot_line;
  int32_t offset = current_window->dot_offset;
  if (line == current_buffer->header || offset >= line->length()) return FALSE;
  record_undo(UNDO_REPC, 1, line->byte(offset));
  LA::chars(line)[offset] = static_cast<char>(c);
  return TRUE;
}

int replace_dot_line(std::string_view text) {
  current_window->dot_offset = 0;
  Line* line = current_window->dot_line;
  if (line != current_buffer->header && line->next() == current_buffer->header) {
    // The last line's end is implicit and cannot be killed: replace the text
    // only, so that no empty line appears after it.
    if (line->length() > 0) {
      begin_kill();
      record_undo(UNDO_CPOS, 0, 0);
      int status = delete_chars(line->length(), true);
      if (status != TRUE) return status;
    }
    int status = insert_text(text);
    if (status != TRUE) return status;
    current_window->dot_offset = 0;
    return TRUE;
  }
  // The line's text and its line end go into the kill ring, the new text
  // and a line end come in, and dot goes back up onto the new line.
  begin_kill();
  record_undo(UNDO_CPOS, 0, 0);
  int status = delete_chars(line->length() + 1, true);
  if (status != TRUE) return status;
  status = insert_text(text);
  if (status != TRUE) return status;
  status = split_line();
  if (status != TRUE) return status;
  current_window->dot_line = current_window->dot_line->prev();
  current_window->dot_offset = 0;
  current_window->redisplay |= WF_MOVE;
  return TRUE;
}

char* copy_dot_line(char* dest) {
  const Line* line = current_window->dot_line;
  std::size_t length = static_cast<std::size_t>(line->length());
  if (length > DOT_LINE_COPY - 1) length = DOT_LINE_COPY - 1;
  std::memcpy(dest, line->text(), length);
  dest[length] = '\0';
  return dest;
}

int append_line(Buffer* b, std::string_view text) {
  if (text.size() > static_cast<std::size_t>(LINE_LIMIT)) {
    out_of_memory();
    return FALSE;
  }
  Line* line = line_alloc(static_cast<int32_t>(text.size()));
  if (!line) return FALSE;
  std::memcpy(LA::chars(line), text.data(), text.size());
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

// The reserve, and the probe taken before it, are mapped from the system
// rather than taken from the C library's heap. Releasing the reserve then
// gives its address space back for every kind of allocation (line arenas
// are mapped too, see line_store.cpp), and the probe leaves the library's
// own thresholds alone: freeing a large block it had mapped makes it keep
// blocks up to that size on its heap ever after, where memory freed stays
// with the process.
constexpr std::size_t MEMORY_RESERVE = std::size_t{4} << 20;
void* memory_reserve = nullptr;

}  // namespace

bool give_back_memory() {
  if (reclaim_one_undo()) return true;
  release_memory_reserve();
  return false;
}

void* reclaiming_alloc(std::size_t size) {
  if (size == 0) size = 1;
  for (;;) {
    if (void* p = std::malloc(size)) return p;
    if (!give_back_memory()) return nullptr;
  }
}

void* reclaiming_realloc(void* old, std::size_t size) {
  if (!old) return reclaiming_alloc(size);
  if (size == 0) size = 1;
  for (;;) {
    if (void* p = std::realloc(old, size)) return p;
    if (!give_back_memory()) return nullptr;
  }
}

void hold_memory_reserve() {
  if (memory_reserve) return;
  void* probe = map_anonymous(2 * MEMORY_RESERVE);
  if (!probe) return;
  munmap(probe, 2 * MEMORY_RESERVE);
  memory_reserve = map_anonymous(MEMORY_RESERVE);
}

bool release_memory_reserve() {
  if (!memory_reserve) return false;
  munmap(memory_reserve, MEMORY_RESERVE);
  memory_reserve = nullptr;
  return true;
}

void reclaiming_free(void* p) { std::free(p); }
