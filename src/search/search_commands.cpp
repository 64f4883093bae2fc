// The pattern prompt and the four search commands.
#include "search/search_commands.h"

#include <climits>
#include <string>

#include "core/keys.h"
#include "core/prompt.h"
#include "display/message.h"
#include "search/scan.h"
#include "search/search_state.h"
#include "text/buffer.h"
#include "text/status.h"

namespace {

bool in_magic_mode() { return current_buffer && (current_buffer->modes & MD_MAGIC); }

// Room for one character more than a pattern may hold: a reply that fills
// it is too long and is refused, never cut.
constexpr int PATTERN_REPLY_SIZE = static_cast<int>(PATTERN_MAX) + 2;

int read_reply_text(std::string_view prompt, std::string_view current, std::string& reply) {
  if (running_command_line) return read_reply(prompt, reply, PATTERN_REPLY_SIZE);
  prompt_with_terminator(prompt, current, sterm);
  return read_line(reply, PATTERN_REPLY_SIZE, sterm, true);
}

// The list a hunt scans with: the compiled pattern in MAGIC mode when it
// holds metacharacters, else the literal one. Compiles first when due;
// nullptr when that fails.
const ElementList* hunt_list(Direction d) {
  if (!in_magic_mode()) return d == FORWARD ? &forward_literal : &reverse_literal;
  if (list_is_empty(d == FORWARD ? forward_compiled : reverse_compiled) && compile_pattern() != TRUE)
    return nullptr;
  if (!pattern_is_magic) return d == FORWARD ? &forward_literal : &reverse_literal;
  return d == FORWARD ? &forward_compiled : &reverse_compiled;
}

// The hunt in direction d; at_start_value is the $searchpnt that puts the
// point on the match's other end (1 forward, 2 in reverse).
int hunt(Direction d, int n) {
  const std::string& pattern = d == FORWARD ? search_pattern() : reversed_pattern();
  if (pattern.empty()) {
    message("No pattern set");
    return FALSE;
  }
  const ElementList* list = hunt_list(d);
  if (!list) return FALSE;
  const int other_end = d == FORWARD ? 1 : 2;
  const bool after_search = (last_command_flags & CF_SEARCH) != 0;
  const bool point_at_end = d == FORWARD ? searchpnt != 1 : searchpnt == 2;
  // A repeated hunt must not stop on the match the point sits on: with the
  // point at the match's other end that match is counted and passed over;
  // an empty match at the point is passed over.
  if (searchpnt == other_end && after_search) n = n <= 2 ? 2 : (n == INT_MAX ? n : n + 1);
  int status = scan_for_match(*list, d, point_at_end, n, after_search && searchpnt != other_end);
  if (status == FALSE) message("Not found ");
  this_command_flags |= CF_SEARCH;
  return status;
}

}  // namespace

bool pattern_refused = false;

int read_pattern(std::string_view prompt, bool is_search) {
  pattern_refused = false;
  std::string current = is_search ? search_pattern() : replacement_pattern();
  std::string reply;
  int status = read_reply_text(prompt, current, reply);
  if (status == TRUE && reply.size() > PATTERN_MAX) {
    message(is_search ? "Search string too long" : "Replacement string too long");
    pattern_refused = true;
    return FALSE;
  }
  if (status == TRUE) {
    last_command_flags &= ~CF_SEARCH;
    if (is_search)
      set_search_pattern(reply);
    else
      store_replacement_text(reply);
  } else if (status == FALSE && !current.empty()) {
    status = TRUE;
  }
  if (status != TRUE) return status;
  if (in_magic_mode()) {
    status = is_search ? compile_pattern() : compile_replacement();
    pattern_refused = status != TRUE;
    return status;
  }
  discard_compiled_pattern();
  discard_replacement();
  return TRUE;
}

int search_forward(int f, int n) {
  if (n < 0) return search_reverse(f, n == INT_MIN ? INT_MAX : -n);
  int status = read_pattern("Search ", true);
  if (status != TRUE) return status;
  return hunt_forward(f, n);
}

int search_reverse(int f, int n) {
  if (n < 0) return search_forward(f, n == INT_MIN ? INT_MAX : -n);
  int status = read_pattern("Reverse search ", true);
  if (status != TRUE) return status;
  return hunt_backward(f, n);
}

int hunt_forward(int f, int n) {
  if (n < 0) return hunt_backward(f, n == INT_MIN ? INT_MAX : -n);
  return hunt(FORWARD, n);
}

int hunt_backward(int f, int n) {
  if (n < 0) return hunt_forward(f, n == INT_MIN ? INT_MAX : -n);
  return hunt(REVERSE, n);
}
