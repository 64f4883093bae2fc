// Parameters put into a terminal string (a colour number, on or off), kept
// apart because the library's header defines macros for every capability
// name.
#pragma once

#include <string>

// cap with value as its first parameter; empty for a null cap.
std::string with_parameter(const char* cap, int value);
