// The walk over every window of every screen.
#pragma once

#include "text/screen.h"
#include "text/window.h"

template <typename F>
void for_each_window(F&& visit) {
  for (Screen* s = screen_list; s; s = s->chain)
    for (Window* w = s->first_window; w; w = w->chain) visit(w);
}
