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
// Frees a line that no window or buffer refers to, without any fix-ups. It
// does not touch the line's neighbours, so a whole ring can be released line
// by line (read fwd before releasing).
void line_release(Line* line);

// Sets BF_CHANGED on the current buffer and the given redisplay bits
// (WF_EDIT: only the dot line changed, WF_HARD: lines came or went) on every
// window showing it; WF_HARD whenever the buffer is shown in more than one
// window, plus WF_MODE when the buffer was not changed before.
void mark_buffer_changed(int window_flags);

// The primitives below return TRUE when the change was made. FALSE means:
// VIEW mode (beep, "[Key illegal in VIEW mode]"), out of memory ("%Out of
// memory"), or the start or end of the buffer was reached; what was done
// before the failing step stays done, and only what was done is recorded
// for undo.

// Inserts n copies of c at dot; dot ends after them. n = 0: TRUE, n < 0: FALSE.
// Other windows' dots and all marks at dot stay in front of the new text.
int insert_chars(int32_t n, int c);
// Inserts text at dot, a carriage return breaking the line; one ISTR undo
// entry covers what went in (at the end of the buffer also the line end of
// the new last line). On a failing step: "%Can not insert string".
int insert_text(std::string_view text);
// Replaces the character at dot by c (appends at the end of the line); a tab
// is kept, c going in front of it, until dot is at the tab's last column
// (offset % $hardtab == $hardtab - 1).
// Typing over a tab inserts in front of it until the cursor reaches the
// display column just before the next tab stop: true while the character at
// dot is such a tab.
bool overwrite_keeps_tab();
int overwrite_char(int c);
// overwrite_char for each byte, a carriage return splitting the line. On a
// failing step: "%Out of memory while overwriting".
int overwrite_text(std::string_view text);
// Breaks the dot line at dot; dot ends at the start of the second half,
// which keeps the old line record.
int split_line();
// n > 0 deletes forward, n < 0 deletes -n characters before dot; a line end
// counts as one character. With to_kill the text also goes to the current
// kill buffer in buffer order (the caller starts the kill buffer). FALSE at
// the start or end of the buffer (the last line's end is implicit and cannot
// be deleted) or when the kill ring is out of memory (the chunk being killed
// then stays).
int delete_chars(int32_t n, bool to_kill);
// Deletes the line end of the dot line. On the last line it only removes an
// empty line (TRUE either way); on the header line it does nothing (FALSE).
// Does not call mark_buffer_changed.
int join_line();
// Replaces the whole text of the dot line; dot ends on that line.
int replace_dot_line(std::string_view text);
// Size of the destination of copy_dot_line, terminating zero included.
inline constexpr std::size_t DOT_LINE_COPY = 128;
// Copies at most DOT_LINE_COPY - 1 bytes of the dot line's text into dest and
// terminates it. Returns dest.
char* copy_dot_line(char* dest);
// Adds a line holding text before b's header; a saved dot at the end of b
// moves onto it. No undo, no change flag. FALSE when out of memory.
int append_line(Buffer* b, std::string_view text);

// Allocation that gives back the oldest undo entries of the least recently
// entered buffers, one at a time, when memory runs short. nullptr when no
// history is left to give. Memory from them is released with reclaiming_free.
void* reclaiming_alloc(std::size_t size);
void* reclaiming_realloc(void* old, std::size_t size);
void reclaiming_free(void* p);
// A block of memory held back for the moment memory runs out, so that the
// editor can still show the message, redraw, undo and save. The two wrappers
// release it when an allocation finally fails (that allocation still fails);
// release_memory_reserve is true when there was one to release.
// hold_memory_reserve takes it again, but only while twice its size is free.
void hold_memory_reserve();
bool release_memory_reserve();
