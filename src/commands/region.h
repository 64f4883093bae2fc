// The region (the text between dot and mark 0 of the current window), the
// commands that act on it, and narrowing a buffer to the lines of a region.
//
// Commands follow the command contract of core/editor.h. Those that change
// text refuse in VIEW mode ("[Key illegal in VIEW mode]", FALSE) before they
// look at the region.
#pragma once

#include <cstdint>
#include <string>

struct Line;

struct Region {
  Line* start_line = nullptr;  // the line on which the region begins
  int32_t start_offset = 0;    // offset of its first character there
  int64_t size = 0;            // characters, each line end counting one
};

// Fills r from dot and mark 0 of the current window, running forward from
// whichever comes first. FALSE after "No mark set in this window" (mark 0
// unset) or "Bug: lost mark" (the mark's line is not in the buffer).
int get_region(Region& r);
// Number of lines the region touches, dot moved to its start; 0 (dot not
// moved) when get_region fails. A region that ends at the start of a line
// does not count that line; an empty region counts 0 at a line start and 1
// inside a line.
int region_lines();
// The region's r.size characters, a line end as a carriage return (13). It
// stops early only at the end of the buffer.
std::string region_text(const Region& r);

// In UTF-8 mode, the multibyte letter at dot in upper (or lower) case, in
// place, when its other case takes as many bytes (changed_case of
// text/characters.h); one REPC undo entry per byte. The caller marks the
// buffer changed. true when it changed; dot stays.
bool change_dot_letter_case(bool to_upper_case);

// kill-region: the region goes into the kill ring (appending after another
// kill) and out of the buffer; status of the deletion.
int kill_region(int f, int n);
// copy-region: the region goes into the kill ring, "[region copied]". TRUE,
// or FALSE when the kill ring runs out of memory (what was copied stays).
// These commands and the four below walk a region of any size: the abort
// key stops them part of the way (ABORT, what was done stays, undoable).
int copy_region(int f, int n);
// case-region-lower, case-region-upper: letters of the region to lower /
// upper case (one REPC undo entry per changed character). TRUE.
int case_region_lower(int f, int n);
int case_region_upper(int f, int n);
// indent-region: n tabs (1 without an argument) before every line the region
// touches, except lines beginning with "#" in CMODE. undent-region: at most
// n leading tabs off every such line. TRUE; dot ends at the start of the
// line after the region. indent-region stops at the first line whose tabs
// cannot be inserted (out of memory) and returns that status.
int indent_region(int f, int n);
int undent_region(int f, int n);
// narrow-to-region: hides every line outside the whole lines of the region
// (from the line on which it starts to the line before the one on which it
// ends) until widen-from-region puts them back. Every window on the buffer
// goes to the start of the narrowed text. Both free the buffer's undo
// history (its line numbers change). FALSE, with a message, for a buffer
// already narrowed / not narrowed, and for a region within one line.
int narrow_to_region(int f, int n);
int widen_from_region(int f, int n);
