// The scan driver and the skip scan of literal text.
#include "search/scan.h"

#include <array>
#include <cstring>
#include <new>
#include <string>

#include "core/input.h"
#include "display/message.h"
#include "search/search_state.h"
#include "text/buffer.h"
#include "text/line.h"
#include "text/status.h"
#include "text/window.h"

Position match_start;
int64_t match_length = 0;

bool scan_abort_requested(int steps) { return abort_requested(steps); }

// ---- the skip scan ---------------------------------------------------------------

namespace {

// A position with its line's text and length at hand: the skip scan moves by
// whole table distances, mostly within one line, at the cost of an addition
// and a comparison.
struct Cursor {
  const Line* header;
  Line* line;
  const unsigned char* text;
  int32_t length;
  int64_t offset;

  explicit Cursor(const Position& p) : header(search_buffer()->header), offset(p.offset) { load(p.line); }
  void load(Line* l) {
    line = l;
    text = reinterpret_cast<const unsigned char*>(l->text());
    length = l->length();
  }
  Position position() const { return {line, static_cast<int32_t>(offset)}; }
  // The character after the position (a line end at the end of a line).
  int peek() const { return offset < length ? text[offset] : LINE_END; }
  // An offset moved past the line's end taken on to the lines after it;
  // false when it would pass the end of the last line.
  bool settle() {
    while (offset > length) {
      Line* next = line->next();
      if (next == header) return false;
      offset -= int64_t{length} + 1;
      load(next);
    }
    return true;
  }
  // Back by j characters; false when that would pass the start of the first
  // line.
  bool backward(int64_t j) {
    offset -= j;
    while (offset < 0) {
      Line* before = line->prev();
      if (before == header) return false;
      load(before);
      offset += int64_t{length} + 1;
    }
    return true;
  }
};

// From q, in reverse: back by j + 1, then by the table's distance for the
// character after q, until that distance is 0; the character after q can
// then begin a candidate (the reversed pattern's last character).
bool skip_reverse(Position& q, int64_t j, const SkipTable& t) {
  Cursor c(q);
  if (!c.backward(j + 1)) return false;
  int steps = 0;
  for (;;) {
    int64_t distance = t.skip[static_cast<std::size_t>(c.peek())];
    if (distance == 0) break;
    if (!c.backward(distance)) return false;
    if (++steps == ABORT_POLL_STEPS) {
      if (scan_abort_requested(steps)) return false;
      steps = 0;
    }
  }
  scan_abort_requested(steps);
  q = c.position();
  return true;
}

// The skip scan forward, in one loop over the bytes of the lines: from the
// cursor, move by j (first last_index), then by the table's distance for the
// byte there, until that distance is 0; the byte there can end a candidate,
// which is compared where it lies when it is within one line, through the
// stream when it crosses a line end. After a candidate that fails the scan
// goes on from its start by restart_shift, which is from its last character
// by restart_shift - last_index. Nothing passes the end of the last line.
bool skip_forward(Position& pos, const SkipTable& t, const std::array<unsigned char, 256>& same, bool by_characters) {
  const int64_t last = t.last_index;
  const auto* pattern = reinterpret_cast<const unsigned char*>(t.text.data());
  Cursor c(pos);
  int64_t j = last;
  int steps = 0;
  for (;;) {
    while (j != 0) {
      c.offset += j;
      if (c.offset > c.length && !c.settle()) return false;
      j = t.skip[static_cast<std::size_t>(c.peek())];
      if (++steps == ABORT_POLL_STEPS) {
        if (scan_abort_requested(steps)) return false;
        steps = 0;
      }
    }
    // The character at the cursor can end a candidate.
    const int64_t start = c.offset - last;
    if (!by_characters && start >= 0 && c.offset < c.length) {
      const unsigned char* text = c.text + start;
      int64_t k = 0;
      while (k <= last && same[text[k]] == same[pattern[k]]) ++k;
      if (k > last) {
        match_start = {c.line, static_cast<int32_t>(start)};
        pos = {c.line, static_cast<int32_t>(c.offset + 1)};
        match_length = last + 1;
        scan_abort_requested(steps);
        return true;
      }
    } else {
      Position begin = c.position();
      move_position(begin, -last);
      Position beyond = begin;
      if (compare_literal(beyond, FORWARD, t.text)) {
        match_start = begin;
        pos = beyond;
        match_length = last + 1;
        scan_abort_requested(steps);
        return true;
      }
    }
    j = t.restart_shift - last;
  }
}


// Forward, when one character of the pattern (the anchor, at index k) can
// only be one byte: the candidates are the places of that byte, found by
// memchr a line at a time, in order, so the first one that compares is the
// first match, as with the skip scan. A digit or a punctuation mark in a
// pattern is rare in most text and makes this many times faster.
bool anchored_forward(Position& pos, const SkipTable& t, const std::array<unsigned char, 256>& same, int64_t k,
                      bool by_characters) {
  const int64_t last = t.last_index;
  const auto* pattern = reinterpret_cast<const unsigned char*>(t.text.data());
  const int anchor = pattern[k];
  Cursor c(pos);
  c.offset += k;
  if (c.offset > c.length && !c.settle()) return false;
  int64_t steps = 0;
  for (;;) {
    if (c.offset < c.length) {
      const auto* from = c.text + c.offset;
      const auto* hit = static_cast<const unsigned char*>(std::memchr(from, anchor, static_cast<std::size_t>(c.length - c.offset)));
      int64_t at = hit ? hit - c.text : c.length;
      steps += at - c.offset;
      c.offset = at;
    }
    if (c.offset >= c.length) {
      // No anchor in the rest of the line: on to the next one.
      c.offset = int64_t{c.length} + 1;
      steps += 1;
      if (!c.settle()) return false;
      if (steps >= ABORT_POLL_STEPS) {
        if (scan_abort_requested(static_cast<int>(steps))) return false;
        steps = 0;
      }
      continue;
    }
    // A candidate from start to start + last.
    const int64_t start = c.offset - k;
    if (!by_characters && start >= 0 && start + last < c.length) {
      const unsigned char* text = c.text + start;
      int64_t i = 0;
      while (i <= last && same[text[i]] == same[pattern[i]]) ++i;
      if (i > last) {
        match_start = {c.line, static_cast<int32_t>(start)};
        pos = {c.line, static_cast<int32_t>(start + last + 1)};
        match_length = last + 1;
        scan_abort_requested(static_cast<int>(steps));
        return true;
      }
    } else {
      Position begin = c.position();
      if (move_position(begin, -k)) {
        Position beyond = begin;
        if (compare_literal(beyond, FORWARD, t.text)) {
          match_start = begin;
          pos = beyond;
          match_length = last + 1;
          scan_abort_requested(static_cast<int>(steps));
          return true;
        }
      }
    }
    ++c.offset;
    if (steps >= ABORT_POLL_STEPS) {
      if (scan_abort_requested(static_cast<int>(steps))) return false;
      steps = 0;
    }
  }
}

// The anchor of a pattern: the index of a character that only one byte
// compares equal to (not a line end), a character other than a letter
// before a letter (letters are common), the last such; -1 when there is
// none (outside EXACT mode, a pattern of letters and line ends). With
// by_characters no byte of a multibyte letter is one: its other case has
// other bytes.
int64_t anchor_of(const SkipTable& t, const std::array<unsigned char, 256>& same, bool by_characters) {
  int64_t best = -1;
  bool best_is_letter = true;
  for (int64_t k = 0; k <= t.last_index; ++k) {
    const unsigned char p = static_cast<unsigned char>(t.text[static_cast<std::size_t>(k)]);
    if (p == LINE_END) continue;
    if (by_characters && t.cased_letter[static_cast<std::size_t>(k)]) continue;
    int bytes = 0;
    for (int c = 0; c < 256 && bytes < 2; ++c) bytes += same[static_cast<std::size_t>(c)] == same[p];
    if (bytes != 1) continue;
    const bool letter = is_letter(p);
    if (best < 0 || best_is_letter || !letter) {
      best = k;
      best_is_letter = letter;
    }
  }
  return best;
}

bool find_literal_forward(Position& pos, const SkipTable& t) {
  std::array<unsigned char, 256> same{};
  const bool fold_case = ignoring_case();
  for (int c = 0; c < 256; ++c) same[static_cast<std::size_t>(c)] = static_cast<unsigned char>(fold_case ? fold(c) : c);
  // Multibyte letters of another case are compared as whole characters.
  const bool by_characters = fold_case && t.has_cased_letter;
  const int64_t k = anchor_of(t, same, by_characters);
  return k >= 0 ? anchored_forward(pos, t, same, k, by_characters) : skip_forward(pos, t, same, by_characters);
}

// From pos, the next candidate of the table's text that compares equal:
// match_start at its scan-start end (forward its start, in reverse its
// end), pos beyond it. false when there is none before the buffer's edge.
bool find_literal(Position& pos, const SkipTable& t, Direction d) {
  if (t.utf8_mode != utf8) {
    // The text mode changed since the table was built: its entries may
    // miss the case forms of multibyte letters.
    SkipTable now;
    build_skip_table(t.text, now, t.reversed);
    return find_literal(pos, now, d);
  }
  if (d == FORWARD) return find_literal_forward(pos, t);
  Position q = pos;
  if (!skip_reverse(q, t.last_index, t)) return false;
  for (;;) {
    // The candidate's end where the comparison starts.
    Position start = q;
    move_position(start, int64_t{t.last_index} + 1);
    match_start = start;
    Position beyond = start;
    if (compare_literal(beyond, REVERSE, t.text)) {
      match_length = static_cast<int64_t>(t.text.size());
      pos = beyond;
      return true;
    }
    q = start;
    if (!skip_reverse(q, t.restart_shift, t)) return false;
  }
}

void set_mark(int mark, const Position& p) {
  current_window->mark_line[static_cast<std::size_t>(mark)] = p.line;
  current_window->mark_offset[static_cast<std::size_t>(mark)] = p.offset;
}

bool is_compiled_list(const ElementList& list) { return &list == &forward_compiled || &list == &reverse_compiled; }

}  // namespace

int save_match_strings(bool groups) {
  try {
    set_match_text(stream_text(match_start, match_length));
  } catch (const std::bad_alloc&) {
    message("%%Out of memory");
    return ABORT;
  }
  if (groups && !record_group_texts()) return ABORT;
  return TRUE;
}

int scan_for_match(const ElementList& list, Direction d, bool point_at_end, int n, bool skip_empty_at_point) {
  if (list_is_empty(list)) return FALSE;
  match_aborted = false;
  const bool far_end = (d == REVERSE) != point_at_end;
  const PatternElement* rest = list.data();
  const SkipTable* table = nullptr;
  if (rest->type() == PE_SKIP_TABLE) {
    table = rest->table;
    ++rest;
    if (!table || table->last_index < 0) return FALSE;
  }
  auto stopped = [] { return match_aborted || abort_requested(0) ? ABORT : FALSE; };

  const Position point = dot_position();
  const Buffer* b = search_buffer();
  // Nothing is found forward from the end of the buffer, or in reverse from
  // the start of the first line. Otherwise every position up to the edge
  // is tried, the edge itself included: an empty match ends a forward scan
  // at the end of the last line ($ on the last line) and a reverse one at
  // the start of the first (^ on the first line).
  if (d == FORWARD ? at_end(point, b) : at_start(point, b)) return FALSE;
  Position pos = point;
  while (d == REVERSE || !at_end(pos, b)) {
    match_start = pos;
    match_length = 0;
    if (table && !find_literal(pos, *table, d)) return stopped();
    Position far = pos;
    int64_t length = match_length;
    bool matched = match_elements(rest, d, far, length);
    if (match_aborted || abort_requested(0)) return ABORT;
    if (matched && skip_empty_at_point && length == 0 && match_start == point) matched = false;
    // In UTF-8 mode a match never ends inside a character.
    if (matched && utf8 && !(on_character_boundary(match_start) && on_character_boundary(far))) matched = false;
    if (matched) {
      match_length = length;
      set_mark(10, match_start);
      set_mark(11, far);
      current_window->redisplay |= WF_MOVE;
      move_dot_to(far_end ? far : match_start);
      if (d == REVERSE) match_start = far;
      if (save_match_strings(is_compiled_list(list)) != TRUE) return ABORT;
      if (n <= 1) return TRUE;
      --n;
      pos = far;
    } else {
      pos = match_start;
    }
    if (!step_character(pos, d)) break;
    if (!table && scan_abort_requested(1)) return ABORT;
  }
  return FALSE;
}
