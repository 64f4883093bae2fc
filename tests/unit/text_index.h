// The current buffer's text seen as one string with a line end between
// lines: a byte index there and the position it stands for, both ways.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/editor.h"
#include "text/buffer.h"
#include "text/line.h"
#include "text/position.h"

namespace text_index {

// The position of index (the header for the index just past the text).
inline Position position_of(std::size_t index) {
  Line* header = current_buffer->header;
  Line* l = header->next();
  while (l != header && index > static_cast<std::size_t>(l->length())) {
    index -= static_cast<std::size_t>(l->length()) + 1;
    l = l->next();
  }
  return {l, l == header ? 0 : static_cast<int32_t>(index)};
}

inline std::size_t index_of(const Position& p) {
  std::size_t index = 0;
  Line* header = current_buffer->header;
  for (Line* l = header->next(); l != p.line && l != header; l = l->next())
    index += static_cast<std::size_t>(l->length()) + 1;
  return index + static_cast<std::size_t>(p.offset);
}

}  // namespace text_index
