// The search commands and the prompt that reads a search pattern or a
// replacement.
//
// Commands follow the command contract of core/editor.h. A search moves the
// current window's point to a match, sets its marks 10 and 11 to the
// match's two ends and records the matched text in $match; it never changes
// text.
#pragma once

#include <string_view>

// Reads $search (is_search) or $replace after prompt, shown as "prompt
// [current]<terminator>: " and ended by $sterm; Return and CTRL-J put a
// line end into the pattern. From a command line its next argument is
// taken. A new pattern is stored (CF_SEARCH then leaves last_command_flags,
// so that a repeated hunt counts from scratch); an empty reply keeps the
// current one. TRUE; the prompt's ABORT; FALSE for an empty reply with no
// pattern to keep, and after "Search string too long" / "Replacement string
// too long" for more than 127 characters (nothing is stored). In MAGIC mode
// the pattern (or the replacement) is then compiled, giving the compiler's
// status; otherwise both compiled forms are discarded.
int read_pattern(std::string_view prompt, bool is_search);
// The last read_pattern refused its reply (too long) or could not compile
// it: its FALSE means "stop", not "no reply".
extern bool pattern_refused;

// search-forward, search-reverse: read the pattern ("Search ", "Reverse
// search ") and hunt for it; a negative n searches the other way.
int search_forward(int f, int n);
int search_reverse(int f, int n);
// hunt-forward, hunt-backward: the n-th match of $search from the point
// (MAGIC mode: as a pattern), the point after it forward and on its first
// character in reverse ($searchpnt 1: forward on its first character, 2:
// in reverse after it). "No pattern set" / "Not found " and FALSE; ABORT
// when the abort key stopped the scan. Each sets CF_SEARCH, and one that
// follows a search does not stop where the point already is: on the match
// under the point ($searchpnt puts it at the match's start), or on an empty
// match at the point.
int hunt_forward(int f, int n);
int hunt_backward(int f, int n);
