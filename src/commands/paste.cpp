// Pasted text: one insertion of the whole text, with the terminal's line
// ends as the buffer's.
#include "commands/paste.h"

#include <string>

#include "core/editor.h"
#include "text/buffer.h"
#include "text/line.h"
#include "text/undo.h"

namespace {

// The text with every line end (CR, LF or CR LF) as the one the text
// primitives break lines at.
std::string with_line_breaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      out += LINE_END;
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

int insert_paste(std::string_view text) {
  if (in_view_mode()) return refuse_in_view_mode();
  // A marker of its own, so that undo takes the paste back alone and not
  // with the typing before it.
  record_undo(UNDO_CMND, 1, 0);
  return insert_text(with_line_breaks(text));
}

std::string_view first_pasted_line(std::string_view text) {
  return text.substr(0, text.find_first_of("\r\n"));
}
