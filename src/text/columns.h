// Display columns of text: the one width rule of the editor.
//
// Columns are 64-bit: a line holds up to INT32_MAX bytes and a byte may be
// as wide as a tab stop, so no column sum can overflow.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/characters.h"

struct Line;

// Settings the width rule reads (text/settings.h): hardtab ($hardtab), tab
// stops every hardtab columns, 0: tabs are "^I"; disphigh ($disphigh), bytes
// of 0x80 and above show as "^!" and the byte less 0x80.
#include "text/settings.h"

// Width of byte c (0..255) starting at column: a tab reaches the next
// $hardtab stop (when $hardtab > 0); with $disphigh a byte of 0x80 and above
// takes two columns for "^!" plus the width of c - 0x80; control bytes and
// 0x7F take two ("^" and a letter); anything else one.
inline int64_t char_width(int c, int64_t column) {
  if (c == '\t' && hardtab > 0) return hardtab - column % hardtab;
  int64_t width = 0;
  if (disphigh && c >= 0x80) {
    width = 2;  // "^!"
    c -= 0x80;
  }
  return width + ((c < 0x20 || c == 0x7F) ? 2 : 1);
}

int64_t character_width_multibyte(std::string_view character, int64_t column);

// One step of a walk over a line's columns: the length of the character at
// an offset and its width at the column there.
struct CharStep {
  int32_t length;
  int64_t width;
};

CharStep utf8_step_multibyte(const char* text, int32_t length, int32_t i, int64_t column);

// The step at offset i of text (length bytes) in UTF-8 mode: a character
// of text/characters.h; an ASCII byte that no mark follows is measured as
// in byte mode, at the cost of a byte mode step.
inline CharStep utf8_step(const char* text, int32_t length, int32_t i, int64_t column) {
  const auto c = static_cast<unsigned char>(text[i]);
  if (c < 0x80 && (i + 1 >= length || static_cast<unsigned char>(text[i + 1]) < 0x80)) return {1, char_width(c, column)};
  return utf8_step_multibyte(text, length, i, column);
}

// The step at offset i of text in either mode: in byte mode a byte and
// char_width.
inline CharStep char_step(std::string_view text, int32_t i, int64_t column) {
  if (!utf8) return {1, char_width(static_cast<unsigned char>(text[static_cast<std::size_t>(i)]), column)};
  return utf8_step(text.data(), static_cast<int32_t>(text.size()), i, column);
}

// Columns a text takes on the screen from column 0, by the same steps.
int64_t text_columns(std::string_view text);

// Column of offset in line: the sum of the widths of the characters before
// it (in UTF-8 mode an offset inside a character has that character's
// column).
int64_t column_of(const Line* line, int32_t offset);
// Column of dot. With first_non_blank, the column of the first character
// before dot that is neither a space nor a tab (dot's column when none is).
int64_t dot_column(bool first_non_blank);
// Moves dot to the first character of its line whose column reaches
// column, or to the end of the line. TRUE when the column was reached.
int move_to_column(int64_t column);
// The goal-column rule of vertical motion: the offset in line of the
// character that covers column goal, or the line's length when the line is
// shorter. In byte mode it differs from char_width in one point: every byte
// of 0x80 and above counts two. In UTF-8 mode the characters are measured
// as on the screen.
int32_t offset_for_goal(const Line* line, int64_t goal);
