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
};

void build_skip_table(std::string_view pattern, SkipTable& table);

// The text character equals the pattern character: bytes compared as they
// are in EXACT mode, otherwise with lower-case letters taken as upper-case
// (upper_of) on both sides. Reads the current buffer's modes.
bool chars_equal(int text_char, int pattern_char);
// True when comparisons ignore letter case (the current buffer is not in
// EXACT mode); fold() gives the form chars_equal compares then.
bool ignoring_case();
inline int fold(int c) {
  unsigned char u = upper_of[static_cast<unsigned char>(c)];
  return u ? u : static_cast<unsigned char>(c);
}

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
