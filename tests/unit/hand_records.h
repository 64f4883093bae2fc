// Buffer records built by hand, for tests that exercise only the text
// primitives and the undo recorder, without the buffer code: a record with
// its header line linked to itself and its saved dot on the header.
#pragma once

#include <string_view>

#include "text/buffer.h"
#include "text/line.h"
#include "text/undo.h"

inline Buffer* make_hand_buffer(std::string_view name = {}) {
  auto* b = new Buffer{};
  b->buffer_name = name;
  b->header = ring_new();
  b->dot_line = b->header;
  return b;
}

// Frees b's text lines, its header, its undo history and the record.
inline void free_hand_buffer(Buffer* b) {
  release_run(b->header);
  free_undo_list(b);
  delete b;
}
