// Word characters and the word commands: motion, case, deletion, counting.
#include "commands/words.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "commands/motion.h"
#include "commands/region.h"
#include "core/editor.h"
#include "core/input.h"
#include "display/message.h"
#include "text/buffer.h"
#include "text/kill.h"
#include "text/line.h"
#include "text/position.h"
#include "text/undo.h"
#include "text/window.h"

std::array<bool, 256> word_char_table{};
bool use_word_char_table = false;

namespace {

// The value of $wchars that word_char_table was built from, and in which
// mode; in UTF-8 mode the multibyte characters it names, in code order.
std::string table_wchars;
int table_utf8 = FALSE;
std::vector<char32_t> word_char_codes;

// One character forward / back; false at the end / start of the buffer.
bool move_forward() { return forward_character(FALSE, 1) == TRUE; }
bool move_back() { return backward_character(FALSE, 1) == TRUE; }

// Bytes between two positions one character apart (a line end is one).
int64_t bytes_between(const Position& a, const Position& b) {
  if (a.line != b.line) return 1;
  return a.offset < b.offset ? b.offset - a.offset : a.offset - b.offset;
}

// The same moves, adding the bytes stepped over to count: the deletions
// that follow count bytes, and in UTF-8 mode a character may be several.
bool move_forward_counting(int64_t& count) {
  const Position before = dot_position();
  if (!move_forward()) return false;
  count += bytes_between(before, dot_position());
  return true;
}

bool move_back_counting(int64_t& count, int64_t& last) {
  const Position before = dot_position();
  if (!move_back()) return false;
  last = bytes_between(before, dot_position());
  count += last;
  return true;
}

// The table (and the multibyte characters) of $wchars are what the setting
// holds now, in the mode now.
void refresh_word_chars() {
  if (wchars != table_wchars || !use_word_char_table || table_utf8 != utf8) set_word_chars(std::string(wchars));
}

// In UTF-8 mode a multibyte character is a word character when it is a
// letter or a digit, or, while $wchars is set, when $wchars holds it.
bool is_multibyte_word_char(std::string_view sequence) {
  if (wchars.empty()) return is_multibyte_alnum(sequence);
  refresh_word_chars();
  return std::binary_search(word_char_codes.begin(), word_char_codes.end(), utf8_code_point(sequence));
}

bool at_line_end() {
  const Window* w = current_window;
  return w->dot_line == current_buffer->header || w->dot_offset >= w->dot_line->length();
}

// Dot is on a line end that can be deleted: not the end of the buffer, and
// not the end of a last line that holds text (that line end is implicit).
bool on_deletable_line_end() {
  const Window* w = current_window;
  Line* line = w->dot_line;
  if (line == current_buffer->header || w->dot_offset < line->length()) return false;
  return line->length() == 0 || line->next() != current_buffer->header;
}

bool on_blank() {
  const Window* w = current_window;
  if (at_line_end()) return on_deletable_line_end();
  int c = w->dot_line->byte(w->dot_offset);
  return c == ' ' || c == '\t';
}

// Replaces the character at dot by c, recorded for undo as the old
// character.
void replace_dot_char(int c) {
  replace_char(c);
  mark_buffer_changed(WF_HARD);
}

int dot_byte() { return current_window->dot_line->byte(current_window->dot_offset); }

// The letter at dot to upper (or lower) case: a byte by the case tables, a
// UTF-8 letter (in UTF-8 mode) when its other case is as long.
void change_dot_case(bool upper) {
  const int c = dot_byte();
  if (utf8 && c >= 0x80) {
    if (change_dot_letter_case(upper)) mark_buffer_changed(WF_HARD);
    return;
  }
  if (upper ? is_lower(c) : is_upper(c)) replace_dot_char(upper ? to_upper(c) : to_lower(c));
}

// The work of case-word-upper and case-word-lower.
int case_words(int n, bool upper) {
  if (in_view_mode()) return refuse_in_view_mode();
  if (n < 0) return FALSE;
  for (int i = 0; i < n; ++i) {
    if (i > 0 && abort_requested()) return ABORT;
    while (!in_word())
      if (!move_forward()) return FALSE;
    while (in_word()) {
      change_dot_case(upper);
      if (!move_forward()) return FALSE;
    }
  }
  return TRUE;
}

// delete_chars forward over a count wider than one call takes.
int delete_forward(int64_t count, bool to_kill) {
  while (count > 0) {
    int32_t step = count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
    int status = delete_chars(step, to_kill);
    if (status != TRUE) return status;
    count -= step;
  }
  return TRUE;
}

int delete_backward(int64_t count, bool to_kill) {
  while (count > 0) {
    int32_t step = count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
    int status = delete_chars(-step, to_kill);
    if (status != TRUE) return status;
    count -= step;
  }
  return TRUE;
}

// The characters delete-next-word takes from dot, counted by moving over
// them; dot is moved. FALSE when the words run out before the count is
// complete, ABORT when the abort key stopped the count.
int count_next_words(int n, int64_t& count) {
  auto over = [&](bool (*keep_going)()) {
    while (keep_going())
      if (!move_forward_counting(count)) return false;
    return true;
  };
  auto not_in_word = [] { return !in_word(); };
  if (!over(not_in_word)) return FALSE;  // up to the next word
  if (n == 0) return over(in_word) ? TRUE : FALSE;
  for (int i = 0; i < n; ++i) {
    if (i > 0 && abort_requested()) return ABORT;
    if (!over(in_word)) return FALSE;
    if (i < n - 1 && !over(not_in_word)) return FALSE;
  }
  // The blanks after the last word: the buffer's end just ends them.
  over(on_blank);
  return TRUE;
}

// Counts the characters of a stretch of lines: words are runs of letters
// and digits (in UTF-8 mode also the multibyte ones, and a character is a
// whole UTF-8 character with its marks).
struct WordCount {
  long words = 0;
  long chars = 0;
  long line_ends = 0;
};

// The words and characters of text in UTF-8 mode; in says whether the text
// before it ended inside a word.
void count_characters(std::string_view text, const std::array<bool, 256>& counted, WordCount& n, bool& in) {
  for (std::size_t i = 0; i < text.size();) {
    const auto length = static_cast<std::size_t>(char_length(text, static_cast<int32_t>(i)));
    const int c = static_cast<unsigned char>(text[i]);
    const bool word = c < 0x80 ? counted[static_cast<std::size_t>(c)] : is_multibyte_alnum(text.substr(i, length));
    if (word && !in) ++n.words;
    in = word;
    ++n.chars;
    i += length;
  }
}

// aborted is set when the abort key stopped the walk.
WordCount count_region(const Region& r, bool& aborted) {
  std::array<bool, 256> counted{};
  for (int c = 0; c < 256; ++c) counted[c] = is_letter(c) || (c >= '0' && c <= '9');
  WordCount n;
  bool in = false;
  Line* line = r.start_line;
  int32_t offset = r.start_offset;
  int64_t left = r.size;
  while (left > 0 && line != current_buffer->header) {
    std::string_view text = line->view();
    int64_t rest = static_cast<int64_t>(text.size()) - offset;
    int64_t take = rest < left ? rest : left;
    if (utf8) {
      count_characters(text.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(take)), counted, n, in);
    } else {
      for (int64_t i = 0; i < take; ++i) {
        bool word = counted[static_cast<unsigned char>(text[offset + i])];
        if (word && !in) ++n.words;
        in = word;
      }
      n.chars += take;
    }
    left -= take;
    if (left == 0) break;
    if (abort_requested(take + 1)) {
      aborted = true;
      break;
    }
    // The line end.
    ++n.chars;
    ++n.line_ends;
    --left;
    in = false;
    line = line->next();
    offset = 0;
  }
  return n;
}

}  // namespace

void set_word_chars(std::string_view value) {
  word_char_table.fill(false);
  word_char_codes.clear();
  use_word_char_table = !value.empty();
  // In UTF-8 mode a multibyte character is one word character, kept by its
  // code point; every other byte has its entry in the table.
  for (std::size_t i = 0; i < value.size();) {
    const int length = utf8 ? utf8_sequence_length(value.substr(i)) : 1;
    if (length > 1) {
      word_char_codes.push_back(utf8_code_point(value.substr(i, static_cast<std::size_t>(length))));
      i += static_cast<std::size_t>(length);
      continue;
    }
    word_char_table[static_cast<unsigned char>(value[i])] = true;
    ++i;
  }
  std::sort(word_char_codes.begin(), word_char_codes.end());
  word_char_codes.erase(std::unique(word_char_codes.begin(), word_char_codes.end()), word_char_codes.end());
  // The setting reads back as its characters in code order, each once: the
  // ASCII ones, the multibyte ones, then bytes of no UTF-8 character.
  std::string ordered;
  for (int c = 0; c < (utf8 ? 0x80 : 256); ++c)
    if (word_char_table[static_cast<std::size_t>(c)]) ordered += static_cast<char>(c);
  for (char32_t code : word_char_codes) ordered += utf8_encode(code);
  for (int c = 0x80; utf8 && c < 256; ++c)
    if (word_char_table[static_cast<std::size_t>(c)]) ordered += static_cast<char>(c);
  wchars = ordered;
  table_wchars = std::move(ordered);
  table_utf8 = utf8;
}

bool is_word_char(int c) {
  c &= 0xFF;
  if (wchars.empty()) return is_letter(c) || (c >= '0' && c <= '9') || c == '_';
  // A value stored without set_word_chars (settings put back as a whole)
  // still decides.
  refresh_word_chars();
  return word_char_table[c];
}

bool is_word_character(std::string_view character) {
  if (character.empty()) return false;
  const int c = static_cast<unsigned char>(character[0]);
  const int length = utf8 && c >= 0x80 ? utf8_sequence_length(character) : 1;
  if (length < 2) return is_word_char(c);
  return is_multibyte_word_char(character.substr(0, static_cast<std::size_t>(length)));
}

bool in_word() {
  const Window* w = current_window;
  if (w->dot_offset >= w->dot_line->length()) return false;
  const int c = w->dot_line->byte(w->dot_offset);
  if (!utf8 || c < 0x80) return is_word_char(c);
  return is_word_character(w->dot_line->view().substr(static_cast<std::size_t>(w->dot_offset)));
}

int previous_word(int f, int n) {
  if (n < 0) return next_word(f, negate_count(n));
  if (!move_back()) return FALSE;
  for (int i = 0; i < n; ++i) {
    if (i > 0 && abort_requested()) return ABORT;
    while (!in_word())
      if (!move_back()) return FALSE;
    while (in_word())
      if (!move_back()) return FALSE;
  }
  return forward_character(FALSE, 1);
}

int next_word(int f, int n) {
  if (n < 0) return previous_word(f, negate_count(n));
  for (int i = 0; i < n; ++i) {
    if (i > 0 && abort_requested()) return ABORT;
    while (in_word())
      if (!move_forward()) return FALSE;
    while (!in_word())
      if (!move_forward()) return FALSE;
  }
  return TRUE;
}

int end_of_word(int f, int n) {
  if (n < 0) return previous_word(f, negate_count(n));
  for (int i = 0; i < n; ++i) {
    if (i > 0 && abort_requested()) return ABORT;
    while (!in_word())
      if (!move_forward()) return FALSE;
    while (in_word())
      if (!move_forward()) return FALSE;
  }
  return TRUE;
}

int case_word_upper(int, int n) { return case_words(n, true); }

int case_word_lower(int, int n) { return case_words(n, false); }

int case_word_capitalize(int, int n) {
  if (in_view_mode()) return refuse_in_view_mode();
  if (n < 0) return FALSE;
  for (int i = 0; i < n; ++i) {
    if (i > 0 && abort_requested()) return ABORT;
    while (!in_word())
      if (!move_forward()) return FALSE;
    change_dot_case(true);
    if (!move_forward()) return FALSE;
    while (in_word()) {
      change_dot_case(false);
      if (!move_forward()) return FALSE;
    }
  }
  return TRUE;
}

int delete_next_word(int, int n) {
  if (in_view_mode()) return refuse_in_view_mode();
  if (n < 0) return FALSE;
  const Position start = dot_position();
  int64_t count = 0;
  int status = count_next_words(n, count);
  move_dot_to(start);  // the moves changed nothing: the line is still there
  if (status != TRUE) return status;
  if (count == 0) return TRUE;  // a kill of nothing leaves the kill ring alone
  begin_kill();
  return delete_forward(count, true);
}

int delete_previous_word(int, int n) {
  if (in_view_mode()) return refuse_in_view_mode();
  if (n <= 0) return FALSE;
  const Position start = dot_position();
  int64_t count = 0;
  int64_t last = 0;  // bytes of the last move back
  auto back = [&] { return move_back_counting(count, last); };
  if (!back()) return FALSE;  // dot at the start of the buffer
  bool at_buffer_start = false;
  for (int i = 0; i < n && !at_buffer_start; ++i) {
    if (i > 0 && abort_requested()) {
      move_dot_to(start);
      return ABORT;
    }
    while (!in_word())
      if (!back()) {
        move_dot_to(start);  // no word before dot
        return FALSE;
      }
    while (in_word())
      if (!back()) {
        at_buffer_start = true;  // dot is on the first character of the word
        break;
      }
  }
  // Otherwise dot stands one character before the word.
  if (!at_buffer_start) count -= last;
  move_dot_to(start);
  begin_kill();
  record_undo(UNDO_CPOS, 0, 0);
  return delete_backward(count, true);
}

int count_words(int, int) {
  Region r;
  int status = get_region(r);
  if (status != TRUE) return status;
  bool aborted = false;
  WordCount n = count_region(r, aborted);
  if (aborted) return ABORT;
  long long average = n.words > 0 ? static_cast<long long>(n.chars) * 100 / n.words : 0;
  if (average > INT_MAX) average = INT_MAX;
  long lines = n.line_ends + 1;
  message("Words %D Chars %D Lines %d Avg chars/word %f", n.words, n.chars,
          lines > INT_MAX ? INT_MAX : static_cast<int>(lines), static_cast<int>(average));
  return TRUE;
}
