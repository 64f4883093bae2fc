// The abbreviation list, expansion while typing, and the abbreviation
// commands.
#include "commands/abbrev.h"

#include <algorithm>
#include <new>

#include "commands/edit.h"
#include "commands/window_commands.h"
#include "core/edit_loop.h"
#include "core/editor.h"
#include "core/prompt.h"
#include "display/message.h"
#include "display/terminal.h"
#include "text/buffer.h"
#include "text/line.h"
#include "text/position.h"
#include "text/window.h"

std::vector<Abbreviation> abbreviation_list;
std::string typed_word;

namespace {

// Names and expansions over their limits are refused, never cut.
constexpr const char* NAME_TOO_LONG = "Abbreviation name too long";
constexpr const char* EXPANSION_TOO_LONG = "Abbreviation expansion too long";

// The list buffer of describe-abbrevs.
constexpr std::string_view LIST_BUFFER_NAME = "Abbreviation list";
// Width the names are padded to in the list, and how much of an expansion
// and of a whole line it shows.
constexpr std::size_t LIST_NAME_WIDTH = 20;
constexpr std::size_t LIST_EXPANSION_MAX = 108;
constexpr std::size_t LIST_LINE_MAX = 127;

// First entry whose name does not sort before name.
std::vector<Abbreviation>::iterator lower_bound_of(std::string_view name) {
  return std::lower_bound(abbreviation_list.begin(), abbreviation_list.end(), name,
                          [](const Abbreviation& a, std::string_view n) { return a.name < n; });
}

bool abbreviations_on() {
  return current_buffer && (current_buffer->modes & MD_ABBREV) && !(current_buffer->modes & MD_VIEW);
}

// The text just before dot on its line is word.
bool word_before_dot(std::string_view word) {
  const Window* w = current_window;
  if (w->dot_line == current_buffer->header) return false;
  std::size_t offset = static_cast<std::size_t>(w->dot_offset);
  if (offset < word.size()) return false;
  return w->dot_line->view().substr(offset - word.size(), word.size()) == word;
}

bool passes_fill_column() {
  return (current_buffer->modes & MD_WRAP) && fillcol > 0 && dot_column(false) > fillcol;
}

// Inserts an expansion at dot, wrapping at its spaces as typing would.
void insert_expansion(std::string_view expansion) {
  for (char c : expansion) {
    if (c == ' ' && passes_fill_column()) run_binding(wrap_hook, FALSE, 1);
    int status = c == LINE_END ? split_line() : insert_chars(1, static_cast<unsigned char>(c));
    if (status != TRUE) return;
  }
}

// name padded with spaces to width characters (never cut).
std::string padded(std::string_view name, std::size_t width) {
  std::string out(name);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

}  // namespace

// ---- the list ----------------------------------------------------------------

int add_abbreviation(std::string_view name, std::string_view expansion) {
  name = name.substr(0, ABBREV_NAME_MAX);
  remove_abbreviation(name);
  try {
    abbreviation_list.insert(lower_bound_of(name), Abbreviation{std::string(name), std::string(expansion)});
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  return TRUE;
}

const std::string* find_abbreviation(std::string_view name) {
  auto at = lower_bound_of(name);
  if (at == abbreviation_list.end() || at->name != name) return nullptr;
  return &at->expansion;
}

int remove_abbreviation(std::string_view name) {
  auto at = lower_bound_of(name);
  if (at == abbreviation_list.end() || at->name != name) return FALSE;
  abbreviation_list.erase(at);
  return TRUE;
}

// ---- typing --------------------------------------------------------------------

void note_typed_char(int c) {
  if (!current_buffer || !(current_buffer->modes & MD_ABBREV)) return;
  if (typed_word.size() >= TYPED_WORD_MAX) typed_word.erase(0, typed_word.size() - TYPED_WORD_MAX + 1);
  typed_word += static_cast<char>(c);
}

void expand_typed_word() {
  std::string word;
  word.swap(typed_word);
  if (word.empty() || !abbreviations_on()) return;
  const std::string* expansion = find_abbreviation(word);
  // Only the text that was typed as the word is replaced: the cursor may
  // have been moved, or the text changed, by a command that did not come
  // from a key.
  if (!expansion || !word_before_dot(word)) return;
  const std::string text = *expansion;  // a wrap hook may change the list
  if (delete_chars(-static_cast<int32_t>(word.size()), false) != TRUE) return;
  insert_expansion(text);
  if (abbell) term_beep();
}

void forget_typed_word() { typed_word.clear(); }

bool typed_word_is_abbreviation() { return !typed_word.empty() && find_abbreviation(typed_word); }

// ---- commands ------------------------------------------------------------------

int add_abbrev(int f, int n) {
  std::string name;
  int status = read_bounded_reply("Abbreviation to set: ", name, ABBREV_NAME_MAX, NAME_TOO_LONG);
  if (status != TRUE) return status;
  std::string expansion;
  if (f) {
    expansion = std::to_string(n);
  } else {
    status = read_bounded_reply("Value: ", expansion, ABBREV_EXPANSION_MAX, EXPANSION_TOO_LONG);
    if (status == ABORT || reply_refused(status, expansion)) return status;
  }
  return add_abbreviation(name, expansion);
}

int delete_abbrev(int, int) {
  std::string name;
  int status = read_bounded_reply("Abbreviation to delete: ", name, ABBREV_NAME_MAX, NAME_TOO_LONG);
  if (status != TRUE) return status;
  return remove_abbreviation(name);
}

int kill_abbrevs(int, int) {
  abbreviation_list.clear();
  return TRUE;
}

int describe_abbrevs(int, int) {
  Buffer* list = find_buffer(LIST_BUFFER_NAME, true, BF_INVISIBLE);
  if (!list || clear_buffer(list) != TRUE) {
    message("Can not display abbreviation list");
    return FALSE;
  }
  message("[Building Abbreviation list]");
  for (const Abbreviation& a : abbreviation_list) {
    std::string line = padded(a.name, LIST_NAME_WIDTH);
    line += std::string_view(a.expansion).substr(0, LIST_EXPANSION_MAX);
    if (line.size() > LIST_LINE_MAX) line.resize(LIST_LINE_MAX);
    if (append_line(list, line) != TRUE) return FALSE;
  }
  int status = show_list_buffer(list);
  erase_message();
  return status;
}

int insert_abbrevs(int, int) {
  if (in_view_mode()) return refuse_in_view_mode();
  if (abbreviation_list.empty()) return TRUE;
  std::string text;
  try {
    for (const Abbreviation& a : abbreviation_list) {
      if (!text.empty()) text += LINE_END;
      text += a.name;
      text += LINE_END;
      text += a.expansion;
    }
  } catch (const std::bad_alloc&) {
    message_forced("%Out of memory");
    return FALSE;
  }
  // At the end of the buffer the text makes lines of its own, the last one
  // ending with the buffer's implicit line end.
  Window* w = current_window;
  Line* const dot_line = w->dot_line;
  const int32_t dot_offset = w->dot_offset;
  const bool dot_at_end = dot_line == current_buffer->header;
  const bool top_at_end = w->top_line == current_buffer->header;
  w->dot_line = current_buffer->header;
  w->dot_offset = 0;
  int status = insert_text(text);
  // A window that showed only the end of the buffer shows the new lines.
  if (status == TRUE && top_at_end) {
    int breaks = static_cast<int>(std::count(text.begin(), text.end(), LINE_END));
    w->top_line = line_forward(current_buffer, w->dot_line, -breaks);
    w->redisplay |= WF_HARD;
  }
  if (!dot_at_end) {
    w->dot_line = dot_line;
    w->dot_offset = dot_offset;
  } else {
    w->dot_line = current_buffer->header;
    w->dot_offset = 0;
  }
  w->redisplay |= WF_MOVE;
  return status;
}

int define_abbrevs(int, int) {
  Buffer* other = next_visible_buffer();
  Buffer* b = read_buffer_name("Define Abbreviations in buffer", other ? other->buffer_name : "main", true);
  if (!b) return ABORT;
  // Every pair is read and checked before any is defined.
  std::vector<std::pair<std::string_view, std::string_view>> pairs;
  int number = 1;
  for (Line* line = start_of(b).line; line != b->header; line = line->next(), ++number) {
    Line* value = line->next();
    if (value == b->header) break;  // a name without its expansion line
    if (line->view().size() > ABBREV_NAME_MAX) {
      message("%s in line %d", NAME_TOO_LONG, number);
      return FALSE;
    }
    if (value->view().size() > ABBREV_EXPANSION_MAX) {
      message("%s in line %d", EXPANSION_TOO_LONG, number + 1);
      return FALSE;
    }
    pairs.emplace_back(line->view(), value->view());
    line = value;
    ++number;
  }
  int status = TRUE;
  for (const auto& [name, expansion] : pairs) status = add_abbreviation(name, expansion);
  return status;
}
