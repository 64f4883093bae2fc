// The undo commands.
#pragma once

// undo: n steps of the current buffer's history (FALSE for n <= 0; TRUE with
// no history). One step replays entries up to the next command marker. The
// abort key stops a long step between entries (ABORT); the entries not
// replayed stay, and the next undo goes on with them.
int undo(int f, int n);
// delete-undos: forgets the current buffer's history. TRUE.
int delete_undos(int f, int n);
// list-undos: fills "[Undos]" with the history and shows it.
int list_undos(int f, int n);
