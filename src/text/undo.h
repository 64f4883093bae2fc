// The undo history of buffers: recording, replaying and listing it, and the
// line numbers at which entries are recorded.
//
// Each buffer keeps its entries newest first (undo_list, undo_count). The
// text primitives record every change at the dot position before it; the
// edit loop pushes a CMND marker before every bound command, so that the
// history falls into steps. Nothing is recorded while $undoflag is off or
// while undo_replaying is set.
#pragma once

#include <string_view>

struct Buffer;
struct Line;

enum UndoKind : int {
  UNDO_CMND = 1, UNDO_DELC = 2, UNDO_INSC = 3, UNDO_DSTR = 4,
  UNDO_ISTR = 5, UNDO_REPC = 6, UNDO_CPOS = 7,
};

struct UndoEntry {
  UndoEntry* chain;  // next older entry
  int kind;
  int line;    // 1-based line number of dot when recorded
  int offset;  // dot offset then
  int count;
  int data;    // the character of DELC, INSC, REPC
  // DSTR: count text bytes follow the record (NUL bytes kept), then a zero.
  char* text() { return reinterpret_cast<char*>(this + 1); }
  const char* text() const { return reinterpret_cast<const char*>(this + 1); }
};

extern int undo_replaying;

// Records a change of the current buffer at current_window's dot. text is
// used for DSTR only (count bytes of it, any byte value); c is the character
// of DELC, INSC and REPC. An INSC continues the newest entry when it is an
// INSC whose text ends exactly at dot. When the entry cannot be allocated the
// buffer's whole history is freed: the change about to be made could not be
// undone, and older entries would then be replayed at the wrong place.
void record_undo(int kind, int count, int c, std::string_view text = {});
// Removes the newest entry of the current buffer (a recording that must be
// taken back because its change failed).
void drop_newest_undo();
void free_undo_list(Buffer* b);
// Frees b's history because its text changed in a way the history does not
// describe (a change recorded nothing, or lines were renumbered: narrowing,
// widening, trim-region, lines linked in by file reading), so that undo never
// replays an entry at the wrong place. Same as free_undo_list, and it also
// drops the line numbers remembered for b.
void forget_undo_history(Buffer* b);
// Frees b's oldest entry (the last of its list). false when b has none.
bool free_oldest_undo(Buffer* b);
// Frees the oldest eighth of b's entries (at least one) in one walk of the
// list, for memory that runs short: one entry per walk would make a long
// history cost a walk of all of it for every allocation. false when b has
// none.
bool free_oldest_undos(Buffer* b);
void free_all_undo();

// ---- line numbers ------------------------------------------------------------
//
// Entries store the dot's line number. Counting from the top at every change
// would make typing at line 1,000,000 walk a million lines per key, so the
// number of one line (the last one asked for) is remembered and the next
// question walks from it, from the first line, whichever meets the line
// first. The line primitives keep the remembered line right as lines come
// and go; code that links or unlinks lines of a ring by itself must call
// forget_line_numbers (or forget_undo_history) for that buffer afterwards.

// 1-based number of the current window's dot line (end of buffer = lines + 1).
int dot_line_number();
// The line of the current buffer whose number is number (lines + 1 is the
// header), or nullptr when there is no such line.
Line* line_at_number(int number);
// The remembered number of b (or of every buffer for nullptr) is dropped.
void forget_line_numbers(Buffer* b);
// Hooks for the line primitives, called with the ring already changed:
// line was linked in (after line_added), is about to be unlinked
// (line_removing), or took old's place (line_replaced: old unlinked, not yet
// freed). line_released: line is about to be freed.
void line_added(const Line* line);
void line_removing(const Line* line);
void line_replaced(const Line* old, Line* replacement);
void line_released(const Line* line);

// ---- replay and commands ---------------------------------------------------------

// Replays the newest entry of the current buffer: FALSE with $undoflag off,
// in VIEW mode (refused, nothing taken) or with no history. The entry is
// unlinked before the replay runs and freed after it. When the entry's
// position no longer exists, or its replay fails, the rest of the history
// no longer fits the text and is freed too; the result is then FALSE.
int undo_one();
// Fills "[Undos]" with the history of the current buffer. Status of clearing
// it, FALSE when a line cannot be appended, else TRUE.
int build_undo_list();

// undo: n steps (one without an argument). The abort key stops a long step
// between entries (ABORT); the entries not replayed stay, and the next undo
// goes on with them.
int undo(int f, int n);
int delete_undos(int f, int n);
int list_undos(int f, int n);
