// The commands that yank the kill ring back, cycle it and empty it.
#pragma once

// Characters inserted by the last pass of the last yank.
extern int yank_length;

// yank: inserts the current kill buffer n times (n = 0: nothing, n < 0:
// FALSE). Dot ends after the text, or at its start with $yankflag on. Stops
// at the first insertion that fails and returns FALSE, or at the abort key
// (ABORT, what went in staying); yank_length counts what the last pass
// inserted. An empty kill buffer inserts nothing: TRUE.
int yank(int f, int n);
// cycle-ring: n times, the nearest earlier kill buffer that holds text
// becomes current. Without an argument, or with n <= 0, nothing happens.
int cycle_ring(int f, int n);
// yank-pop: right after a yank, replaces the text of its last pass by the
// earlier kill buffer; otherwise cycles by the argument and yanks once.
int yank_pop(int f, int n);
// delete-kill-ring: empties all slots; "[Kill ring cleared]". TRUE.
int delete_kill_ring(int f, int n);
