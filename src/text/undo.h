// The undo history of buffers: recording, replaying and listing it.
//
// Each buffer keeps its entries newest first (undo_list, undo_count). The
// text primitives record every change at the dot position before it; the
// edit loop pushes a CMND marker before every bound command, so that the
// history falls into steps. Nothing is recorded while $undoflag is off or
// while undo_replaying is set.
#pragma once

#include <string_view>

#include "text/line_numbers.h"

struct Buffer;
struct Line;

// undoflag ($undoflag, text/settings.h): recording and undoing happen only
// while it is on.
#include "text/settings.h"

enum UndoKind : int {
  UNDO_CMND = 1, UNDO_DELC = 2, UNDO_INSC = 3, UNDO_DSTR = 4,
  UNDO_ISTR = 5, UNDO_REPC = 6, UNDO_CPOS = 7,
};

struct UndoEntry {
  UndoEntry* chain;  // next older entry
  UndoKind kind;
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
void record_undo(UndoKind kind, int count, int c, std::string_view text = {});
// Removes the newest entry of the current buffer (a recording that must be
// taken back because its change failed).
void drop_newest_undo();
void free_undo_list(Buffer* b);
// Frees b's history because its text changed in a way the history does not
// describe (lines were renumbered: narrowing and widening), so that undo
// never replays an entry at the wrong place. Same as free_undo_list, and it
// also drops the line numbers remembered for b.
void forget_undo_history(Buffer* b);
// Frees b's oldest entry (the last of its list). false when b has none.
bool free_oldest_undo(Buffer* b);
// Frees the oldest eighth of b's entries (at least one) in one walk of the
// list, for memory that runs short: one entry per walk would make a long
// history cost a walk of all of it for every allocation. false when b has
// none.
bool free_oldest_undos(Buffer* b);
void free_all_undo();

// ---- replay ---------------------------------------------------------------------

// Replays the newest entry of the current buffer: FALSE with $undoflag off,
// in VIEW mode (refused, nothing taken) or with no history. The entry is
// unlinked before the replay runs and freed after it. When the entry's
// position no longer exists, or its replay fails, the rest of the history
// no longer fits the text and is freed too; the result is then FALSE.
int undo_one();
// Fills "[Undos]" with the history of the current buffer. Status of clearing
// it, FALSE when a line cannot be appended, else TRUE.
int build_undo_list();

// The name of the list buffer build_undo_list fills.
inline constexpr const char* UNDO_LIST_NAME = "[Undos]";
