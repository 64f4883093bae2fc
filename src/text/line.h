// Text lines and the primitives through which every change of text passes.
//
// A buffer's text is a ring of Line records closed by the buffer's header
// line. A position is a line and a byte offset 0..used; (header, 0) is the end
// of the buffer. Line ends are never stored: in strings that cross lines
// (insert_text, kill buffers, undo records) a line end is a carriage return.
//
// Every primitive works on current_buffer at current_window's dot and keeps
// every reference into the text valid: the dots, 16 marks and top lines of
// all windows on all screens, and the saved positions of buffers that no
// window shows. They never prompt; they return TRUE or FALSE.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct Buffer;

struct Line {
  Line* fwd;         // following line of the ring
  Line* bwd;         // preceding line of the ring
  int32_t capacity;  // text bytes allocated after the record
  int32_t used;      // text bytes in use, 0 <= used <= capacity

  char* text() { return reinterpret_cast<char*>(this + 1); }
  const char* text() const { return reinterpret_cast<const char*>(this + 1); }
  // The byte at offset i as 0..255.
  int byte(int32_t i) const { return static_cast<unsigned char>(text()[i]); }
  std::string_view view() const { return {text(), static_cast<std::size_t>(used)}; }
};

inline constexpr char LINE_END = '\r';

// Allocates a line with capacity = used = length (links unset). On failure
// writes "%Out of memory" (forced) and returns nullptr.
Line* line_alloc(int32_t length);
// Moves every reference off the line onto its fwd, unlinks and frees it.
void line_free(Line* line);
// Frees a line that no window or buffer refers to, without any fix-ups.
void line_release(Line* line);

// Sets BF_CHANGED on the current buffer and the given redisplay bits
// (WF_EDIT or WF_HARD) on every window showing it.
void mark_buffer_changed(int window_flags);

int insert_chars(int32_t n, int c);
int insert_text(std::string_view text);
int overwrite_char(int c);
int overwrite_text(std::string_view text);
int split_line();
// n > 0 deletes forward, n < 0 deletes -n characters before dot; a line end
// counts as one character. With to_kill the text also goes to the kill ring.
int delete_chars(int32_t n, bool to_kill);
int join_line();
int replace_dot_line(std::string_view text);
// Adds a line holding text before b's header; no undo, no change flag.
int append_line(Buffer* b, std::string_view text);

// insert-space command.
int insert_space(int f, int n);

// Allocation that gives back the oldest undo entries of the least recently
// entered buffers when memory runs short. nullptr when nothing is left.
void* reclaiming_alloc(std::size_t size);
void* reclaiming_realloc(void* old, std::size_t size);
void reclaiming_free(void* p);
