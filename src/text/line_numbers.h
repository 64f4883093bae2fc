// Line numbers: the 1-based number of a line in its buffer, the header line
// (the end of the buffer) counting as the number of lines + 1.
//
// Counting from the top at every question would make typing at line
// 1,000,000 walk a million lines per key (undo records the dot's line number
// for every change), so the number of one line (the last one asked for) is
// remembered and the next question walks from it or from the first line,
// whichever meets the line first. The ring primitives keep the remembered
// line right as lines come and go.
#pragma once

struct Line;
struct Buffer;

// 1-based number of line in b; the header gives the count of lines + 1 (so
// does a line that is not in b's ring).
int line_number(const Buffer* b, const Line* line);
// The number of the current window's dot line (0 with no current window).
int dot_line_number();
// The line of the current buffer whose number is number (lines + 1 is the
// header), or nullptr when there is no such line.
Line* line_at_number(int number);
// The remembered number of b (or of every buffer for nullptr) is dropped.
void forget_line_numbers(Buffer* b);
// Hooks for the ring primitives, called with the ring already changed:
// line was linked in (after line_added), is about to be unlinked
// (line_removing), or took old's place (line_replaced: old unlinked, not yet
// freed). line_released: line is about to be freed.
void line_added(const Line* line);
void line_removing(const Line* line);
void line_replaced(const Line* old, Line* replacement);
void line_released(const Line* line);
