// Positions that the text primitives keep valid, as they keep the marks of
// windows.
//
// A command that must come back to a place in the text after changing it
// (query-replace's starting point, the place of its last replacement) cannot
// keep a Position: a line that changes may move to another allocation, and
// a Position into it would then point at freed memory. A KeptPosition is
// moved by every primitive of text/line.h exactly as a window's mark is:
// text inserted at it goes after it (at the end of the buffer, before it),
// text deleted around it closes on it, a line split or joined takes it
// along, and when its line is freed it goes to the start of the next line.
//
// Each one is in a list that the primitives walk for as long as the object
// lives, so declare it where it is used, for the length of one command. It
// must not outlive the lines of its buffer: clearing or deleting a buffer
// does not move it (the owner then clears it or lets it go).
#pragma once

#include <cstdint>

#include "text/position.h"

class KeptPosition {
 public:
  explicit KeptPosition(Position at = {});
  ~KeptPosition();
  KeptPosition(const KeptPosition&) = delete;
  KeptPosition& operator=(const KeptPosition&) = delete;

  // The position (line nullptr when none is set).
  Position get() const { return {line_, offset_}; }
  void set(Position at) {
    line_ = at.line;
    offset_ = at.offset;
  }
  bool is_set() const { return line_ != nullptr; }
  void clear() { set({}); }

  // Calls visit(line, offset) with references to the fields of every kept
  // position that is set; the primitives' fix-up walk.
  template <typename F>
  static void for_each(F&& visit) {
    for (KeptPosition* k = first_; k; k = k->next_)
      if (k->line_) visit(k->line_, k->offset_);
  }

 private:
  Line* line_ = nullptr;
  int32_t offset_ = 0;
  KeptPosition* next_ = nullptr;
  KeptPosition* prev_ = nullptr;
  static KeptPosition* first_;
};
