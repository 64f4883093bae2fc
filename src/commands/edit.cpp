// Character and line commands: the buffer position,
// transposing and quoting, line breaks, deletion and killing, the message line
// and typed strings.
#include "commands/edit.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

#include "commands/motion.h"
#include "commands/paste.h"
#include "core/edit_loop.h"
#include "core/editor.h"
#include "core/input.h"
#include "core/keys.h"
#include "core/prompt.h"
#include "display/message.h"
#include "macro/command_line.h"
#include "text/buffer.h"
#include "text/kill.h"
#include "text/line.h"
#include "text/position.h"
#include "text/undo.h"
#include "text/window.h"

namespace {

// Longest replies to "Message to write: " and to the string prompts.
constexpr int MESSAGE_REPLY_MAX = 127;
constexpr int STRING_REPLY_MAX = 128;



// Amount kill-to-end-of-line removes with an argument n (> 0: n lines from dot
// forward; < 0: -n lines before dot, as a negative count). FALSE when the
// lines run out first, ABORT when the abort key stops the count.
int kill_amount(int n, int64_t& amount) {
  const Window* w = current_window;
  Line* head = current_buffer->header;
  int64_t total;
  if (n > 0) {
    if (w->dot_line == head) return FALSE;
    total = w->dot_line->length() - w->dot_offset + 1;
    Line* line = w->dot_line->next();
    for (int i = 1; i < n; ++i, line = line->next()) {
      if (line == head) return FALSE;
      if (abort_requested()) return ABORT;
      total += line->length() + 1;
    }
    // Killing through the last line from inside a line leaves that line with
    // text, and its implicit line end cannot be deleted: it is not counted.
    if (line == head && w->dot_offset > 0) total -= 1;
  } else {
    total = -static_cast<int64_t>(w->dot_offset);
    Line* line = w->dot_line;
    for (int i = 0; i < negate_count(n); ++i) {
      line = line->prev();
      if (line == head) return FALSE;
      if (i > 0 && abort_requested()) return ABORT;
      total -= line->length() + 1;
    }
  }
  amount = total;
  return TRUE;
}

// The string argument of insert-string and overwrite-string: from a running
// command line its next argument; from the keyboard a line ended by $sterm,
// so that a carriage return can be typed into it.
int read_string_argument(const char* prompt, std::string& reply) {
  return next_argument(prompt, reply, STRING_REPLY_MAX + 1, sterm);
}

// Reads a string for insert-string / overwrite-string and inserts it |n|
// times through put, stopping at the first FALSE.
int repeat_string(const char* prompt, int f, int n, int (*put)(std::string_view)) {
  std::string reply;
  int status = read_string_argument(prompt, reply);
  if (status != TRUE) return status;
  if (!f) n = 1;
  n = n < 0 ? negate_count(n) : n;
  if (reply.empty()) return TRUE;
  for (int i = 0; i < n; ++i) {
    if (i > 0 && abort_requested(static_cast<long long>(reply.size()))) return ABORT;
    status = put(reply);
    if (status == FALSE) break;
  }
  return status;
}

}  // namespace

// ---- changes by a count ----------------------------------------------------------

int insert_repeated(int64_t n, int c, int64_t* inserted) {
  if (inserted) *inserted = 0;
  // A count of 0 or less still meets the primitive's VIEW mode guard.
  if (n <= 0) return insert_chars(n < 0 ? -1 : 0, c);
  // The pieces double up to a limit, so that a large count takes few
  // insertions, each of them quick: every piece moves the text after dot
  // once (the line's room grows geometrically on its own).
  constexpr int64_t LARGEST_PIECE = int64_t{1} << 24;
  int32_t piece = 0;
  for (int64_t done = 0; done < n; done += piece) {
    if (done > 0 && abort_requested(piece)) return ABORT;
    int64_t size = done < ABORT_POLL_STEPS ? ABORT_POLL_STEPS : done < LARGEST_PIECE ? done : LARGEST_PIECE;
    piece = static_cast<int32_t>(n - done < size ? n - done : size);
    int status = insert_chars(piece, c);
    if (status != TRUE) return status;
    if (inserted) *inserted += piece;
  }
  return TRUE;
}

int insert_repeated_text(int64_t n, std::string_view text) {
  if (n <= 0 || text.empty()) return insert_repeated(n, 0);
  // Copies gathered into pieces of up to about 64 KiB, each one insertion.
  const int64_t per_piece = std::max<int64_t>(1, (int64_t{1} << 16) / static_cast<int64_t>(text.size()));
  std::string piece;
  for (int64_t done = 0; done < n;) {
    if (done > 0 && abort_requested(static_cast<long long>(piece.size()))) return ABORT;
    const int64_t copies = std::min(per_piece, n - done);
    piece.clear();
    for (int64_t i = 0; i < copies; ++i) piece += text;
    int status = insert_text(piece);
    if (status != TRUE) return status;
    done += copies;
  }
  return TRUE;
}

int delete_repeated(int64_t n, bool to_kill) {
  if (n == 0) return delete_chars(0, to_kill);
  const bool forward = n > 0;
  int64_t left = forward ? n : -n;
  int32_t piece = 0;
  for (bool first = true; left > 0; first = false, left -= piece) {
    if (!first && abort_requested(piece)) return ABORT;
    // The piece the primitive takes in one step: the text up to the end (or
    // from the start) of the dot line, or one line end.
    const Window* w = current_window;
    int64_t here = forward ? int64_t{w->dot_line->length()} - w->dot_offset : w->dot_offset;
    piece = here > 0 ? static_cast<int32_t>(here < left ? here : left) : 1;
    int status = delete_chars(forward ? piece : -piece, to_kill);
    if (status != TRUE) return status;
  }
  return TRUE;
}


// ---- commands ----------------------------------------------------------------

int buffer_position(int, int) {
  const Window* w = current_window;
  const Line* head = current_buffer->header;
  long lines = 0, chars = 0;
  long dot_lines = 0, dot_chars = 0;
  int dot_byte = LINE_END;
  bool dot_found = false;
  for (const Line* l = head->next(); l != head; l = l->next()) {
    if (l == w->dot_line) {
      dot_found = true;
      dot_lines = lines;
      dot_chars = chars + w->dot_offset;
      if (w->dot_offset < l->length()) dot_byte = l->byte(w->dot_offset);
    }
    ++lines;
    chars += l->length() + 1;
  }
  if (!dot_found) {  // dot at the end of the buffer
    dot_lines = lines;
    dot_chars = chars;
  }
  int percent = chars > 0 ? static_cast<int>(100LL * dot_chars / chars) : 0;
  // The character at dot: a byte as its unsigned value, a UTF-8 character
  // (in UTF-8 mode) as its code point.
  char code[16];
  std::string_view sequence = dot_character();
  int length = utf8 ? utf8_sequence_length(sequence) : 0;
  if (length > 1)
    std::snprintf(code, sizeof code, "U+%04X",
                  static_cast<unsigned>(utf8_code_point(sequence.substr(0, static_cast<std::size_t>(length)))));
  else
    std::snprintf(code, sizeof code, "0x%X", static_cast<unsigned>(dot_byte));
  message("Line %D/%D Col %D/%D Char %D/%D (%d%%) char = %s", dot_lines + 1, lines + 1,
          static_cast<long>(dot_column(false)),
          static_cast<long>(column_of(w->dot_line, w->dot_line->length())), dot_chars, chars,
          percent, code);
  return TRUE;
}

namespace {

// transpose-characters on whole characters: the two are rewritten in place,
// byte by byte, since together they keep their length.
int transpose_multibyte() {
  Window* w = current_window;
  const Line* line = w->dot_line;
  const std::string_view text = line->view();
  const int32_t saved = w->dot_offset;
  int32_t at = saved;
  if (at == line->length()) {
    if (at == 0) return FALSE;
    at = char_start_before(text, at);
  }
  if (at <= 0) return FALSE;
  const int32_t before = char_start_before(text, at);
  const int32_t end = at + char_length(text, at);
  std::string swapped(text.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(end - at)));
  swapped += text.substr(static_cast<std::size_t>(before), static_cast<std::size_t>(at - before));
  for (std::size_t i = 0; i < swapped.size(); ++i) {
    w->dot_offset = before + static_cast<int32_t>(i);
    replace_char(static_cast<unsigned char>(swapped[i]));
  }
  // Dot stays at the end of the line, or else on the character that was
  // before it, now second (where a byte would have left it).
  w->dot_offset = saved == line->length() ? saved : before + (end - at);
  mark_buffer_changed(WF_EDIT);
  return TRUE;
}

}  // namespace

int transpose_characters(int, int) {
  if (in_view_mode()) return refuse_in_view_mode();
  if (utf8 && current_window->dot_line != current_buffer->header) return transpose_multibyte();
  Window* w = current_window;
  const Line* line = w->dot_line;
  const int32_t saved = w->dot_offset;
  int32_t offset = saved;
  // At the end of a line the two characters before dot are swapped.
  if (offset == line->length()) --offset;
  if (offset <= 0) return FALSE;
  const int before = line->byte(offset - 1);
  const int at = line->byte(offset);
  w->dot_offset = offset - 1;
  replace_char(at);
  w->dot_offset = offset;
  replace_char(before);
  w->dot_offset = saved;
  mark_buffer_changed(WF_EDIT);
  return TRUE;
}

int quote_character(int, int n) {
  if (in_view_mode()) return refuse_in_view_mode();
  int key = read_key();
  if (n < 0) return FALSE;
  if (n == 0) return TRUE;
  if (key == PASTE_KEY) return insert_paste(pasted_text);
  if (key & (SPEC | MOUS)) {
    const std::string name = key_name(key);
    int status = TRUE;
    for (int i = 0; i < n && status == TRUE; ++i) {
      if (i > 0 && abort_requested(static_cast<long long>(name.size()))) return ABORT;
      status = insert_text(name);
    }
    return status;
  }
  // The bytes of a UTF-8 character arrive as keys of their own.
  std::string character = typed_character(key);
  if (character.size() > 1) return insert_repeated_text(n, character);
  return insert_repeated(n, key_to_char(key));
}

int open_line(int, int n) {
  if (in_view_mode()) return refuse_in_view_mode();
  if (n < 0) return FALSE;
  if (n == 0) return TRUE;
  int status = TRUE;
  int done = 0;
  for (; done < n; ++done) {
    if (done > 0 && abort_requested()) {
      status = ABORT;
      break;
    }
    if (split_line() != TRUE) return FALSE;
  }
  // Dot goes back in front of the line breaks made, those of a stopped count
  // too.
  backward_characters(done);
  return status;
}

int newline(int, int n) {
  if (in_view_mode()) return refuse_in_view_mode();
  if (n < 0) return FALSE;
  if (n == 1 && (current_buffer->modes & MD_CMODE) &&
      current_window->dot_line != current_buffer->header)
    return c_newline();
  if ((current_buffer->modes & MD_WRAP) && fillcol > 0 && dot_column(false) > fillcol)
    run_binding(wrap_hook, FALSE, 1);
  for (int i = 0; i < n; ++i) {
    if (i > 0 && abort_requested()) return ABORT;
    int status = split_line();
    if (status != TRUE) return status;
  }
  return TRUE;
}

int delete_blank_lines(int, int) {
  if (in_view_mode()) return refuse_in_view_mode();
  Line* head = current_buffer->header;
  Line* line = current_window->dot_line;
  if (line->length() == 0) {
    // Climb to the first of the blank lines, then keep the non-blank line
    // above them (when there is one) and delete every blank line after it.
    while (line->prev() != head && line->prev()->length() == 0) line = line->prev();
    if (line->prev() != head) line = line->prev();
  }
  int32_t blank = 0;
  for (Line* l = line->next(); l != head && l->length() == 0 && blank < INT32_MAX; l = l->next()) ++blank;
  if (blank == 0) return TRUE;
  current_window->dot_line = line->next();
  current_window->dot_offset = 0;
  current_window->redisplay |= WF_MOVE;
  return delete_chars(blank, false);
}

// Nothing follows dot: it is at the end of the buffer, or at the end of the
// last line, whose implicit line end cannot be deleted.
static bool nothing_after_dot() {
  const Line* line = current_window->dot_line;
  const Line* header = current_buffer->header;
  return line == header || (line->next() == header && line->length() > 0 && current_window->dot_offset == line->length());
}

int delete_next_character(int f, int n) {
  if (in_view_mode()) return refuse_in_view_mode();
  if (n < 0) return delete_previous_character(f, negate_count(n));
  // With an argument it is a kill, which starts its kill buffer even when
  // there is nothing to take.
  if (f) begin_kill();
  if (n == 0) return TRUE;
  if (nothing_after_dot()) return FALSE;
  if (!utf8) return delete_repeated(n, f != FALSE);
  // Whole characters: as many bytes as n of them hold; a buffer that ends
  // first loses what there is, as in byte mode.
  int64_t bytes;
  int counted = character_extent(n, bytes);
  if (counted == ABORT) return ABORT;
  int status = delete_repeated(bytes, f != FALSE);
  return status == TRUE ? counted : status;
}

int delete_previous_character(int f, int n) {
  if (in_view_mode()) return refuse_in_view_mode();
  if (n < 0) return delete_next_character(f, negate_count(n));
  if (f) begin_kill();
  if (n == 0) return TRUE;
  // The n characters must exist before dot; the deletion then goes backward
  // so that a kill adds them at the front, keeping the kill buffer in buffer
  // order after a forward kill too.
  Window* w = current_window;
  if (utf8) {
    int64_t bytes;
    int status = character_extent(-static_cast<int64_t>(n), bytes);
    // Too few characters: dot goes to the start of the buffer, where the
    // motion over them would have stopped, and nothing is deleted.
    if (status == FALSE) move_dot_to(start_of(current_buffer));
    if (status != TRUE) return status;
    record_undo(UNDO_CPOS, 0, 0);
    return delete_repeated(-bytes, f != FALSE);
  }
  Line* line = w->dot_line;
  const int32_t offset = w->dot_offset;
  int status = backward_character(f, n);
  if (status == ABORT) {
    w->dot_line = line;
    w->dot_offset = offset;
  }
  if (status != TRUE) return status;
  w->dot_line = line;
  w->dot_offset = offset;
  record_undo(UNDO_CPOS, 0, 0);
  return delete_repeated(-static_cast<int64_t>(n), f != FALSE);
}

int kill_to_end_of_line(int f, int n) {
  if (in_view_mode()) return refuse_in_view_mode();
  // The kill buffer comes first: a kill that finds nothing to take still
  // starts a new, empty one after a command that was not a kill.
  begin_kill();
  const Window* w = current_window;
  int64_t amount;
  if (!f) {
    amount = w->dot_line->length() - w->dot_offset;
    if (amount == 0) amount = 1;  // the line end
  } else if (n == 0) {
    amount = -w->dot_offset;
  } else if (int status = kill_amount(n, amount); status != TRUE) {
    return status;  // not enough lines, or stopped: nothing killed
  }
  // Nothing to kill: the text before offset 0, or the implicit line end of
  // the last line.
  if (amount == 0) return TRUE;
  if (amount > 0 && nothing_after_dot()) return FALSE;
  record_undo(UNDO_CPOS, 0, 0);
  return delete_repeated(amount, true);
}

int insert_space(int, int n) {
  int64_t inserted = 0;
  int status = insert_repeated(n, ' ', &inserted);
  // Dot in front of the spaces that went in, those of a stopped count too.
  if (status == TRUE || status == ABORT) backward_characters(inserted);
  return status;
}

int clear_message_line(int, int) {
  message_forced("");
  return TRUE;
}

int write_message(int, int) {
  std::string reply;
  int status = read_reply("Message to write: ", reply, MESSAGE_REPLY_MAX + 1);
  if (status != TRUE) return status;
  message_forced(reply);
  return TRUE;
}

int insert_string(int f, int n) {
  return repeat_string("String to insert: ", f, n, insert_text);
}

int overwrite_string(int f, int n) {
  return repeat_string("String to overwrite: ", f, n, overwrite_text);
}
