// Abbreviations: short words that, in a buffer with ABBREV mode, are
// replaced by their expansions as the user finishes typing them; the list
// of them and the commands that define, delete, list, save and load it.
//
// Commands follow the command contract of core/editor.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Longest abbreviation name, and longest expansion define-abbrevs and
// add-abbrev take.
inline constexpr std::size_t ABBREV_NAME_MAX = 32;
inline constexpr std::size_t ABBREV_EXPANSION_MAX = 127;
// Word characters kept of the word being typed; the oldest go first.
inline constexpr std::size_t TYPED_WORD_MAX = 127;

struct Abbreviation {
  std::string name;
  std::string expansion;
};

// The abbreviations, each name once, in ascending byte order of the names.
extern std::vector<Abbreviation> abbreviation_list;
// The word characters typed since the last expansion attempt.
extern std::string typed_word;

// Defines name (cut to ABBREV_NAME_MAX characters) as expansion, replacing
// an older definition. FALSE when memory is short (the older one is gone).
int add_abbreviation(std::string_view name, std::string_view expansion);
// The expansion of name (exact, case matters), or nullptr.
const std::string* find_abbreviation(std::string_view name);
// TRUE when an entry of that name was removed, else FALSE.
int remove_abbreviation(std::string_view name);

// Typing, driven by the edit loop. note_typed_char adds a word character
// about to be inserted to typed_word (in ABBREV mode only). expand_typed_word
// replaces typed_word by its expansion when it is an abbreviation and the
// text just before dot on its line is that word (in ABBREV mode, not in
// VIEW mode); a space of the expansion past $fillcol in WRAP mode runs
// $wraphook first; $abbell rings the bell after it. Either way typed_word
// is emptied. forget_typed_word empties it without expanding (a paste, a
// key that inserts nothing).
void note_typed_char(int c);
void expand_typed_word();
void forget_typed_word();
// typed_word is not empty and is an abbreviation.
bool typed_word_is_abbreviation();

// add-abbrev: "Abbreviation to set: " and "Value: " (the argument as the
// expansion when one was given). The prompts' status when not answered
// (an empty value is an empty expansion); a name over 32 characters or a
// value over 127 is refused with a message (FALSE).
int add_abbrev(int f, int n);
// delete-abbrev: "Abbreviation to delete: "; FALSE for an unknown name.
int delete_abbrev(int f, int n);
// kill-abbrevs: empties the list. TRUE.
int kill_abbrevs(int f, int n);
// describe-abbrevs: lists the abbreviations in "Abbreviation list", one per
// line (the name padded to 20 characters, then the expansion). FALSE with
// "Can not display abbreviation list" when that buffer cannot be had.
int describe_abbrevs(int f, int n);
// insert-abbrevs: adds two lines per abbreviation, its name and its
// expansion, at the end of the current buffer, where dot does not follow
// them; recorded for undo like any insertion.
int insert_abbrevs(int f, int n);
// define-abbrevs: defines the abbreviations held in a buffer asked for
// ("Define Abbreviations in buffer") as pairs of lines: name, expansion. A
// name or expansion over its limit defines nothing and says which line it
// is on (FALSE). ABORT when no buffer is given.
int define_abbrevs(int f, int n);
