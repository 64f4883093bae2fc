// The search state and the setters that keep it in step.
#include "search/search_state.h"

#include "display/message.h"
#include "text/buffer.h"
#include "text/status.h"

// Holds the search and replacement texts and derives from the search text what a literal scan
// needs. A new search text passes through replace_search_text, which stores it and has
// rebuild_skip_tables refill the reversed copy and both tables. The literal lists point at those
// tables, so a refill reaches them without touching the lists.
SkipTable forward_skip_table;
SkipTable reverse_skip_table;
int searchpnt = 0;

namespace {

std::string pattern;
std::string reversed;
std::string replacement;
std::string matched;

ElementList literal_list(const SkipTable& table) {
  ElementList list(2);
  list[0].kind = PE_SKIP_TABLE;
  list[0].table = &table;
  return list;
}

}  // namespace

const ElementList forward_literal = literal_list(forward_skip_table);
const ElementList reverse_literal = literal_list(reverse_skip_table);

const std::string& search_pattern() { return pattern; }
const std::string& reversed_pattern() { return reversed; }

void rebuild_skip_tables() {
  build_skip_table(pattern, forward_skip_table);
  // The reversed copy must be renewed before the second table, which is built from it.
  reversed = pattern;
  reverse_string(reversed);
  build_skip_table(reversed, reverse_skip_table, true);
}

void replace_search_text(std::string_view text) {
  // Cuts silently at PATTERN_MAX; set_search_pattern refuses longer text before it gets here.
  pattern.assign(text.substr(0, PATTERN_MAX));
  rebuild_skip_tables();
}

int set_search_pattern(std::string_view text) {
  if (text.size() > PATTERN_MAX) {
    message("Search string too long");
    return FALSE;
  }
  replace_search_text(text);
  discard_compiled_pattern();
  return TRUE;
}

const std::string& replacement_pattern() { return replacement; }

void store_replacement_text(std::string_view text) { replacement.assign(text.substr(0, PATTERN_MAX)); }

int set_replacement_pattern(std::string_view text) {
  if (text.size() > PATTERN_MAX) {
    message("Replacement string too long");
    return FALSE;
  }
  // Stored before compiling, so a failed compile still leaves the old text replaced.
  store_replacement_text(text);
  return compile_replacement();
}

const std::string& match_text() { return matched; }
void set_match_text(std::string text) { matched = std::move(text); }
void clear_match_text() {
  matched.clear();
  // clear() alone would normally keep the capacity of a long match.
  matched.shrink_to_fit();
}

void set_searchpnt(int value) { searchpnt = (value >= 0 && value <= 2) ? value : 0; }

void reset_search_state() {
  pattern.clear();
  replacement.clear();
  // Needs the pattern already cleared, since the tables are built from it.
  rebuild_skip_tables();
  discard_compiled_pattern();
  discard_replacement();
  clear_match_text();
  searchpnt = 0;
}
