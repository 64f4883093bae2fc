// The buffer commands that ask nothing, and the core of the mode commands.
#pragma once

#include <string_view>

// The core of add-mode, delete-mode, add-global-mode and delete-global-mode,
// given the answer already read (at most 127 characters are used). A colour
// name (any case; an upper-case first letter means foreground) sets the
// current window's colours, or the default colours when global; otherwise
// the mode of that name is added to or removed from the current buffer (or
// global_modes). Adding OVER clears REP and back. Unknown name: "No such
// mode!" and FALSE; otherwise erases the message line and returns TRUE.
int apply_mode_change(std::string_view answer, bool global, bool add);

// next-buffer: n times the next visible buffer (FALSE for n <= 0 or when
// there is none); the abort key stops a huge count (ABORT).
int next_buffer(int f, int n);
// unmark-buffer: the current buffer counts as unchanged. TRUE.
int unmark_buffer(int f, int n);
// list-buffers: fills "[Buffers]" (invisible buffers too with an argument)
// and shows it.
int list_buffers(int f, int n);
