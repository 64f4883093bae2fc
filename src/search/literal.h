// The text as searches read it, the comparison of characters, and the skip
// tables of the fast literal search.
//
// A buffer's text is searched as one stream of characters: the bytes of each
// line in order, every line end read as a carriage return (LINE_END). A
// position (text/position.h) lies between two characters; reading forward
// yields the character after it, reading in reverse the one before it.
// Reading forward from the end of the buffer fails, and so does reading in
// reverse from the start of the first line. Every byte is read as 0..255.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/buffer.h"
#include "text/position.h"

// Longest search pattern or replacement text, in characters.
inline constexpr std::size_t PATTERN_MAX = 127;

enum Direction : int { FORWARD = 0, REVERSE = 1 };

// The table of one direction, built from the pattern as it is read in that
// direction (the reverse table from the reversed pattern).
struct SkipTable {
  // How far to move from the start of a candidate that failed to the next
  // position worth examining.
  int restart_shift = 0;
  // Pattern length - 1 (-1 for an empty pattern, which finds nothing).
  int last_index = -1;
  // Distance to move when the byte examined has this value: 0 for the
  // pattern's last character. Letters have both case entries set alike,
  // whatever the EXACT mode; the comparison decides.
  std::array<int, 256> skip{};
  std::string text;  // the pattern the table was built from
  bool reversed = false;  // text is a pattern reversed (the reverse table)
  // Built in UTF-8 mode: the entries then cover every case form of the
  // multibyte letters of the pattern, and cased_letter marks the bytes of
  // those letters, which only a comparison of whole characters can match
  // outside EXACT mode.
  bool utf8_mode = false;
  bool has_cased_letter = false;
  std::string cased_letter;  // one entry per byte of text: 1 inside such a letter
};

// Builds table from pattern as it is read in the table's direction:
// reversed for the reverse table, whose multibyte characters then stand
// with their bytes reversed.
void build_skip_table(std::string_view pattern, SkipTable& table, bool reversed = false);

// The text character equals the pattern character: bytes compared as they
// are in EXACT mode, otherwise with lower-case letters taken as upper-case
// (upper_of) on both sides. Reads the current buffer's modes.
bool chars_equal(int text_char, int pattern_char);
// True when comparisons ignore letter case (the current buffer is not in
// EXACT mode); fold() gives the form chars_equal compares then.
bool ignoring_case();
// In UTF-8 mode only ASCII letters fold by the tables (case_entry).
inline int fold(int c) {
  unsigned char u = case_entry(upper_of, c);
  return u ? u : static_cast<unsigned char>(c);
}

// UTF-8 mode: the forms of a multibyte letter (a valid sequence of two to
// four bytes) that a comparison outside EXACT mode takes for it: itself
// and its upper and lower case forms of the same length (and theirs in
// turn). Just the letter for anything else.
std::vector<std::string> case_forms(std::string_view sequence);
// Bytes of the multibyte letter with another case form that starts at
// index i of text in reading order (text reversed when reversed is set:
// the letter's bytes stand reversed there, its lead byte last); 0 when
// there is none, and always outside UTF-8 mode. Its bytes in their
// natural order go to sequence.
int cased_letter_at(std::string_view text, std::size_t i, bool reversed, std::string& sequence);

// UTF-8 mode: position p lies between two whole characters (at a line's
// start or end, or where a character of text/characters.h starts). Always
// true in byte mode.
bool on_character_boundary(const Position& p);
// Moves p over one character in direction d: a byte in byte mode, a whole
// character in UTF-8 mode, a line end as one. false, p unchanged, at the
// edge of the buffer.
bool step_character(Position& p, Direction d);
// Reads the character in direction d of p whole (UTF-8 mode: its bytes in
// their natural order; a line end as LINE_END; a byte in byte mode) into
// character and moves p over it. Its length in bytes, or -1 with p
// unchanged at the edge of the buffer.
int read_character(Position& p, Direction d, std::string& character);

// Reads the character in direction d of p and moves p over it: forward the
// character after p, in reverse the one before it. -1, p unchanged, when
// there is none (forward at the end of the buffer, in reverse at the start
// of the first line).
int next_char(Position& p, Direction d);
// A scan in direction d has nowhere to go from p: forward at the end of the
// last line or of the buffer, in reverse at the start of the first line.
bool at_buffer_edge(const Position& p, Direction d);
// Moves p by count characters (back for a negative count). false, p
// unchanged, when that would leave the buffer.
bool move_position(Position& p, int64_t count);

// Compares text with the stream from p in direction d, character by
// character (text is in reading order: reversed for a reverse comparison).
// On success p is beyond the text and the result is true; otherwise p is
// unchanged.
bool compare_literal(Position& p, Direction d, std::string_view text);

// The count characters that follow p, line ends as carriage returns (fewer
// when the buffer ends first). Throws std::bad_alloc when memory is short.
std::string stream_text(Position p, int64_t count);

// The offsets, within the count characters that follow p, of the carriage
// returns that are bytes of their line rather than line ends, in ascending
// order (insert_text puts them back as bytes).
std::vector<std::size_t> stream_byte_returns(Position p, int64_t count);

// The current buffer, where searches run.
const Buffer* search_buffer();
