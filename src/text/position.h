// Positions in a buffer's text, and stepping over its characters.
//
// A Position is a line and a byte offset 0..length() in it; the end of the
// buffer is offset 0 of the header line (Position{header, 0}). Stepping goes
// one character at a time, a line end counting as one character and read as
// LINE_END (a carriage return), so text that crosses lines reads as one
// string: "ab", line end, "c" is 'a', 'b', LINE_END, 'c', LINE_END (the end
// of the last line), then the end of the buffer, where stepping forward
// stops.
//
// Walkers that only look at the text (matching, scanning, searching) take a
// copy of a position and step it, never the real dot, so that nothing has to
// be put back. Everything here is inline: a scan over the whole buffer costs
// a few instructions per character. A position is valid until the next
// change of text (the primitives keep only dots, marks and top lines valid).
#pragma once

#include <cstdint>

#include "text/buffer.h"
#include "text/characters.h"
#include "text/line.h"
#include "text/window.h"

struct Position {
  Line* line = nullptr;
  int32_t offset = 0;
  bool operator==(const Position&) const = default;
};

// The character at p: its byte (0..255), or LINE_END at the end of a line
// and at the end of the buffer.
inline int char_at(const Position& p) {
  return p.offset < p.line->length() ? p.line->byte(p.offset) : LINE_END;
}

// The first character of b / the end of b.
inline Position start_of(const Buffer* b) { return {b->header->next(), 0}; }
inline Position end_of(const Buffer* b) { return {b->header, 0}; }
inline bool at_end(const Position& p, const Buffer* b) { return p.line == b->header; }
inline bool at_start(const Position& p, const Buffer* b) {
  return p.offset == 0 && p.line->prev() == b->header;
}

// One character forward (over a line end to the start of the next line, or
// from the end of the last line to the end of the buffer). false, p
// unchanged, at the end of the buffer.
inline bool step_forward(Position& p, const Buffer* b) {
  if (p.offset < p.line->length()) {
    ++p.offset;
    return true;
  }
  if (p.line == b->header) return false;
  p.line = p.line->next();
  p.offset = 0;
  return true;
}

// One character backward (from the start of a line to the end of the line
// before). false, p unchanged, at the start of the buffer.
inline bool step_backward(Position& p, const Buffer* b) {
  if (p.offset > 0) {
    --p.offset;
    return true;
  }
  Line* before = p.line->prev();
  if (before == b->header) return false;
  p.line = before;
  p.offset = before->length();
  return true;
}

// One character forward / backward as the character commands count them:
// in byte mode a byte, in UTF-8 mode a whole character with its marks
// (text/characters.h); a line end is one. false, p unchanged, at the end /
// start of the buffer.
inline bool char_forward(Position& p, const Buffer* b) {
  if (p.offset < p.line->length()) {
    p.offset += char_length(p.line->view(), p.offset);
    return true;
  }
  return step_forward(p, b);
}

inline bool char_backward(Position& p, const Buffer* b) {
  if (p.offset > 0) {
    p.offset = char_start_before(p.line->view(), p.offset);
    return true;
  }
  return step_backward(p, b);
}

// The current window's dot, and dot put at a position (WF_MOVE).
inline Position dot_position() { return {current_window->dot_line, current_window->dot_offset}; }
inline void move_dot_to(const Position& p) {
  current_window->dot_line = p.line;
  current_window->dot_offset = p.offset;
  current_window->redisplay |= WF_MOVE;
}
