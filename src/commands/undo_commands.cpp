// The undo commands: undo, delete-undos and list-undos.
#include "commands/undo_commands.h"

#include "commands/window_commands.h"
#include "core/editor.h"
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
    while (status == TRUE && b->undo_list && b->undo_list->kind != UNDO_CMND) status = undo_one();
    if (status != TRUE || --n == 0 || !b->undo_list) return status;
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
