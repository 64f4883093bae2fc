// UTF-8 sequences, characters with their zero-width marks, their shapes on
// the screen and their letter case.
#include "text/characters.h"

#include <langinfo.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "text/status.h"

namespace {

bool codeset_is_utf8() {
  const char* codeset = nl_langinfo(CODESET);
  if (!codeset) return false;
  std::string_view name(codeset);
  return name == "UTF-8" || name == "utf-8" || name == "UTF8" || name == "utf8";
}

// The code point and length of the valid sequence at i, length 0 when there
// is none.
struct Decoded {
  char32_t code = 0;
  int length = 0;
};

Decoded decode_at(std::string_view text, std::size_t i) {
  Decoded d;
  d.length = utf8_sequence_length(text.substr(i));
  if (d.length > 0) d.code = utf8_code_point(text.substr(i, static_cast<std::size_t>(d.length)));
  return d;
}

// The widths of the Basic Multilingual Plane as wcwidth gives them, looked
// up once each (UNKNOWN until then); emptied when the locale changes.
constexpr signed char UNKNOWN = -2;
signed char plane_widths[0x10000];
bool plane_widths_valid = false;

void forget_widths() { plane_widths_valid = false; }

// Columns the terminal gives a code point: 0 for a zero-width mark, 1 or 2
// for a printable character, -1 for one it cannot show.
int code_width(char32_t code) {
  if (code < 0x80) return code >= 0x20 && code < 0x7F ? 1 : -1;
  if (code >= 0x10000) return wcwidth(static_cast<wchar_t>(code));
  if (!plane_widths_valid) {
    std::memset(plane_widths, UNKNOWN, sizeof plane_widths);
    plane_widths_valid = true;
  }
  signed char& width = plane_widths[code];
  if (width == UNKNOWN) width = static_cast<signed char>(wcwidth(static_cast<wchar_t>(code)));
  return width;
}

bool is_mark(const Decoded& d) { return d.length > 0 && d.code >= 0x80 && code_width(d.code) == 0; }

// A printable character: marks after it join it.
bool is_base(const Decoded& d) { return d.length > 0 && code_width(d.code) > 0; }

// Offset after the zero-width marks from i on.
std::size_t skip_marks(std::string_view text, std::size_t i) {
  while (i < text.size()) {
    Decoded d = decode_at(text, i);
    if (!is_mark(d)) break;
    i += static_cast<std::size_t>(d.length);
  }
  return i;
}

// Start of the code point that ends at i (a lone byte when no valid
// sequence ends there).
std::size_t code_point_start_before(std::string_view text, std::size_t i) {
  std::size_t k = i - 1;
  while (k > 0 && i - k < 4 && is_continuation_byte(static_cast<unsigned char>(text[k]))) --k;
  for (; k < i - 1; ++k)
    if (utf8_sequence_length(text.substr(k, i - k)) == static_cast<int>(i - k)) return k;
  return i - 1;
}

}  // namespace

void choose_text_mode() {
  std::setlocale(LC_CTYPE, "");
  forget_widths();
  utf8 = codeset_is_utf8() ? TRUE : FALSE;
}

bool set_utf8_mode(bool on) {
  if (on && !codeset_is_utf8()) {
    const char* names[] = {"C.UTF-8", "C.utf8", "en_US.UTF-8", "en_US.utf8"};
    bool found = false;
    forget_widths();
    for (const char* name : names)
      if (std::setlocale(LC_CTYPE, name) && codeset_is_utf8()) {
        found = true;
        break;
      }
    if (!found) return false;
  }
  utf8 = on ? TRUE : FALSE;
  return true;
}

// ---- UTF-8 sequences ----------------------------------------------------------

int utf8_sequence_length(std::string_view bytes) {
  if (bytes.empty()) return 0;
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const int lead = b(0);
  if (lead < 0x80) return 1;
  const int length = utf8_lead_length(lead);
  if (length == 0 || bytes.size() < static_cast<std::size_t>(length)) return 0;
  // The second byte's range excludes overlong forms, surrogates and code
  // points above U+10FFFF.
  int low = 0x80, high = 0xBF;
  if (lead == 0xE0) low = 0xA0;
  if (lead == 0xED) high = 0x9F;
  if (lead == 0xF0) low = 0x90;
  if (lead == 0xF4) high = 0x8F;
  if (b(1) < low || b(1) > high) return 0;
  for (int i = 2; i < length; ++i)
    if (!is_continuation_byte(b(static_cast<std::size_t>(i)))) return 0;
  return length;
}

char32_t utf8_code_point(std::string_view sequence) {
  const auto b = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(sequence[i])); };
  switch (sequence.size()) {
    case 1: return b(0);
    case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    case 4: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    default: return 0;
  }
}

std::string utf8_encode(char32_t code) {
  std::string out;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

// ---- characters in a text -----------------------------------------------------

int32_t char_length_multibyte(std::string_view text, int32_t i) {
  const auto at = static_cast<std::size_t>(i);
  Decoded d = decode_at(text, at);
  // A byte of no valid sequence, and a character that is neither printable
  // nor a mark (a tab, a control character), stand alone.
  if (d.length == 0) return 1;
  if (!is_base(d) && !is_mark(d)) return d.length;
  return static_cast<int32_t>(skip_marks(text, at + static_cast<std::size_t>(d.length)) - at);
}

int32_t char_start_multibyte(std::string_view text, int32_t i) {
  std::size_t start = code_point_start_before(text, static_cast<std::size_t>(i));
  if (!is_mark(decode_at(text, start))) return static_cast<int32_t>(start);
  // Back over the run of marks to what they follow: they join a printable
  // character, and otherwise form a character of their own from the first
  // of them.
  while (start > 0) {
    std::size_t before = code_point_start_before(text, start);
    Decoded d = decode_at(text, before);
    if (is_mark(d)) {
      start = before;
      continue;
    }
    if (is_base(d) && before + static_cast<std::size_t>(d.length) == start) return static_cast<int32_t>(before);
    break;
  }
  return static_cast<int32_t>(start);
}

int32_t char_step_multibyte(std::string_view text, int32_t i, int& width) {
  const auto at = static_cast<std::size_t>(i);
  Decoded d = decode_at(text, at);
  if (d.length == 0) {
    width = 4;  // "<E9>"
    return 1;
  }
  const int columns = code_width(d.code);
  if (columns < 0) {
    // An ASCII control character (its width is the byte rules'), or a code
    // point shown as "<U+0085>".
    width = d.code < 0x80 ? -1 : d.code <= 0xFFFF ? 8 : d.code <= 0xFFFFF ? 9 : 10;
    return d.length;
  }
  // A printable character with its marks, or marks that follow none, shown
  // on a blank.
  width = columns == 0 ? 1 : columns;
  return static_cast<int32_t>(skip_marks(text, at + static_cast<std::size_t>(d.length)) - at);
}

CharShape char_shape(std::string_view character) {
  Decoded d = decode_at(character, 0);
  if (d.length == 0) return {CHAR_ESCAPE, 4};
  if (d.code < 0x80 && d.length == static_cast<int>(character.size())) return {CHAR_BYTE, 1};
  if (is_mark(d)) return {CHAR_MARKS, 1};
  int width = code_width(d.code);
  if (width > 0) return {CHAR_GLYPH, width};
  return {CHAR_ESCAPE, static_cast<int>(escape_text(character).size())};
}

std::string escape_text(std::string_view character) {
  char text[16];
  Decoded d = decode_at(character, 0);
  if (d.length == 0)
    std::snprintf(text, sizeof text, "<%02X>", static_cast<unsigned char>(character.empty() ? 0 : character[0]));
  else
    std::snprintf(text, sizeof text, "<U+%04X>", static_cast<unsigned>(d.code));
  return text;
}

// ---- letters ------------------------------------------------------------------

std::string changed_case(std::string_view sequence, bool upper) {
  Decoded d = decode_at(sequence, 0);
  if (d.length < 2) return {};
  const auto code = static_cast<wint_t>(d.code);
  if (!std::iswalpha(code)) return {};
  const wint_t other = upper ? std::towupper(code) : std::towlower(code);
  if (other == code || other < 0x80 || other > 0x10FFFF || (other >= 0xD800 && other <= 0xDFFF)) return {};
  std::string encoded = utf8_encode(static_cast<char32_t>(other));
  if (encoded.size() != static_cast<std::size_t>(d.length)) return {};
  return encoded;
}

bool is_multibyte_alnum(std::string_view sequence) {
  Decoded d = decode_at(sequence, 0);
  return d.length >= 2 && std::iswalnum(static_cast<wint_t>(d.code));
}
