// Where lines live: allocations of their own, arenas of lines read from
// files, the links kept apart for arena lines, the ring splices and runs of
// new lines (see the description in line.h).
#include "text/line_store.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <unordered_map>

#include "text/line_numbers.h"

using namespace line_detail;

namespace {

using LA = LineAccess;

constexpr int64_t LINE_LIMIT = INT32_MAX;
// A line longer than this is not put into an arena: it gets its own room.
constexpr std::size_t ARENA_LINE_MAX = ARENA_BYTES / 4;

struct Links {
  Line* fwd;
  Line* bwd;
};
// The links of the arena lines marked LINKED.
std::unordered_map<const Line*, Links>& kept_links() {
  static std::unordered_map<const Line*, Links> links;
  return links;
}

ArenaHead* arena_of_mut(Line* l) { return const_cast<ArenaHead*>(arena_of(l)); }

// Slot i of an arena.
Line* slot(ArenaHead* a, uint32_t i) {
  return reinterpret_cast<Line*>(reinterpret_cast<char*>(a) + ARENA_BYTES) - 1 - i;
}

// Offset of the first byte of the slots (the text must end before it).
uint32_t slots_start(uint32_t slots) {
  return static_cast<uint32_t>(ARENA_BYTES - sizeof(Line) * slots);
}

// The neighbours an arena line has while its links are not kept apart: the
// adjacent slots (nullptr past the arena's ends).
Line* adjacent_next(Line* l) {
  const ArenaHead* a = arena_of(l);
  return slot_of(l) + 1 < a->count ? l - 1 : nullptr;
}
Line* adjacent_prev(Line* l) { return slot_of(l) > 0 ? l + 1 : nullptr; }

Links& keep_links(Line* l) {
  uint32_t& word = LA::word(l);
  if (!(word & LINKED)) {
    kept_links()[l] = {adjacent_next(l), adjacent_prev(l)};
    word |= LINKED;
  }
  return kept_links()[l];
}

void set_next(Line* a, Line* b) {
  if (LA::is_own(a)) {
    LA::own_record(a)->fwd = b;
    return;
  }
  if (!(LA::word(a) & LINKED) && adjacent_next(a) == b) return;
  keep_links(a).fwd = b;
}

void set_prev(Line* b, Line* a) {
  if (LA::is_own(b)) {
    LA::own_record(b)->bwd = a;
    return;
  }
  if (!(LA::word(b) & LINKED) && adjacent_prev(b) == a) return;
  keep_links(b).bwd = a;
}

// Arena memory is mapped from the system, not taken from the C library's
// heap: an arena given back is then at once memory the process no longer
// holds, whatever the heap keeps for itself, and it takes exactly
// ARENA_BYTES of address space.
void* map_arena() {
  // New mappings usually go just below the last one, so an arena mapped
  // after an aligned one is aligned too.
  void* p = map_anonymous(ARENA_BYTES);
  if (!p) return nullptr;
  if ((reinterpret_cast<std::uintptr_t>(p) & (ARENA_BYTES - 1)) == 0) return p;
  munmap(p, ARENA_BYTES);
  // Otherwise twice the size, cut down to the aligned part.
  p = map_anonymous(2 * ARENA_BYTES);
  if (!p) return nullptr;
  auto start = reinterpret_cast<std::uintptr_t>(p);
  std::uintptr_t aligned = (start + ARENA_BYTES - 1) & ~std::uintptr_t{ARENA_BYTES - 1};
  if (aligned > start) munmap(p, aligned - start);
  std::uintptr_t end = aligned + ARENA_BYTES;
  if (std::uintptr_t map_end = start + 2 * ARENA_BYTES; map_end > end)
    munmap(reinterpret_cast<void*>(end), map_end - end);
  return reinterpret_cast<void*>(aligned);
}

void unmap_arena(void* a) { munmap(a, ARENA_BYTES); }

// Emptied arenas kept for the next read: a file read over the text it
// replaces (read-file, filter-buffer) then reuses that memory instead of
// giving it back to the system and faulting it in again. release_spare_arenas
// gives them back (the file layer does when it closes a file).
constexpr std::size_t SPARE_ARENAS_MAX = 128;  // 128 MiB
void* spare_arenas[SPARE_ARENAS_MAX];
std::size_t spare_count = 0;

// A fresh arena: a spare one, or new memory. When memory is short, undo
// history is given back as for every other allocation (and at the last the
// reserve released); nullptr when that did not help.
ArenaHead* new_arena() {
  void* memory = spare_count > 0 ? spare_arenas[--spare_count] : nullptr;
  while (!memory) {
    memory = arena_memory.map();
    if (!memory && !give_back_memory()) return nullptr;
  }
  auto* a = new (memory) ArenaHead{};
  a->text_end = sizeof(ArenaHead);
  return a;
}

void free_arena(ArenaHead* a) {
  if (spare_count < SPARE_ARENAS_MAX) {
    spare_arenas[spare_count++] = a;
    return;
  }
  arena_memory.unmap(a);
}

}  // namespace

ArenaMemory arena_memory = {map_arena, unmap_arena};

void* map_anonymous(std::size_t size) {
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

Line* line_detail::kept_next(const Line* l) { return kept_links().find(l)->second.fwd; }
Line* line_detail::kept_prev(const Line* l) { return kept_links().find(l)->second.bwd; }

// ---- LineAccess ------------------------------------------------------------------

Line* LineAccess::allocate(int32_t capacity, int32_t length) {
  auto* o = static_cast<OwnLine*>(
      reclaiming_alloc(sizeof(OwnLine) + static_cast<std::size_t>(capacity)));
  if (!o) return nullptr;
  word(&o->line) = OWN;
  o->used = length;
  o->capacity = capacity;
  o->fwd = o->bwd = &o->line;
  return &o->line;
}

void LineAccess::free(Line* l) {
  if (is_own(l)) {
    reclaiming_free(own_record(l));
    return;
  }
  if (word(l) & LINKED) {
    kept_links().erase(l);
    word(l) &= ~LINKED;
  }
  ArenaHead* a = arena_of_mut(l);
  if (--a->live == 0) free_arena(a);
}

void LineAccess::join(Line* a, Line* b) {
  set_next(a, b);
  set_prev(b, a);
}

// ---- the ring ------------------------------------------------------------------

Line* ring_new() {
  Line* header = LA::allocate(0, 0);
  if (!header) report_forced("%Out of memory");
  return header;
}

void splice_out(Line* first, Line* last) {
  forget_line_numbers(nullptr);
  LA::join(first->prev(), last->next());
  LA::join(last, first);
}

void splice_in(Line* first, Line* before) {
  forget_line_numbers(nullptr);
  Line* last = first->prev();
  LA::join(before->prev(), first);
  LA::join(last, before);
}

void release_run(Line* first) {
  if (!first) return;
  Line* line = first;
  do {
    Line* next = line->next();
    line_release(line);
    line = next;
  } while (line != first);
}

// ---- runs of new lines ---------------------------------------------------------------

LineRun::~LineRun() {
  leave_arena();
  if (pending_own_) reclaiming_free(pending_own_);
  for (Line* line = first_; line;) {
    Line* next = line == last_ ? nullptr : line->next();
    line_release(line);
    line = next;
  }
}

void LineRun::push(Line* line) {
  if (last_)
    LA::join(last_, line);
  else
    first_ = line;
  last_ = line;
  ++count_;
}

void LineRun::leave_arena() {
  if (arena_ && arena_->live == 0) free_arena(arena_);
  arena_ = nullptr;
  pending_start_ = pending_size_ = 0;
}

void LineRun::drop_empty_arena() {
  if (!arena_ || arena_->live != 0) return;
  arena_memory.unmap(arena_);
  arena_ = nullptr;
  pending_start_ = pending_size_ = 0;
}

// The line being made no longer fits an arena: it moves to an allocation of
// its own, with room for all the bytes still expected.
bool LineRun::to_own_line(std::size_t more) {
  uint64_t size = uint64_t{pending_size_} + more;
  uint64_t room = expected_ > received_ ? size + (expected_ - received_) : size * 2;
  if (room > static_cast<uint64_t>(LINE_LIMIT)) room = LINE_LIMIT;
  if (size > room) return false;
  Line* l = LA::allocate(static_cast<int32_t>(room), static_cast<int32_t>(pending_size_));
  if (!l) return false;
  pending_own_ = LA::own_record(l);
  if (pending_size_)
    std::memcpy(pending_own_->chars(), reinterpret_cast<char*>(arena_) + pending_start_, pending_size_);
  pending_size_ = 0;
  // An arena that holds no line yet goes back to the system at once, not
  // to the spares: while the rest of a file that is one long line is read,
  // the memory its start filled is no longer held.
  drop_empty_arena();
  return true;
}

// The line being made goes on in a fresh arena.
bool LineRun::to_new_arena(std::size_t more) {
  (void)more;
  ArenaHead* fresh = new_arena();
  if (!fresh) return false;
  uint32_t size = pending_size_;
  if (size) std::memcpy(reinterpret_cast<char*>(fresh) + fresh->text_end,
                        reinterpret_cast<char*>(arena_) + pending_start_, size);
  leave_arena();
  arena_ = fresh;
  pending_start_ = fresh->text_end;
  pending_size_ = size;
  return true;
}

bool LineRun::append(const char* bytes, std::size_t size) {
  received_ += size;
  if (size == 0) return true;
  if (!pending_own_) {
    uint64_t total = uint64_t{pending_size_} + size;
    // Room for the text and for one more slot; a line longer than a
    // quarter of an arena leaves it as soon as it is known to be so long.
    bool fits = arena_ && total <= ARENA_LINE_MAX &&
                uint64_t{pending_start_} + total <= slots_start(arena_->count + 1);
    if (!fits) {
      bool ok = total > ARENA_LINE_MAX ? to_own_line(size) : to_new_arena(size);
      if (!ok) {
        report_forced("%Out of memory");
        return false;
      }
    }
  }
  if (pending_own_) {
    int64_t needed = int64_t{pending_own_->used} + static_cast<int64_t>(size);
    if (needed > LINE_LIMIT) {
      report_forced("%Out of memory");
      return false;
    }
    if (needed > pending_own_->capacity) {
      int64_t room = std::min<int64_t>(std::max<int64_t>(needed, int64_t{pending_own_->capacity} * 2), LINE_LIMIT);
      void* grown = reclaiming_realloc(pending_own_, sizeof(OwnLine) + static_cast<std::size_t>(room));
      if (!grown) {
        report_forced("%Out of memory");
        return false;
      }
      pending_own_ = static_cast<OwnLine*>(grown);
      pending_own_->capacity = static_cast<int32_t>(room);
      pending_own_->fwd = pending_own_->bwd = &pending_own_->line;
    }
    std::memcpy(pending_own_->chars() + pending_own_->used, bytes, size);
    pending_own_->used = static_cast<int32_t>(needed);
    return true;
  }
  std::memcpy(reinterpret_cast<char*>(arena_) + pending_start_ + pending_size_, bytes, size);
  pending_size_ += static_cast<uint32_t>(size);
  return true;
}

bool LineRun::end_line() {
  if (pending_own_) {
    // Exactly as long as it is: a line read is not expected to grow.
    OwnLine* o = pending_own_;
    pending_own_ = nullptr;
    if (o->capacity > o->used) {
      void* fitted = reclaiming_realloc(o, sizeof(OwnLine) + static_cast<std::size_t>(o->used));
      if (fitted) {
        o = static_cast<OwnLine*>(fitted);
        o->capacity = o->used;
      }
    }
    o->fwd = o->bwd = &o->line;
    push(&o->line);
    return true;
  }
  if (!arena_ || uint64_t{pending_start_} + pending_size_ > slots_start(arena_->count + 1)) {
    if (!to_new_arena(0)) {
      report_forced("%Out of memory");
      return false;
    }
  }
  Line* l = slot(arena_, arena_->count);
  LA::word(l) = pending_start_;
  ++arena_->count;
  ++arena_->live;
  arena_->text_end = pending_start_ + pending_size_;
  pending_start_ = arena_->text_end;
  pending_size_ = 0;
  push(l);
  return true;
}

bool LineRun::add(std::string_view text) {
  if (text.size() > static_cast<std::size_t>(LINE_LIMIT)) {
    report_forced("%Out of memory");
    return false;
  }
  return append(text.data(), text.size()) && end_line();
}

void LineRun::insert_before(Line* before) {
  if (!first_) return;
  forget_line_numbers(nullptr);
  LA::join(before->prev(), first_);
  LA::join(last_, before);
  first_ = last_ = nullptr;
  count_ = 0;
  leave_arena();
}

Line* LineRun::take() {
  Line* first = first_;
  if (first) LA::join(last_, first);
  first_ = last_ = nullptr;
  count_ = 0;
  leave_arena();
  return first;
}

bool LineRun::redo_line_ends(std::string_view end, bool join) {
  // The line being made is copied as the last line; the arena being filled
  // is let go first, since releasing its lines below may free it.
  if (!end_line()) return false;
  leave_arena();
  LineRun fresh;
  // A line too long for an arena gets room for what the file still holds,
  // as it did when it was read.
  fresh.expected_ = expected_;
  fresh.received_ = received_;
  bool ok = true;
  for (Line* line = first_; line;) {
    Line* next = line == last_ ? nullptr : line->next();
    if (ok) {
      ok = fresh.append(line->text(), static_cast<std::size_t>(line->length()));
      if (ok && next) ok = fresh.append(end.data(), end.size()) && (join || fresh.end_line());
    }
    line_release(line);
    line = next;
  }
  // Everything of this run is gone: it goes on as the fresh one.
  first_ = fresh.first_;
  last_ = fresh.last_;
  count_ = fresh.count_;
  arena_ = fresh.arena_;
  pending_start_ = fresh.pending_start_;
  pending_size_ = fresh.pending_size_;
  pending_own_ = fresh.pending_own_;
  fresh.first_ = fresh.last_ = nullptr;
  fresh.count_ = 0;
  fresh.arena_ = nullptr;
  fresh.pending_start_ = fresh.pending_size_ = 0;
  fresh.pending_own_ = nullptr;
  return ok;
}

int32_t line_capacity(const Line* line) { return LA::capacity(line); }

void release_spare_arenas() {
  while (spare_count > 0) arena_memory.unmap(spare_arenas[--spare_count]);
}

std::size_t spare_arena_count() { return spare_count; }
