// Character and line commands, display columns and line numbers.
//
// Commands follow the command contract of core/editor.h and change text only
// through the primitives of text/line.h. Every command that changes text
// refuses in VIEW mode ("[Key illegal in VIEW mode]", FALSE) before it does
// anything.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/columns.h"
#include "text/line_numbers.h"

struct Buffer;
struct Line;

// Display columns and line numbers are text/columns.h and
// text/line_numbers.h.

// ---- C-language helpers (CMODE) ----------------------------------------------

// Line break that drops trailing blanks and indents an empty new line like the
// nearest non-empty line above (one more level after "{"). Status.
int c_newline();
// Inserts n copies of the closing fence c; on a line of blanks only, first
// re-indents dot to the indentation of the line holding the matching opening
// fence. FALSE for a c that is no closing fence.
int c_close_brace(int n, int c);
// Inserts "#", first removing the indentation when only blanks precede dot.
int c_pound();
// Shows the opening fence matching the closing fence c just typed, when it is
// in the window, for $tpause display updates; dot is left where it was. TRUE.
int flash_fence(int c);

// ---- tabs over lines ---------------------------------------------------------

// The work of detab-region, entab-region and trim-region on n lines from the
// dot line, backward for a negative n, stepping with next-line. detab turns
// every tab into spaces; entab turns runs of blanks that reach a $hardtab
// stop into tabs; trim cuts trailing spaces and tabs at or after dot's offset
// (on the first line dot's own offset, on the others where next-line put
// dot). Stop at the first step that fails; FALSE when the lines run out
// before n are done; detab and entab give FALSE with $hardtab 0. Afterwards
// dot is at offset 0 of the line after the last one done and CF_GOAL is
// cleared.
int detab_lines(int n);
int entab_lines(int n);
int trim_lines(int n);
// detab-region, entab-region, trim-region: the same over the n lines from
// dot with an argument, else over the lines the region touches.
int detab_region(int f, int n);
int entab_region(int f, int n);
int trim_region(int f, int n);

// ---- changes by a count ----------------------------------------------------------

// The work of every command that inserts or deletes by its count, so that
// the abort key can stop it (core/input.h). insert_repeated: n copies of c
// at dot, dot after them, a piece at a time (ABORT_POLL_STEPS characters,
// doubling up to a limit, so that the text after dot moves few times).
// delete_repeated: n characters forward (backward for n < 0), a line's piece
// at a time, with to_kill into the current kill buffer. Between pieces the
// abort check runs; when it stops the work, what was done stays (undoable)
// and the result is ABORT. Otherwise the result is that of the primitives:
// FALSE at the first piece that fails (out of memory, the end of the
// buffer), what went before staying done. inserted, when given, receives
// the count that went in.
int insert_repeated(int64_t n, int c, int64_t* inserted = nullptr);
// n copies of text (a character of several bytes, say) at dot, dot after
// them, in pieces of many copies, with the same abort check.
int insert_repeated_text(int64_t n, std::string_view text);
// delete_repeated counts bytes (a line end one): callers that delete by
// characters measure them first (character_extent of commands/motion.h).
int delete_repeated(int64_t n, bool to_kill);

// ---- commands ----------------------------------------------------------------
//
// Every command here that repeats by its count (inserting, breaking lines,
// deleting, killing, converting lines) stops at the abort key part of the
// way with ABORT, keeping what it did (core/input.h).

// insert-space: inserts n spaces, dot stays in front of them.
int insert_space(int f, int n);
// buffer-position: "Line %D/%D Col %d/%d Char %D/%D (%d%%) char = 0x%x" for
// dot (the character as a signed byte, 13 at a line end). TRUE.
int buffer_position(int f, int n);
// transpose-characters: swaps the character before dot with the one under
// it, or the two before dot at the end of a line; dot stays. FALSE when
// fewer than two characters are there.
int transpose_characters(int f, int n);
// quote-character: reads a key and inserts it n times literally (a function
// or mouse key as its name). FALSE for n < 0.
int quote_character(int f, int n);
// handle-tab: n > 1 or n = 0 sets $softtab; otherwise inserts a tab, or with
// $softtab the spaces up to its next stop. FALSE for n < 0.
int handle_tab(int f, int n);
// newline, open-line: n line breaks, dot after them / in front of them.
// newline with n = 1 in CMODE is c_newline; past $fillcol in WRAP mode it
// first runs $wraphook. FALSE for n < 0.
int open_line(int f, int n);
int newline(int f, int n);
// delete-blank-lines: removes the empty lines around dot, keeping the
// non-empty line above them (or the first line of the buffer). TRUE when
// there is nothing to delete.
int delete_blank_lines(int f, int n);
// newline-and-indent: n times a line break followed by the dot line's
// indentation (tabs and spaces, only spaces with $hardtab 0).
int newline_and_indent(int f, int n);
// delete-next-character, delete-previous-character: n characters, a
// negative n the other way; with an argument into the kill ring (a kill
// buffer is started even when nothing can be deleted).
int delete_next_character(int f, int n);
int delete_previous_character(int f, int n);
// kill-to-end-of-line: the rest of the line (or its line end), the text
// before dot (n = 0), n whole lines from dot (n > 0) or -n lines before dot
// (n < 0), into the kill ring; appends to the previous kill when the last
// command killed too. FALSE with nothing killed when the lines run out or
// nothing follows dot (end of the last line, end of the buffer); TRUE when
// the amount is 0 (n = 0 at the start of a line). Even then a new, empty
// kill buffer is started after a command that was not a kill.
int kill_to_end_of_line(int f, int n);
// clear-message-line: empties the message line. TRUE.
int clear_message_line(int f, int n);
// write-message (also print): shows the reply to "Message to write: ".
int write_message(int f, int n);
// goto-matching-fence: from a fence at dot to its partner. FALSE with a beep,
// dot unchanged, when dot is on no fence or the partner is missing.
int goto_matching_fence(int f, int n);
// insert-string, overwrite-string: the reply to "String to insert: " /
// "String to overwrite: " (ended by $sterm; from a command line its next
// argument) inserted or overwritten |n| times. The prompt's status when it
// is not answered.
int insert_string(int f, int n);
int overwrite_string(int f, int n);
