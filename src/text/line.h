// Text lines and the primitives through which every change of text passes.
//
// A buffer's text is a ring of lines closed by the buffer's header line. A
// position is a line and a byte offset 0..length() (text/position.h);
// (header, 0) is the end of the buffer. Line ends are never stored: in strings that cross lines
// (insert_text, kill buffers, undo records) a line end is a carriage return.
//
// Every primitive works on current_buffer at current_window's dot and keeps
// every reference into the text valid: the dots, 16 marks and top lines of
// all windows on all screens, and the saved positions of buffers that no
// window shows. They never prompt; they return TRUE or FALSE.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "text/services.h"
#include "text/status.h"

struct Buffer;

// A line of text. Its representation is private to src/text/: other code
// reads it through these members and changes text only through the
// primitives below; nothing outside src/text/ links or unlinks lines.
//
// How lines are held (compact lines). A Line is the 32-bit word that names
// it, in one of two places:
// - A line read from a file and not changed since lives in an arena: an
//   aligned 1 MiB block mapped from the system (so that an arena given
//   back is memory the process no longer holds), holding the text of
//   consecutive lines, copied once from the file, and at its end one
//   32-bit slot per line (the Line itself) with the start of its text.
//   Its length is where the next slot's text starts; the ring links are
//   implicit (the neighbouring slots) and kept apart, in a small table,
//   only for the few lines whose neighbours are elsewhere (at the ends of
//   an arena and next to edited lines). Such a line costs its text and 4
//   bytes.
// - Any other line (edited, typed, made by the list commands, longer than
//   a quarter of an arena, and every header line) has an allocation of its
//   own: the word, its length and room, its two links, then the text. A
//   line of an arena that is changed in length moves to its own allocation
//   first, its references following it as they do whenever a line grows.
// The top bit of the word tells the two apart. References to lines (dots,
// marks, top lines) stay valid as the primitives keep them so, whatever
// the place.
struct Line {
 public:
  // Number of text bytes (the line end is not stored).
  int32_t length() const;
  // The bytes; valid until the next change of text.
  const char* text() const;
  // The byte at offset i (0 <= i < length()) as 0..255.
  int byte(int32_t i) const { return static_cast<unsigned char>(text()[i]); }
  std::string_view view() const { return {text(), static_cast<std::size_t>(length())}; }
  // The following and the preceding line of the ring (the header line
  // closes it).
  Line* next() const;
  Line* prev() const;

 private:
  friend struct LineAccess;
  uint32_t word_;
};

namespace line_detail {

inline constexpr uint32_t OWN = 1u << 31;     // a line with its own allocation
inline constexpr uint32_t LINKED = 1u << 30;  // an arena line whose links are kept apart
inline constexpr uint32_t START = LINKED - 1; // an arena line: offset of its text
inline constexpr std::size_t ARENA_BYTES = std::size_t{1} << 20;

// A line with its own allocation; the text follows the record.
struct OwnLine {
  Line line;
  int32_t used;      // text bytes in use
  int32_t capacity;  // text bytes allocated
  Line* fwd;
  Line* bwd;
  char* chars() { return reinterpret_cast<char*>(this + 1); }
};

// The start of an arena; the slots end at its last byte, slot 0 last.
struct ArenaHead {
  uint32_t count;     // slots handed out
  uint32_t live;      // of them, lines not yet freed
  uint32_t text_end;  // offset just past the text of the last slot
  uint32_t reserved;
};

inline bool is_own(const Line* l) { return *reinterpret_cast<const uint32_t*>(l) & OWN; }
inline const OwnLine* own(const Line* l) { return reinterpret_cast<const OwnLine*>(l); }
inline const ArenaHead* arena_of(const Line* l) {
  return reinterpret_cast<const ArenaHead*>(reinterpret_cast<std::uintptr_t>(l) & ~(ARENA_BYTES - 1));
}
// Number of the slot of an arena line: slot 0 is the arena's last word.
inline uint32_t slot_of(const Line* l) {
  std::uintptr_t end = reinterpret_cast<std::uintptr_t>(arena_of(l)) + ARENA_BYTES;
  return static_cast<uint32_t>((end - reinterpret_cast<std::uintptr_t>(l)) / sizeof(Line)) - 1;
}
inline uint32_t start_of(const Line* l) { return *reinterpret_cast<const uint32_t*>(l) & START; }
// The links of an arena line that keeps them apart.
Line* kept_next(const Line* l);
Line* kept_prev(const Line* l);

}  // namespace line_detail

inline int32_t Line::length() const {
  using namespace line_detail;
  if (word_ & OWN) return own(this)->used;
  const ArenaHead* a = arena_of(this);
  uint32_t end = slot_of(this) + 1 < a->count ? start_of(this - 1) : a->text_end;
  return static_cast<int32_t>(end - start_of(this));
}

inline const char* Line::text() const {
  using namespace line_detail;
  if (word_ & OWN) return reinterpret_cast<const char*>(own(this) + 1);
  return reinterpret_cast<const char*>(arena_of(this)) + start_of(this);
}

inline Line* Line::next() const {
  using namespace line_detail;
  if (word_ & OWN) return own(this)->fwd;
  if (word_ & LINKED) return kept_next(this);
  return const_cast<Line*>(this - 1);  // the next slot of the arena
}

inline Line* Line::prev() const {
  using namespace line_detail;
  if (word_ & OWN) return own(this)->bwd;
  if (word_ & LINKED) return kept_prev(this);
  return const_cast<Line*>(this + 1);  // the previous slot of the arena
}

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
  // The same a piece at a time, so that text read from a file is copied
  // once, straight into its place: append adds bytes to the line being
  // made, end_line finishes it (an empty line when nothing was appended).
  bool append(const char* bytes, std::size_t size);
  bool end_line();
  // How many bytes are still to come (the size of the file being read): a
  // line too long for an arena then gets its room in one allocation.
  void expect(uint64_t bytes) { expected_ = bytes; }
  long count() const { return count_; }
  Line* first() const { return first_; }
  // Puts the lines before `before`; the run is empty afterwards.
  void insert_before(Line* before);
  // Hands the lines over as a run (see splice_out), or nullptr when there
  // are none; the run is empty afterwards.
  Line* take();
  // For a file whose line ends turn out to be of another kind than its
  // first one said: the bytes `end` go after the text of every line made so
  // far (not after the line being made), and with join those lines and the
  // line being made become one line being made. The text is copied once
  // more, each old line given back as soon as it is copied. false (with
  // "%Out of memory") when memory runs short: the run then holds the lines
  // copied so far.
  bool redo_line_ends(std::string_view end, bool join);

 private:
  void push(Line* line);
  bool to_own_line(std::size_t more);
  bool to_new_arena(std::size_t more);
  void leave_arena();
  void drop_empty_arena();

  Line* first_ = nullptr;
  Line* last_ = nullptr;
  long count_ = 0;
  uint64_t expected_ = 0;
  uint64_t received_ = 0;
  // The line being made: in the arena being filled, from pending_start, or
  // (too long for an arena) in an allocation of its own.
  line_detail::ArenaHead* arena_ = nullptr;
  uint32_t pending_start_ = 0;
  uint32_t pending_size_ = 0;
  line_detail::OwnLine* pending_own_ = nullptr;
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
// The same, where the carriage returns at the offsets byte_returns (in
// ascending order) are bytes of their line, not line breaks (a kill of a
// line of a file of mixed line ends yanked back).
int insert_text(std::string_view text, int64_t& done, std::span<const std::size_t> byte_returns);
// Inserts text at dot as bytes of the dot line: a carriage return in it is
// a byte like any other, not a line break (undo puts back so exactly what a
// deletion took out of one line). One ISTR undo entry covers it.
int insert_line_bytes(std::string_view text);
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
// Arenas emptied by freeing their lines are kept (up to 128 MiB) for the
// lines of the next file read; this gives back those that are left.
void release_spare_arenas();
// Arenas kept so (for tests).
std::size_t spare_arena_count();
// Where arenas get their memory: map() gives ARENA_BYTES aligned to
// ARENA_BYTES (nullptr when there is none), unmap() gives it back. Tests
// replace them to make memory run short.
struct ArenaMemory {
  void* (*map)();
  void (*unmap)(void* arena);
};
extern ArenaMemory arena_memory;
// Times a line moved to a larger allocation to make room (for tests: a line
// grows geometrically, so n insertions move it O(log n) times).
extern long line_growths;

// Allocation that gives back the oldest undo entries of the least recently
// entered buffers, an eighth of a history at a time, when memory runs short.
// nullptr when no history is left to give. Memory from them is released
// with reclaiming_free.
void* reclaiming_alloc(std::size_t size);
void* reclaiming_realloc(void* old, std::size_t size);
void reclaiming_free(void* p);
// One step of that giving back, for memory that comes from elsewhere (line
// arenas): true when some history went, so that the allocation is worth
// trying again; false when none was left, the reserve (below) then being
// released.
bool give_back_memory();
// A block of memory held back for the moment memory runs out, so that the
// editor can still show the message, redraw, undo and save. The two wrappers
// release it when an allocation finally fails (that allocation still fails);
// release_memory_reserve is true when there was one to release.
// hold_memory_reserve takes it again, but only while twice its size is free.
void hold_memory_reserve();
bool release_memory_reserve();
