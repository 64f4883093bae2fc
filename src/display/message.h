// The message line: the last row of the terminal.
#pragma once

#include <string>
#include <string_view>

extern std::string last_message;  // $lastmesg, at most 255 characters
extern int message_present;       // a message stands on the message line

// Formatted message with the directives %d %D %o %x %s %f and %% (a literal
// percent sign). Nothing at all is written while $discmd is off.
void message(const char* format, ...);
// The text unchanged, with $discmd on for the duration.
void message_forced(std::string_view text);
void erase_message();
void erase_message_forced();
void echo_char(int c);
void echo_command_text(std::string_view text);
void echo_input_text(std::string_view text);
