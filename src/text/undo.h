// The undo history of buffers.
#pragma once

#include <string_view>

struct Buffer;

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
  // DSTR: count text bytes follow the record (NUL bytes kept).
  char* text() { return reinterpret_cast<char*>(this + 1); }
  const char* text() const { return reinterpret_cast<const char*>(this + 1); }
};

extern int undo_replaying;

// Records a change of the current buffer at current_window's dot. text is
// used for DSTR only; c is the character of DELC, INSC and REPC.
void record_undo(int kind, int count, int c, std::string_view text = {});
// Removes the newest entry of the current buffer (a recording that must be
// taken back because its change failed).
void drop_newest_undo();
void free_undo_list(Buffer* b);
// Frees b's oldest entry (the last of its list). false when b has none.
bool free_oldest_undo(Buffer* b);
void free_all_undo();
// 1-based number of the current window's dot line (end of buffer = lines + 1).
int dot_line_number();
