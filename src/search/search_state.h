// The search state that users see and set: the search pattern ($search)
// with its reversed copy and skip tables, the replacement ($replace), the
// last match ($match), where a search leaves the point ($searchpnt), and
// the literal element lists. Everything that changes one of them goes
// through the setters here, which keep the tables and compiled forms in
// step; the macro language's variables are these getters and setters. The
// key that ends a pattern prompt ($sterm) is core/keys.h's sterm, and the
// group texts (&group) are search/pattern.h's group_text.
#pragma once

#include <string>
#include <string_view>

#include "search/pattern.h"

// $search. Setting it refuses a text longer than PATTERN_MAX characters
// ("Search string too long", FALSE, nothing changed); otherwise it stores
// the text, rebuilds the reversed copy and both skip tables, and discards
// the compiled pattern (a MAGIC search compiles it again; $match empties).
const std::string& search_pattern();
const std::string& reversed_pattern();
int set_search_pattern(std::string_view text);
// The same without discarding the compiled pattern: incremental search,
// which discards it once when it starts and then changes the pattern a
// character at a time. The text is at most PATTERN_MAX characters.
void replace_search_text(std::string_view text);
// Rebuilds the reversed pattern and both skip tables from $search.
void rebuild_skip_tables();

extern SkipTable forward_skip_table;
extern SkipTable reverse_skip_table;
// Literal searches: a skip-table element on the table of that direction,
// then PE_END. They never change; the tables they refer to are rebuilt in
// place.
extern const ElementList forward_literal;
extern const ElementList reverse_literal;

// $replace. Setting it refuses a text longer than PATTERN_MAX characters
// ("Replacement string too long", FALSE); otherwise stores it and compiles
// its pieces (TRUE, or FALSE when memory is short).
const std::string& replacement_pattern();
int set_replacement_pattern(std::string_view text);
// Stores the text without compiling (the prompt compiles it itself, in
// MAGIC mode only).
void store_replacement_text(std::string_view text);

// $match: the text of the last match, line ends as carriage returns; empty
// before the first match and after the compiled pattern is discarded.
const std::string& match_text();
void set_match_text(std::string text);
void clear_match_text();

// $searchpnt: where a search leaves the point (0, 1 or 2; see hunt-forward).
// Other values are stored as 0.
extern int searchpnt;
void set_searchpnt(int value);

// Start-up and tests: empty patterns, no match, $searchpnt 0.
void reset_search_state();
