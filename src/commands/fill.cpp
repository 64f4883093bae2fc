// Word wrap, paragraph filling and paragraph killing.
#include "commands/fill.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "commands/edit.h"
#include "commands/motion.h"
#include "commands/region.h"
#include "commands/words.h"
#include "core/editor.h"
#include "core/input.h"
#include "display/message.h"
#include "text/buffer.h"
#include "text/columns.h"
#include "text/line.h"
#include "text/position.h"
#include "text/screen_walk.h"
#include "text/undo.h"
#include "text/window.h"

namespace {

// Tab stops of break_text, whatever $hardtab says.
constexpr int FILL_TAB = 8;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Puts dot on (line, offset).
void put_dot(Line* line, int32_t offset) { move_dot_to({line, offset}); }

// After a command that rewrote lines, the window shows them from column 0.
void reset_horizontal_scroll() {
  Window* w = current_window;
  if (w->first_column == 0) return;
  w->first_column = 0;
  w->redisplay |= WF_MOVE | WF_HARD | WF_MODE;
}

int delete_forward(int64_t count) {
  while (count > 0) {
    int32_t step = count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
    int status = delete_chars(step, false);
    if (status != TRUE) return status;
    count -= step;
  }
  return TRUE;
}

// A reference into the text held by a window: its dot, a mark or its top
// line (whose offset is the line start). pos is its character offset from
// the start of the paragraph, or -1 when it lies outside.
struct TextRef {
  Line** line;
  int32_t* offset;  // nullptr for a top line
  int64_t pos = -1;
};

// The paragraph being filled: its lines' text with the line ends as
// carriage returns, the same text refilled, and the number of its lines.
struct Paragraph {
  std::string old_text;
  std::string filled;
  int64_t lines = 0;
  bool inner_return = false;  // a line holds a carriage return byte
};

// Every window reference into the current buffer's text, keyed by line.
std::unordered_map<const Line*, std::vector<TextRef*>> refs_by_line(std::vector<TextRef>& refs) {
  for_each_window([&](Window* w) {
    if (w->shown_buffer != current_buffer) return;
    refs.push_back({&w->top_line, nullptr});
    refs.push_back({&w->dot_line, &w->dot_offset});
    for (int i = 0; i < NMARKS; ++i)
      if (w->mark_line[i]) refs.push_back({&w->mark_line[i], &w->mark_offset[i]});
  });
  std::unordered_map<const Line*, std::vector<TextRef*>> by_line;
  for (TextRef& r : refs) by_line[*r.line].push_back(&r);
  return by_line;
}

// Reads the lines first to last into p and gives the references on them
// their positions. FALSE when last does not follow first in the buffer,
// ABORT when the abort key stopped the reading.
int read_paragraph(Line* first, Line* last, Paragraph& p, std::vector<TextRef>& refs) {
  auto by_line = refs_by_line(refs);
  int64_t start = 0;
  for (Line* line = first;; line = line->next()) {
    if (line == current_buffer->header) return FALSE;
    if (line != first && abort_requested(line->length() + 1)) return ABORT;
    std::string_view text = line->view();
    if (auto found = by_line.find(line); found != by_line.end())
      for (TextRef* r : found->second) r->pos = start + (r->offset ? *r->offset : 0);
    if (text.find(LINE_END) != std::string_view::npos) p.inner_return = true;
    if (line != first) {
      p.old_text += LINE_END;
      p.filled += ' ';
    }
    p.old_text += text;
    p.filled += text;
    ++p.lines;
    start += static_cast<int64_t>(text.size()) + 1;
    if (line == last) return TRUE;
  }
}

// Puts every reference that was in the paragraph on the same character of
// the refilled text, which starts at first.
void relocate(std::vector<TextRef>& refs, Line* first) {
  std::vector<TextRef*> inside;
  for (TextRef& r : refs)
    if (r.pos >= 0) inside.push_back(&r);
  std::sort(inside.begin(), inside.end(), [](const TextRef* a, const TextRef* b) { return a->pos < b->pos; });
  Line* line = first;
  int64_t line_start = 0;
  for (TextRef* r : inside) {
    while (r->pos > line_start + line->length() && line->next() != current_buffer->header) {
      line_start += int64_t{line->length()} + 1;
      line = line->next();
    }
    *r->line = line;
    if (r->offset) *r->offset = static_cast<int32_t>(std::min<int64_t>(r->pos - line_start, line->length()));
  }
  for_each_window([&](Window* w) {
    if (w->shown_buffer == current_buffer) w->redisplay |= WF_MOVE | WF_HARD;
  });
}

// Moves line back by count lines (a count wider than an int in steps).
Line* lines_back(Line* line, int64_t count) {
  while (count > 0) {
    int step = count > INT_MAX ? INT_MAX : static_cast<int>(count);
    line = line_forward(current_buffer, line, -step);
    count -= step;
  }
  return line;
}

// Replaces the paragraph's p.lines lines, the last of which is last, by the
// refilled text. The new text goes in after the old, and only then is the
// old deleted, so that a failure part-way loses nothing; both go through
// the primitives, so undo takes the fill back in one step. Returns the
// first line of the new text, or nullptr on failure.
Line* replace_paragraph(Line* last, const Paragraph& p, int& status) {
  put_dot(last, last->length());
  status = split_line();  // the refilled text goes on a line of its own
  if (status != TRUE) return nullptr;
  status = insert_text(p.filled);
  if (status != TRUE) return nullptr;
  const int64_t new_lines = std::count(p.filled.begin(), p.filled.end(), LINE_END) + 1;
  Line* new_first = lines_back(current_window->dot_line, new_lines - 1);
  put_dot(lines_back(new_first, p.lines), 0);
  // The old text and the line end that split it from the new.
  status = delete_forward(static_cast<int64_t>(p.old_text.size()) + 1);
  if (status != TRUE) return nullptr;
  return current_window->dot_line;
}

}  // namespace

void break_text(std::string& text, int fill_column) {
  long long column = 0;
  std::size_t word = 0;      // where the word being scanned starts
  bool line_has_word = false;  // the line so far holds something but blanks
  bool word_before = false;  // ... before the word being scanned
  for (std::size_t i = 0; i < text.size();) {
    char c = text[i];
    if (is_blank(c) || c == LINE_END) {
      column = c == ' ' ? column + 1 : c == '\t' ? (column / FILL_TAB + 1) * FILL_TAB : 0;
      // The blank that passes the fill column becomes the line break,
      // unless only blanks stand before it on the line.
      if (c == LINE_END || (column > fill_column && line_has_word)) {
        text[i] = LINE_END;
        column = 0;
        line_has_word = false;
      }
      word = i + 1;
      word_before = line_has_word;
      ++i;
      continue;
    }
    // A character counts one column; in UTF-8 mode a whole character
    // counts its display width.
    const CharStep step = utf8 ? char_step(std::string_view(text).substr(i), 0, column) : CharStep{1, 1};
    column += step.width;
    if (column > fill_column && word_before) {
      // The word does not fit after the text before it: the blank in front
      // of it becomes the line break and the word is counted again there.
      text[word - 1] = LINE_END;
      column = 0;
      line_has_word = word_before = false;
      i = word;
      continue;
    }
    line_has_word = true;
    i += static_cast<std::size_t>(step.length);
  }
}

int wrap_word(int, int) {
  if (in_view_mode()) return refuse_in_view_mode();
  Window* w = current_window;
  // At the start of a line no word stands before dot on it.
  if (w->dot_line == current_buffer->header || w->dot_offset == 0) return FALSE;
  backward_character(FALSE, 1);
  int length = 0;
  while (!is_blank(static_cast<char>(w->dot_line->byte(w->dot_offset)))) {
    bool at_line_start = w->dot_offset == 0;
    if (!at_line_start) {
      backward_character(FALSE, 1);
      ++length;
      at_line_start = w->dot_offset == 0;
    }
    if (at_line_start) {
      // No blank before the word: the line breaks at its end instead.
      end_of_line(FALSE, 1);
      return split_line();
    }
  }
  // The blank just before the word becomes the line break; blanks before
  // it stay. The break goes in after the blank and the blank goes after
  // that, so that another window's dot or mark on the blank ends on the
  // line break.
  forward_character(FALSE, 1);
  int status = split_line();
  if (status != TRUE) return status;
  backward_character(FALSE, 1);
  status = delete_chars(-1, false);
  if (status != TRUE) return status;
  status = forward_character(FALSE, length + 1);
  if (status != TRUE) return status;
  reset_horizontal_scroll();
  return TRUE;
}

int fill_paragraph(int, int) {
  if (in_view_mode()) return refuse_in_view_mode();
  if (fillcol <= 0) {
    message("No fill column set");
    return FALSE;
  }
  Window* w = current_window;
  Line* const dot_line = w->dot_line;
  const int32_t dot_offset = w->dot_offset;
  next_paragraph(FALSE, 1);
  Line* last = w->dot_line;
  previous_paragraph(FALSE, 1);
  Line* first = w->dot_line;
  const bool found = in_word();
  // Every reference is read where it was before the paragraph was looked for.
  put_dot(dot_line, dot_offset);
  if (!found) return TRUE;  // no word in the buffer: nothing to fill

  std::vector<TextRef> refs;
  Paragraph p;
  try {
    // The text changes only after the whole paragraph is read: the abort
    // key stops the reading, never the change.
    int status = read_paragraph(first, last, p, refs);
    if (status != TRUE) return status == ABORT ? ABORT : TRUE;
    break_text(p.filled, fillcol);
  } catch (const std::bad_alloc&) {
    message_forced("%Out of memory");
    return FALSE;
  }
  // The dot's reference is the second of its window.
  const TextRef* dot_ref = nullptr;
  for (const TextRef& r : refs)
    if (r.line == &w->dot_line) dot_ref = &r;
  const bool dot_inside = dot_ref && dot_ref->pos >= 0;

  // The line after the paragraph is not touched by the fill.
  Line* const after = last->next();
  int status = TRUE;
  if (p.filled != p.old_text || p.inner_return) {
    record_undo(UNDO_CPOS, 0, 0);  // undo puts dot back where it was
    Line* new_first = replace_paragraph(last, p, status);
    if (!new_first) return status;
    relocate(refs, new_first);
  }
  // Dot outside the paragraph ends at the start of the line after it.
  if (!dot_inside) put_dot(after, 0);
  reset_horizontal_scroll();
  return status;
}

int kill_paragraph(int, int n) {
  if (in_view_mode()) return refuse_in_view_mode();
  Window* w = current_window;
  Line* const header = current_buffer->header;
  for (int i = 0; i < n; ++i) {
    if (i > 0 && abort_requested()) return ABORT;
    next_paragraph(FALSE, 1);
    Line* last = w->dot_line;
    w->mark_line[0] = w->dot_line;
    w->mark_offset[0] = w->dot_offset;
    previous_paragraph(FALSE, 1);
    if (!in_word()) return TRUE;  // no paragraph left
    w->dot_offset = 0;
    // The paragraph's line end goes with it, and the line end of an empty
    // line after it; neither when it is the implicit one at the end of the
    // buffer, so that yanking the kill back gives the text as it was.
    Line* after = last->next();
    const bool take_line_end = last != header && after != header;
    const bool take_blank_line = take_line_end && after->length() == 0 && after->next() != header;
    int status = kill_region(FALSE, 1);
    if (status != TRUE) return status;
    if (take_line_end) delete_chars(1, true);
    if (take_blank_line) delete_chars(1, true);
  }
  return TRUE;
}
