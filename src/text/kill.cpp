// The kill ring: 16 slots, each a chain of fixed-size chunks that grows at
// the end for forward kills and at the front for backward kills, and the
// yank commands.
#include "text/kill.h"

#include <climits>

#include "commands/motion.h"
#include "core/editor.h"
#include "core/input.h"
#include "display/message.h"
#include "text/buffer.h"
#include "text/line.h"
#include "text/window.h"

std::array<KillSlot, KILL_SLOTS> kill_ring;
int kill_index = 0;
int yank_length = 0;

namespace {

KillChunk* new_chunk() {
  auto* chunk = static_cast<KillChunk*>(reclaiming_alloc(sizeof(KillChunk)));
  if (!chunk) {
    message("%%Out of memory");
    return nullptr;
  }
  chunk->next = nullptr;
  return chunk;
}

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

int kill_insert(int direction, int c) {
  KillSlot& slot = kill_ring[kill_index];
  return direction == KILL_BACKWARD ? insert_backward(slot, c) : insert_forward(slot, c);
}

std::string kill_text() {
  const KillSlot& slot = kill_ring[kill_index];
  std::string text;
  for (const KillChunk* chunk = slot.kill_head; chunk; chunk = chunk->next) {
    int first = chunk == slot.kill_head ? slot.kill_skip : 0;
    int end = chunk == slot.kill_tail ? slot.kill_used : KILL_CHUNK;
    if (end > first) text.append(chunk->text + first, static_cast<std::size_t>(end - first));
  }
  return text;
}

// ---- commands ----------------------------------------------------------------

namespace {

// Where the last yank left dot: the text of its last pass starts
// yank_skip characters after dot (dot at the start, $yankflag on), or ends
// at dot (yank_skip < 0).
long long yank_skip = -1;

bool slot_empty(int index) { return kill_ring[index].kill_head == nullptr; }

int previous_slot(int index) { return index == 0 ? KILL_SLOTS - 1 : index - 1; }

// One step of cycle-ring: back to the nearest slot holding text, or all the
// way round to where it started.
void cycle_once() {
  int start = kill_index;
  do kill_index = previous_slot(kill_index);
  while (slot_empty(kill_index) && kill_index != start);
}

// Inserts the current slot's text at dot, counting in yank_length. FALSE at
// the first insertion that fails; ABORT when the abort key stops it (only
// after the first character of the yank: started says one went in).
int yank_once(const KillSlot& slot, bool& started) {
  for (const KillChunk* chunk = slot.kill_head; chunk; chunk = chunk->next) {
    int first = chunk == slot.kill_head ? slot.kill_skip : 0;
    int end = chunk == slot.kill_tail ? slot.kill_used : KILL_CHUNK;
    for (int i = first; i < end; ++i) {
      if (started && abort_requested()) return ABORT;
      started = true;
      int c = static_cast<unsigned char>(chunk->text[i]);
      int status = c == LINE_END ? split_line() : insert_chars(1, c);
      if (status != TRUE) return status;
      ++yank_length;
    }
  }
  return TRUE;
}


// Deletes the text of the last pass of the last yank.
int remove_last_yank() {
  if (yank_skip < 0) return delete_chars(-yank_length, false);
  int status = forward_characters(yank_skip);
  if (status != TRUE) return status;
  return delete_chars(yank_length, false);
}

}  // namespace

int yank(int, int n) {
  if (in_view_mode()) return refuse_in_view_mode();
  if (n < 0) return FALSE;
  const KillSlot& slot = kill_ring[kill_index];
  if (!slot.kill_head) {
    yank_length = 0;
    return TRUE;
  }
  // The line before dot's survives every insertion at dot, so it finds the
  // start of the yanked text again.
  Line* before = current_window->dot_line->bwd;
  int32_t offset = current_window->dot_offset;
  long long before_last = 0;  // characters of the passes before the last
  int status = TRUE;
  bool started = false;
  yank_length = 0;
  for (int pass = 0; pass < n && status == TRUE; ++pass) {
    before_last += yank_length;
    yank_length = 0;
    status = yank_once(slot, started);
  }
  if (yankflag) {
    current_window->dot_line = before->fwd;
    current_window->dot_offset = offset;
    current_window->redisplay |= WF_MOVE;
    yank_skip = before_last;
  } else {
    yank_skip = -1;
  }
  this_command_flags |= CF_YANK;
  return status;
}

int cycle_ring(int f, int n) {
  if (!f || n <= 0) return TRUE;
  int filled = 0;
  for (int i = 0; i < KILL_SLOTS; ++i) filled += !slot_empty(i);
  if (filled == 0) return TRUE;
  // After the first step the walk goes round the filled slots only, so a
  // large count needs no more steps than there are filled slots.
  cycle_once();
  for (int steps = (n - 1) % filled; steps > 0; --steps) cycle_once();
  return TRUE;
}

int yank_pop(int f, int n) {
  bool after_yank = (last_command_flags & CF_YANK) != 0;
  if (after_yank && !f)
    cycle_ring(TRUE, 1);
  else
    cycle_ring(f, n);
  if (after_yank) {
    int status = remove_last_yank();
    if (status != TRUE) return status;
  }
  return yank(FALSE, 1);
}

int delete_kill_ring(int, int) {
  for (int i = 0; i < KILL_SLOTS; ++i) kill_start();
  message("[Kill ring cleared]");
  return TRUE;
}

void begin_kill() {
  if (!(last_command_flags & CF_KILL)) kill_start();
  this_command_flags |= CF_KILL;
}
