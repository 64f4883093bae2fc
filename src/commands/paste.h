// Text pasted into the terminal, inserted as it came.
#pragma once

#include <string_view>

// Inserts text at dot byte for byte: carriage returns, line feeds and
// CR LF pairs end lines, every other byte goes in as it is. No key binding,
// C indentation, word wrap or abbreviation takes part, and the insertion is
// one undo step of its own. Refused in VIEW mode.
int insert_paste(std::string_view text);

// The text up to the first line end: what a paste gives a prompt.
std::string_view first_pasted_line(std::string_view text);
