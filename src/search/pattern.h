// Patterns: the compiler of MAGIC search patterns into element lists, the
// matcher of an element list at a position, the group texts of the last
// match, and the compiled replacement (its list of pieces).
//
// A pattern in MAGIC mode is a regular expression:
//   .        any character but a line end
//   [abc]    one of the characters; [a-z] a range, [^...] none of them;
//            a backslash takes the next character as it is
//   * + ?    after an element: any number, one or more, at most one of it
//            (the longest run is tried first)
//   ^  $     at the very start / end of the pattern: the start / end of a
//            line; elsewhere themselves
//   \< \>    the start / end of a word
//   \( \)    a group (up to nine), whose text a replacement gives as \1..\9
//   \c       any other character c taken literally
// A character that cannot be a metacharacter where it stands (a * at the
// start, a ^ after the start) is itself. Letter case is ignored unless the
// buffer is in EXACT mode, also inside classes.
//
// In UTF-8 mode the characters of the pattern and of the text are whole
// UTF-8 characters (a letter and its marks are one): . and a class match
// one whole character, a closure repeats the whole character before it, a
// class may hold multibyte characters and ranges of them ([α-ω]; a
// character with marks is in no class), and a multibyte letter matches its
// case forms of the same length (search/literal.h).
//
// In a replacement, & is the whole match, \1 .. \9 a group's text and \c
// the character c.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "search/literal.h"

// Element types (the low byte of PatternElement::kind).
enum ElementType : uint16_t {
  PE_END = 0,
  PE_SKIP_TABLE = 1,  // literal text found with a skip table; only first
  PE_STRING = 2,      // literal text of two or more characters
  PE_CHAR = 3,
  PE_ANY = 4,
  PE_CLASS = 5,
  PE_NOT_CLASS = 6,
  PE_LINE_START = 7,
  PE_LINE_END = 8,
  PE_WORD_START = 9,
  PE_WORD_END = 10,
  PE_GROUP_OPEN = 11,
  PE_GROUP_CLOSE = 12,
};
// Closure bits, added to the kind of the element they repeat.
inline constexpr uint16_t PE_CLOSURE_ANY = 0x100;       // *
inline constexpr uint16_t PE_CLOSURE_SOME = 0x200;      // +
inline constexpr uint16_t PE_CLOSURE_OPTIONAL = 0x400;  // ?
inline constexpr uint16_t PE_CLOSURES = PE_CLOSURE_ANY | PE_CLOSURE_SOME | PE_CLOSURE_OPTIONAL;

// Elements of a list, PE_END included.
inline constexpr std::size_t PATTERN_ELEMENTS_MAX = 128;
inline constexpr int GROUPS_MAX = 9;

using ClassMap = std::bitset<256>;

struct PatternElement {
  uint16_t kind = PE_END;
  int value = 0;         // PE_CHAR: the character; groups: the number 1..9
  // PE_STRING (reversed in a reverse list); PE_CHAR in UTF-8 mode: a
  // multibyte character, in its natural order in both lists (value then
  // holds its first byte).
  std::string text;
  ClassMap members;      // PE_CLASS, PE_NOT_CLASS: bytes
  // PE_CLASS, PE_NOT_CLASS in UTF-8 mode: ranges of code points from 0x80
  // on, both ends included.
  std::vector<std::pair<char32_t, char32_t>> wide;
  const SkipTable* table = nullptr;       // PE_SKIP_TABLE
  std::shared_ptr<SkipTable> owned_table;  // the table, when the list owns it

  ElementType type() const { return static_cast<ElementType>(kind & 0xFF); }
};
// A list ends with its PE_END element; an empty list (no elements, or
// PE_END first) means no compiled pattern.
using ElementList = std::vector<PatternElement>;
inline bool list_is_empty(const ElementList& list) { return list.empty() || list.front().type() == PE_END; }

// The compiled $search: forward_compiled for forward matching,
// reverse_compiled with the elements in reverse order (literal texts
// reversed) for reverse matching.
extern ElementList forward_compiled;
extern ElementList reverse_compiled;
// The last compile met a metacharacter or a backslash; when clear, searches
// use the literal lists even in MAGIC mode.
extern bool pattern_is_magic;
// Groups opened by the last compile, 0..9.
extern int group_count;

// Compiles $search into both lists. TRUE; FALSE after a message ("Too many
// groups", "Group not ended", "%No characters in character class",
// "%Character class not ended", "%Out of memory"), both lists then empty.
int compile_pattern();
// Empties both lists and the group texts ($match too) and clears
// group_count and pattern_is_magic.
void discard_compiled_pattern();

// Matches list (up to its PE_END) at p in direction d. On success p is at
// the far end of the match, length has grown by the characters matched and
// the group records are those of this match; otherwise p is unchanged. A
// PE_SKIP_TABLE element matches its text literally.
bool match_elements(const PatternElement* list, Direction d, Position& p, int64_t& length);
// One character against a one-character element (closure bits ignored).
bool element_matches(int c, const PatternElement& e);
// The same for a whole character of UTF-8 mode (as read_character of
// search/literal.h reads it).
bool character_matches(std::string_view character, const PatternElement& e);

// The matcher counts its steps; every few thousand it looks for the abort
// key. Set when the abort key stopped it (the match then fails); cleared by
// the caller before a scan.
extern bool match_aborted;

// Copies the texts of groups 1..group_count of the last match into the
// group texts. false when memory is short ("%Out of memory").
bool record_group_texts();
// The text of group n (0..9) of the last match: group 0 is $match; "" for a
// group the last match did not set.
std::string_view group_text(int n);
// The offsets in group n's text (1..9) of the carriage returns that were
// bytes of their line, not line ends; none for other groups.
std::span<const std::size_t> group_byte_returns(int n);
// Empties the texts of groups 1..9 (group 0 is $match, owned by the scan).
void clear_group_texts();

// ---- the replacement -----------------------------------------------------------

enum PieceKind : uint16_t { RP_END = 0, RP_TEXT = 2, RP_GROUP = 13, RP_MATCH = 14 };
struct ReplacePiece {
  PieceKind kind = RP_END;
  int group = 0;     // RP_GROUP: 1..9
  std::string text;  // RP_TEXT
};
// The compiled $replace, ended by RP_END; empty when replace_is_magic is
// clear (the replacement is then inserted as $replace stands).
extern std::vector<ReplacePiece> replace_pieces;
// $replace holds & or a backslash.
extern bool replace_is_magic;

// query-replace's copy of the text its last replacement removed, for taking
// that replacement back; dropped whenever the replacement is compiled again
// or discarded.
extern std::string undo_match_text;

// Compiles $replace into replace_pieces. TRUE; FALSE after "%Out of
// memory". Drops the text kept for taking the last replacement back.
int compile_replacement();
// Empties the pieces, clears replace_is_magic and drops the text kept for
// taking the last replacement back.
void discard_replacement();
