// The macro language's values and their conversions.
#include "macro/values.h"

#include "search/literal.h"
#include "text/buffer.h"
#include "text/characters.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Returns text.size() when only blanks are left, so a caller must check the index before it reads
// a character there.
std::size_t skip_blanks(std::string_view text, std::size_t i) {
  while (i < text.size() && is_blank(text[i])) ++i;
  return i;
}

constexpr int64_t RANDOM_MODULUS = 2147483647;  // 2^31 - 1

}  // namespace

int32_t string_to_int(std::string_view text) {
  std::size_t i = skip_blanks(text, 0);
  bool negative = i < text.size() && text[i] == '-';
  if (negative) ++i;
  if (i < text.size() && text[i] == '+') ++i;
  // Unsigned arithmetic wraps without undefined behaviour.
  uint32_t value = 0;
  // Digits past 32 bits wrap modulo 2^32: "4294967297" gives 1.
  for (; i < text.size() && is_digit(text[i]); ++i)
    value = value * 10u + static_cast<uint32_t>(text[i] - '0');
  // Negating before the cast keeps the smallest value: for "-2147483648", 0u - 2147483648u is
  // 2147483648u again, which the cast turns into -2147483648.
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

// Text without digits gives 0, not nullopt; only a number out of range is refused.
std::optional<int32_t> string_to_int_exact(std::string_view text) {
  std::size_t i = skip_blanks(text, 0);
  bool negative = i < text.size() && text[i] == '-';
  if (negative) ++i;
  if (i < text.size() && text[i] == '+') ++i;
  // One more than the largest value, for -2147483648.
  const int64_t limit = int64_t{INT32_MAX} + (negative ? 1 : 0);
  int64_t value = 0;
  for (; i < text.size() && is_digit(text[i]); ++i) {
    value = value * 10 + (text[i] - '0');
    // Checked after each digit, so value is at most limit before the next multiplication by 10 and
    // cannot overflow 64 bits, however long the text.
    if (value > limit) return std::nullopt;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

std::string int_to_string(int32_t value) { return std::to_string(value); }

bool string_to_logical(std::string_view text) {
  if (!text.empty() && text[0] == 'F') return false;
  if (!text.empty() && text[0] == 'T') return true;
  return string_to_int(text) != 0;
}

std::string logical_to_string(bool value) { return value ? "TRUE" : "FALSE"; }

bool is_number(std::string_view text) {
  std::size_t i = skip_blanks(text, 0);
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (is_digit(text[i])) continue;
    if (text[i] == '.' && !point) {
      point = true;
      continue;
    }
    break;
  }
  // The scan stops at the first character that cannot belong to the number, and only blanks may
  // follow it: "1.2.3" stops at the second point and fails.
  return skip_blanks(text, i) == text.size();
}

namespace {

// In UTF-8 mode the tables change ASCII letters only, and a multibyte letter
// changes when its other case takes as many bytes: the text stays valid
// UTF-8 and keeps its length.
std::string& change_case_utf8(std::string& text, bool upper) {
  for (std::size_t i = 0; i < text.size();) {
    const int c = static_cast<unsigned char>(text[i]);
    // Without the unsigned cast a byte from 0x80 up could be negative and pass the ASCII test
    // below.
    if (c < 0x80) {
      text[i] = static_cast<char>(upper ? to_upper(c) : to_lower(c));
      ++i;
      continue;
    }
    const int length = utf8_sequence_length(std::string_view(text).substr(i));
    if (length < 2) {
      ++i;  // a byte of no character stays as it is
      continue;
    }
    const std::string other = changed_case(std::string_view(text).substr(i, static_cast<std::size_t>(length)), upper);
    // An empty result leaves the character as it is. The step below counts the old length, so it
    // relies on the replacement having as many bytes.
    if (!other.empty()) text.replace(i, other.size(), other);
    i += static_cast<std::size_t>(length);
  }
  return text;
}

}  // namespace

std::string& make_upper(std::string& text) {
  if (utf8) return change_case_utf8(text, true);
  for (char& c : text) {
    // A table entry of 0 means the character has no other case and stays.
    unsigned char u = upper_of[static_cast<unsigned char>(c)];
    if (u) c = static_cast<char>(u);
  }
  return text;
}

std::string& make_lower(std::string& text) {
  if (utf8) return change_case_utf8(text, false);
  for (char& c : text) {
    unsigned char l = lower_of[static_cast<unsigned char>(c)];
    if (l) c = static_cast<char>(l);
  }
  return text;
}

int string_index(std::string_view text, std::string_view pattern) {
  for (std::size_t start = 0; start < text.size(); ++start) {
    std::size_t k = 0;
    while (k < pattern.size() && start + k < text.size() &&
           chars_equal(static_cast<unsigned char>(text[start + k]), static_cast<unsigned char>(pattern[k])))
      ++k;
    // An empty pattern matches here at once with k at 0, giving 1. A pattern running past the end
    // of text leaves k short.
    if (k == pattern.size()) return static_cast<int>(start + 1);
  }
  return 0;
}

int32_t next_random() {
  int64_t seed = random_seed % RANDOM_MODULUS;
  if (seed <= 0) seed = 1;
  // Computes 16807 * seed modulo RANDOM_MODULUS without the full product, since 16807 * 127773 +
  // 2836 is the modulus. A seed of 127773 gives 0 - 2836, which the next line lifts to 2147480811.
  seed = 16807 * (seed % 127773) - 2836 * (seed / 127773);
  if (seed <= 0) seed += RANDOM_MODULUS;
  random_seed = static_cast<int>(seed);
  return random_seed;
}
