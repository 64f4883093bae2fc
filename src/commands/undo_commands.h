// The undo commands.
#pragma once

// undo: n steps of the current buffer's history (FALSE for n <= 0; TRUE with
// no history). One step replays entries up to the next command marker.
int undo(int f, int n);
// delete-undos: forgets the current buffer's history. TRUE.
int delete_undos(int f, int n);
// list-undos: fills "[Undos]" with the history and shows it.
int list_undos(int f, int n);
