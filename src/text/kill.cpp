// The kill ring: 16 slots, each a chain of fixed-size chunks that grows at
// the end for forward kills and at the front for backward kills.
#include "text/kill.h"

#include <algorithm>

#include "text/line.h"
#include "text/services.h"
#include "text/status.h"

// In each slot the live text runs from kill_skip in the head chunk to kill_used in the tail chunk,
// and chunks between them are full.
std::array<KillSlot, KILL_SLOTS> kill_ring;
int kill_index = 0;

namespace {

KillChunk* new_chunk() {
  auto* chunk = static_cast<KillChunk*>(reclaiming_alloc(sizeof(KillChunk)));
  if (!chunk) {
    report("%Out of memory");
    return nullptr;
  }
  chunk->next = nullptr;
  return chunk;
}

// Resetting the slot also puts kill_used back to KILL_CHUNK, which makes the next insertion
// allocate instead of writing through a null tail.
void clear_slot(KillSlot& slot) {
  KillChunk* chunk = slot.kill_head;
  while (chunk) {
    KillChunk* next = chunk->next;
    reclaiming_free(chunk);
    chunk = next;
  }
  slot = KillSlot{};
}

int insert_forward(KillSlot& slot, int c) {
  // An empty slot counts as full, so its first character takes this path too and the new chunk
  // becomes both head and tail.
  if (slot.kill_used >= KILL_CHUNK) {
    KillChunk* chunk = new_chunk();
    if (!chunk) return FALSE;
    if (!slot.kill_head) slot.kill_head = chunk;
    if (slot.kill_tail) slot.kill_tail->next = chunk;
    slot.kill_tail = chunk;
    slot.kill_used = 0;
  }
  slot.kill_tail->text[slot.kill_used++] = static_cast<char>(c);
  return TRUE;
}

int insert_backward(KillSlot& slot, int c) {
  if (slot.kill_skip == 0) {
    KillChunk* chunk = new_chunk();
    if (!chunk) return FALSE;
    if (!slot.kill_head) {
      slot.kill_tail = chunk;
      // The first backward chunk fills from its end down, so its end is already taken: one
      // character lands at index 249, and a later forward insertion must open a new chunk.
      slot.kill_used = KILL_CHUNK;
    } else {
      chunk->next = slot.kill_head;
    }
    slot.kill_head = chunk;
    slot.kill_skip = KILL_CHUNK;
  }
  slot.kill_head->text[--slot.kill_skip] = static_cast<char>(c);
  return TRUE;
}

}  // namespace

void kill_reset() {
  for (KillSlot& slot : kill_ring) clear_slot(slot);
  kill_index = 0;
}

void kill_clear_slot() { clear_slot(kill_ring[kill_index]); }

void kill_start() {
  kill_index = kill_index == KILL_SLOTS - 1 ? 0 : kill_index + 1;
  kill_clear_slot();
}

namespace {

int insert_marked(int direction, int c, bool byte) {
  KillSlot& slot = kill_ring[kill_index];
  int status = direction == KILL_BACKWARD ? insert_backward(slot, c) : insert_forward(slot, c);
  // The flag is recorded only once the character is stored, and at the same end, so flags and
  // carriage returns stay paired in order.
  if (status == TRUE && c == LINE_END) {
    if (direction == KILL_BACKWARD)
      slot.cr_is_byte.push_front(byte);
    else
      slot.cr_is_byte.push_back(byte);
  }
  return status;
}

}  // namespace

int kill_insert(int direction, int c) { return insert_marked(direction, c, false); }

int kill_insert_byte(int direction, int c) { return insert_marked(direction, c, true); }

std::string kill_text() {
  const KillSlot& slot = kill_ring[kill_index];
  std::string text;
  for (const KillChunk* chunk = slot.kill_head; chunk; chunk = chunk->next) {
    // Head and tail may be one chunk, where both limits apply: three backward insertions give 247
    // to 250.
    int first = chunk == slot.kill_head ? slot.kill_skip : 0;
    int end = chunk == slot.kill_tail ? slot.kill_used : KILL_CHUNK;
    if (end > first) text.append(chunk->text + first, static_cast<std::size_t>(end - first));
  }
  return text;
}

std::vector<std::size_t> kill_byte_returns() {
  const KillSlot& slot = kill_ring[kill_index];
  std::vector<std::size_t> at;
  // Without a flagged return the answer is empty, and the text need not be built.
  if (std::find(slot.cr_is_byte.begin(), slot.cr_is_byte.end(), true) == slot.cr_is_byte.end()) return at;
  const std::string text = kill_text();
  std::size_t nth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != LINE_END) continue;
    if (nth < slot.cr_is_byte.size() && slot.cr_is_byte[nth]) at.push_back(i);
    // Line ends advance the count as well, since they have flags too: for "a", return, "b", return
    // with flags false and true, the result is offset 3.
    ++nth;
  }
  return at;
}

void begin_kill() {
  // The test reads the previous command's flags, so a second call within the same command would
  // start another slot if that command was no kill.
  if (!(last_command_flags & CF_KILL)) kill_start();
  this_command_flags |= CF_KILL;
}
