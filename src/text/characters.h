// Characters of the text: bytes, or in UTF-8 mode whole UTF-8 characters.
//
// The mode never changes a byte of a buffer: it decides how the bytes are
// measured, shown, stepped over and changed in case, nothing else. A file
// that is not valid UTF-8 is read, shown, edited and written back byte for
// byte in either mode.
//
// In byte mode every byte is a character (text/columns.h has its widths).
// In UTF-8 mode a character is one of:
// - a printable UTF-8 sequence (an ASCII byte is one) together with every
//   zero-width mark after it on the line (combining accents, joiners,
//   variation selectors: what wcwidth gives 0): one glyph, 1 column wide,
//   or 2 for wide East Asian characters and emoji;
// - a run of zero-width marks that follows no printable character (at the
//   start of a line, after a tab, a control character or an invalid byte):
//   shown on a blank, 1 column;
// - a tab or a control character (one ASCII byte), measured and shown as in
//   byte mode ("^A", two columns);
// - a valid sequence that the terminal cannot show (a C1 control, a code
//   point the character tables do not know): shown as "<U+0085>", as many
//   columns as that text;
// - a byte that is not part of a valid sequence: shown as "<E9>" (its value
//   in two upper-case hexadecimal digits between angle brackets), 4 columns.
// A position may lie inside a character (a search can put it there); the
// character steps below then treat the bytes from there on as they find
// them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// utf8 ($utf8, text/settings.h): the text is UTF-8. Chosen from the locale
// at start-up (choose_text_mode), changed through set_utf8_mode, which makes
// sure the C library's character type is UTF-8 too.
#include "text/settings.h"

// At start-up: takes the character type of the user's locale (LC_CTYPE from
// the environment) and turns UTF-8 mode on when its code set is UTF-8.
void choose_text_mode();
// Turns UTF-8 mode on or off for the session. On needs a UTF-8 character
// type for the widths and letter cases of the C library: when the locale
// has another, "C.UTF-8" is taken. false (nothing changed) when no UTF-8
// locale can be had.
bool set_utf8_mode(bool on);

// ---- UTF-8 sequences ----------------------------------------------------------

// Length (1 to 4) of the valid UTF-8 sequence bytes starts with; 0 when it
// starts with none (a stray continuation byte, an overlong form, a
// surrogate, a code point above U+10FFFF, a cut sequence, an empty view).
int utf8_sequence_length(std::string_view bytes);
// The code point of a valid sequence (as utf8_sequence_length measured it).
char32_t utf8_code_point(std::string_view sequence);
// The UTF-8 form of a code point (at most U+10FFFF, no surrogate).
std::string utf8_encode(char32_t code);
// Number of bytes a sequence starting with lead has: 2 to 4 for a byte that
// can start a multibyte sequence (0xC2 to 0xF4), else 0.
inline int utf8_lead_length(int lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}
inline bool is_continuation_byte(int c) { return (c & 0xC0) == 0x80; }

// ---- characters in a text -----------------------------------------------------

int32_t char_length_multibyte(std::string_view text, int32_t i);
int32_t char_start_multibyte(std::string_view text, int32_t i);

// Bytes of the character that starts at offset i of text (0 <= i < size):
// 1 in byte mode.
inline int32_t char_length(std::string_view text, int32_t i) {
  if (!utf8) return 1;
  // An ASCII byte followed by another (or by nothing) is a whole character:
  // a zero-width mark is never ASCII.
  const auto next = static_cast<std::size_t>(i) + 1;
  if (static_cast<unsigned char>(text[static_cast<std::size_t>(i)]) < 0x80 &&
      (next >= text.size() || static_cast<unsigned char>(text[next]) < 0x80))
    return 1;
  return char_length_multibyte(text, i);
}

// Start of the character that ends at offset i of text (0 < i <= size), or
// that holds the byte before i: i - 1 in byte mode.
inline int32_t char_start_before(std::string_view text, int32_t i) {
  if (!utf8 || static_cast<unsigned char>(text[static_cast<std::size_t>(i) - 1]) < 0x80) return i - 1;
  return char_start_multibyte(text, i);
}

// In UTF-8 mode, the length of the character at offset i of text (as
// char_length) and in width its columns; -1 for an ASCII control
// character or tab, whose width the byte rules give. For walks over
// columns: it decodes the character once.
int32_t char_step_multibyte(std::string_view text, int32_t i, int& width);

// How a character of UTF-8 mode is shown (see above). The width of CHAR_BYTE
// follows the byte rules of text/columns.h.
enum CharKind { CHAR_BYTE, CHAR_GLYPH, CHAR_MARKS, CHAR_ESCAPE };
struct CharShape {
  CharKind kind = CHAR_BYTE;
  int width = 1;  // CHAR_GLYPH: 1 or 2; CHAR_MARKS: 1; CHAR_ESCAPE: its text's length
};
// The shape of a character (bytes as char_length measures them) in UTF-8
// mode; a single ASCII byte is CHAR_BYTE.
CharShape char_shape(std::string_view character);
// The visible form of a CHAR_ESCAPE character: "<E9>" for a byte that is
// not part of a valid sequence, "<U+0085>" for a sequence the terminal
// cannot show.
std::string escape_text(std::string_view character);

// ---- letters ------------------------------------------------------------------

// A multibyte letter (the valid sequence at the start of character) in
// upper (or lower) case, when it has one of the same length in bytes;
// empty when it is no letter, is already in that case, or its other case
// would take more or fewer bytes.
std::string changed_case(std::string_view sequence, bool upper);
// The valid multibyte sequence at the start of character is a letter or a
// digit (iswalnum).
bool is_multibyte_alnum(std::string_view sequence);
