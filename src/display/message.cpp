// The message line writer and its small format language.
#include "display/message.h"

#include <cstdarg>

#include "core/editor.h"
#include "display/display.h"
#include "display/terminal.h"
#include "text/characters.h"

std::string last_message;
int message_present = 0;

namespace {

constexpr char hex_digits[] = "0123456789ABCDEF";

void put_message_char(int c) {
  c &= 0xFF;
  // The message line is one row: a line break would scroll the terminal
  // under the display's feet, so it is left out. Other control characters
  // (from file or buffer names, say) are shown as "^" and a letter, never
  // sent to the terminal as they are.
  if (c == '\n' || c == '\r') return;
  if (c < 0x20 || c == 0x7F) {
    echo_char('^');
    ++term_col;
    c ^= 0x40;
  }
  echo_char(c);
  ++term_col;
}

// The text of a message, character by character: in byte mode byte by byte,
// in UTF-8 mode a UTF-8 character (with its marks) at a time, never cut.
void put_message_text(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const int c = static_cast<unsigned char>(text[i]);
    const auto length = static_cast<std::size_t>(char_length(text, static_cast<int32_t>(i)));
    if (length == 1 && (!utf8 || c < 0x80))
      put_message_char(c);
    else
      echo_character(text.substr(i, length));
    i += length;
  }
}

// The formatted text of a message, shown once it is whole, so that a UTF-8
// character that a directive's text and the format share is one character.
std::string formatted;

void put_formatted_char(int c) { formatted += static_cast<char>(c); }

// Digits of magnitude, most significant first.
void put_digits(unsigned long long magnitude, unsigned radix) {
  if (magnitude >= radix) put_digits(magnitude / radix, radix);
  put_formatted_char(hex_digits[magnitude % radix]);
}

void put_number(long long value, unsigned radix) {
  if (value < 0) put_formatted_char('-');
  put_digits(static_cast<unsigned long long>(value < 0 ? -value : value), radix);
}

// Hundredths as units.tens-and-units: 1234 -> 12.34, 5 -> 0.05.
void put_hundredths(long long value) {
  if (value < 0) {
    put_formatted_char('-');
    value = -value;
  }
  put_digits(static_cast<unsigned long long>(value / 100), 10);
  put_formatted_char('.');
  put_formatted_char('0' + static_cast<int>(value % 100 / 10));
  put_formatted_char('0' + static_cast<int>(value % 10));
}

void send_desired_colours() {
  term.set_foreground(desired_fg);
  term.set_background(desired_bg);
}

void write_formatted(const char* format, va_list args) {
  formatted.clear();
  for (const char* p = format; *p; ++p) {
    if (*p != '%') {
      put_formatted_char(static_cast<unsigned char>(*p));
      continue;
    }
    char directive = *++p;
    if (directive == '\0') {
      put_formatted_char('%');
      break;
    }
    switch (directive) {
      case 'd':
        put_number(va_arg(args, int), 10);
        break;
      case 'D':  // the long form
        put_number(va_arg(args, long), 10);
        break;
      case 'o':
        put_number(va_arg(args, int), 8);
        break;
      case 'x':
        put_number(va_arg(args, int), 16);
        break;
      case 'f':
        put_hundredths(va_arg(args, int));
        break;
      case 's':
        if (const char* s = va_arg(args, const char*)) formatted += s;
        break;
      default:
        put_formatted_char(static_cast<unsigned char>(directive));
        break;
    }
  }
  put_message_text(formatted);
}

// Runs body with $discmd on, restoring it afterwards.
template <typename F>
void with_discmd(F body) {
  int saved = discmd;
  discmd = TRUE;
  body();
  discmd = saved;
}

}  // namespace

void message(const char* format, ...) {
  if (!discmd) return;
  send_desired_colours();
  if (!can_erase_eol) {
    erase_message();
    term.flush();
  }
  move_cursor(term.last_row, 0);
  // The text being replaced stays alive while the new one is written: an
  // argument may be the last message itself.
  std::string previous;
  previous.swap(last_message);
  va_list args;
  va_start(args, format);
  write_formatted(format ? format : "", args);
  va_end(args);
  if (can_erase_eol) term.erase_to_eol();
  term.flush();
  message_present = TRUE;
}

int message_text_width(std::string_view text) {
  int w = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto length = static_cast<std::size_t>(char_length(text, static_cast<int32_t>(i)));
    w += message_width(text.substr(i, length));
    i += length;
  }
  return w;
}

std::string fit_to_message_line(std::string_view name, int other_columns) {
  constexpr std::string_view ELLIPSIS = "...";
  const auto width = message_text_width;
  int room = term.cols - 1 - other_columns;
  if (width(name) <= room) return std::string(name);
  room -= static_cast<int>(ELLIPSIS.size());
  std::size_t start = name.size();
  for (int w = 0; start > 0;) {
    const auto before = static_cast<std::size_t>(char_start_before(name, static_cast<int32_t>(start)));
    const int more = width(name.substr(before, start - before));
    if (w + more > room) break;
    w += more;
    start = before;
  }
  while (start < name.size() && (static_cast<unsigned char>(name[start]) & 0xC0) == 0x80) ++start;
  std::string text(ELLIPSIS);
  text += name.substr(start);
  return text;
}

void message_forced(std::string_view text) {
  std::string copy(text);
  with_discmd([&] { message("%s", copy.c_str()); });
}

void erase_message() {
  move_cursor(term.last_row, 0);
  if (!discmd) return;
  send_desired_colours();
  if (can_erase_eol) {
    term.erase_to_eol();
  } else {
    for (int col = 0; col < term.cols - 1; ++col) term.put_char(' ');
    term_col += term.cols - 1;
    move_cursor(term.last_row, 0);
  }
  term.flush();
  message_present = FALSE;
}

void erase_message_forced() {
  with_discmd([] { erase_message(); });
}

MessageLineState message_line_state() {
  MessageLineState kept;
  kept.shown = message_present != 0;
  if (kept.shown) kept.text = last_message;
  kept.cursor_column = term_row == term.last_row ? term_col : -1;
  return kept;
}

void restore_message_line(const MessageLineState& kept) {
  if (!kept.shown) return;
  const int row = term_row;  // where the cursor belongs when no prompt waits
  const int col = term_col;
  send_desired_colours();
  move_cursor(term.last_row, 0);
  // The text is already in its shown form: it goes out as it is, and
  // last_message ends up holding it again.
  last_message.clear();
  // In UTF-8 mode a character of several bytes goes whole or not at all.
  for (std::size_t i = 0; i < kept.text.size();) {
    const auto length = static_cast<std::size_t>(char_length(kept.text, static_cast<int32_t>(i)));
    if (length == 1) {
      echo_char(static_cast<unsigned char>(kept.text[i]));
      ++term_col;
    } else {
      echo_character(std::string_view(kept.text).substr(i, length));
    }
    i += length;
  }
  if (can_erase_eol) term.erase_to_eol();
  message_present = TRUE;
  if (kept.cursor_column < 0)
    move_cursor(row, col);
  else if (kept.cursor_column < term.cols - 1)
    move_cursor(term.last_row, kept.cursor_column);
  else
    term_col = kept.cursor_column;  // past the line's end, where the reply goes on unseen
  term.flush();
}

void echo_char(int c) {
  if (term_col + 1 < term.cols) term.put_char(c);
  if (c == '\b') {
    if (!last_message.empty()) last_message.pop_back();
  } else if (last_message.size() < MESSAGE_MAX) {
    last_message.push_back(static_cast<char>(c));
  }
}

int message_width(std::string_view character) {
  const int c = static_cast<unsigned char>(character[0]);
  if (character.size() == 1 && (!utf8 || c < 0x80)) return c < 0x20 || c == 0x7F ? 2 : 1;
  return char_shape(character).width;
}

int echo_character(std::string_view character, bool joined) {
  const CharShape shape = char_shape(character);
  if (shape.kind == CHAR_ESCAPE || shape.kind == CHAR_BYTE) {
    const std::string shown = shape.kind == CHAR_BYTE ? std::string(character) : escape_text(character);
    for (char c : shown) {
      echo_char(static_cast<unsigned char>(c));
      ++term_col;
    }
    return static_cast<int>(shown.size());
  }
  // Marks that join no character are shown on a blank.
  const bool on_blank = shape.kind == CHAR_MARKS && !joined;
  std::string shown = on_blank ? " " : "";
  shown += character;
  int width = shape.width;
  if (shape.kind == CHAR_MARKS && joined) width = 0;  // on the character before them
  // Sent whole or not at all, and never into the last column.
  if (term_col + width < term.cols)
    for (char c : shown) term.put_char(static_cast<unsigned char>(c));
  if (last_message.size() + shown.size() <= MESSAGE_MAX) last_message += shown;
  term_col += width;
  return width;
}

namespace {
void echo_text(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const int c = static_cast<unsigned char>(text[i]);
    const auto length = static_cast<std::size_t>(char_length(text, static_cast<int32_t>(i)));
    if (length == 1 && (!utf8 || c < 0x80)) {
      echo_char(c);
      term_col = c == '\b' ? (term_col > 0 ? term_col - 1 : 0) : term_col + 1;
    } else {
      echo_character(text.substr(i, length));
    }
    i += length;
  }
}
}  // namespace

void echo_command_text(std::string_view text) {
  if (discmd) echo_text(text);
}

void echo_input_text(std::string_view text) {
  if (disinp) echo_text(text);
}
