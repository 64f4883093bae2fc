// The kill ring: 16 kill buffers of chunked text. The commands that yank it
// back are in commands/kill_commands.h.
//
// The kill protocol: a killing command calls kill_start unless CF_KILL is set
// in last_command_flags, sets CF_KILL in this_command_flags, then hands its
// characters over with kill_insert (usually through delete_chars with the
// kill flag), so that consecutive kills fill one kill buffer.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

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
  // One flag for each carriage return of the text, in order: true for one
  // that was a byte of its line (a file of mixed line ends keeps them), not
  // a line end, so that yanking puts it back as a byte.
  std::deque<bool> cr_is_byte;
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
// Adds c at the end (forward) or the front (backward) of the current slot;
// a carriage return is a line end. FALSE, with "%Out of memory", when no
// chunk can be had.
int kill_insert(int direction, int c);
// The same for a byte of a line, which a carriage return may be too.
int kill_insert_byte(int direction, int c);
// The text of the current slot, line ends as carriage returns.
std::string kill_text();
// Where in kill_text() the carriage returns that are bytes of a line stand,
// in ascending order.
std::vector<std::size_t> kill_byte_returns();

