// The display update: the virtual image is rebuilt from the flagged windows,
// then compared with the physical image, and only the differing middle of
// each changed row goes to the terminal.
#include "display/display.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>
#include <string_view>
#include <vector>

#include "core/editor.h"
#include "core/input.h"
#include "core/version.h"
#include "display/message.h"
#include "display/resize.h"
#include "display/terminal.h"
#include "text/buffer.h"
#include "text/columns.h"
#include "text/line_numbers.h"
#include "text/line.h"
#include "text/screen.h"
#include "text/window.h"

int screen_garbage = 1;
int desired_fg = 7;
int desired_bg = 0;
int term_row = 0;
int term_col = 0;
int cursor_row = 0;
int64_t cursor_col = 0;
int64_t shift_left = 0;
int vt_row = 0;
int64_t vt_col = 0;
int64_t tab_base = 0;
std::string last_time;


namespace {

std::vector<VirtualRow> virtual_rows;
std::vector<VirtualRow> physical_rows;
VirtualRow scratch_row;  // absorbs writes to rows outside the images


void size_row(VirtualRow& r, int columns) {
  r.text.assign(static_cast<std::size_t>(columns) + 4, ' ');
  r.glyphs.assign(static_cast<std::size_t>(columns) + 4, std::string());
}

VirtualRow& scratch() {
  size_row(scratch_row, std::max(term.max_cols, term.cols));
  return scratch_row;
}

VirtualRow& vrow(int row) {
  if (row < 0 || row >= static_cast<int>(virtual_rows.size())) return scratch();
  return virtual_rows[static_cast<std::size_t>(row)];
}

VirtualRow& prow(int row) {
  if (row < 0 || row >= static_cast<int>(physical_rows.size())) return scratch();
  return physical_rows[static_cast<std::size_t>(row)];
}

void clear_span(VirtualRow& r) {
  r.hl_left = NO_HIGHLIGHT_LEFT;
  r.hl_right = NO_HIGHLIGHT_RIGHT;
}

// Both images for rows x columns; false (nothing changed) when memory is short.
bool allocate_images(int rows, int columns) {
  try {
    std::vector<VirtualRow> v(static_cast<std::size_t>(rows));
    std::vector<VirtualRow> p(static_cast<std::size_t>(rows));
    for (auto& r : v) size_row(r, columns);
    for (auto& r : p) {
      size_row(r, columns);
      r.flags = ROW_INVALID;
    }
    virtual_rows.swap(v);
    physical_rows.swap(p);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

int text_rows(const Window* w) { return w->rows + (modeflag ? 0 : 1); }

// A display column as the int of a terminal column, for values that are
// within the screen or just off it (spans, the cursor).
int screen_column(int64_t column) {
  return static_cast<int>(std::clamp<int64_t>(column, -(INT_MAX / 2), INT_MAX / 2));
}

void store(int c) {
  if (vt_col >= 0 && vt_col < term.cols) vrow(vt_row).text[static_cast<std::size_t>(vt_col)] = static_cast<char>(c);
  ++vt_col;
}

// Puts c into column col of r, a column this pass has written already (the
// "$" of a cut line): a wide character it covers half of goes whole.
void set_cell(VirtualRow& r, int col, char c) {
  auto at = [&](int k) -> char& { return r.text[static_cast<std::size_t>(k)]; };
  if (at(col) == WIDE_SECOND && col > 0) at(col - 1) = ' ';
  if (col + 1 < term.cols && at(col + 1) == WIDE_SECOND) at(col + 1) = ' ';
  at(col) = c;
}

// The "$" in the last column of a line too long for the screen.
void mark_cut_line() {
  if (term.cols > 0) set_cell(vrow(vt_row), term.cols - 1, '$');
}

// A glyph of width columns (UTF-8 mode) at the write position. A wide one
// that the left edge of a scrolled row cuts shows "<" in its visible
// column, one that the right edge cuts "$" (the line goes on past the
// screen): half a character is never drawn.
void put_glyph(std::string_view bytes, int width) {
  VirtualRow& v = vrow(vt_row);
  if (vt_col >= term.cols) {
    mark_cut_line();
    vt_col += width;
    return;
  }
  if (vt_col < 0) {
    const int64_t end = vt_col + width;
    vt_col = 0;
    while (vt_col < end) store('<');
    return;
  }
  if (vt_col + width > term.cols) {
    v.text[static_cast<std::size_t>(vt_col)] = '$';  // not yet written this pass
    vt_col += width;
    return;
  }
  const auto col = static_cast<std::size_t>(vt_col);
  v.text[col] = GLYPH_CELL;
  v.glyphs[col].assign(bytes);
  for (int k = 1; k < width; ++k) v.text[col + static_cast<std::size_t>(k)] = WIDE_SECOND;
  vt_col += width;
}

// One character of text at the write position: a byte by the byte rules
// (byte mode, ASCII), else by its shape (text/characters.h).
void put_character(std::string_view character) {
  const int c = static_cast<unsigned char>(character[0]);
  if (character.size() == 1 && (!utf8 || c < 0x80)) {
    vt_put(c);
    return;
  }
  const CharShape shape = char_shape(character);
  switch (shape.kind) {
    case CHAR_BYTE:
      vt_put(c);
      return;
    case CHAR_ESCAPE:
      for (char e : escape_text(character)) vt_put(static_cast<unsigned char>(e));
      return;
    case CHAR_MARKS: {  // marks that follow no character are shown on a blank
      std::string on_blank(1, ' ');
      on_blank.append(character);
      put_glyph(on_blank, 1);
      return;
    }
    case CHAR_GLYPH:
      put_glyph(character, shape.width);
      return;
  }
}

// Puts the characters of a line from the write position on. Once the row is
// full (its last column shows "$") nothing more can change on it, so a long
// line costs only the walk up to the right edge of the screen.
void put_line_bytes(const Line* lp) {
  const int32_t length = lp->length();
  if (utf8) {
    const std::string_view text = lp->view();
    for (int32_t i = 0; i < length && vt_col <= term.cols;) {
      const CharStep step = utf8_step(text.data(), length, i, tab_base + vt_col);
      // A character wholly left of the screen is only counted.
      if (vt_col + step.width <= 0)
        vt_col += step.width;
      else
        put_character(text.substr(static_cast<std::size_t>(i), static_cast<std::size_t>(step.length)));
      i += step.length;
    }
    return;
  }
  const char* text = lp->text();
  for (int32_t i = 0; i < length && vt_col <= term.cols; ++i) {
    const int c = static_cast<unsigned char>(text[i]);
    // A character wholly left of the screen is only counted.
    const int64_t width = char_width(c, tab_base + vt_col);
    if (vt_col + width <= 0)
      vt_col += width;
    else
      vt_put(c);
  }
}

// Inconsistencies of the line ring: shown, then a key is awaited.
void report_inconsistency(const char* text) {
  message_forced(text);
  drop_character_rest(read_raw_key());
}

// The dot line of w is to appear on row i of the window; returns i.
int reframe_row_index(Window* w, int rows) {
  Line* header = w->shown_buffer->header;
  if (sscroll && !(w->redisplay & WF_FORCE) && w->top_line) {
    Line* top = w->top_line;
    Line* down = top;
    Line* up = top;
    bool down_done = top == header;
    bool up_done = top == header;
    while (!down_done || !up_done) {
      if (!down_done) {
        down = down->next();
        if (down == w->dot_line) return rows - 1;
        if (down == top) {
          report_inconsistency("[Bug: the window's lines form no ring]");
          return 0;
        }
        down_done = down == header;
      }
      if (!up_done) {
        up = up->prev();
        // The header lies below the last line: the dot there is not above.
        if (up == header) {
          up_done = true;
        } else if (up == w->dot_line) {
          return 0;
        } else if (up == top) {
          report_inconsistency("[Bug: the window's lines form no ring]");
          return 0;
        }
      }
    }
  }
  int t = w->reframe_row;
  if (t > 0) return std::min(t - 1, rows - 1);
  if (t < 0) return std::max(rows + t, 0);
  return rows / 2;
}

void reframe(Window* w) {
  Line* header = w->shown_buffer->header;
  int rows = text_rows(w);
  if (!(w->redisplay & WF_FORCE) && w->top_line) {
    Line* lp = w->top_line;
    for (int i = 0; i < rows; ++i) {
      if (lp == w->dot_line) return;
      if (lp == header) break;
      lp = lp->next();
    }
  }
  int i = reframe_row_index(w, rows);
  Line* lp = w->dot_line;
  for (int k = 0; k < i && lp->prev() != header; ++k) lp = lp->prev();
  w->top_line = lp;
  w->redisplay |= WF_HARD;
  w->redisplay &= ~WF_FORCE;
}

// Writes line lp (nullptr: blank) into row of window w.
void write_window_row(Window* w, int row, const Line* lp) {
  tab_base = w->first_column;
  vt_move(row, -w->first_column);
  if (lp) put_line_bytes(lp);
  VirtualRow& v = vrow(row);
  v.want_fg = w->fg_color;
  v.want_bg = w->bg_color;
  vt_erase_eol();
  v.flags = (v.flags | ROW_CHANGED) & ~ROW_SHIFTED;
  tab_base = 0;
}

void rewrite_window(Window* w) {
  Line* header = w->shown_buffer->header;
  Line* lp = w->top_line;
  int rows = text_rows(w);
  for (int i = 0; i < rows; ++i) {
    bool past_end = !lp || lp == header;
    write_window_row(w, w->top_row + i, past_end ? nullptr : lp);
    clear_span(vrow(w->top_row + i));
    if (!past_end) lp = lp->next();
  }
}

// Row of the dot within w's text rows, -1 when it is not shown.
int dot_row_index(const Window* w) {
  Line* header = w->shown_buffer->header;
  Line* lp = w->top_line;
  int rows = text_rows(w);
  for (int i = 0; i < rows && lp; ++i) {
    if (lp == w->dot_line) return i;
    if (lp == header) break;
    lp = lp->next();
  }
  return -1;
}

void rewrite_dot_line(Window* w) {
  int i = dot_row_index(w);
  if (i < 0) return;
  Line* lp = w->dot_line;
  write_window_row(w, w->top_row + i, lp == w->shown_buffer->header ? nullptr : lp);
}

std::string number_text(long value) { return std::to_string(value); }

void draw_mode_line(Window* w) {
  if (!modeflag) return;
  int row = w->top_row + w->rows;
  VirtualRow& v = vrow(row);
  v.flags |= ROW_CHANGED;
  v.hl_left = 0;
  v.hl_right = term.cols;
  v.want_fg = 7;
  v.want_bg = 0;
  vt_move(row, 0);
  tab_base = 0;

  Buffer* b = w->shown_buffer;
  char fill = w == current_window ? '=' : (can_reverse ? ' ' : '-');
  std::string s;
  s += (b->buffer_flags & BF_TRUNCATED) ? '#' : fill;
  s += (b->buffer_flags & BF_CHANGED) ? '*' : fill;
  if (b->buffer_flags & BF_NARROWED) {
    s += "<>";
  } else {
    s += fill;
    s += fill;
  }
  s += ' ';
  s += PRODUCT_NAME;
  s += ' ';
  s += PRODUCT_VERSION;
  s += ' ';
  if (timeflag && w->chain == nullptr) {
    std::string hhmm = time_of_day();
    if (!hhmm.empty()) {
      s += "[" + hhmm + "] ";
      last_time = hhmm;
    }
  }
  if (dispundo && w == current_window) s.append("{").append(number_text(b->undo_count)).append("} ");
  if (w->first_column > 0) s += "[<" + number_text(w->first_column) + "]";
  if (posflag && w == current_window)
    s += "L:" + number_text(line_number(b, w->dot_line)) + " C:" +
         number_text(column_of(w->dot_line, w->dot_offset)) + " ";
  s += '(';
  bool first = true;
  for (int i = 0; i < NUM_MODES; ++i) {
    if (!(b->modes & (1u << i))) continue;
    if (!first) s += ' ';
    s += mode_names[static_cast<std::size_t>(i)];
    first = false;
  }
  s += ") ";
  s += fill;
  s += fill;
  s += ' ';
  s += b->buffer_name;
  s += ' ';
  s += fill;
  s += fill;
  if (!b->file_name.empty()) s += " File: " + b->file_name + " ";
  vt_put_text(s);
  while (vt_col < term.cols) vt_put(static_cast<unsigned char>(fill));
}

// The current line, too long for the screen, shifted left on its own row.
void draw_shifted_line(Window* w) {
  int64_t step = term.scroll_size > 0 ? term.scroll_size : 1;
  shift_left = cursor_col - ((cursor_col - term.cols) % step) - term.margin + 1;
  if (shift_left < 0) shift_left = 0;
  tab_base = shift_left + w->first_column;
  vt_move(cursor_row, -tab_base);
  Line* lp = w->dot_line;
  if (lp != w->shown_buffer->header) put_line_bytes(lp);
  VirtualRow& v = vrow(cursor_row);
  v.want_fg = w->fg_color;
  v.want_bg = w->bg_color;
  vt_erase_eol();
  tab_base = 0;
  set_cell(v, 0, '$');
  v.flags |= ROW_SHIFTED | ROW_CHANGED;
}

// Scrolls w left in steps of $hjump while the dot's column lies left of the
// window; returns the dot's column on the screen. The steps are counted at
// once: a line may be billions of columns wide.
int64_t scroll_left_to_dot(Window* w, int64_t dot_col) {
  int64_t col = dot_col - w->first_column;
  if (col >= 0) return col;
  const int64_t jump = std::max(hjump, 1);
  int64_t steps = std::min((-col + jump - 1) / jump, w->first_column / jump);
  w->first_column -= steps * jump;
  col += steps * jump;
  if (col < 0) {  // the last, shorter step to column 0
    col += w->first_column;
    w->first_column = 0;
  }
  w->redisplay |= WF_HARD | WF_MODE;
  return col;
}

// While keys wait or a macro replays nothing is drawn, but a window scrolled
// sideways still follows the dot leftwards after every key. Otherwise where
// it ends up would depend on which cursor positions happened to be drawn: a
// move to a short line followed by typing, read in one burst, would leave
// the window scrolled to the end of the typing, the typed text hidden left
// of the screen. A byte is at least one column wide, so a dot whose offset
// reaches first_column is not left of the window and costs no column count.
// Not so in UTF-8 mode, where a character of several bytes may be one column
// wide and its marks none: there a dot that has not moved since its column
// was last counted (and found inside the window) is not counted again, so
// that keys waiting at the end of a long line cost no walk over it each.
struct CountedDot {
  const Window* window = nullptr;
  const Line* line = nullptr;
  int32_t offset = 0;
  int64_t first_column = 0;
};
CountedDot counted_dot;

bool dot_counted(const Window* w) {
  const CountedDot& c = counted_dot;
  return c.window == w && c.line == w->dot_line && c.offset == w->dot_offset && c.first_column == w->first_column;
}

void note_counted_dot(const Window* w) { counted_dot = {w, w->dot_line, w->dot_offset, w->first_column}; }

void follow_dot_sideways(Window* w) {
  if (!w || w->first_column == 0) return;
  if (!utf8 && w->dot_offset >= w->first_column) return;
  if (utf8 && dot_counted(w)) return;
  scroll_left_to_dot(w, column_of(w->dot_line, w->dot_offset));
  note_counted_dot(w);
}

void place_cursor(Window* w) {
  int i = dot_row_index(w);
  cursor_row = w->top_row + std::max(i, 0);
  cursor_col = scroll_left_to_dot(w, column_of(w->dot_line, w->dot_offset));
  const int64_t jump = std::max(hjump, 1);
  const int64_t last = term.cols - 1;
  if (hscroll) {
    if (cursor_col >= last) {
      int64_t steps = (cursor_col - last) / jump + 1;
      w->first_column += steps * jump;
      cursor_col -= steps * jump;
      w->redisplay |= WF_HARD | WF_MODE;
    }
    shift_left = 0;
  } else if (cursor_col >= last) {
    draw_shifted_line(w);
  } else {
    shift_left = 0;
  }
  note_counted_dot(w);
}

void redraw_unshifted_rows() {
  for (Window* w = window_list; w; w = w->chain) {
    Line* header = w->shown_buffer->header;
    Line* lp = w->top_line;
    int rows = text_rows(w);
    for (int i = 0; i < rows; ++i) {
      int row = w->top_row + i;
      bool past_end = !lp || lp == header;
      VirtualRow& v = vrow(row);
      bool still_shifted = w == current_window && row == cursor_row && cursor_col >= term.cols - 1 && !hscroll;
      if ((v.flags & ROW_SHIFTED) && !still_shifted) {
        write_window_row(w, row, past_end ? nullptr : lp);
        // Its span was placed for the shifted text; the next pass recomputes it.
        clear_span(v);
      }
      if (!past_end) lp = lp->next();
    }
  }
}

struct MarkPlace {
  int row = 0;
  int64_t column = 0;
  bool found = false;
};

// Rows (relative to the top line) and columns of the two highlight marks.
void find_mark_rows(const Window* w, MarkPlace& a, Line* la, int oa, MarkPlace& b, Line* lb, int ob) {
  Line* header = w->shown_buffer->header;
  Line* down = w->top_line;
  Line* up = w->top_line;
  bool down_done = false;
  bool up_done = up == header;
  int down_row = 0;
  int up_row = 0;
  auto check = [&](Line* lp, int row) {
    if (!a.found && lp == la) a = {row, column_of(lp, oa), true};
    if (!b.found && lp == lb) b = {row, column_of(lp, ob), true};
  };
  while ((!a.found || !b.found) && (!down_done || !up_done)) {
    if (!down_done) {
      check(down, down_row);
      if (down == header) {
        down_done = true;
      } else {
        down = down->next();
        ++down_row;
      }
    }
    if (!up_done) {
      up = up->prev();
      --up_row;
      if (up == header || up == w->top_line) {
        up_done = true;
      } else {
        check(up, up_row);
      }
    }
  }
}

void set_span(VirtualRow& v, int left, int right) {
  if (v.hl_left != left || v.hl_right != right) v.flags |= ROW_CHANGED;
  v.hl_left = left;
  v.hl_right = right;
}

void compute_highlight() {
  Window* w = current_window;
  int h = hilight;
  if (!w || h < 0 || h > 14) return;
  Line* la = w->mark_line[static_cast<std::size_t>(h)];
  Line* lb = w->mark_line[static_cast<std::size_t>(h + 1)];
  if (!la || !lb) return;
  MarkPlace a, b;
  find_mark_rows(w, a, la, w->mark_offset[static_cast<std::size_t>(h)], b, lb,
                 w->mark_offset[static_cast<std::size_t>(h + 1)]);
  if (!a.found || !b.found) return;
  int rows = text_rows(w);
  if ((a.row < 0 && b.row < 0) || (a.row >= rows && b.row >= rows)) return;
  if (b.row < a.row || (b.row == a.row && b.column < a.column)) std::swap(a, b);

  Line* header = w->shown_buffer->header;
  Line* lp = w->top_line;
  for (int r = 0; r < rows; ++r) {
    bool past_end = !lp || lp == header;
    VirtualRow& v = vrow(w->top_row + r);
    if (r >= a.row && r <= b.row) {
      int64_t left = r == a.row ? a.column : 0;
      int64_t right = r == b.row ? b.column : (past_end ? 0 : column_of(lp, lp->length()));
      int64_t shift = w->first_column + ((v.flags & ROW_SHIFTED) ? shift_left : 0);
      set_span(v, screen_column(left - shift), screen_column(right - shift));
    } else {
      set_span(v, NO_HIGHLIGHT_LEFT, NO_HIGHLIGHT_RIGHT);
    }
    if (!past_end) lp = lp->next();
  }
  w->redisplay |= WF_HARD;
}

void clear_terminal() {
  for (int row = 0; row < term.last_row; ++row) {
    VirtualRow& v = vrow(row);
    VirtualRow& p = prow(row);
    v.fg = desired_fg;
    v.bg = desired_bg;
    v.flags |= ROW_CHANGED;
    std::fill(p.text.begin(), p.text.end(), ' ');
    clear_span(p);
    p.flags &= ~ROW_INVALID;
  }
  move_cursor(0, 0);
  term.erase_to_eop();
  term_row = term_col = 0;
  screen_garbage = 0;
  message_present = 0;
  erase_message();
}

void send_changed_rows(bool force) {
  for (int row = 0; row < term.last_row; ++row) {
    if (!(vrow(row).flags & ROW_CHANGED)) continue;
    if (!force && typeahead()) return;
    send_row(row);
  }
}

bool in_span(const VirtualRow& r, int column) { return column >= r.hl_left && column < r.hl_right; }

bool same_cell(const VirtualRow& v, const VirtualRow& p, int col) {
  const auto c = static_cast<std::size_t>(col);
  return v.text[c] == p.text[c] && (v.text[c] != GLYPH_CELL || v.glyphs[c] == p.glyphs[c]);
}

// Sends column col of v and copies it into p. The second column of a wide
// character sends nothing: the character before it covered it.
void send_cell(const VirtualRow& v, VirtualRow& p, int col) {
  const auto c = static_cast<std::size_t>(col);
  const char t = v.text[c];
  if (t == GLYPH_CELL) {
    for (char b : v.glyphs[c]) term.put_char(static_cast<unsigned char>(b));
    p.glyphs[c] = v.glyphs[c];
  } else if (t != WIDE_SECOND) {
    term.put_char(static_cast<unsigned char>(t));
  }
  p.text[c] = t;
}

void write_popup_row(int row, std::string_view text) {
  tab_base = 0;
  vt_move(row, 0);
  vt_put_text(text);
  vt_erase_eol();
  VirtualRow& v = vrow(row);
  v.want_fg = desired_fg;
  v.want_bg = desired_bg;
  v.flags |= ROW_CHANGED;
  clear_span(v);
}

// Shows the page written so far; false when a key other than space ends the
// pop-up (that key is pushed back to be read as a command).
bool show_popup_page(bool more) {
  send_changed_rows(true);
  if (more) message_forced("--- more ---");
  term.flush();
  if (!popwait) return true;
  int key = read_raw_key();
  if (key == ' ') return true;
  push_back_key(key);
  return false;
}

}  // namespace

VirtualRow* virtual_row(int row) {
  if (row < 0 || row >= static_cast<int>(virtual_rows.size())) return nullptr;
  return &virtual_rows[static_cast<std::size_t>(row)];
}

VirtualRow* physical_row(int row) {
  if (row < 0 || row >= static_cast<int>(physical_rows.size())) return nullptr;
  return &physical_rows[static_cast<std::size_t>(row)];
}

int start_display() {
  term.open();
  term.open_keyboard();
  term.set_reverse(0);
  if (!allocate_images(term.max_row + 1, term.max_cols)) {
    request_exit(1);
    return FALSE;
  }
  read_interrupted_hook = apply_size_change_and_redraw;
  screen_garbage = 1;
  return TRUE;
}

void free_display_images() {
  std::vector<VirtualRow>().swap(virtual_rows);
  std::vector<VirtualRow>().swap(physical_rows);
}

void stop_display() {
  erase_message();
  move_cursor(term.last_row, 0);
  term.flush();
  term.close();
  term.close_keyboard();
}

void update_display(bool force) {
  if (!force && (typeahead() || macro_mode == MACRO_PLAY)) {
    follow_dot_sideways(current_window);
    return;
  }
  if (virtual_rows.empty() || !current_window) return;
  for (Window* w = window_list; w; w = w->chain) {
    if (!w->redisplay || !w->shown_buffer) continue;
    reframe(w);
    // WF_MODE counts as a reason to rewrite every line; only a pure move (or
    // an edit of the dot line) is cheaper.
    if ((w->redisplay & ~WF_MODE) == WF_EDIT)
      rewrite_dot_line(w);
    else if (w->redisplay & ~WF_MOVE)
      rewrite_window(w);
    if (w->redisplay & WF_MODE) draw_mode_line(w);
    w->redisplay = 0;
    w->reframe_row = 0;
  }
  Window* cw = current_window;
  place_cursor(cw);
  if (cw->redisplay & WF_HARD) rewrite_window(cw);
  if (cw->redisplay & WF_MODE) draw_mode_line(cw);
  cw->redisplay = 0;
  compute_highlight();
  redraw_unshifted_rows();
  if (screen_garbage) {
    if (gflags & GF_NO_REPAINT)
      screen_garbage = 0;
    else
      clear_terminal();
  }
  send_changed_rows(force);
  move_cursor(cursor_row, screen_column(cursor_col - shift_left));
  term.flush();
}

int update_screen(int, int) {
  update_display(true);
  return TRUE;
}

void vt_move(int row, int64_t col) {
  vt_row = row;
  vt_col = col;
}

void vt_put(int c) {
  c &= 0xFF;
  if (c == '\t' && hardtab > 0) {
    // Spaces to the next stop; only the columns on the screen are written.
    int64_t width = char_width('\t', tab_base + vt_col);
    int64_t end = vt_col + width;
    if (vt_col < 0) vt_col = std::min<int64_t>(end, 0);  // the part left of the screen
    while (vt_col < end && vt_col < term.cols) vt_put(' ');
    if (vt_col < end) {
      mark_cut_line();
      vt_col = end;
    }
    return;
  }
  if (vt_col >= term.cols) {
    mark_cut_line();
    ++vt_col;
    return;
  }
  if (utf8 && c >= 0x80) {
    // Never sent alone: the terminal would take it for part of a character.
    const char byte = static_cast<char>(c);
    for (char e : escape_text(std::string_view(&byte, 1))) vt_put(static_cast<unsigned char>(e));
    return;
  }
  if (disphigh && c > 127) {
    vt_put('^');
    vt_put('!');
    if (c == 137) {
      vt_put('^');
      vt_put('I');
    } else {
      vt_put(c - 128);
    }
    return;
  }
  if (c < 32 || c == 127) {
    vt_put('^');
    vt_put(c ^ 0x40);
    return;
  }
  store(c);
}

void vt_put_text(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto length = static_cast<std::size_t>(char_length(text, static_cast<int32_t>(i)));
    put_character(text.substr(i, length));
    i += length;
  }
}

std::string row_image(const VirtualRow& row, int cols) {
  std::string image;
  for (int col = 0; col < cols && col < static_cast<int>(row.text.size()); ++col) {
    const char c = row.text[static_cast<std::size_t>(col)];
    if (c == GLYPH_CELL)
      image += row.glyphs[static_cast<std::size_t>(col)];
    else if (c != WIDE_SECOND)
      image += c;
  }
  return image;
}

void vt_erase_eol() {
  VirtualRow& v = vrow(vt_row);
  for (int64_t col = std::max<int64_t>(vt_col, 0); col < term.cols; ++col)
    v.text[static_cast<std::size_t>(col)] = ' ';
}

void move_cursor(int row, int col) {
  if (row == term_row && col == term_col) return;
  term.move(row, col);
  term_row = row;
  term_col = col;
}

std::string time_of_day() {
  std::string now = current_time();
  return now.size() >= 16 ? now.substr(11, 5) : std::string();
}

std::string mode_line_text(Window* w) {
  draw_mode_line(w);
  return row_image(vrow(w->top_row + w->rows), term.cols);
}

void send_row(int row) {
  VirtualRow& v = vrow(row);
  VirtualRow& p = prow(row);
  int cols = term.cols;
  int start = 0;
  int end = cols;
  bool text_after_end = true;
  bool invalid = p.flags & ROW_INVALID;
  if (!invalid) {
    while (start < cols && same_cell(v, p, start)) ++start;
    text_after_end = false;
    while (end > start && same_cell(v, p, end - 1)) {
      --end;
      if (v.text[end] != ' ') text_after_end = true;
    }
    // A wide character is sent whole, and so is one of the terminal's that
    // the change touches half of.
    while (start > 0 && (v.text[start] == WIDE_SECOND || p.text[start] == WIDE_SECOND)) --start;
    while (end < cols && end > start && (v.text[end] == WIDE_SECOND || p.text[end] == WIDE_SECOND)) {
      if (v.text[end] != ' ') text_after_end = true;
      ++end;
    }
  }
  if (v.want_fg != v.fg || v.want_bg != v.bg) {
    v.fg = v.want_fg;
    v.bg = v.want_bg;
    start = 0;
    end = cols;
  }
  term.set_foreground(v.fg);
  term.set_background(v.bg);
  if (v.hl_left != p.hl_left || v.hl_right != p.hl_right) {
    start = std::max(0, std::min({start, v.hl_left, p.hl_left}));
    end = std::min(cols, std::max({end, v.hl_right, p.hl_right}));
    p.hl_left = v.hl_left;
    p.hl_right = v.hl_right;
  }
  if (!invalid && start >= end) {
    v.flags &= ~ROW_CHANGED;
    return;
  }
  int stop = end;
  if (!text_after_end && can_erase_eol) {
    while (stop > start && v.text[stop - 1] == ' ') --stop;
    if (end - stop <= 3) stop = end;
  }
  move_cursor(row, start);
  bool reverse = false;
  for (int col = start; col < stop; ++col) {
    bool want = in_span(p, col);
    if (want != reverse) {
      term.set_reverse(want);
      reverse = want;
    }
    send_cell(v, p, col);
    ++term_col;
  }
  if (stop < end) {
    bool want = in_span(p, stop);
    if (want != reverse) {
      term.set_reverse(want);
      reverse = want;
    }
    if (reverse) {
      for (int col = stop; col < cols; ++col) {
        term.put_char(' ');
        ++term_col;
      }
    } else {
      term.erase_to_eol();
    }
    for (int col = stop; col < cols; ++col) {
      p.text[col] = v.text[col];
      p.glyphs[col] = v.glyphs[col];
    }
  }
  v.flags &= ~ROW_CHANGED;
  // The whole row was written, so the terminal row is known from now on.
  if (invalid && start == 0 && std::max(stop, end) >= cols) p.flags &= ~ROW_INVALID;
  if (reverse) term.set_reverse(0);
}

int popup_buffer(Buffer* b) {
  static constexpr std::string_view dashes = "------------------------------------------";
  int page = term.last_row - 1 + (modeflag ? 0 : 1);
  if (page < 1) page = 1;
  int row = 0;
  int pages = 0;
  bool ended = false;
  auto put_line = [&](std::string_view text) {
    if (ended) return;
    write_popup_row(row++, text);
    if (row < page) return;
    // A full page waits at "--- more ---", even when it holds the last line.
    ++pages;
    if (!show_popup_page(true)) ended = true;
    row = 0;
  };
  // The listing ends in a line of dashes, drawn here and not added to b.
  for (Line* lp = b->header->next(); lp != b->header; lp = lp->next()) put_line(lp->view());
  put_line(dashes);
  if (!ended && row > 0) {
    // Rows left over from the previous page would look like part of this one.
    if (pages > 0)
      for (int r = row; r < page; ++r) write_popup_row(r, {});
    show_popup_page(false);
  }
  mark_all_windows();
  return TRUE;
}

void adopt_screen_geometry() {
  Screen* s = screen_list;
  if (!s) return;
  int last_row = std::clamp(s->last_row, 3, term.max_row);
  int cols = std::clamp(s->cols, 3, term.max_cols);
  int row_origin = std::clamp(s->row_origin, 0, term.max_row - last_row);
  int col_origin = std::clamp(s->col_origin, 0, term.max_cols - cols);
  if (row_origin == term.row_origin && col_origin == term.col_origin && last_row == term.last_row &&
      cols == term.cols)
    return;
  term.row_origin = row_origin;
  term.col_origin = col_origin;
  term.last_row = last_row;
  term.cols = cols;
  screen_garbage = 1;
}

void resize_display(int rows, int cols) {
  if (rows < 4 || cols < 3) return;
  if (!allocate_images(rows, cols)) {
    message("%s", "[Not enough memory for the new screen size]");
    return;
  }
  term.max_row = term.last_row = rows - 1;
  term.max_cols = term.cols = cols;
  term.row_origin = term.col_origin = 0;
  // Saved geometries of the other screens must fit the new terminal.
  for (Screen* s = screen_list; s; s = s->chain) {
    s->last_row = std::min(s->last_row, term.max_row);
    s->cols = std::min(s->cols, term.max_cols);
    s->row_origin = std::clamp(s->row_origin, 0, term.max_row - s->last_row);
    s->col_origin = std::clamp(s->col_origin, 0, term.max_cols - s->cols);
    for (Window* w = s->first_window; w; w = w->chain) {
      int limit = s->last_row - 1 - w->top_row;  // text rows that still fit
      if (w->rows > limit) w->rows = std::max(limit, 1);
      w->redisplay |= WF_HARD | WF_MODE;
    }
  }
  if (screen_list) {
    screen_list->last_row = term.last_row;
    screen_list->cols = term.cols;
    screen_list->row_origin = screen_list->col_origin = 0;
  }
  term_row = term_col = -1;  // the terminal cursor is unknown now
  screen_garbage = 1;
}
