// The message line: the last row of the terminal.
#pragma once

#include <string>
#include <string_view>

extern std::string last_message;  // $lastmesg, at most 255 characters
extern int message_present;       // a message stands on the message line

inline constexpr std::size_t MESSAGE_MAX = 255;  // characters kept in last_message

// Formatted message with the directives %d %o %x (an int each; %x with
// upper-case digits), %D (a long), %f (an int of hundredths: 1234 shows
// 12.34) and %s (a const char*, nullptr shows nothing). "%" before any other
// character writes that character ("%%" writes one "%"). Text that does not
// come from the writer itself (file text, names) must go through "%s", never
// be the format. Nothing at all is written while $discmd is off.
void message(const char* format, ...);
// The text unchanged, with $discmd on for the duration.
void message_forced(std::string_view text);
// Clears the message line (only moves the cursor there while $discmd is off).
void erase_message();
void erase_message_forced();
// name shortened from its front, "..." standing for what went, so that it
// fits on the message line beside other_columns columns of other text: the
// end of a long path is what tells it apart. A control character counts
// two columns; a UTF-8 character is never cut. name itself when it fits.
std::string fit_to_message_line(std::string_view name, int other_columns);

// What stands on the message line, kept across a redraw of the whole
// terminal (after a size change, or after the editor was stopped and
// continued): the text as shown, and where the cursor stood on the line
// when it was there (a prompt waiting for its reply), else -1.
struct MessageLineState {
  bool shown = false;
  std::string text;
  int cursor_column = -1;
};
MessageLineState message_line_state();
// Writes the kept text on the message line again (cut at the line's end as
// any message); the cursor goes back to its column on the line when it stood
// there, else to where it stood before the call. Nothing when no text stood
// there.
void restore_message_line(const MessageLineState& kept);

// One character on the message line: sent unless it would reach the last
// column, and kept in last_message (a backspace removes the last one there).
// term_col is not advanced; the callers do that.
void echo_char(int c);
// Columns a character takes on the message line (bytes as char_length of
// text/characters.h measures them): a control character two, in UTF-8 mode
// a character as the display measures it.
int message_width(std::string_view character);
// Columns a whole text takes on the message line, character by character.
int message_text_width(std::string_view text);
// A character beyond ASCII in UTF-8 mode (bytes as char_length measures
// them), shown on the message line as the display shows it: sent whole, and
// only when it ends before the last column; kept in last_message whole or
// not at all; term_col advanced by its width, which is returned. joined:
// zero-width marks that join the character before them (a reply typed a
// character at a time), which take no column.
int echo_character(std::string_view character, bool joined = false);
// echo_char for every character (echo_character for a UTF-8 one),
// advancing term_col (a backspace moves it back): echo_command_text while
// $discmd is on, echo_input_text while $disinp is on.
void echo_command_text(std::string_view text);
void echo_input_text(std::string_view text);
