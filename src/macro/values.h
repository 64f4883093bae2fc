// The macro language's values: every value is a string; numbers and truth
// values are strings converted by fixed rules, and "ERROR" is the value of a
// failed evaluation. Also the sorted-table lookup and the random generator.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/settings.h"

// Values taken as an argument or a token hold at most this many characters.
inline constexpr std::size_t VALUE_MAX = 127;

inline constexpr std::string_view ERROR_VALUE = "ERROR";

// Skips spaces and tabs, takes a "-" then a "+" sign, then decimal digits up
// to the first other character (the rest is ignored), wrapping like 32-bit
// arithmetic. "  42abc" gives 42, "-+5" gives -5, "+-5", "" and "TRUE" give 0.
int32_t string_to_int(std::string_view text);
// The same reading for a number that must be taken as typed (a line number
// asked for): nullopt when its digits do not fit 32 bits, where
// string_to_int would wrap to some other number.
std::optional<int32_t> string_to_int_exact(std::string_view text);
// Plain decimal digits, a leading "-" for negative values.
std::string int_to_string(int32_t value);
// "F..." is false, "T..." is true, anything else is true when its number is
// not 0: "Fred" false, "Tom" true, "true" false, "1" true, "" false.
bool string_to_logical(std::string_view text);
std::string logical_to_string(bool value);

// Blanks, one sign, digits with at most one ".", blanks, and the end:
// "12", " -3.5 ", ".", "+" and "" are numbers; "1.2.3", "1 2", "abc" are not.
bool is_number(std::string_view text);

// Every letter that the case tables map, replaced by its other case, in place.
// In UTF-8 mode the tables map ASCII letters only, and a multibyte letter
// changes when its other case takes as many bytes (changed_case of
// text/characters.h), so the text stays valid UTF-8.
std::string& make_upper(std::string& text);
std::string& make_lower(std::string& text);

// 1-based position of the first place in text where pattern matches (letters
// of either case match unless the current buffer is in EXACT mode); 0 when
// none. An empty text gives 0; an empty pattern gives 1 for any other text.
int string_index(std::string_view text, std::string_view pattern);

// The random generator's state is the setting random_seed ($seed).
// The next value of the minimal-standard generator, 1 .. 2147483646; also
// stored in random_seed. A state of 0 (or one outside the generator's
// range) is first taken as 1, so the sequence never sticks at 0.
int32_t next_random();

// Halving search of names sorted in ascending byte order, comparing at most
// compare_length characters of each (a comparison that stops at the end of
// either string). The index of the entry found, or -1.
template <typename Table, typename Name>
int lookup_sorted(std::string_view key, const Table& table, Name name_of, std::size_t compare_length) {
  std::string_view k = key.substr(0, compare_length);
  int low = 0;
  int high = static_cast<int>(std::size(table)) - 1;
  while (low <= high) {
    int middle = low + (high - low) / 2;
    std::string_view probe = std::string_view(name_of(table[middle])).substr(0, compare_length);
    int order = k.compare(probe);
    if (order == 0) return middle;
    if (order < 0)
      high = middle - 1;
    else
      low = middle + 1;
  }
  return -1;
}
