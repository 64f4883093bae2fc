// The search stream over a buffer's lines, character comparison and the
// skip tables.
#include "search/literal.h"

#include "text/buffer.h"
#include "text/line.h"

const Buffer* search_buffer() { return current_buffer; }

bool ignoring_case() { return !(current_buffer && (current_buffer->modes & MD_EXACT)); }

bool chars_equal(int text_char, int pattern_char) {
  if (ignoring_case()) return fold(text_char) == fold(pattern_char);
  return static_cast<unsigned char>(text_char) == static_cast<unsigned char>(pattern_char);
}

void build_skip_table(std::string_view pattern, SkipTable& table) {
  const int length = static_cast<int>(pattern.size());
  table.text.assign(pattern);
  table.skip.fill(length);
  table.last_index = length - 1;
  table.restart_shift = 0;
  if (length == 0) return;
  auto set = [&](int c, int value) {
    table.skip[static_cast<unsigned char>(c)] = value;
    if (is_letter(c)) table.skip[static_cast<unsigned char>(flip_case(c))] = value;
  };
  for (int i = 0; i + 1 < length; ++i) set(pattern[i], (length - 1) - i);
  int last = static_cast<unsigned char>(pattern[length - 1]);
  table.restart_shift = (length - 1) + table.skip[last];
  set(last, 0);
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

bool compare_literal(Position& p, Direction d, std::string_view text) {
  Position q = p;
  for (char pc : text) {
    int c = next_char(q, d);
    if (c < 0 || !chars_equal(c, static_cast<unsigned char>(pc))) return false;
  }
  p = q;
  return true;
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
