// What the text primitives keep true, checked without any test framework:
// the ring model test and the fuzz targets share these. Each check returns
// an empty text when everything holds, else what it found wrong first.
#pragma once

#include <map>
#include <string>

#include "text/buffer.h"
#include "text/line.h"
#include "text/screen.h"
#include "text/window.h"

// True when line is one of the lines of b's ring (its header included).
inline bool in_ring(const Buffer* b, const Line* line) {
  const Line* l = b->header;
  do {
    if (l == line) return true;
    l = l->next();
  } while (l != b->header);
  return false;
}

// A position (line, offset) that must lie in b: the line in its ring, the
// offset within the line's text.
inline std::string position_fault(const Buffer* b, const Line* line, int64_t offset,
                                  const std::string& what) {
  if (!line || !in_ring(b, line)) return what + " is not a line of buffer " + b->buffer_name;
  if (offset < 0 || offset > line->length())
    return what + " has offset " + std::to_string(offset) + " in a line of " +
           std::to_string(line->length()) + " bytes of buffer " + b->buffer_name;
  return "";
}

// The top line, dot and marks of every window (on every screen) that shows
// b lie in b.
inline std::string window_fault(const Buffer* b) {
  std::string fault;
  for_each_window([&](Window* w) {
    if (w->shown_buffer != b || !fault.empty()) return;
    fault = position_fault(b, w->top_line, 0, "a window's top line");
    if (fault.empty()) fault = position_fault(b, w->dot_line, w->dot_offset, "a window's dot");
    for (int m = 0; m < NMARKS && fault.empty(); ++m)
      if (w->mark_line[m])
        fault = position_fault(b, w->mark_line[m], w->mark_offset[m],
                               "mark " + std::to_string(m) + " of a window");
  });
  return fault;
}

// The whole editor: every ring is closed link by link; every window shows
// a buffer and lies in it; a buffer no window shows keeps its saved
// position in its text; each buffer counts the windows that show it.
inline std::string editor_text_fault() {
  std::map<const Buffer*, int> shown;
  std::string fault;
  for_each_window([&](Window* w) {
    if (!w->shown_buffer && fault.empty()) fault = "a window shows no buffer";
    ++shown[w->shown_buffer];
  });
  for (const Buffer* b = buffer_list; b && fault.empty(); b = b->chain) {
    if (!b->header) return "buffer " + b->buffer_name + " has no header line";
    for (const Line* l = b->header;;) {
      if (l->next()->prev() != l) return "the line ring of " + b->buffer_name + " is broken";
      l = l->next();
      if (l == b->header) break;
    }
    fault = window_fault(b);
    if (!fault.empty()) break;
    if (b->display_count != shown[b])
      return "buffer " + b->buffer_name + " counts " + std::to_string(b->display_count) +
             " windows showing it, " + std::to_string(shown[b]) + " do";
    if (b->display_count > 0) continue;
    if (b->dot_line) fault = position_fault(b, b->dot_line, b->dot_offset, "the saved dot");
    for (int m = 0; m < NMARKS && fault.empty(); ++m)
      if (b->mark_line[m])
        fault = position_fault(b, b->mark_line[m], b->mark_offset[m],
                               "saved mark " + std::to_string(m));
  }
  return fault;
}
