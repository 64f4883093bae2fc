// The undo history: every text change of the current buffer pushes an entry
// at the dot position before the change; undo replays entries newest first
// through the same primitives as editing.
#include "text/undo.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "text/buffer.h"
#include "text/line.h"
#include "text/services.h"
#include "text/status.h"
#include "text/window.h"

int undo_replaying = 0;

// ---- recording ---------------------------------------------------------------

namespace {

// An insertion continues the newest INSC entry only when it starts exactly
// where that entry's text ended; otherwise undo would delete the wrong text.
bool continues_insertion(const UndoEntry* e, int line, int offset) {
  return e->kind == UNDO_INSC && e->line == line && e->offset + e->count == offset;
}

}  // namespace

void record_undo(UndoKind kind, int count, int c, std::string_view text) {
  if (!undoflag || undo_replaying || !current_buffer || !current_window) return;
  Buffer* b = current_buffer;
  UndoEntry* newest = b->undo_list;
  if (kind == UNDO_CMND && newest && newest->kind == UNDO_CMND) return;
  int line = dot_line_number();
  int offset = current_window->dot_offset;
  if (kind == UNDO_INSC && newest && continues_insertion(newest, line, offset)) {
    newest->count += count;
    return;
  }
  std::size_t text_bytes = 0;
  if (kind == UNDO_DSTR) {
    if (count < 0) count = 0;
    if (static_cast<std::size_t>(count) > text.size()) count = static_cast<int>(text.size());
    text_bytes = static_cast<std::size_t>(count);
  }
  // One spare byte keeps DSTR text zero-terminated for readers that want it.
  auto* e = static_cast<UndoEntry*>(std::malloc(sizeof(UndoEntry) + text_bytes + 1));
  if (!e) {
    // The change goes ahead unrecorded: what is older can no longer be
    // replayed at the right place.
    forget_undo_history(b);
    return;
  }
  e->chain = newest;
  e->kind = kind;
  e->line = line;
  e->offset = offset;
  e->count = count;
  e->data = (kind == UNDO_DELC || kind == UNDO_INSC || kind == UNDO_REPC)
                ? static_cast<unsigned char>(c)
                : 0;
  if (text_bytes) std::memcpy(e->text(), text.data(), text_bytes);
  e->text()[text_bytes] = '\0';
  b->undo_list = e;
  b->undo_count += 1;
}

void drop_newest_undo() {
  if (!current_buffer) return;
  UndoEntry* e = current_buffer->undo_list;
  if (!e) return;
  current_buffer->undo_list = e->chain;
  current_buffer->undo_count -= 1;
  std::free(e);
}

void free_undo_list(Buffer* b) {
  UndoEntry* e = b->undo_list;
  while (e) {
    UndoEntry* older = e->chain;
    std::free(e);
    e = older;
  }
  b->undo_list = nullptr;
  b->undo_count = 0;
  // The buffer may be about to lose its lines, or the record itself.
  forget_line_numbers(b);
}

void forget_undo_history(Buffer* b) { free_undo_list(b); }

bool free_oldest_undo(Buffer* b) {
  UndoEntry** link = &b->undo_list;
  if (!*link) return false;
  while ((*link)->chain) link = &(*link)->chain;
  std::free(*link);
  *link = nullptr;
  b->undo_count -= 1;
  return true;
}

bool free_oldest_undos(Buffer* b) {
  if (!b->undo_list) return false;
  const int keep = b->undo_count - (b->undo_count / 8 > 1 ? b->undo_count / 8 : 1);
  UndoEntry** link = &b->undo_list;
  for (int i = 0; i < keep && *link; ++i) link = &(*link)->chain;
  UndoEntry* e = *link;
  *link = nullptr;
  while (e) {
    UndoEntry* older = e->chain;
    std::free(e);
    b->undo_count -= 1;
    e = older;
  }
  return true;
}

void free_all_undo() {
  for (Buffer* b = buffer_list; b; b = b->chain) free_undo_list(b);
}

// ---- replay ------------------------------------------------------------------

namespace {

// True when count characters (a line end counting one) follow dot.
bool characters_follow(long long count) {
  const Line* header = current_buffer->header;
  const Line* line = current_window->dot_line;
  long long available = 0;
  if (line == header) return count <= 0;
  available = line->length() - current_window->dot_offset;
  while (available < count) {
    // The line end of the last line can go only when the deletion leaves
    // that line empty, which is when it starts at the beginning of the dot
    // line: deleting the end then removes the line.
    if (line->next() == header) return current_window->dot_offset == 0 && available + 1 >= count;
    line = line->next();
    available += 1 + line->length();  // the line end before it, then its text
  }
  return true;
}

// Dot at the entry's position; false when that position no longer exists.
bool go_to_entry(const UndoEntry* e) {
  Line* line = line_at_number(e->line);
  if (!line || e->offset < 0 || e->offset > line->length()) return false;
  current_window->dot_line = line;
  current_window->dot_offset = e->offset;
  current_window->redisplay |= WF_MOVE;
  return true;
}

int insert_deleted_character(int count, int c) {
  if (c != LINE_END) return insert_chars(count, c);
  int status = TRUE;
  for (int i = 0; i < count && status == TRUE; ++i) status = split_line();
  return status;
}

// Undoes one entry with dot at its position. Returns TRUE, FALSE when the
// text there cannot be what the entry describes or a primitive failed.
int replay(const UndoEntry* e) {
  switch (e->kind) {
    case UNDO_CMND:
    case UNDO_CPOS:
      return TRUE;
    case UNDO_INSC:
    case UNDO_ISTR:
      if (!characters_follow(e->count)) return FALSE;
      return delete_chars(e->count, false);
    case UNDO_DSTR:  // bytes of one line: a carriage return among them is a byte
      return insert_line_bytes(std::string_view(e->text(), static_cast<std::size_t>(e->count)));
    case UNDO_REPC: {
      // The old byte goes back in its place, the line keeping its length:
      // undoing a case change over a long word costs one step per byte, and
      // a byte 13 inside a line comes back as that byte, not a line break.
      Window* w = current_window;
      if (w->dot_offset >= w->dot_line->length()) return FALSE;
      int status = replace_char(e->data);
      if (status != TRUE) return status;
      mark_buffer_changed(WF_EDIT);
      w->dot_offset += 1;  // dot after the character, as after retyping it
      return TRUE;
    }
    case UNDO_DELC:
      return insert_deleted_character(e->count, e->data);
    default:
      return FALSE;
  }
}

}  // namespace

int undo_one() {
  if (!undoflag || !current_buffer || !current_window) return FALSE;
  Buffer* b = current_buffer;
  UndoEntry* e = b->undo_list;
  if (!e) return FALSE;
  if (b->modes & MD_VIEW) return refuse_in_view_mode();
  // Off the list first: the replay may allocate, and running short of memory
  // frees old entries of this very buffer.
  b->undo_list = e->chain;
  b->undo_count -= 1;
  e->chain = nullptr;

  int status = FALSE;
  if (go_to_entry(e)) {
    int saved = undo_replaying;
    undo_replaying = 1;
    status = replay(e);
    undo_replaying = saved;
  }
  std::free(e);
  if (status != TRUE) {
    // The text is not what the rest of the history expects.
    forget_undo_history(b);
    report("%Undo history does not match the text");
  }
  return status;
}

// ---- the list ----------------------------------------------------------------

namespace {

// DSTR text of this length or more is cut to it and marked with "+".
constexpr std::size_t DSTR_SHOWN = 19;

constexpr const char* kind_name(UndoKind kind) {
  switch (kind) {
    case UNDO_CMND: return "CMND";
    case UNDO_DELC: return "DELC";
    case UNDO_INSC: return "INSC";
    case UNDO_DSTR: return "DSTR";
    case UNDO_ISTR: return "ISTR";
    case UNDO_REPC: return "REPC";
    case UNDO_CPOS: return "CPOS";
    default: return "????";
  }
}

// value in decimal, padded with spaces on the right to width characters.
std::string left_aligned(long value, std::size_t width) {
  std::string s = std::to_string(value);
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

std::string entry_line(const UndoEntry* e, int number) {
  std::string s = format_right(7, number);
  s += ' ';
  s += format_right(7, e->line);
  s += '/';
  s += left_aligned(e->offset, 6);
  s += ' ';
  s += left_aligned(e->count, 3);
  s += ' ';
  s += kind_name(e->kind);
  s += "  ";
  if (e->kind == UNDO_DELC || e->kind == UNDO_INSC || e->kind == UNDO_REPC) {
    s += text_services.char_name(e->data);
  } else if (e->kind == UNDO_DSTR) {
    std::string_view text(e->text(), static_cast<std::size_t>(e->count));
    s += '"';
    if (text.size() >= DSTR_SHOWN) {
      s += text.substr(0, DSTR_SHOWN);
      s += '+';
    } else {
      s += text;
    }
    s += '"';
  }
  return s;
}

}  // namespace

int build_undo_list() {
  Buffer* list = find_buffer(UNDO_LIST_NAME, true, BF_INVISIBLE);
  if (!list) return FALSE;
  Buffer* b = current_buffer;
  list->buffer_flags &= ~BF_CHANGED;
  int status = clear_buffer(list);
  if (status != TRUE) return status;
  list->file_name.clear();
  if (append_line(list, "           Line/Pos  REP   Type  Data") != TRUE ||
      append_line(list, "           --------  ---   ----  ----") != TRUE)
    return FALSE;
  int number = b->undo_count;
  for (const UndoEntry* e = b->undo_list; e; e = e->chain, --number)
    if (append_line(list, entry_line(e, number)) != TRUE) return FALSE;
  return TRUE;
}

