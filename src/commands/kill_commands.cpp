// The yank commands: yank, cycle-ring, yank-pop and delete-kill-ring.
#include "commands/kill_commands.h"

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/motion.h"
#include "core/editor.h"
#include "core/input.h"
#include "display/message.h"
#include "text/buffer.h"
#include "text/kill.h"
#include "text/line.h"
#include "text/window.h"

int yank_length = 0;

namespace {

// Where the last yank left dot: the text of its last pass starts
// yank_skip characters after dot (dot at the start, $yankflag on), or ends
// at dot (yank_skip < 0).
long long yank_skip = -1;

bool slot_empty(int index) { return kill_ring[index].kill_head == nullptr; }

int previous_slot(int index) { return index == 0 ? KILL_SLOTS - 1 : index - 1; }

// One step of cycle-ring: back to the nearest slot holding text, or all the
// way round to where it started.
void cycle_once() {
  int start = kill_index;
  do kill_index = previous_slot(kill_index);
  while (slot_empty(kill_index) && kill_index != start);
}

// A yank goes in by pieces of whole lines of about this many bytes, so that
// the abort key can stop a huge one between them.
constexpr std::size_t YANK_PIECE = std::size_t{1} << 20;

// The next piece of text to insert: the lines that reach YANK_PIECE bytes
// (a longer line whole, so that each line still goes in at once), or all
// that is left.
std::string_view next_piece(std::string_view text) {
  if (text.size() <= YANK_PIECE) return text;
  std::size_t end = text.find(LINE_END, YANK_PIECE - 1);
  return end == std::string_view::npos ? text : text.substr(0, end + 1);
}

// Inserts the text at dot, counting in yank_length. The text goes in a line
// at a time (insert_text), so a long kill yanks in linear time. FALSE when
// an insertion fails (yank_length counts what went in); ABORT when the abort
// key stops it between pieces (started: a piece of this yank went in
// already, so the check may run).
// byte_returns: where in text the carriage returns that are bytes of a line
// stand (kill_byte_returns).
int yank_once(std::string_view text, const std::vector<std::size_t>& byte_returns, bool& started) {
  int64_t total = 0;
  int status = TRUE;
  std::size_t at = 0;  // where the piece starts in the text
  auto next_byte_return = byte_returns.begin();
  std::vector<std::size_t> in_piece;
  while (!text.empty() && status == TRUE) {
    std::string_view piece = next_piece(text);
    if (started && abort_requested(static_cast<long long>(piece.size()))) return ABORT;
    started = true;
    in_piece.clear();
    for (; next_byte_return != byte_returns.end() && *next_byte_return < at + piece.size(); ++next_byte_return)
      in_piece.push_back(*next_byte_return - at);
    at += piece.size();
    int64_t done = 0;
    status = insert_text(piece, done, in_piece);
    total += done;
    yank_length = total > INT_MAX ? INT_MAX : static_cast<int>(total);
    text.remove_prefix(piece.size());
  }
  return status;
}

// Deletes the text of the last pass of the last yank.
int remove_last_yank() {
  if (yank_skip < 0) return delete_chars(-yank_length, false);
  int status = forward_characters(yank_skip);
  if (status != TRUE) return status;
  return delete_chars(yank_length, false);
}

}  // namespace

int yank(int, int n) {
  if (in_view_mode()) return refuse_in_view_mode();
  if (n < 0) return FALSE;
  if (slot_empty(kill_index)) {
    yank_length = 0;
    return TRUE;
  }
  const std::string text = kill_text();
  const std::vector<std::size_t> byte_returns = kill_byte_returns();
  // The line before dot's survives every insertion at dot, so it finds the
  // start of the yanked text again.
  Line* before = current_window->dot_line->prev();
  int32_t offset = current_window->dot_offset;
  long long before_last = 0;  // characters of the passes before the last
  int status = TRUE;
  bool started = false;
  yank_length = 0;
  for (int pass = 0; pass < n && status == TRUE; ++pass) {
    before_last += yank_length;
    yank_length = 0;
    status = yank_once(text, byte_returns, started);
  }
  if (yankflag) {
    current_window->dot_line = before->next();
    current_window->dot_offset = offset;
    current_window->redisplay |= WF_MOVE;
    yank_skip = before_last;
  } else {
    yank_skip = -1;
  }
  this_command_flags |= CF_YANK;
  return status;
}

int cycle_ring(int f, int n) {
  if (!f || n <= 0) return TRUE;
  int filled = 0;
  for (int i = 0; i < KILL_SLOTS; ++i) filled += !slot_empty(i);
  if (filled == 0) return TRUE;
  // After the first step the walk goes round the filled slots only, so a
  // large count needs no more steps than there are filled slots.
  cycle_once();
  for (int steps = (n - 1) % filled; steps > 0; --steps) cycle_once();
  return TRUE;
}

int yank_pop(int f, int n) {
  bool after_yank = (last_command_flags & CF_YANK) != 0;
  if (after_yank && !f)
    cycle_ring(TRUE, 1);
  else
    cycle_ring(f, n);
  if (after_yank) {
    int status = remove_last_yank();
    if (status != TRUE) return status;
  }
  return yank(FALSE, 1);
}

int delete_kill_ring(int, int) {
  for (int i = 0; i < KILL_SLOTS; ++i) kill_start();
  message("[Kill ring cleared]");
  return TRUE;
}

