// The kill ring: 16 kill buffers of chunked text. The commands that yank it
// back are in commands/kill_commands.h.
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

