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

#include "text/services.h"
#include "text/status.h"

struct Buffer;

// A line of text. Its representation is private to src/text/: other code
// reads it through these members and changes text only through the
// primitives below; nothing outside src/text/ links or unlinks lines.
struct Line {
 public:
  // Number of text bytes (the line end is not stored).
  int32_t length() const { return used_; }
  // The bytes; valid until the next change of text.
  const char* text() const { return reinterpret_cast<const char*>(this + 1); }
  // The byte at offset i (0 <= i < length()) as 0..255.
  int byte(int32_t i) const { return static_cast<unsigned char>(text()[i]); }
  std::string_view view() const { return {text(), static_cast<std::size_t>(used_)}; }
  // The following and the preceding line of the ring (the header line
  // closes it).
  Line* next() const { return fwd_; }
  Line* prev() const { return bwd_; }

 private:
  friend struct LineAccess;
  Line* fwd_;
  Line* bwd_;
  int32_t capacity_;  // text bytes allocated after the record
  int32_t used_;      // text bytes in use, 0 <= used <= capacity
};

inline constexpr char LINE_END = '\r';

// Allocates a line of length bytes (linked to itself; the caller fills the
// text through the primitives that own it). On failure
// writes "%Out of memory" (forced) and returns nullptr.
Line* line_alloc(int32_t length);
// Moves every reference off the line onto its fwd, unlinks and frees it.
void line_free(Line* line);
// Frees a line that no window or buffer refers to, without any fix-ups. It
// does not touch the line's neighbours, so a whole ring can be released line
// by line (read next() before releasing).
void line_release(Line* line);

// ---- the ring ------------------------------------------------------------------
//
// Every link and unlink of lines goes through these and the primitives below.
// A run is a chain of lines taken out of a ring, kept closed on itself (its
// last line's next() is its first line), so that it can be put back whole.

// A header line: an empty ring of its own. nullptr (with "%Out of memory")
// when memory is short.
Line* ring_new();
// Takes the lines first..last (in ring order, neither of them the header)
// out of their ring as one run. References into them are the caller's to
// move first.
void splice_out(Line* first, Line* last);
// Puts the run whose first line is first into a ring, before `before`.
void splice_in(Line* first, Line* before);
// Frees every line of a run (or of a whole ring, header included), with no
// fix-ups: nothing may refer into it.
void release_run(Line* first);

// Lines made from outside text (a file being read), gathered as a run and
// put into a ring in one step.
class LineRun {
 public:
  LineRun() = default;
  LineRun(const LineRun&) = delete;
  LineRun& operator=(const LineRun&) = delete;
  ~LineRun();
  // Adds a line holding text at the end. false (with "%Out of memory")
  // when memory is short.
  bool add(std::string_view text);
  long count() const { return count_; }
  Line* first() const { return first_; }
  // Puts the lines before `before`; the run is empty afterwards.
  void insert_before(Line* before);
  // Hands the lines over as a run (see splice_out), or nullptr when there
  // are none; the run is empty afterwards.
  Line* take();

 private:
  Line* first_ = nullptr;
  long count_ = 0;
};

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
// The same, telling in done how many characters of text went in (all of
// them when it returns TRUE). Text between carriage returns goes in a piece
// at a time, so inserting a long text is linear in its length.
int insert_text(std::string_view text, int64_t& done);
// Typing over a tab inserts in front of it until the cursor reaches the
// display column just before the next tab stop: true while the character at
// dot is such a tab.
bool overwrite_keeps_tab();
// Replaces the character at dot by c (appends at the end of the line),
// except that a tab for which overwrite_keeps_tab() holds stays and c goes
// in front of it.
int overwrite_char(int c);
// overwrite_char for each byte, a carriage return splitting the line; runs
// of characters that replace characters other than tabs are replaced a piece
// at a time. On a failing step: "%Out of memory while overwriting".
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
// Replaces the byte at dot in place by c (one REPC undo entry); the caller
// marks the buffer changed. FALSE at the end of a line or of the buffer.
int replace_char(int c);
// Replaces the whole text of the dot line (the old text and its line end go
// to the kill ring); dot ends at the start of that line.
int replace_dot_line(std::string_view text);
// Size of the destination of copy_dot_line, terminating zero included.
inline constexpr std::size_t DOT_LINE_COPY = 128;
// Copies at most DOT_LINE_COPY - 1 bytes of the dot line's text into dest and
// terminates it. Returns dest.
char* copy_dot_line(char* dest);
// Adds a line holding text before b's header; a saved dot at the end of b
// moves onto it. No undo, no change flag. FALSE when out of memory.
int append_line(Buffer* b, std::string_view text);


// Bytes the line can hold before it must move to a larger allocation (for
// tests).
int32_t line_capacity(const Line* line);
// Times a line moved to a larger allocation to make room (for tests: a line
// grows geometrically, so n insertions move it O(log n) times).
extern long line_growths;

// Allocation that gives back the oldest undo entries of the least recently
// entered buffers, one at a time, when memory runs short. nullptr when no
// history is left to give. Memory from them is released with reclaiming_free.
void* reclaiming_alloc(std::size_t size);
void* reclaiming_realloc(void* old, std::size_t size);
void reclaiming_free(void* p);
