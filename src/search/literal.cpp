// The search stream over a buffer's lines, character comparison and the
// skip tables.
#include "search/literal.h"

#include <algorithm>

#include "text/buffer.h"
#include "text/characters.h"
#include "text/line.h"

const Buffer* search_buffer() { return current_buffer; }

bool ignoring_case() { return !(current_buffer && (current_buffer->modes & MD_EXACT)); }

bool chars_equal(int text_char, int pattern_char) {
  if (ignoring_case()) return fold(text_char) == fold(pattern_char);
  return static_cast<unsigned char>(text_char) == static_cast<unsigned char>(pattern_char);
}

std::vector<std::string> case_forms(std::string_view sequence) {
  std::vector<std::string> forms{std::string(sequence)};
  // Each form found adds its own other cases: ς, σ and Σ come from any one
  // of them by way of Σ.
  for (std::size_t k = 0; k < forms.size() && forms.size() < 8; ++k) {
    for (bool upper : {true, false}) {
      std::string other = changed_case(forms[k], upper);
      if (!other.empty() && std::find(forms.begin(), forms.end(), other) == forms.end()) forms.push_back(other);
    }
  }
  return forms;
}

int cased_letter_at(std::string_view text, std::size_t i, bool reversed, std::string& sequence) {
  if (!utf8 || i >= text.size() || static_cast<unsigned char>(text[i]) < 0x80) return 0;
  if (!reversed) {
    const int length = utf8_sequence_length(text.substr(i));
    if (length < 2) return 0;
    sequence.assign(text.substr(i, static_cast<std::size_t>(length)));
  } else {
    // Continuation bytes, then the lead byte that starts them.
    std::size_t j = i;
    while (j < text.size() && j - i < 3 && is_continuation_byte(static_cast<unsigned char>(text[j]))) ++j;
    if (j == i || j >= text.size()) return 0;
    sequence.assign(text.substr(i, j - i + 1));
    std::reverse(sequence.begin(), sequence.end());
    if (utf8_sequence_length(sequence) != static_cast<int>(sequence.size())) return 0;
  }
  if (changed_case(sequence, true).empty() && changed_case(sequence, false).empty()) return 0;
  return static_cast<int>(sequence.size());
}

void build_skip_table(std::string_view pattern, SkipTable& table, bool reversed) {
  const int length = static_cast<int>(pattern.size());
  table.text.assign(pattern);
  table.reversed = reversed;
  table.utf8_mode = utf8;
  table.has_cased_letter = false;
  table.cased_letter.assign(pattern.size(), 0);
  table.skip.fill(length);
  table.last_index = length - 1;
  table.restart_shift = 0;
  if (length == 0) return;
  // The bytes that can stand at each index of a match: the pattern's own,
  // the other case of an ASCII letter, and in UTF-8 mode the bytes of
  // every case form of a multibyte letter at the same place.
  std::vector<std::string> extra(pattern.size());
  std::string sequence;
  for (std::size_t i = 0; i < pattern.size();) {
    const int letter = cased_letter_at(pattern, i, reversed, sequence);
    if (letter == 0) {
      ++i;
      continue;
    }
    table.has_cased_letter = true;
    for (std::string form : case_forms(sequence)) {
      if (reversed) std::reverse(form.begin(), form.end());
      for (std::size_t k = 0; k < form.size(); ++k) extra[i + k] += form[k];
    }
    for (std::size_t k = 0; k < static_cast<std::size_t>(letter); ++k) table.cased_letter[i + k] = 1;
    i += static_cast<std::size_t>(letter);
  }
  auto bytes_at = [&](int i) {
    std::string bytes(1, pattern[static_cast<std::size_t>(i)]);
    if (is_letter(pattern[static_cast<std::size_t>(i)])) bytes += static_cast<char>(flip_case(pattern[static_cast<std::size_t>(i)]));
    return bytes + extra[static_cast<std::size_t>(i)];
  };
  for (int i = 0; i + 1 < length; ++i)
    for (char c : bytes_at(i)) table.skip[static_cast<unsigned char>(c)] = (length - 1) - i;
  // The shift after a candidate fails is the least the byte at its end can
  // give, whichever of the last index's bytes it is.
  const std::string last = bytes_at(length - 1);
  int least = length;
  for (char c : last) least = std::min(least, table.skip[static_cast<unsigned char>(c)]);
  table.restart_shift = (length - 1) + least;
  for (char c : last) table.skip[static_cast<unsigned char>(c)] = 0;
}

int next_char(Position& p, Direction d) {
  const Buffer* b = search_buffer();
  if (d == FORWARD) {
    if (p.line == b->header) return -1;
    int c = char_at(p);
    step_forward(p, b);
    return c;
  }
  if (!step_backward(p, b)) return -1;
  return char_at(p);
}

bool at_buffer_edge(const Position& p, Direction d) {
  const Buffer* b = search_buffer();
  if (d == FORWARD)
    return p.line == b->header || (p.line->next() == b->header && p.offset >= p.line->length());
  return at_start(p, b);
}

bool move_position(Position& p, int64_t count) {
  const Buffer* b = search_buffer();
  Position q = p;
  // Whole lines at a time: the offset arithmetic crosses a line in one step.
  while (count > 0) {
    if (q.line == b->header) return false;
    int64_t room = int64_t{q.line->length()} - q.offset;
    if (count <= room) {
      q.offset += static_cast<int32_t>(count);
      count = 0;
    } else {
      count -= room + 1;  // the rest of the line and its line end
      q.line = q.line->next();
      q.offset = 0;
    }
  }
  while (count < 0) {
    if (-count <= q.offset) {
      q.offset += static_cast<int32_t>(count);
      count = 0;
    } else {
      Line* before = q.line->prev();
      if (before == b->header) return false;
      count += int64_t{q.offset} + 1;
      q.line = before;
      q.offset = before->length();
    }
  }
  p = q;
  return true;
}

namespace {

// The multibyte letter of the pattern, at the start of the stream from q in
// direction d (its bytes in reading order there), is one of its case forms.
bool compare_letter(Position& q, Direction d, const std::string& letter) {
  std::string text;
  for (std::size_t k = 0; k < letter.size(); ++k) {
    const int c = next_char(q, d);
    if (c < 0) return false;
    text += static_cast<char>(c);
  }
  if (d == REVERSE) std::reverse(text.begin(), text.end());
  if (text == letter) return true;
  const std::vector<std::string> forms = case_forms(letter);
  return std::find(forms.begin(), forms.end(), text) != forms.end();
}

}  // namespace

bool compare_literal(Position& p, Direction d, std::string_view text) {
  Position q = p;
  const bool letters = utf8 && ignoring_case();
  std::string letter;
  for (std::size_t i = 0; i < text.size();) {
    if (letters) {
      if (const int length = cased_letter_at(text, i, d == REVERSE, letter); length > 0) {
        if (!compare_letter(q, d, letter)) return false;
        i += static_cast<std::size_t>(length);
        continue;
      }
    }
    int c = next_char(q, d);
    if (c < 0 || !chars_equal(c, static_cast<unsigned char>(text[i]))) return false;
    ++i;
  }
  p = q;
  return true;
}

bool on_character_boundary(const Position& p) {
  if (!utf8 || p.line == search_buffer()->header || p.offset <= 0 || p.offset >= p.line->length()) return true;
  return char_start_before(p.line->view(), p.offset + 1) == p.offset;
}

bool step_character(Position& p, Direction d) {
  if (!utf8) return next_char(p, d) >= 0;
  const Buffer* b = search_buffer();
  if (d == FORWARD) {
    if (p.line == b->header) return false;
    return char_forward(p, b);
  }
  return char_backward(p, b);
}

int read_character(Position& p, Direction d, std::string& character) {
  Position q = p;
  if (!utf8) {
    const int c = next_char(q, d);
    if (c < 0) return -1;
    character.assign(1, static_cast<char>(c));
    p = q;
    return 1;
  }
  if (!step_character(q, d)) return -1;
  if (q.line != p.line) {
    character.assign(1, static_cast<char>(LINE_END));
    p = q;
    return 1;
  }
  const int32_t from = std::min(p.offset, q.offset);
  const int32_t to = std::max(p.offset, q.offset);
  character.assign(p.line->view().substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
  p = q;
  return to - from;
}

std::string stream_text(Position p, int64_t count) {
  std::string text;
  text.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
  const Line* header = search_buffer()->header;
  while (count > 0 && p.line != header) {
    int64_t rest = int64_t{p.line->length()} - p.offset;
    int64_t take = rest < count ? rest : count;
    text.append(p.line->text() + p.offset, static_cast<std::size_t>(take));
    count -= take;
    if (count > 0) {
      text += LINE_END;
      --count;
      p = {p.line->next(), 0};
    }
  }
  return text;
}

std::vector<std::size_t> stream_byte_returns(Position p, int64_t count) {
  std::vector<std::size_t> returns;
  const Line* header = search_buffer()->header;
  std::size_t at = 0;  // offset of p within the stream text
  while (count > 0 && p.line != header) {
    const int64_t rest = int64_t{p.line->length()} - p.offset;
    const int64_t take = rest < count ? rest : count;
    const char* bytes = p.line->text() + p.offset;
    for (int64_t i = 0; i < take; ++i)
      if (bytes[i] == LINE_END) returns.push_back(at + static_cast<std::size_t>(i));
    at += static_cast<std::size_t>(take) + 1;  // and the line end
    count -= take + 1;
    p = {p.line->next(), 0};
  }
  return returns;
}
