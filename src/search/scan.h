// The scan that every search goes through: it tries successive positions
// of the current buffer in one direction for a match of an element list,
// literal lists by skip tables, and leaves the point and marks 10 and 11 at
// the match.
#pragma once

#include <cstdint>

#include "search/pattern.h"
#include "text/position.h"

// The last match: where its scan began (after a reverse match its leftmost
// end) and its length in characters (line ends count one). The position is
// valid until the next change of text.
extern Position match_start;
extern int64_t match_length;

// Scans from the current window's point in direction d for the n-th match of
// list (a count of 0 or less counts as 1), a match being counted at the
// first position from which list matches, forward up to the end of the last
// line, in reverse down to the start of the first line (so an empty match
// is found there too). Nothing is found forward from the end of the buffer
// or in reverse from the start of the first line.
// - a list that begins with a skip-table element finds candidates for its
//   text by skipping (Horspool), the rest of the list matched after it;
// - every other list is tried at each position in turn.
// After each match the scan goes on one character beyond the match's far
// end. At the n-th: mark 10 of the current window at the end where the
// scan met it, mark 11 at its far end, the point at the far end when
// d XOR point_at_end is 1, otherwise at the other; $match (and, for a
// compiled list, the group texts) record it; TRUE. FALSE when no n-th match
// is found: the point is where an earlier match of the count left it, or
// unchanged. ABORT when the abort key stopped a long scan ("[Aborted]") or
// memory ran short recording the match ("%Out of memory"; the point has
// moved).
// With skip_empty_at_point, an empty match at the very point is not
// counted, so that a search repeated from where an empty match left the
// point moves on.
int scan_for_match(const ElementList& list, Direction d, bool point_at_end, int n,
                   bool skip_empty_at_point = false);

// Copies the match_length characters from match_start into $match; with
// groups also the group texts. TRUE, or ABORT after "%Out of memory".
int save_match_strings(bool groups);

// Long work (a scan, a replacement loop) counts its steps (characters
// examined or skipped over, characters replaced) with the key reader's
// abort_requested (core/input.h), which every few thousand steps looks
// whether the abort key is waiting: true once it was ("[Aborted]" shown,
// keyboard macro stopped), and for the rest of the command. The steps add
// up across the scans of one command, so that a replace-all of many short
// scans is stopped as well as one long scan.
bool scan_abort_requested(int steps);
