// A small backtracking matcher to check the editor's pattern compiler,
// matcher and scan against: the same pattern rules, written as plainly as
// possible, on the buffer's text held as one flat string (each line
// followed by a carriage return) instead of on lines.
//
// It knows nothing of skip tables or element lists: it tries every
// position in turn, where the editor skips.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/buffer.h"

namespace reference {

constexpr int CR = 13;

enum Kind { CHAR, ANY, CLASS, NOT_CLASS, LINE_START, LINE_END, WORD_START, WORD_END, OPEN, CLOSE };

struct Atom {
  Kind kind = CHAR;
  int c = 0;               // CHAR
  std::bitset<256> set;    // CLASS, NOT_CLASS
  int group = 0;           // OPEN, CLOSE
  char closure = 0;        // 0, '*', '+' or '?'
};

struct Compiled {
  bool ok = false;
  std::vector<Atom> atoms;
  bool magic = false;  // a metacharacter was taken as such, or a backslash met
  int groups = 0;
};

inline bool closure_char(char c) { return c == '*' || c == '+' || c == '?'; }

inline Compiled compile(std::string_view p) {
  Compiled out;
  std::vector<int> open;
  bool may_repeat = false;
  auto atom = [&](Kind k) -> Atom& {
    out.atoms.push_back(Atom{});
    out.atoms.back().kind = k;
    return out.atoms.back();
  };
  std::size_t i = 0;
  const std::size_t n = p.size();
  while (i < n) {
    char c = p[i];
    if (c == '[') {
      out.magic = true;
      ++i;
      Atom a;
      a.kind = CLASS;
      if (i < n && p[i] == '^') {
        a.kind = NOT_CLASS;
        ++i;
      }
      if (i < n && p[i] == ']') return out;  // no characters in the class
      int prev = -1;
      while (i < n && p[i] != ']') {
        int ch = static_cast<unsigned char>(p[i]);
        int next = i + 1 < n ? static_cast<unsigned char>(p[i + 1]) : -1;
        if (ch == '-' && !(prev < 0 || prev == '[' || next < 0 || next == ']' || next < prev)) {
          for (int m = prev + 1; m <= next; ++m) a.set.set(static_cast<std::size_t>(m));
          prev = next;
          i += 2;
        } else if (ch == '\\') {
          if (i + 1 >= n) return out;  // not ended
          prev = static_cast<unsigned char>(p[i + 1]);
          a.set.set(static_cast<std::size_t>(prev));
          i += 2;
        } else {
          a.set.set(static_cast<std::size_t>(ch));
          prev = ch;
          ++i;
        }
      }
      if (i >= n) return out;  // not ended
      ++i;
      out.atoms.push_back(a);
      may_repeat = true;
      continue;
    }
    if (c == '^' && out.atoms.empty()) {
      out.magic = true;
      atom(LINE_START);
      may_repeat = false;
      ++i;
      continue;
    }
    if (c == '$' && i + 1 == n) {
      out.magic = true;
      atom(LINE_END);
      ++i;
      continue;
    }
    if (c == '.') {
      out.magic = true;
      atom(ANY);
      may_repeat = true;
      ++i;
      continue;
    }
    if (closure_char(c) && may_repeat) {
      out.magic = true;
      out.atoms.back().closure = c;
      may_repeat = false;
      ++i;
      continue;
    }
    if (c == '\\' && i + 1 < n) {
      char e = p[i + 1];
      if (e == '(') {
        out.magic = true;
        if (++out.groups > 9) return out;
        atom(OPEN).group = out.groups;
        open.push_back(out.groups);
        may_repeat = false;
        i += 2;
        continue;
      }
      if ((e == ')' && !open.empty()) || e == '<' || e == '>') {
        out.magic = true;
        if (e == ')') {
          atom(CLOSE).group = open.back();
          open.pop_back();
        } else {
          atom(e == '<' ? WORD_START : WORD_END);
        }
        may_repeat = false;
        i += 2;
        continue;
      }
    }
    // Literal text. Its first character is taken as it is; after a
    // backslash that is the character behind it.
    if (c == '\\') {
      out.magic = true;
      if (i + 1 < n) ++i;
    }
    std::string text(1, p[i]);
    std::size_t last = i;
    ++i;
    while (i < n) {
      char d = p[i];
      if (d == '$' || d == '.' || d == '[' || d == '^') break;
      if (closure_char(d)) {
        if (text.size() > 1) {
          text.pop_back();
          i = last;
        }
        break;
      }
      if (d == '\\' && i + 1 < n) {
        char e = p[i + 1];
        if (e == '(' || e == ')' || e == '<' || e == '>') break;
        out.magic = true;
        last = i;
        text += e;
        i += 2;
        continue;
      }
      if (d == '\\') out.magic = true;
      last = i;
      text += d;
      ++i;
    }
    for (char t : text) atom(CHAR).c = static_cast<unsigned char>(t);
    may_repeat = true;
  }
  if (!open.empty()) return out;
  out.ok = true;
  return out;
}

// The pattern taken as literal text (a search outside MAGIC mode).
inline Compiled literal(std::string_view p) {
  Compiled out;
  out.ok = true;
  for (char c : p) {
    Atom a;
    a.c = static_cast<unsigned char>(c);
    out.atoms.push_back(a);
  }
  return out;
}

inline int upper(int c) {
  unsigned char u = upper_of[static_cast<unsigned char>(c)];
  return u ? u : c;
}

inline bool word(int c) {
  return c >= 0 && c != CR && (is_letter(c) || (c >= '0' && c <= '9') || c == '_');
}

struct Matcher {
  const Compiled& pattern;
  const std::string& s;  // the text, every line followed by CR
  bool exact;
  bool forward;
  // Group spans of the match being tried: [start, end) by index.
  std::vector<std::size_t> group_start = std::vector<std::size_t>(10), group_end = std::vector<std::size_t>(10);

  bool same(int text, int pat) const {
    if (exact) return text == pat;
    return upper(text) == upper(pat);
  }
  bool one(const Atom& a, int c) const {
    switch (a.kind) {
      case CHAR: return same(c, a.c);
      case ANY: return c != CR;
      case CLASS:
      case NOT_CLASS: {
        bool in = a.set.test(static_cast<std::size_t>(c)) ||
                  (!exact && is_letter(c) && a.set.test(static_cast<unsigned char>(flip_case(c))));
        return a.kind == CLASS ? in : !in;
      }
      default: return false;
    }
  }
  // The character read from i in the direction, and where that leaves i.
  int read(std::size_t& i) const {
    if (forward) {
      if (i >= s.size()) return -1;
      return static_cast<unsigned char>(s[i++]);
    }
    if (i == 0) return -1;
    return static_cast<unsigned char>(s[--i]);
  }
  bool zero_width(Kind k, std::size_t i) const {
    bool at_header = i == s.size();
    bool line_start = i == 0 || s[i - 1] == CR;
    int after = i < s.size() ? static_cast<unsigned char>(s[i]) : -1;
    int before = i > 0 ? static_cast<unsigned char>(s[i - 1]) : -1;
    switch (k) {
      case LINE_START: return !at_header && line_start;
      case LINE_END: return !at_header && after == CR;
      case WORD_START: return word(after) && (line_start || !word(before));
      case WORD_END: return !word(after) && !line_start && word(before);
      default: return false;
    }
  }
  // Atom number k in matching order (reversed for a reverse match).
  const Atom& at(std::size_t k) const {
    return forward ? pattern.atoms[k] : pattern.atoms[pattern.atoms.size() - 1 - k];
  }
  // Matches atoms k.. from i; on success end is the far end.
  bool match(std::size_t k, std::size_t i, std::size_t& end) {
    if (k == pattern.atoms.size()) {
      end = i;
      return true;
    }
    const Atom& a = at(k);
    if (a.closure) {
      std::size_t most = a.closure == '?' ? 1 : SIZE_MAX;
      std::vector<std::size_t> reached{i};
      std::size_t j = i;
      while (reached.size() - 1 < most) {
        int c = read(j);
        if (c < 0 || !one(a, c)) break;
        reached.push_back(j);
      }
      std::size_t least = a.closure == '+' ? 1 : 0;
      for (std::size_t count = reached.size() - 1;; --count) {
        if (count < least) return false;
        if (match(k + 1, reached[count], end)) return true;
        if (count == 0) return false;
      }
    }
    switch (a.kind) {
      // An opening is always a group's left end, a closing its right end
      // (a reverse match meets the closing first).
      case OPEN:
        group_start[static_cast<std::size_t>(a.group)] = i;
        return match(k + 1, i, end);
      case CLOSE:
        group_end[static_cast<std::size_t>(a.group)] = i;
        return match(k + 1, i, end);
      case LINE_START:
      case LINE_END:
      case WORD_START:
      case WORD_END:
        return zero_width(a.kind, i) && match(k + 1, i, end);
      default: {
        std::size_t j = i;
        int c = read(j);
        return c >= 0 && one(a, c) && match(k + 1, j, end);
      }
    }
  }
};

struct Found {
  bool found = false;
  std::size_t point = 0;         // where the point is afterwards
  std::size_t start = 0;         // leftmost end of the last match
  std::size_t length = 0;
  std::vector<std::string> groups;  // 1..9 (index 0 unused)
};

// scan_for_match on the flat text from point: the n-th match in the
// direction, the point at the far end when forward == point_at_end. Every
// start position is tried in turn: forward up to the end of the last line
// (the last character is its line end), in reverse down to the start of the
// text; nothing is found forward from the end of the text or in reverse
// from its start.
inline Found scan(const Compiled& pattern, const std::string& s, std::size_t point, bool forward,
                  bool point_at_end, int n, bool exact) {
  Found result;
  result.point = point;
  if (!pattern.ok || pattern.atoms.empty()) return result;
  if (forward ? point >= s.size() : point == 0) return result;
  Matcher m{pattern, s, exact, forward};
  const bool far_end = forward == point_at_end;
  std::size_t pos = point;
  while (!forward || pos < s.size()) {
    std::size_t end = 0;
    if (m.match(0, pos, end)) {
      result.found = true;
      result.start = forward ? pos : end;
      result.length = forward ? end - pos : pos - end;
      result.point = far_end ? end : pos;
      result.groups.assign(10, {});
      for (int g = 1; g <= pattern.groups; ++g)
        result.groups[static_cast<std::size_t>(g)] =
            s.substr(m.group_start[static_cast<std::size_t>(g)],
                     m.group_end[static_cast<std::size_t>(g)] - m.group_start[static_cast<std::size_t>(g)]);
      if (n <= 1) return result;
      --n;
      result.found = false;
      pos = end;  // the match's far end
    }
    // One character on in the direction.
    if (forward) {
      if (pos >= s.size()) break;
      ++pos;
    } else {
      if (pos == 0) break;
      --pos;
    }
  }
  result.found = false;
  return result;
}

}  // namespace reference
