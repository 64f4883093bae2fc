// Display columns of text: the one width rule of the editor.
//
// Columns are 64-bit: a line holds up to INT32_MAX bytes and a byte may be
// as wide as a tab stop, so no column sum can overflow.
#pragma once

#include <cstdint>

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

// Column of offset in line (the sum of the widths before it).
int64_t column_of(const Line* line, int32_t offset);
// Column of dot. With first_non_blank, the column of the first byte before
// dot that is neither a space nor a tab (dot's column when none is).
int64_t dot_column(bool first_non_blank);
// Moves dot to the first offset of its line whose column reaches column, or
// to the end of the line. TRUE when the column was reached.
int move_to_column(int64_t column);
// The goal-column rule of vertical motion: the offset in line of the
// character that covers column goal, or the line's length when the line is
// shorter. It differs from char_width in one point: every byte of 0x80 and
// above counts two.
int32_t offset_for_goal(const Line* line, int64_t goal);
