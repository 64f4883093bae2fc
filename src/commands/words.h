// Words: what a word character is, and the commands that move over words,
// change their case, delete them into the kill ring and count them.
//
// Commands follow the command contract of core/editor.h. Their moves are
// forward-character and backward-character by one; when such a move fails
// at the start or end of the buffer the command stops with FALSE, keeping
// what it has already done. Commands that change text refuse in VIEW mode
// ("[Key illegal in VIEW mode]", FALSE) before they do anything.
#pragma once

#include <array>
#include <string_view>

// The user's word characters ($wchars, the setting wchars). While
// use_word_char_table is set (the setting is not empty), a character is a
// word character exactly when its entry is set; otherwise the built-in rule
// of is_word_char holds. is_word_char rebuilds the table when the setting
// was stored without set_word_chars.
extern std::array<bool, 256> word_char_table;
extern bool use_word_char_table;
// Sets $wchars: an empty value goes back to the built-in rule; any other
// value marks exactly its characters as the word characters (in UTF-8 mode
// a UTF-8 character of it is one character). wchars then holds them in code
// order, each once.
void set_word_chars(std::string_view value);

// c (0..255) is a word character: by the table while $wchars is set,
// otherwise a letter of the case tables, a digit or "_".
bool is_word_char(int c);
// The character (its bytes, as char_length of text/characters.h measures
// them; the first decides) is a word character: a byte by is_word_char; in
// UTF-8 mode a multibyte character that is a letter or a digit (iswalnum),
// or while $wchars is set one that $wchars holds.
bool is_word_character(std::string_view character);
// Dot is on a word character; never at the end of a line (a line end is
// no word character) or of the buffer.
bool in_word();

// previous-word: to the first character of the n-th word before dot.
// next-word: to the first character of the n-th word after dot.
// end-of-word: to just after the n-th word from dot. A negative n goes the
// other way (end-of-word backward is previous-word).
int previous_word(int f, int n);
int next_word(int f, int n);
int end_of_word(int f, int n);

// case-word-upper, case-word-lower, case-word-capitalize: the n words from
// dot (skipping what comes before the first) to upper case, to lower case,
// or each to an upper-case first letter and lower case after it. Dot ends
// after the last word. One REPC undo entry per changed character. FALSE for
// a negative n.
int case_word_upper(int f, int n);
int case_word_lower(int f, int n);
int case_word_capitalize(int f, int n);

// delete-next-word: into the kill ring, what stands before the next word and
// n words from there with what separates them, then the blanks (spaces,
// tabs, line ends) after the last; n = 0 takes the text up to and including
// the next word only. FALSE for a negative n, and with nothing deleted
// (dot where it was) when the words run out first.
int delete_next_word(int f, int n);
// delete-previous-word: the n words before dot and whatever separates them
// from dot, into the kill ring (in buffer order, in front of a kill it
// follows). FALSE for n <= 0, and with nothing deleted (dot where it was)
// when no word stands before dot.
int delete_previous_word(int f, int n);

// count-words: over the region, "Words %D Chars %D Lines %d Avg chars/word
// %f" (a word is a run of letters and digits; a line end counts as one
// character; lines are the line ends plus one; the average in hundredths).
// The status of get_region when there is no region.
int count_words(int f, int n);
