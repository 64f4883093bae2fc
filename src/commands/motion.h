// Cursor motion, marks and paging of the current window.
//
// Every command here follows the command contract of core/editor.h and moves
// current_window's dot (or its marks, or its top line); none changes text.
// Motion that runs into the start or end of the buffer returns FALSE with no
// message and leaves dot where it got to.
//
// The settings $paralead, $fmtlead and $overlap (paralead, fmtlead, overlap
// of core/editor.h) are defined with these commands.
#pragma once

#include <cstdint>

#include <climits>
#include <string_view>

struct Line;


// -n for a count, with INT_MIN capped to INT_MAX so negating never overflows.
inline int negate_count(int n) { return n == INT_MIN ? INT_MAX : -n; }

// The byte at dot as 0..255, or 13 (a line end) when dot is at the end of its
// line or on the header line.
int dot_char();
// The character at dot: its bytes (char_length of text/characters.h), empty
// at the end of a line or on the header line.
std::string_view dot_character();

// Display column that next-line and previous-line try to keep. Taken from dot
// when the previous command was not a vertical motion (CF_GOAL clear in
// last_command_flags), kept otherwise.
extern int64_t goal_column;

// Offset in line of the character that covers goal_column, or the line's
// length when the line is shorter (offset_for_goal of text/columns.h).
int32_t goal_offset(const Line* line);

// Mark number of a mark command: n with an argument, else 0, folded into
// 0..NMARKS-1 (a negative n counts from the top: -1 is mark 15).
int mark_number(int f, int n);

// beginning-of-line, end-of-line: offset 0 / used of the dot line. TRUE.
int beginning_of_line(int f, int n);
int end_of_line(int f, int n);
// backward-character, forward-character: n characters, a line end counting as
// one; a negative n goes the other way. In UTF-8 mode a character is a whole
// UTF-8 character with its combining marks (text/characters.h). FALSE at the
// buffer's edge. The abort key stops a long count (ABORT, dot where it got
// to).
int backward_character(int f, int n);
int forward_character(int f, int n);
// The bytes of the n characters after dot (before it, for a negative n) as
// forward-character and backward-character count them, a line end counting
// one: TRUE; FALSE when the buffer ends first (bytes then holds what there
// is); ABORT when the abort key stopped the count. Dot does not move.
int character_extent(int64_t n, int64_t& bytes);
// Dot forward / back by count bytes as the text primitives count them (a
// line end counting one), for the editor's own use: over any count, never
// stopped by the abort key, since a caller that has changed text relies on
// dot reaching the place. TRUE, or FALSE at the buffer's edge.
int forward_characters(int64_t count);
int backward_characters(int64_t count);
// beginning-of-file, end-of-file: (first text line, 0) / (header, 0). TRUE.
int beginning_of_file(int f, int n);
int end_of_file(int f, int n);
// goto-line: start of line n, or of the line asked for with "Line to GOTO: ".
// FALSE for n <= 0 or an empty buffer; a line beyond the last one ends at the
// end of the buffer with TRUE. The prompt's status when it is not answered;
// FALSE, dot unmoved, for an answer of more than 128 characters ("Line
// number too long") or a number beyond 32 bits ("Line number too large").
int goto_line(int f, int n);
// next-line, previous-line: n lines keeping goal_column. FALSE when dot is
// already on the header line / on the first text line. The motions below and
// goto-line stop at the abort key (ABORT, dot where it got to).
int next_line(int f, int n);
int previous_line(int f, int n);
// next-paragraph, previous-paragraph: to the end of the next / start of the
// previous paragraph, n times. TRUE.
int next_paragraph(int f, int n);
int previous_paragraph(int f, int n);
// next-page, previous-page: the window's top line and dot by a page (rows -
// $overlap) or by n lines. TRUE.
int next_page(int f, int n);
int previous_page(int f, int n);
// Mark commands on mark_number(f, n). exchange-point-and-mark and goto-mark
// return FALSE with "No mark %d in this window" for an unset mark.
int set_mark(int f, int n);
int remove_mark(int f, int n);
int exchange_point_and_mark(int f, int n);
int goto_mark(int f, int n);
