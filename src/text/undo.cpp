// The undo history: every text change of the current buffer pushes an entry
// at the dot position before the change; undo replays entries newest first
// through the same primitives as editing.
#include "text/undo.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/editor.h"
#include "core/input.h"
#include "core/keys.h"
#include "display/message.h"
#include "text/buffer.h"
#include "text/line.h"
#include "text/window.h"

int undo_replaying = 0;

// ---- line numbers ------------------------------------------------------------

namespace {

// The one line whose number is known: line is in buffer's ring (the header
// included) and has that number. buffer is nullptr when nothing is known.
struct KnownLine {
  const Buffer* buffer = nullptr;
  const Line* header = nullptr;  // buffer's header, compared only
  const Line* line = nullptr;
  int number = 0;
};
KnownLine known;

void forget_known() { known = KnownLine{}; }

int remember(const Line* line, int number) {
  known = {current_buffer, current_buffer->header, line, number};
  return number;
}

bool known_in_current_buffer() { return known.buffer && known.buffer == current_buffer; }

// Counts from the first line to target; the header (or a line not in the
// ring) gives the number of lines + 1.
int count_from_top(const Line* target) {
  const Line* header = current_buffer->header;
  int number = 1;
  for (const Line* lp = header->fwd; lp != header && lp != target; lp = lp->fwd) ++number;
  return number;
}

}  // namespace

int dot_line_number() {
  if (!current_window || !current_buffer) return 0;
  const Line* target = current_window->dot_line;
  const Line* header = current_buffer->header;
  if (!known_in_current_buffer()) return remember(target, count_from_top(target));
  if (known.line == target) return known.number;

  // Three walks in step: down and up from the known line, and down from the
  // first line as far as the known line. The first to meet target wins, so
  // the cost is the distance to the nearer of the two known points.
  const Line* down = known.line;
  const Line* up = known.line;
  const Line* top = header->fwd;
  int down_number = known.number, up_number = known.number, top_number = 1;
  bool down_done = down == header, up_done = up == header->fwd, top_done = false;
  while (!down_done || !up_done || !top_done) {
    if (!down_done) {
      down = down->fwd;
      ++down_number;
      if (down == target) return remember(target, down_number);
      down_done = down == header;
    }
    if (!up_done) {
      up = up->bwd;
      --up_number;
      if (up == target) return remember(target, up_number);
      up_done = up == header->fwd || up == header;
    }
    if (!top_done) {
      if (top == target) return remember(target, top_number);
      top_done = top == known.line || top == header;
      top = top->fwd;
      ++top_number;
    }
  }
  // The dot is not in the ring: count as a walk from the top would.
  return count_from_top(target);
}

Line* line_at_number(int number) {
  if (!current_buffer || number < 1) return nullptr;
  Line* header = current_buffer->header;
  Line* line = header->fwd;
  int at = 1;
  // Start from the known line when it is nearer than the first line.
  if (known_in_current_buffer()) {
    int distance = number > known.number ? number - known.number : known.number - number;
    if (distance < number - 1) {
      line = const_cast<Line*>(known.line);
      at = known.number;
    }
  }
  while (at < number) {
    if (line == header) return nullptr;
    line = line->fwd;
    ++at;
  }
  while (at > number) {
    line = line->bwd;
    --at;
    if (line == header) return nullptr;
  }
  remember(line, number);
  return line;
}

void forget_line_numbers(Buffer* b) {
  if (!b || known.buffer == b) forget_known();
}

namespace {

// True when line comes right after the known line in the numbering. The
// header ends the numbering: the line after it is the first line.
bool follows_known(const Line* line) {
  return line->bwd == known.line && known.line != known.header;
}

}  // namespace

void line_added(const Line* line) {
  if (!known.buffer) return;
  if (known.line == line->fwd)
    ++known.number;  // the new line took its place
  else if (!follows_known(line))
    forget_known();  // somewhere else, maybe above it
}

void line_removing(const Line* line) {
  if (!known.buffer) return;
  if (known.line == line)
    known.line = line->fwd;  // the next line takes the number
  else if (known.line == line->fwd)
    --known.number;
  else if (!follows_known(line))
    forget_known();
}

void line_replaced(const Line* old, Line* replacement) {
  if (known.buffer && known.line == old) known.line = replacement;
}

void line_released(const Line* line) {
  if (known.line == line) forget_known();
}

// ---- recording ---------------------------------------------------------------

namespace {

// An insertion continues the newest INSC entry only when it starts exactly
// where that entry's text ended; otherwise undo would delete the wrong text.
bool continues_insertion(const UndoEntry* e, int line, int offset) {
  return e->kind == UNDO_INSC && e->line == line && e->offset + e->count == offset;
}

}  // namespace

void record_undo(int kind, int count, int c, std::string_view text) {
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
  available = line->used - current_window->dot_offset;
  while (available < count) {
    // The line end of the last line can go only when the deletion leaves
    // that line empty, which is when it starts at the beginning of the dot
    // line: deleting the end then removes the line.
    if (line->fwd == header) return current_window->dot_offset == 0 && available + 1 >= count;
    line = line->fwd;
    available += 1 + line->used;  // the line end before it, then its text
  }
  return true;
}

// Dot at the entry's position; false when that position no longer exists.
bool go_to_entry(const UndoEntry* e) {
  Line* line = line_at_number(e->line);
  if (!line || e->offset < 0 || e->offset > line->used) return false;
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
    case UNDO_DSTR:
      return insert_text(std::string_view(e->text(), static_cast<std::size_t>(e->count)));
    case UNDO_REPC: {
      const Window* w = current_window;
      if (w->dot_offset >= w->dot_line->used) return FALSE;
      int status = delete_chars(1, false);
      if (status != TRUE) return status;
      return insert_deleted_character(e->count, e->data);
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
    message("%%Undo history does not match the text");
  }
  return status;
}

int undo(int f, int n) {
  if (!f) n = 1;
  if (n <= 0) return FALSE;
  Buffer* b = current_buffer;
  if (!b->undo_list) return TRUE;
  if (b->modes & MD_VIEW) return refuse_in_view_mode();
  for (;;) {
    int status = undo_one();
    // One step runs up to the next command marker, which stays for the next.
    // The abort key stops a long one between entries: the entries not
    // replayed stay, and the next undo goes on with them.
    while (status == TRUE && b->undo_list && b->undo_list->kind != UNDO_CMND) {
      if (abort_requested()) return ABORT;
      status = undo_one();
    }
    if (status != TRUE || --n == 0 || !b->undo_list) return status;
    if (abort_requested()) return ABORT;
  }
}

int delete_undos(int, int) {
  free_undo_list(current_buffer);
  return TRUE;
}

// ---- the list ----------------------------------------------------------------

namespace {

constexpr std::string_view UNDO_LIST_NAME = "[Undos]";
// DSTR text of this length or more is cut to it and marked with "+".
constexpr std::size_t DSTR_SHOWN = 19;

constexpr const char* kind_name(int kind) {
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
    s += key_name(char_to_key(e->data));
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

int list_undos(int, int) {
  int status = build_undo_list();
  if (status != TRUE) return status;
  return show_list_buffer(find_buffer(UNDO_LIST_NAME, false, 0));
}
