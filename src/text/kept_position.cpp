// The list of kept positions the text primitives walk.
#include "text/kept_position.h"

KeptPosition* KeptPosition::first_ = nullptr;

KeptPosition::KeptPosition(Position at) : line_(at.line), offset_(at.offset) {
  next_ = first_;
  if (first_) first_->prev_ = this;
  first_ = this;
}

KeptPosition::~KeptPosition() {
  if (prev_)
    prev_->next_ = next_;
  else
    first_ = next_;
  if (next_) next_->prev_ = prev_;
}
