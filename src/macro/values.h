// Conversions between the macro language's values (strings) and numbers.
#pragma once

#include <cstdint>
#include <string_view>

// Skips spaces and tabs, takes a "-" then a "+" sign, then decimal digits up
// to the first other character (the rest is ignored), wrapping like 32-bit
// arithmetic. "  42abc" gives 42, "-+5" gives -5, "+-5", "" and "TRUE" give 0.
int32_t string_to_int(std::string_view text);
