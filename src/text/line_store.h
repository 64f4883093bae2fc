// The private side of Line, for the text model's own line code (line.cpp and
// line_store.cpp): allocating, freeing, writing and linking lines.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/line.h"

// Fresh memory mapped from the system (not the C library's heap), size a
// multiple of the page size; nullptr when there is none. munmap gives it
// back.
void* map_anonymous(std::size_t size);

struct LineAccess {
  // A line with an allocation of its own, room for capacity bytes, holding
  // length bytes (not yet written), linked to itself. nullptr when memory
  // is short (nothing is shown).
  static Line* allocate(int32_t capacity, int32_t length);
  // Frees a line of either kind (its kept links too). No fix-ups.
  static void free(Line* l);
  static bool is_own(const Line* l) { return line_detail::is_own(l); }
  // The bytes, writable (an arena line may be changed in place as long as
  // its length stays).
  static char* chars(Line* l) { return const_cast<char*>(l->text()); }
  // Bytes the line can hold where it is: its room, or for an arena line
  // its length (it cannot grow there).
  static int32_t capacity(const Line* l) {
    return is_own(l) ? line_detail::own(l)->capacity : l->length();
  }
  // Only for lines with their own allocation.
  static void set_length(Line* l, int32_t n) { own_record(l)->used = n; }
  // a.next() = b and b.prev() = a.
  static void join(Line* a, Line* b);

  static line_detail::OwnLine* own_record(Line* l) { return reinterpret_cast<line_detail::OwnLine*>(l); }
  static uint32_t& word(Line* l) { return l->word_; }
};
