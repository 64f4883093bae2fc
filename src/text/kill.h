// The kill ring: 16 kill buffers of chunked text, and the commands that
// yank it back.
//
// The kill protocol: a killing command calls kill_start unless CF_KILL is set
// in last_command_flags, sets CF_KILL in this_command_flags, then hands its
// characters over with kill_insert (usually through delete_chars with the
// kill flag), so that consecutive kills fill one kill buffer.
#pragma once

#include <array>
#include <string>

inline constexpr int KILL_SLOTS = 16;
inline constexpr int KILL_CHUNK = 250;

struct KillChunk {
  KillChunk* next;
  char text[KILL_CHUNK];
};

struct KillSlot {
  KillChunk* kill_head = nullptr;
  KillChunk* kill_tail = nullptr;
  int kill_skip = 0;            // unused bytes at the start of the first chunk
  int kill_used = KILL_CHUNK;   // bytes used in the last chunk
};

extern std::array<KillSlot, KILL_SLOTS> kill_ring;
extern int kill_index;
// Characters inserted by the last pass of the last yank.
extern int yank_length;

inline constexpr int KILL_FORWARD = 0;
inline constexpr int KILL_BACKWARD = 1;

// Empties every slot and makes slot 0 current.
void kill_reset();
void kill_clear_slot();
// Moves to the next slot and empties it.
void kill_start();
// The kill protocol, called by every killing command before it kills: a kill
// that does not directly follow another kill starts a new kill buffer (a
// following one appends to it), and this command is marked as a kill.
void begin_kill();
// Adds c at the end (forward) or the front (backward) of the current slot.
// FALSE, with "%Out of memory", when no chunk can be had.
int kill_insert(int direction, int c);
// The text of the current slot, line ends as carriage returns.
std::string kill_text();

// Commands.
// yank: inserts the current kill buffer n times (n = 0: nothing, n < 0:
// FALSE). Dot ends after the text, or at its start with $yankflag on. Stops
// at the first insertion that fails and returns FALSE, or at the abort key
// (ABORT); yank_length counts what the last pass inserted. An empty kill
// buffer inserts nothing: TRUE.
int yank(int f, int n);
// cycle-ring: n times, the nearest earlier kill buffer that holds text
// becomes current. Without an argument, or with n <= 0, nothing happens.
int cycle_ring(int f, int n);
// yank-pop: right after a yank, replaces the text of its last pass by the
// earlier kill buffer; otherwise cycles by the argument and yanks once.
int yank_pop(int f, int n);
// delete-kill-ring: empties all slots; "[Kill ring cleared]". TRUE.
int delete_kill_ring(int f, int n);
