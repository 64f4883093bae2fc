// Line numbers: the one rule for numbering lines, and the remembered line
// that keeps it cheap.
#include "text/line_numbers.h"

#include "text/buffer.h"
#include "text/line.h"
#include "text/window.h"


namespace {

// The one line whose number is known: line is in buffer's ring (the header
// included) and has that number. buffer is nullptr when nothing is known.
struct KnownLine {
  const Buffer* buffer = nullptr;
  const Line* header = nullptr;  // buffer's header, compared only
  const Line* line = nullptr;
  int number = 0;
};
KnownLine known;

void forget_known() { known = KnownLine{}; }

int remember(const Buffer* b, const Line* line, int number) {
  known = {b, b->header, line, number};
  return number;
}

// Counts from the first line to target; the header (or a line not in the
// ring) gives the number of lines + 1.
int count_from_top(const Buffer* b, const Line* target) {
  const Line* header = b->header;
  int number = 1;
  for (const Line* lp = header->next(); lp != header && lp != target; lp = lp->next()) ++number;
  return number;
}

}  // namespace

int line_number(const Buffer* b, const Line* target) {
  const Line* header = b->header;
  if (known.buffer != b) return remember(b, target, count_from_top(b, target));
  if (known.line == target) return known.number;

  // Three walks in step: down and up from the known line, and down from the
  // first line as far as the known line. The first to meet target wins, so
  // the cost is the distance to the nearer of the two known points.
  const Line* down = known.line;
  const Line* up = known.line;
  const Line* top = header->next();
  int down_number = known.number, up_number = known.number, top_number = 1;
  bool down_done = down == header, up_done = up == header->next(), top_done = false;
  while (!down_done || !up_done || !top_done) {
    if (!down_done) {
      down = down->next();
      ++down_number;
      if (down == target) return remember(b, target, down_number);
      down_done = down == header;
    }
    if (!up_done) {
      up = up->prev();
      --up_number;
      if (up == target) return remember(b, target, up_number);
      up_done = up == header->next() || up == header;
    }
    if (!top_done) {
      if (top == target) return remember(b, target, top_number);
      top_done = top == known.line || top == header;
      top = top->next();
      ++top_number;
    }
  }
  // The dot is not in the ring: count as a walk from the top would.
  return count_from_top(b, target);
}

int dot_line_number() {
  if (!current_window || !current_buffer) return 0;
  return line_number(current_buffer, current_window->dot_line);
}

Line* line_at_number(int number) {
  if (!current_buffer || number < 1) return nullptr;
  const Buffer* b = current_buffer;
  Line* header = b->header;
  Line* line = header->next();
  int at = 1;
  // Start from the known line when it is nearer than the first line.
  if (known.buffer == b) {
    int distance = number > known.number ? number - known.number : known.number - number;
    if (distance < number - 1) {
      line = const_cast<Line*>(known.line);
      at = known.number;
    }
  }
  while (at < number) {
    if (line == header) return nullptr;
    line = line->next();
    ++at;
  }
  while (at > number) {
    line = line->prev();
    --at;
    if (line == header) return nullptr;
  }
  remember(b, line, number);
  return line;
}

void forget_line_numbers(Buffer* b) {
  if (!b || known.buffer == b) forget_known();
}

namespace {

// True when line comes right after the known line in the numbering. The
// header ends the numbering: the line after it is the first line.
bool follows_known(const Line* line) {
  return line->prev() == known.line && known.line != known.header;
}

}  // namespace

void line_added(const Line* line) {
  if (!known.buffer) return;
  if (known.line == line->next())
    ++known.number;  // the new line took its place
  else if (!follows_known(line))
    forget_known();  // somewhere else, maybe above it
}

void line_removing(const Line* line) {
  if (!known.buffer) return;
  if (known.line == line)
    known.line = line->next();  // the next line takes the number
  else if (known.line == line->next())
    --known.number;
  else if (!follows_known(line))
    forget_known();
}

void line_replaced(const Line* old, Line* replacement) {
  if (known.buffer && known.line == old) known.line = replacement;
}

void line_released(const Line* line) {
  if (known.line == line) forget_known();
}

