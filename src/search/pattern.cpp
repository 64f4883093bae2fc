// The MAGIC pattern compiler and matcher, the group texts and the compiled
// replacement.
#include "search/pattern.h"

#include <algorithm>
#include <array>
#include <new>

#include "commands/words.h"
#include "display/message.h"
#include "search/scan.h"
#include "search/search_state.h"
#include "text/buffer.h"
#include "text/characters.h"
#include "text/line.h"
#include "text/status.h"

ElementList forward_compiled;
ElementList reverse_compiled;
bool pattern_is_magic = false;
int group_count = 0;
bool match_aborted = false;
std::vector<ReplacePiece> replace_pieces;
bool replace_is_magic = false;
std::string undo_match_text;

namespace {

// Where group n of the match being tried lies: its leftmost end, and its
// length as the stored length plus the adjustment made where it closes.
struct GroupRecord {
  Position start;
  int64_t length = 0;
  int64_t close_adjustment = 0;
};
std::array<GroupRecord, GROUPS_MAX + 1> group_records;
std::array<std::string, GROUPS_MAX + 1> group_texts;  // entry 0 unused: $match
std::array<std::vector<std::size_t>, GROUPS_MAX + 1> group_returns;  // their carriage-return bytes

// ---- compiling -------------------------------------------------------------------

bool is_closure_char(char c) { return c == '*' || c == '+' || c == '?'; }

// The walk over $search that fills a list.
class Compiler {
 public:
  explicit Compiler(std::string_view pattern) : p_(pattern) {}

  // The forward list; false after the failure's message.
  bool run(ElementList& out) {
    bool ok = true;
    bool may_repeat = false;  // the last element can take a closure
    while (ok && i_ < p_.size()) {
      char c = p_[i_];
      if (out_.size() + 1 >= PATTERN_ELEMENTS_MAX) {
        message("%%Out of memory");
        ok = false;
        break;
      }
      if (c == '[') {
        ok = compile_class();
        may_repeat = true;
      } else if (c == '^' && out_.empty()) {
        add(PE_LINE_START);
        pattern_is_magic = true;
        ++i_;
        may_repeat = false;
      } else if (c == '$' && i_ + 1 == p_.size()) {
        add(PE_LINE_END);
        pattern_is_magic = true;
        ++i_;
        may_repeat = false;
      } else if (c == '.') {
        add(PE_ANY);
        pattern_is_magic = true;
        ++i_;
        may_repeat = true;
      } else if (is_closure_char(c) && may_repeat) {
        out_.back().kind |= c == '*' ? PE_CLOSURE_ANY : c == '+' ? PE_CLOSURE_SOME : PE_CLOSURE_OPTIONAL;
        pattern_is_magic = true;
        ++i_;
        may_repeat = false;
      } else if (c == '\\' && i_ + 1 < p_.size() && is_group_or_word(p_[i_ + 1])) {
        pattern_is_magic = true;
        ok = compile_escape(may_repeat);
      } else if (c == '\\') {
        // Any other character after a backslash is itself; a backslash at
        // the end of the pattern is a backslash.
        pattern_is_magic = true;
        if (i_ + 1 < p_.size()) ++i_;
        ok = literal_text();
        may_repeat = true;
      } else {
        ok = literal_text();
        may_repeat = true;
      }
    }
    if (!open_.empty()) {
      message("Group not ended");
      ok = false;
    }
    if (!ok) return false;
    add(PE_END);
    out = std::move(out_);
    return true;
  }

 private:
  static bool is_group_or_word(char c) { return c == '(' || c == ')' || c == '<' || c == '>'; }

  PatternElement& add(ElementType type, int value = 0) {
    out_.emplace_back();
    out_.back().kind = type;
    out_.back().value = value;
    return out_.back();
  }

  // A backslash and one of ( ) < >.
  bool compile_escape(bool& may_repeat) {
    char c = p_[i_ + 1];
    if (c == '(') {
      if (++group_count > GROUPS_MAX) {
        message("Too many groups");
        return false;
      }
      add(PE_GROUP_OPEN, group_count);
      open_.push_back(group_count);
      i_ += 2;
      may_repeat = false;
      return true;
    }
    if (c == ')') {
      if (open_.empty()) {
        // No group to close: the ")" is itself.
        ++i_;
        may_repeat = true;
        return literal_text();
      }
      add(PE_GROUP_CLOSE, open_.back());
      open_.pop_back();
      i_ += 2;
      may_repeat = false;
      return true;
    }
    add(c == '<' ? PE_WORD_START : PE_WORD_END);
    i_ += 2;
    may_repeat = false;
    return true;
  }

  // Bytes of the character of the pattern at index i: one in byte mode, a
  // whole character (with its marks) in UTF-8 mode.
  std::size_t unit_at(std::size_t i) const {
    return utf8 ? static_cast<std::size_t>(char_length(p_, static_cast<int32_t>(i))) : 1;
  }

  // Literal text from i_, whose first character is taken as it is: up to
  // the end, an unescaped $ . [ ^, a backslash before ( ) < >, or a closure
  // character, which takes the last character collected (if more than one)
  // back for itself. One character gives PE_CHAR (in UTF-8 mode a multibyte
  // one only when a closure repeats it), more PE_STRING.
  bool literal_text() {
    std::size_t last_size = unit_at(i_);  // bytes of the last character collected
    std::string text(p_.substr(i_, last_size));
    std::size_t last_start = i_;  // where the last character collected began
    i_ += last_size;
    while (i_ < p_.size()) {
      char c = p_[i_];
      if (c == '$' || c == '.' || c == '[' || c == '^') break;
      if (is_closure_char(c)) {
        if (text.size() > last_size) {
          text.resize(text.size() - last_size);
          i_ = last_start;  // an escaped character goes back with its backslash
        }
        break;
      }
      last_start = i_;
      if (c == '\\') {
        if (i_ + 1 < p_.size()) {
          if (is_group_or_word(p_[i_ + 1])) break;
          pattern_is_magic = true;
          last_size = unit_at(i_ + 1);
          text += p_.substr(i_ + 1, last_size);
          i_ += 1 + last_size;
        } else {
          pattern_is_magic = true;
          text += c;
          last_size = 1;
          ++i_;
        }
        continue;
      }
      last_size = unit_at(i_);
      text += p_.substr(i_, last_size);
      i_ += last_size;
    }
    if (text.size() == 1) {
      add(PE_CHAR, static_cast<unsigned char>(text[0]));
    } else if (text.size() == last_size && i_ < p_.size() && is_closure_char(p_[i_])) {
      add(PE_CHAR, static_cast<unsigned char>(text[0])).text = std::move(text);
    } else {
      add(PE_STRING).text = std::move(text);
    }
    return true;
  }

  // A member of a class at index i: its code and its bytes. A byte (byte
  // mode, ASCII, or in UTF-8 mode a byte of no valid sequence) is its own
  // code; a multibyte UTF-8 character (UTF-8 mode) has its code point.
  struct Member {
    int64_t code;
    std::size_t bytes;
    bool multibyte() const { return bytes > 1; }
  };
  Member member_at(std::size_t i) const {
    if (utf8) {
      const int n = utf8_sequence_length(p_.substr(i));
      if (n >= 2) return {utf8_code_point(p_.substr(i, static_cast<std::size_t>(n))), static_cast<std::size_t>(n)};
    }
    return {static_cast<unsigned char>(p_[i]), 1};
  }

  // Codes low to high into the class: bytes into its byte map; with a
  // multibyte end, code points, those from 0x80 on as a range of them.
  static void add_members(PatternElement& e, int64_t low, int64_t high, bool code_points) {
    const int64_t byte_high = code_points ? std::min<int64_t>(high, 0x7F) : std::min<int64_t>(high, 255);
    for (int64_t m = low; m <= byte_high; ++m) e.members.set(static_cast<std::size_t>(m));
    if (code_points && high >= 0x80)
      e.wide.emplace_back(static_cast<char32_t>(std::max<int64_t>(low, 0x80)), static_cast<char32_t>(high));
  }

  // A class from the "[" at i_ to its "]".
  bool compile_class() {
    pattern_is_magic = true;
    ++i_;
    PatternElement& e = add(PE_CLASS);
    if (i_ < p_.size() && p_[i_] == '^') {
      e.kind = PE_NOT_CLASS;
      ++i_;
    }
    if (i_ < p_.size() && p_[i_] == ']') {
      message("%%No characters in character class");
      return false;
    }
    int64_t previous = -1;  // none
    bool previous_multibyte = false;
    while (i_ < p_.size() && p_[i_] != ']') {
      const Member m = member_at(i_);
      if (m.code == '-' && !m.multibyte()) {
        const Member next = i_ + 1 < p_.size() ? member_at(i_ + 1) : Member{-1, 0};
        if (previous < 0 || previous == '[' || next.code < 0 || (next.code == ']' && !next.multibyte()) ||
            next.code < previous) {
          e.members.set('-');
          previous = '-';
          previous_multibyte = false;
          ++i_;
        } else {
          add_members(e, previous + 1, next.code, previous_multibyte || next.multibyte());
          previous = next.code;
          previous_multibyte = next.multibyte();
          i_ += 1 + next.bytes;
        }
      } else if (m.code == '\\' && !m.multibyte()) {
        if (i_ + 1 >= p_.size()) {
          ++i_;
          break;
        }
        const Member escaped = member_at(i_ + 1);
        previous = escaped.code;
        previous_multibyte = escaped.multibyte();
        add_members(e, previous, previous, previous_multibyte);
        i_ += 1 + escaped.bytes;
      } else {
        add_members(e, m.code, m.code, m.multibyte());
        previous = m.code;
        previous_multibyte = m.multibyte();
        i_ += m.bytes;
      }
    }
    if (i_ >= p_.size()) {
      message("%%Character class not ended");
      return false;
    }
    ++i_;  // the "]"
    return true;
  }

  std::string_view p_;
  std::size_t i_ = 0;
  ElementList out_;
  std::vector<int> open_;  // groups opened and not yet closed, innermost last
};

// The forward list's elements in reverse order, literal texts reversed.
ElementList reversed_list(const ElementList& forward) {
  ElementList reverse;
  reverse.reserve(forward.size());
  for (std::size_t i = forward.size() - 1; i-- > 0;) {
    reverse.push_back(forward[i]);
    if (reverse.back().type() == PE_STRING) reverse_string(reverse.back().text);
  }
  reverse.emplace_back();  // PE_END
  return reverse;
}

// A list that begins with literal text finds it with a skip table.
void use_skip_table(ElementList& list, bool reversed) {
  PatternElement& first = list.front();
  if (first.type() != PE_STRING) return;
  first.owned_table = std::make_shared<SkipTable>();
  build_skip_table(first.text, *first.owned_table, reversed);
  first.table = first.owned_table.get();
  first.kind = PE_SKIP_TABLE;
  first.text.clear();
}

// ---- matching --------------------------------------------------------------------

// A word character for \< and \>, as the word commands see it ($wchars);
// a line end and the end of the buffer are none.
bool is_word(int c) { return c >= 0 && c != LINE_END && is_word_char(c); }

Direction opposite(Direction d) { return d == FORWARD ? REVERSE : FORWARD; }

bool at_text_line(const Position& p) { return p.line != search_buffer()->header; }

// In UTF-8 mode the words around p are made of whole characters: the one
// that starts at p and the one that ends there.
bool word_after(const Position& p) {
  if (!at_text_line(p) || p.offset >= p.line->length()) return false;
  const std::string_view text = p.line->view();
  return is_word_character(text.substr(static_cast<std::size_t>(p.offset),
                                       static_cast<std::size_t>(char_length(text, p.offset))));
}
bool word_before(const Position& p) {
  if (p.offset <= 0) return false;
  const std::string_view text = p.line->view();
  const int32_t start = char_start_before(text, p.offset);
  return is_word_character(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(p.offset - start)));
}

// The tests of the zero-width elements, which look at the characters
// around p whatever the direction.
bool zero_width_matches(ElementType type, const Position& p) {
  if (utf8 && (type == PE_WORD_START || type == PE_WORD_END)) {
    const bool after = word_after(p);
    const bool before = word_before(p);
    return type == PE_WORD_START ? after && !before : !after && before;
  }
  int after = at_text_line(p) ? char_at(p) : -1;
  int before = p.offset > 0 ? p.line->byte(p.offset - 1) : -1;
  switch (type) {
    case PE_LINE_START: return at_text_line(p) && p.offset == 0;
    case PE_LINE_END: return at_text_line(p) && p.offset == p.line->length();
    case PE_WORD_START: return is_word(after) && (p.offset == 0 || !is_word(before));
    case PE_WORD_END: return !is_word(after) && p.offset != 0 && is_word(before);
    default: return false;
  }
}

// One step of matching work, for the abort key.
bool aborting() {
  if (!match_aborted && scan_abort_requested(1)) match_aborted = true;
  return match_aborted;
}

bool match_from(const PatternElement* e, Direction d, Position& p, int64_t& length);

// A closure on e at q: the longest run of characters matching e first,
// then shorter ones down to its least count, each followed by the rest of
// the list.
// The character read last (UTF-8 mode); only held between a read and its
// test.
std::string& read_buffer() {
  static std::string character;
  return character;
}

// Back over one character of a closure's run towards its start (in the
// direction opposite to d), never past start. Its length in bytes.
int64_t step_back(Position& run, Direction d, const Position& start) {
  const Buffer* b = search_buffer();
  if (d == FORWARD) {
    if (run.offset == 0) {
      step_backward(run, b);
      return 1;
    }
    int32_t to = char_start_before(run.line->view(), run.offset);
    if (run.line == start.line) to = std::max(to, start.offset);
    const int64_t bytes = run.offset - to;
    run.offset = to;
    return bytes;
  }
  if (run.line == b->header || run.offset >= run.line->length()) {
    step_forward(run, b);
    return 1;
  }
  int32_t to = run.offset + char_length(run.line->view(), run.offset);
  if (run.line == start.line) to = std::min(to, start.offset);
  const int64_t bytes = to - run.offset;
  run.offset = to;
  return bytes;
}

// match_closure in UTF-8 mode: the run is of whole characters, and the
// length grows by their bytes.
bool match_closure_by_characters(const PatternElement* e, Direction d, Position& p, int64_t& length) {
  const int64_t least = (e->kind & PE_CLOSURE_SOME) ? 1 : 0;
  const int64_t most = (e->kind & PE_CLOSURE_OPTIONAL) ? 1 : INT64_MAX;
  Position run = p;
  int64_t count = 0;
  int64_t bytes = 0;
  while (count < most) {
    Position q = run;
    const int n = read_character(q, d, read_buffer());
    if (n < 0 || !character_matches(read_buffer(), *e)) break;
    run = q;
    ++count;
    bytes += n;
    if (aborting()) return false;
  }
  for (int64_t k = count; k >= least; --k) {
    Position at = run;
    int64_t total = length + bytes;
    if (match_from(e + 1, d, at, total)) {
      p = at;
      length = total;
      return true;
    }
    if (match_aborted) return false;
    if (k > least) bytes -= step_back(run, d, p);
  }
  return false;
}

bool match_closure(const PatternElement* e, Direction d, Position& p, int64_t& length) {
  if (utf8) return match_closure_by_characters(e, d, p, length);
  const int64_t least = (e->kind & PE_CLOSURE_SOME) ? 1 : 0;
  const int64_t most = (e->kind & PE_CLOSURE_OPTIONAL) ? 1 : INT64_MAX;
  Position run = p;
  int64_t count = 0;
  while (count < most) {
    Position q = run;
    int c = next_char(q, d);
    if (c < 0 || !element_matches(c, *e)) break;
    run = q;
    ++count;
    if (aborting()) return false;
  }
  for (int64_t k = count; k >= least; --k) {
    Position at = run;
    int64_t total = length + k;
    if (match_from(e + 1, d, at, total)) {
      p = at;
      length = total;
      return true;
    }
    if (match_aborted) return false;
    if (k > least) next_char(run, opposite(d));
  }
  return false;
}

bool match_from(const PatternElement* e, Direction d, Position& p, int64_t& length) {
  Position q = p;
  int64_t total = length;
  for (; e->type() != PE_END; ++e) {
    if (aborting()) return false;
    if (e->kind & PE_CLOSURES) {
      if (!match_closure(e, d, q, total)) return false;
      p = q;
      length = total;
      return true;
    }
    switch (ElementType type = e->type()) {
      case PE_GROUP_OPEN: {
        GroupRecord& g = group_records[static_cast<std::size_t>(e->value)];
        g.start = q;
        g.length = d == FORWARD ? -total : total;
        break;
      }
      case PE_GROUP_CLOSE:
        group_records[static_cast<std::size_t>(e->value)].close_adjustment = d == FORWARD ? total : -total;
        break;
      case PE_LINE_START:
      case PE_LINE_END:
      case PE_WORD_START:
      case PE_WORD_END:
        if (!zero_width_matches(type, q)) return false;
        break;
      case PE_STRING:
      case PE_SKIP_TABLE: {
        std::string_view text = type == PE_STRING ? std::string_view(e->text) : std::string_view(e->table->text);
        if (!compare_literal(q, d, text)) return false;
        total += static_cast<int64_t>(text.size());
        break;
      }
      default: {
        if (utf8) {
          const int n = read_character(q, d, read_buffer());
          if (n < 0 || !character_matches(read_buffer(), *e)) return false;
          total += n;
          break;
        }
        int c = next_char(q, d);
        if (c < 0 || !element_matches(c, *e)) return false;
        ++total;
      }
    }
  }
  p = q;
  length = total;
  return true;
}

}  // namespace

// ---- the interface -----------------------------------------------------------------

int compile_pattern() {
  if (pattern_is_magic) discard_compiled_pattern();
  forward_compiled.clear();
  reverse_compiled.clear();
  group_count = 0;
  pattern_is_magic = false;
  try {
    ElementList forward;
    if (!Compiler(search_pattern()).run(forward)) {
      discard_compiled_pattern();
      return FALSE;
    }
    ElementList reverse = reversed_list(forward);
    use_skip_table(forward, false);
    use_skip_table(reverse, true);
    forward_compiled = std::move(forward);
    reverse_compiled = std::move(reverse);
  } catch (const std::bad_alloc&) {
    message("%%Out of memory");
    discard_compiled_pattern();
    return FALSE;
  }
  return TRUE;
}

void discard_compiled_pattern() {
  forward_compiled.clear();
  reverse_compiled.clear();
  clear_group_texts();
  clear_match_text();
  group_count = 0;
  pattern_is_magic = false;
}

bool element_matches(int c, const PatternElement& e) {
  c &= 0xFF;
  switch (e.type()) {
    case PE_CHAR: return chars_equal(c, e.value);
    case PE_ANY: return c != LINE_END;
    case PE_CLASS:
      return e.members.test(static_cast<std::size_t>(c)) ||
             (ignoring_case() && is_letter(c) && e.members.test(static_cast<unsigned char>(flip_case(c))));
    case PE_NOT_CLASS:
      return !e.members.test(static_cast<std::size_t>(c)) &&
             !(ignoring_case() && is_letter(c) && e.members.test(static_cast<unsigned char>(flip_case(c))));
    default:
      message("%%mceq: what is %d?", static_cast<int>(e.type()));
      return false;
  }
}

namespace {

// A multibyte character (a valid sequence alone: one with marks is in no
// class) is in the class's code point ranges, or one of its case forms is
// when case is ignored.
bool in_wide_members(std::string_view character, const PatternElement& e) {
  if (e.wide.empty() || utf8_sequence_length(character) != static_cast<int>(character.size())) return false;
  auto holds = [&](std::string_view form) {
    const char32_t code = utf8_code_point(form);
    for (const auto& [low, high] : e.wide)
      if (code >= low && code <= high) return true;
    return false;
  };
  if (holds(character)) return true;
  if (!ignoring_case()) return false;
  for (const std::string& form : case_forms(character))
    if (holds(form)) return true;
  return false;
}

}  // namespace

bool character_matches(std::string_view character, const PatternElement& e) {
  if (e.type() == PE_CHAR && !e.text.empty()) {
    if (character == e.text) return true;
    if (!ignoring_case()) return false;
    const std::vector<std::string> forms = case_forms(e.text);
    return std::find(forms.begin(), forms.end(), character) != forms.end();
  }
  if (character.size() == 1) return element_matches(static_cast<unsigned char>(character[0]), e);
  switch (e.type()) {
    case PE_CHAR: return false;
    case PE_ANY: return true;
    case PE_CLASS: return in_wide_members(character, e);
    case PE_NOT_CLASS: return !in_wide_members(character, e);
    default: return element_matches(static_cast<unsigned char>(character[0]), e);
  }
}

bool match_elements(const PatternElement* list, Direction d, Position& p, int64_t& length) {
  return match_from(list, d, p, length);
}

bool record_group_texts() {
  try {
    for (int g = 1; g <= group_count; ++g) {
      GroupRecord& r = group_records[static_cast<std::size_t>(g)];
      r.length += r.close_adjustment;
      r.close_adjustment = 0;
      group_texts[static_cast<std::size_t>(g)] = stream_text(r.start, r.length);
      group_returns[static_cast<std::size_t>(g)] = stream_byte_returns(r.start, r.length);
    }
  } catch (const std::bad_alloc&) {
    message("%%Out of memory");
    return false;
  }
  return true;
}

std::string_view group_text(int n) {
  if (n == 0) return match_text();
  if (n < 0 || n > GROUPS_MAX) return {};
  return group_texts[static_cast<std::size_t>(n)];
}

std::span<const std::size_t> group_byte_returns(int n) {
  if (n < 1 || n > GROUPS_MAX) return {};
  return group_returns[static_cast<std::size_t>(n)];
}

void clear_group_texts() {
  for (std::string& t : group_texts) {
    t.clear();
    t.shrink_to_fit();
  }
  for (std::vector<std::size_t>& r : group_returns) {
    r.clear();
    r.shrink_to_fit();
  }
}

// ---- the replacement -----------------------------------------------------------------

int compile_replacement() {
  replace_pieces.clear();
  replace_is_magic = false;
  undo_match_text.clear();
  const std::string& r = replacement_pattern();
  try {
    std::vector<ReplacePiece> pieces;
    std::string run;
    auto flush = [&] {
      if (run.empty()) return;
      pieces.push_back({RP_TEXT, 0, std::move(run)});
      run.clear();
    };
    for (std::size_t i = 0; i < r.size(); ++i) {
      char c = r[i];
      if (c == '&') {
        flush();
        pieces.push_back({RP_MATCH, 0, {}});
        replace_is_magic = true;
      } else if (c == '\\' && i + 1 < r.size() && r[i + 1] >= '1' && r[i + 1] <= '9') {
        flush();
        pieces.push_back({RP_GROUP, r[i + 1] - '0', {}});
        ++i;
        replace_is_magic = true;
      } else if (c == '\\' && i + 1 < r.size()) {
        run += r[i + 1];
        flush();
        ++i;
        replace_is_magic = true;
      } else {
        // A backslash at the end is a character of the text.
        if (c == '\\') replace_is_magic = true;
        run += c;
      }
    }
    if (replace_is_magic) {
      flush();
      pieces.push_back({RP_END, 0, {}});
      replace_pieces = std::move(pieces);
    }
  } catch (const std::bad_alloc&) {
    message("%%Out of memory");
    replace_pieces.clear();
    replace_is_magic = false;
    return FALSE;
  }
  return TRUE;
}

void discard_replacement() {
  replace_pieces.clear();
  replace_is_magic = false;
  undo_match_text.clear();
}
