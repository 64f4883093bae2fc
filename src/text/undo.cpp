// Recording side of the undo history: every text change of the current
// buffer pushes an entry at the dot position before the change.
#include "text/undo.h"

#include <cstdlib>
#include <cstring>

#include "core/editor.h"
#include "text/buffer.h"
#include "text/line.h"
#include "text/window.h"

int undo_replaying = 0;

int dot_line_number() {
  if (!current_window || !current_buffer) return 0;
  const Line* header = current_buffer->header;
  int number = 1;
  for (const Line* lp = header->fwd; lp != header; lp = lp->fwd) {
    if (lp == current_window->dot_line) return number;
    ++number;
  }
  return number;  // the header line: end of the buffer
}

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
  if (!e) return;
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
}

bool free_oldest_undo(Buffer* b) {
  UndoEntry** link = &b->undo_list;
  if (!*link) return false;
  while ((*link)->chain) link = &(*link)->chain;
  std::free(*link);
  *link = nullptr;
  b->undo_count -= 1;
  return true;
}

void free_all_undo() {
  for (Buffer* b = buffer_list; b; b = b->chain) free_undo_list(b);
}
