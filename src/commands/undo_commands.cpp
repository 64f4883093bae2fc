// The undo commands: undo, delete-undos and list-undos.
#include "commands/undo_commands.h"

#include "commands/window_commands.h"
#include "core/editor.h"
#include "core/input.h"
#include "text/buffer.h"
#include "text/undo.h"
#include "text/window.h"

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

int list_undos(int, int) {
  int status = build_undo_list();
  if (status != TRUE) return status;
  return show_list_buffer(find_buffer(UNDO_LIST_NAME, false, 0));
}
