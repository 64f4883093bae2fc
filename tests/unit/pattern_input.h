// One input of the pattern check, shared by the fuzz target of the pattern
// compiler and matcher and by the unit test that replays its seeds: a
// pattern, a text and a search, run through the editor's compile and scan
// and through the reference matcher (reference_matcher.h), which must
// agree on every point; then a replace-string of every match after the
// point, which must end and be taken back whole by one undo.
//
// Input bytes: a flags byte (bit 0 EXACT mode, bit 1 reverse, bit 2 point
// at the match's end, bits 3-4 the count n - 1, bits 5-6 the replacing:
// replace-string, or query-replace-string with one of three lists of
// answers), a byte for where the point
// starts (taken modulo the text's length + 1), a byte for the pattern's
// length (modulo 128), the pattern, then the text (a LF or CR byte breaks
// the line; no bytes give an empty buffer). Inputs with more than three
// closure characters or more than 64 bytes of text are not run: the
// backtracking of both matchers grows as the text's length to the power of
// the closures, and these sizes keep every input fast.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/undo_commands.h"
#include "core/editor.h"
#include "display/message.h"
#include "key_script.h"
#include "reference_matcher.h"
#include "text_index.h"
#include "search/pattern.h"
#include "search/replace.h"
#include "search/scan.h"
#include "search/search_state.h"
#include "text/buffer.h"
#include "text/line.h"
#include "text/position.h"
#include "text/undo.h"
#include "text/window.h"

namespace pattern_input {

inline constexpr std::size_t TEXT_MAX = 64;
inline constexpr int CLOSURES_MAX = 3;

struct Input {
  std::string pattern;
  std::vector<std::string> lines;
  bool exact = false;
  bool reverse = false;
  bool point_at_end = false;
  int n = 1;
  std::size_t point = 0;  // index into the flat text
  int replace_answers = 0;  // 0: replace-string; else the answers to query-replace (answer_script)
};

// The answers typed to query-replace-string for replace_answers 1 to 3;
// after them the abort key.
inline std::string_view answer_script(int which) {
  switch (which) {
    case 1: return "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy";
    case 2: return "ynuyyunyuu!";
    default: return "nyyunyu.";
  }
}

// The text as the reference reads it: every line followed by a CR.
inline std::string flat(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + '\r';
  return s;
}

inline std::optional<Input> decode(const uint8_t* data, std::size_t size) {
  if (size < 3) return std::nullopt;
  Input in;
  in.exact = data[0] & 1;
  in.reverse = data[0] & 2;
  in.point_at_end = data[0] & 4;
  in.n = ((data[0] >> 3) & 3) + 1;
  in.replace_answers = (data[0] >> 5) & 3;
  std::size_t point_byte = data[1];
  std::size_t length = data[2] % 128;
  data += 3;
  size -= 3;
  if (length > size) length = size;
  in.pattern.assign(reinterpret_cast<const char*>(data), length);
  int closures = 0;
  for (char c : in.pattern) closures += reference::closure_char(c);
  if (closures > CLOSURES_MAX) return std::nullopt;
  data += length;
  size -= length;
  if (size > TEXT_MAX) return std::nullopt;
  if (size > 0) {
    in.lines.emplace_back();
    for (std::size_t i = 0; i < size; ++i) {
      char c = static_cast<char>(data[i]);
      if (c == '\n' || c == '\r')
        in.lines.emplace_back();
      else
        in.lines.back() += c;
    }
  }
  in.point = point_byte % (flat(in.lines).size() + 1);
  return in;
}

// Fills the current buffer with the lines (no undo, no change flag), its
// undo history emptied.
inline void load(const std::vector<std::string>& lines) {
  forget_undo_history(current_buffer);
  Line* header = current_buffer->header;
  current_window->dot_line = current_window->top_line = header;
  current_window->dot_offset = 0;
  for (auto& m : current_window->mark_line) m = nullptr;
  while (header->next() != header) line_free(header->next());
  for (const std::string& l : lines) append_line(current_buffer, l);
  current_window->top_line = header->next();
}

using text_index::index_of;
using text_index::position_of;

inline std::string describe(const Input& in, const char* what) {
  std::string s = std::string(what) + ": pattern \"" + in.pattern + "\" text \"" + flat(in.lines) +
                  "\" point " + std::to_string(in.point) + (in.reverse ? " reverse" : " forward") +
                  (in.point_at_end ? " at-end" : "") + (in.exact ? " EXACT" : "") + " n " +
                  std::to_string(in.n);
  return s;
}

// One scan by the editor and by the reference; "" when they agree.
inline std::string compare_scan(const Input& in, const ElementList& list, const reference::Compiled& ref,
                                bool groups, const char* which) {
  const std::string s = flat(in.lines);
  move_dot_to(position_of(in.point));
  const Direction d = in.reverse ? REVERSE : FORWARD;
  int status = scan_for_match(list, d, in.point_at_end, in.n);
  reference::Found want = reference::scan(ref, s, in.point, !in.reverse, in.point_at_end, in.n, in.exact);
  if (status == ABORT) return describe(in, which) + ": the scan was aborted";
  if ((status == TRUE) != want.found)
    return describe(in, which) + ": editor " + (status == TRUE ? "found" : "did not find") + ", reference " +
           (want.found ? "found" : "did not");
  std::size_t point = index_of(dot_position());
  if (point != want.point)
    return describe(in, which) + ": point " + std::to_string(point) + ", reference " + std::to_string(want.point);
  if (status != TRUE) return "";
  if (index_of(match_start) != want.start || static_cast<std::size_t>(match_length) != want.length)
    return describe(in, which) + ": match at " + std::to_string(index_of(match_start)) + " length " +
           std::to_string(match_length) + ", reference at " + std::to_string(want.start) + " length " +
           std::to_string(want.length);
  if (match_text() != s.substr(want.start, want.length)) return describe(in, which) + ": $match differs";
  if (groups)
    for (int g = 1; g <= ref.groups; ++g)
      if (std::string(group_text(g)) != want.groups[static_cast<std::size_t>(g)])
        return describe(in, which) + ": group " + std::to_string(g) + " is \"" + std::string(group_text(g)) +
               "\", reference \"" + want.groups[static_cast<std::size_t>(g)] + "\"";
  return "";
}

// The lines of the current buffer.
inline std::vector<std::string> buffer_lines() {
  std::vector<std::string> lines;
  const Line* header = current_buffer->header;
  for (const Line* l = header->next(); l != header; l = l->next()) lines.emplace_back(l->text(), l->length());
  return lines;
}

// Every match after the point replaced by "<&>" (the pattern and the
// replacement already set, both prompts answered with escape), with
// replace-string or with query-replace-string and its answers, then undone:
// the command must end, and undo must give the text back as it was, line
// for line: one undo after replace-string, one per replacement after
// query-replace-string. "" when both hold.
inline std::string check_replace_all(const Input& in) {
  load(in.lines);
  current_buffer->modes = MD_MAGIC | (in.exact ? MD_EXACT : 0u);
  move_dot_to(position_of(in.point));
  if (set_replacement_pattern("<&>") != TRUE) return describe(in, "setting $replace") + " failed";
  record_undo(UNDO_CMND, 1, 0);
  const bool query = in.replace_answers != 0;
  const char* what = query ? "query-replace-string" : "replace-string";
  std::string_view answers = query ? answer_script(in.replace_answers) : "";
  int status;
  {
    KeyScript keys({0x1b, 0x1b}, [] { return 7; });  // then the abort key
    keys.add(answers);
    this_command_flags = 0;
    status = query ? query_replace_string(FALSE, 1) : replace_string(FALSE, 1);
    last_command_flags = this_command_flags;
  }
  if (status == ABORT) return describe(in, what) + ": aborted, " + last_message;
  // query-replace-string makes each replacement a step of its own (after
  // "!" too): undo them all.
  int undos = query ? 1000 : 1;
  while (undos-- > 0 && current_buffer->undo_list) {
    this_command_flags = 0;
    undo(FALSE, 1);
    last_command_flags = this_command_flags;
  }
  if (buffer_lines() != in.lines) {
    std::string now;
    for (const std::string& l : buffer_lines()) now += l + '\r';
    return describe(in, what) + " answers \"" + std::string(answers) + "\": undo did not give the text back but \"" +
           now + "\"";
  }
  return "";
}

// Runs one input; the editor's state (a current buffer shown in the current
// window) must exist. "" when the editor and the reference agree.
inline std::string run(const Input& in) {
  load(in.lines);
  current_buffer->modes = MD_MAGIC | (in.exact ? MD_EXACT : 0u);
  if (set_search_pattern(in.pattern) != TRUE) return describe(in, "setting $search") + " failed";
  reference::Compiled ref = reference::compile(in.pattern);
  int compiled = compile_pattern();
  if ((compiled == TRUE) != ref.ok)
    return describe(in, "compile") + (compiled == TRUE ? ": editor compiled it, reference refused"
                                                       : ": editor refused it, reference compiled it");
  if (compiled == TRUE) {
    if (pattern_is_magic != ref.magic) return describe(in, "compile") + ": magic flags differ";
    if (group_count != ref.groups) return describe(in, "compile") + ": group counts differ";
    const ElementList& list = in.reverse ? reverse_compiled : forward_compiled;
    std::string failure = compare_scan(in, list, ref, true, "compiled scan");
    if (!failure.empty()) return failure;
  }
  current_buffer->modes = in.exact ? MD_EXACT : 0u;
  std::string failure = compare_scan(in, in.reverse ? reverse_literal : forward_literal,
                                     reference::literal(in.pattern), false, "literal scan");
  if (!failure.empty() || in.pattern.empty()) return failure;
  return check_replace_all(in);
}

}  // namespace pattern_input
