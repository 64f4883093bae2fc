// The replacement loop shared by replace-string and query-replace-string,
// its question, and the taking back of the last replacement.
#include "search/replace.h"

#include <algorithm>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "commands/motion.h"
#include "core/editor.h"
#include "core/input.h"
#include "core/keys.h"
#include "core/prompt.h"
#include "display/display.h"
#include "display/message.h"
#include "display/terminal.h"
#include "search/scan.h"
#include "search/search_commands.h"
#include "search/search_state.h"
#include "text/buffer.h"
#include "text/kept_position.h"
#include "text/line.h"
#include "text/status.h"
#include "text/undo.h"
#include "text/window.h"

namespace {

// Characters the last delete_and_insert put in (a line break counting one),
// whether the text it replaced ran to the end of the buffer, and whether it
// ended with the line end of the buffer's last line, which it kept.
int64_t replacement_length = 0;
bool reached_buffer_end = false;
bool kept_last_line_end = false;

bool in_magic_mode() { return current_buffer->modes & MD_MAGIC; }

// The characters of a match at the point that can be deleted: all of them,
// except the line end of a last line that holds text, which is not stored
// (the buffer's text ends there) and stays. reached_end tells whether the
// match runs to the end of the buffer, kept_end whether that line end stays.
int64_t deletable_length(int64_t length, bool& reached_end, bool& kept_end) {
  reached_end = kept_end = false;
  if (length <= 0) return 0;
  Position end = dot_position();
  const Buffer* b = current_buffer;
  reached_end = move_position(end, length) && at_end(end, b);
  if (reached_end && b->header->prev()->length() > 0) {
    kept_end = true;
    return length - 1;
  }
  return length;
}

// Deletes count characters at the point (not into the kill ring), in pieces
// that fit the primitive's count.
int delete_forward(int64_t count) {
  while (count > 0) {
    int32_t piece = static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
    int status = delete_chars(piece, false);
    if (status != TRUE) return status;
    count -= piece;
  }
  return TRUE;
}

// Inserts text at the point, each carriage return a line break except those
// at the offsets byte_returns, which are bytes of their line.
int insert_counted(std::string_view text, std::span<const std::size_t> byte_returns = {}) {
  int64_t done = 0;
  int status = insert_text(text, done, byte_returns);
  replacement_length += done;
  return status;
}

bool uses_whole_match() {
  return std::any_of(replace_pieces.begin(), replace_pieces.end(),
                     [](const ReplacePiece& p) { return p.kind == RP_MATCH; });
}

// Deletes length characters at the point and inserts the replacement: the
// pieces of the compiled replacement when use_pieces is set in MAGIC mode,
// otherwise text as it stands, with the carriage returns at the offsets
// text_returns as bytes. The whole match (&) and the groups go in as they
// were, a carriage return that was a byte of its line staying one.
int delete_and_insert(int64_t length, std::string_view text, bool use_pieces,
                      std::span<const std::size_t> text_returns = {}) {
  replacement_length = 0;
  const bool pieces = use_pieces && in_magic_mode();
  const std::vector<std::size_t> match_returns =
      pieces && uses_whole_match() ? stream_byte_returns(dot_position(), length) : std::vector<std::size_t>{};
  int status = delete_forward(deletable_length(length, reached_buffer_end, kept_last_line_end));
  if (status != TRUE) {
    message("%%ERROR while deleting");
    return status;
  }
  if (!pieces) return insert_counted(text, text_returns);
  // The pieces read $match and the groups, which stay as they are while the
  // text changes.
  for (const ReplacePiece& piece : replace_pieces) {
    if (piece.kind == RP_END) break;
    if (piece.kind == RP_MATCH)
      status = insert_counted(match_text(), match_returns);
    else if (piece.kind == RP_GROUP)
      status = insert_counted(group_text(piece.group), group_byte_returns(piece.group));
    else
      status = insert_counted(piece.text);
    if (status != TRUE) return status;
  }
  return TRUE;
}

// ---- the question --------------------------------------------------------------

enum Answer { REPLACE, REPLACE_AND_STOP, REPLACE_REST, SKIP, TAKE_BACK, STOP_BACK, STOP };

constexpr const char* HELP_LINE =
    "(Y)es, (N)o, (!)Do rest, (U)ndo last, (^G)Abort, (.)Abort back, (?)Help: ";

// Text on the message line from the column the cursor is in.
int put_text(std::string_view text, int column) {
  move_cursor(term.last_row, column);
  echo_command_text(text);
  return column + static_cast<int>(text.size());
}

// "Replace 'match' with 'replacement'? ", the two texts cut to fit ("$").
void show_question() {
  // The replacement stops short of the last columns, so that the end of the
  // question always shows.
  const int replacement_limit = std::min(120, term.cols - 4);
  const int match_limit = std::min(64, replacement_limit);
  message("Replace '");
  int column = show_text(match_text(), 9, match_limit);
  column = put_text("' with '", column);
  if (in_magic_mode() && replace_is_magic) {
    for (const ReplacePiece& piece : replace_pieces) {
      if (piece.kind == RP_END || column >= replacement_limit) break;
      std::string_view t = piece.kind == RP_TEXT    ? std::string_view(piece.text)
                           : piece.kind == RP_MATCH ? std::string_view(match_text())
                                                    : group_text(piece.group);
      column = show_text(t, column, replacement_limit);
    }
  } else {
    column = show_text(replacement_pattern(), column, replacement_limit);
  }
  put_text("'? ", column);
  term.flush();
}

void show_help() {
  message("%s", HELP_LINE);
  term.flush();
}

// The answer to the question, as a key: only the answer characters and the
// abort key count; any other key (a function key or an arrow among them)
// beeps and shows the answers again. can_take_back: u has something to take
// back (otherwise it beeps and asks again).
Answer ask(bool can_take_back) {
  show_question();
  for (;;) {
    if (posflag) mark_mode_lines();
    update_display(false);
    int key = read_key();
    erase_message();
    if (key == abort_key) return STOP;
    int c = key <= 0xFF ? key : -1;
    switch (c) {
      case ' ': case 'y': case 'Y': return REPLACE;
      case 'l': case 'L': return REPLACE_AND_STOP;
      case '!': return REPLACE_REST;
      case 'n': case 'N': return SKIP;
      case '.': return STOP_BACK;
      case 'u': case 'U':
        if (can_take_back) return TAKE_BACK;
        term_beep();
        show_question();
        continue;
      case '?':
        show_help();
        continue;
      default:
        term_beep();
        show_help();
        continue;
    }
  }
}

// ---- the loop ------------------------------------------------------------------

struct Run {
  bool asking = false;  // query-replace, until "!"
  long substitutions = 0;
  // The place just after the last replacement, for taking it back; unset
  // when there is nothing to take back. The text it replaced is
  // undo_match_text, with its carriage returns that were bytes of their
  // line at the offsets take_back_returns.
  KeptPosition take_back;
  std::vector<std::size_t> take_back_returns;
};

// Takes the last replacement back: the replacement goes, the text it
// replaced comes back, and the point is before it, where the next scan
// finds it again.
int take_back_replacement(Run& run) {
  move_dot_to(run.take_back.get());
  run.take_back.clear();
  Position p = dot_position();
  move_position(p, -replacement_length);
  move_dot_to(p);
  std::string old_text = undo_match_text;
  int status = delete_and_insert(replacement_length, old_text, false, run.take_back_returns);
  if (status != TRUE) return status;
  --run.substitutions;
  p = dot_position();
  move_position(p, -static_cast<int64_t>(old_text.size()));
  move_dot_to(p);
  match_length = static_cast<int64_t>(old_text.size());
  match_start = p;
  return TRUE;
}

// Remembers the replacement just made for taking it back: the point, the
// text of the match (without the line end of the last line when the
// deletion had to keep it) and where its carriage returns were bytes.
int keep_for_take_back(Run& run, std::vector<std::size_t> byte_returns) {
  try {
    run.take_back_returns = std::move(byte_returns);
    undo_match_text = match_text();
    if (kept_last_line_end && !undo_match_text.empty() && undo_match_text.back() == LINE_END)
      undo_match_text.pop_back();
  } catch (const std::bad_alloc&) {
    message("%%Out of memory");
    return ABORT;
  }
  run.take_back.set(dot_position());
  return TRUE;
}

int replace_loop(bool query, int f, int n) {
  if (in_view_mode()) return refuse_in_view_mode();
  if (f && n < 0) return FALSE;
  int status = read_pattern(query ? "Query replace " : "Replace ", true);
  if (status != TRUE) return status;
  status = read_pattern("with ", false);
  if (status == ABORT || pattern_refused) return status;
  if (status != TRUE) discard_replacement();  // no replacement at all: replace by nothing

  const std::string& pattern = search_pattern();
  const bool ends_with_line_end = !pattern.empty() && pattern.back() == LINE_END;
  const ElementList& list = in_magic_mode() && pattern_is_magic ? forward_compiled : forward_literal;
  KeptPosition origin(dot_position());
  Run run;
  run.asking = query;
  long matches = 0;
  bool on_last_line = false;
  // The point is just after the text that replaced a match that was not
  // empty: an empty match there is no new match (a* in aaa is one match,
  // not the aaa and then the nothing after it).
  bool after_replacement = false;
  const Line* header = current_buffer->header;
  while ((!f || matches < n) && !(ends_with_line_end && on_last_line)) {
    if (query) record_undo(UNDO_CMND, 1, 0);
    status = scan_for_match(list, FORWARD, false, 1, after_replacement);
    after_replacement = false;
    if (status == ABORT) return ABORT;
    if (status != TRUE) break;
    ++matches;
    on_last_line = current_window->dot_line->next() == header;
    if (run.asking) {
      Answer answer = ask(run.take_back.is_set());
      if (answer == STOP || answer == STOP_BACK) {
        if (answer == STOP_BACK) move_dot_to(origin.get());
        message("Aborted!");
        return FALSE;
      }
      if (answer == SKIP) {
        forward_character(TRUE, 1);
        continue;
      }
      if (answer == TAKE_BACK) {
        status = take_back_replacement(run);
        if (status != TRUE) return status;
        // The match just found stays; the next one is the text put back,
        // wherever it is.
        on_last_line = false;
        continue;
      }
      if (answer == REPLACE_REST) run.asking = false;
      const int64_t matched = match_length;
      std::vector<std::size_t> byte_returns = stream_byte_returns(dot_position(), matched);
      status = delete_and_insert(matched, replacement_pattern(), replace_is_magic);
      if (status != TRUE) return status;
      ++run.substitutions;
      // Nothing is left after a match that ran to the end of the buffer; a
      // scan would only find the last line's end again after the new text.
      if (answer == REPLACE_AND_STOP || reached_buffer_end) break;
      status = keep_for_take_back(run, std::move(byte_returns));
      if (status != TRUE) return status;
      after_replacement = matched != 0;
      if (matched == 0) {
        if (!run.asking) {
          message("Empty string replaced, stopping.");
          return FALSE;
        }
        // The next scan would find the same empty match again, right after
        // the text just put in.
        if (forward_character(TRUE, 1) != TRUE) break;
      }
      continue;
    }
    const int64_t matched = match_length;
    status = delete_and_insert(matched, replacement_pattern(), replace_is_magic);
    if (status != TRUE) return status;
    ++run.substitutions;
    if (scan_abort_requested(static_cast<int>(std::min<int64_t>(matched + replacement_length + 1, INT32_MAX))))
      return ABORT;
    if (matched == 0) {
      message("Empty string replaced, stopping.");
      return FALSE;
    }
    if (reached_buffer_end) break;
    after_replacement = true;
  }
  message("%D substitutions", run.substitutions);
  return TRUE;
}

}  // namespace

int replace_string(int f, int n) { return replace_loop(false, f, n); }

int query_replace_string(int f, int n) { return replace_loop(true, f, n); }
