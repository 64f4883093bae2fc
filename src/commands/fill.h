// Word wrap, paragraph filling and killing. Paragraphs are what
// next-paragraph and previous-paragraph move over ($paralead, $fmtlead).
//
// Commands follow the command contract of core/editor.h, change text only
// through the primitives of text/line.h (so that undo takes them back in one
// step) and refuse in VIEW mode before they do anything.
#pragma once

#include <string>

// Breaks text (one paragraph, its line ends turned into blanks) into lines
// of at most $fillcol columns by turning blanks into carriage returns, one
// for one. Columns are counted from each line start: a tab reaches the next
// multiple of 8, any other character takes one (in UTF-8 mode a whole
// character takes its width on the screen). A word that does not fit
// after the text before it on its line goes to the next line; a word longer
// than the fill column stays whole, on a line of its own. Blanks are never
// collapsed, and a line never breaks off its leading blanks alone.
void break_text(std::string& text, int fill_column);

// wrap-word: moves the word just before dot (dot is after it) to a new line
// by turning the blank before it into a line break; dot stays after the word.
// A word with no blank before it on its line gets a line break at the end of
// the line instead. The default $wraphook. FALSE when dot is at the start of
// its line (no word before it there).
int wrap_word(int f, int n);

// fill-paragraph: refills the paragraph around or after dot to $fillcol.
// Dot, and every other window's dot and marks, stay on the characters they
// were on; when dot was not in the paragraph it ends at the start of the
// line after it. "No fill column set" and FALSE for $fillcol 0.
int fill_paragraph(int f, int n);

// kill-paragraph: n times, kills the next paragraph (the one dot is in, or
// the following one) into the kill ring, with its line end and the line end
// of an empty line after it, so that a yank at the same place gives the text
// back as it was. Each paragraph is a kill of its own unless the command
// before was a kill. A count below 1 does nothing. TRUE, or the status of a
// kill that failed.
int kill_paragraph(int f, int n);
