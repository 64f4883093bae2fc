// The kill ring: 16 kill buffers of chunked text.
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
extern int yank_length;

inline constexpr int KILL_FORWARD = 0;
inline constexpr int KILL_BACKWARD = 1;

// Empties every slot and makes slot 0 current.
void kill_reset();
void kill_clear_slot();
// Moves to the next slot and empties it.
void kill_start();
// Adds c at the end (forward) or the front (backward) of the current slot.
// FALSE, with "%Out of memory", when no chunk can be had.
int kill_insert(int direction, int c);
// The text of the current slot, line ends as carriage returns.
std::string kill_text();
