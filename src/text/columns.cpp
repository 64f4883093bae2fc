// Display columns: the width rule applied to lines.
#include "text/columns.h"

#include "text/line.h"
#include "text/status.h"
#include "text/window.h"

// The column matters only for a lone ASCII byte, whose width can depend on tab stops; the other
// shapes carry a fixed width. The character must not be empty when that branch reads its first
// byte, which holds because the byte kind needs a one-byte sequence.
int64_t character_width_multibyte(std::string_view character, int64_t column) {
  const CharShape shape = char_shape(character);
  if (shape.kind == CHAR_BYTE) return char_width(static_cast<unsigned char>(character[0]), column);
  return shape.width;
}

CharStep utf8_step_multibyte(const char* text, int32_t length, int32_t i, int64_t column) {
  int width = 0;
  const int32_t n = char_step_multibyte(std::string_view(text, static_cast<std::size_t>(length)), i, width);
  // A negative width marks a tab or ASCII control character, which needs the column that the
  // decoder is not given.
  if (width < 0) return {n, char_width(static_cast<unsigned char>(text[i]), column)};
  return {n, width};
}

// Each step gets the view cut at i, hence offset 0, while the running column keeps tabs right:
// with hardtab 8, "a", tab, "b" reaches 1, 8, then 9.
int64_t text_columns(std::string_view text) {
  int64_t column = 0;
  for (std::size_t i = 0; i < text.size();) {
    const CharStep step = char_step(text.substr(i), 0, column);
    column += step.width;
    i += static_cast<std::size_t>(step.length);
  }
  return column;
}

int64_t column_of(const Line* line, int32_t offset) {
  int64_t column = 0;
  // An offset past the end counts as the end of the line.
  const int32_t end = offset < line->length() ? offset : line->length();
  if (!utf8) {
    for (int32_t i = 0; i < end; ++i) column += char_width(line->byte(i), column);
    return column;
  }
  const char* text = line->text();
  const int32_t length = line->length();
  for (int32_t i = 0; i < end;) {
    const CharStep step = utf8_step(text, length, i, column);
    if (i + step.length > end) break;  // offset lies inside this character
    column += step.width;
    i += step.length;
  }
  return column;
}

int64_t dot_column(bool first_non_blank) {
  const Line* line = current_window->dot_line;
  const int32_t end = current_window->dot_offset < line->length() ? current_window->dot_offset : line->length();
  int64_t column = 0;
  if (!utf8) {
    for (int32_t i = 0; i < end; ++i) {
      int c = line->byte(i);
      // Stopping before this character leaves the width of the leading blanks as the result.
      if (first_non_blank && c != ' ' && c != '\t') break;
      column += char_width(c, column);
    }
    return column;
  }
  const std::string_view text = line->view();
  for (int32_t i = 0; i < end;) {
    const int c = line->byte(i);
    if (first_non_blank && c != ' ' && c != '\t') break;
    const CharStep step = char_step(text, i, column);
    if (i + step.length > end) break;
    column += step.width;
    i += step.length;
  }
  return column;
}

int move_to_column(int64_t column) {
  const Line* line = current_window->dot_line;
  const std::string_view text = line->view();
  int64_t reached = 0;
  int32_t offset = 0;
  // Whole characters are stepped over, so a tab can overshoot: with hardtab 8, asking for column 3
  // on a leading tab leaves dot after it, at column 8, and returns TRUE.
  while (offset < line->length() && reached < column) {
    const CharStep step = char_step(text, offset, reached);
    reached += step.width;
    offset += step.length;
  }
  current_window->dot_offset = offset;
  return reached >= column ? TRUE : FALSE;
}

int32_t offset_for_goal(const Line* line, int64_t goal) {
  int64_t column = 0;
  if (utf8) {
    const std::string_view text = line->view();
    for (int32_t offset = 0; offset < line->length();) {
      const CharStep step = char_step(text, offset, column);
      // The comparison is strict so that a character owns its columns: a leading tab with hardtab
      // 8 is returned for goals 0 to 7, and goal 8 gives the offset after it.
      if (column + step.width > goal) return offset;
      column += step.width;
      offset += step.length;
    }
    return line->length();
  }
  for (int32_t offset = 0; offset < line->length(); ++offset) {
    int c = line->byte(offset);
    // Written out instead of calling char_width because high bytes count two here whatever
    // disphigh says.
    int64_t width = c == '\t' && hardtab > 0 ? hardtab - column % hardtab
                    : (c < 0x20 || c == 0x7F || c >= 0x80) ? 2
                                                          : 1;
    if (column + width > goal) return offset;
    column += width;
  }
  return line->length();
}
