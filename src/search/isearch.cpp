// Incremental search: the stored keys, their replay, and the search that
// follows them.
#include "search/isearch.h"

#include <array>
#include <string>

#include "commands/edit.h"
#include "commands/motion.h"
#include "core/edit_loop.h"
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
#include "text/characters.h"
#include "text/position.h"
#include "text/status.h"
#include "text/window.h"

namespace {

constexpr int TAB = 9;
constexpr int RETURN = 13;

// Every key read during the search, in order, ended by 0; at most
// ISEARCH_KEYS_MAX of them.
constexpr int ISEARCH_KEYS_MAX = 255;
std::array<int, ISEARCH_KEYS_MAX + 1> isearch_keys{};
int isearch_key_count = 0;
// -1 while keys come from the keyboard; else the next stored key to hand
// out again.
int isearch_replay_index = -1;
// Where the last key isearch_next_key gave came from.
enum KeySource { KEY_REPLAYED, KEY_STORED, KEY_NOT_STORED, KEY_NOT_READ };
KeySource isearch_key_source = KEY_NOT_READ;

const KeyBinding* command_binding(int key) {
  const KeyBinding* b = find_binding(key);
  return b && b->kind == BIND_COMMAND ? b : nullptr;
}

bool bound_to(const KeyBinding* b, CommandHandler a, CommandHandler c, CommandHandler d) {
  return b && (b->command == a || b->command == c || b->command == d);
}

// The next key: a stored one while replaying, else one from the keyboard
// (the display brought up to date first), stored. A prefix key and the key
// after it are one key.
int isearch_next_key() {
  if (isearch_replay_index >= 0) {
    int key = isearch_keys[static_cast<std::size_t>(isearch_replay_index++)];
    isearch_key_source = KEY_REPLAYED;
    if (key != 0) return key;
    isearch_replay_index = -1;
  }
  update_display(false);
  if (posflag) mark_mode_lines();
  if (isearch_key_count >= ISEARCH_KEYS_MAX) {
    message("? command too long");
    isearch_key_source = KEY_NOT_READ;
    return isterm;
  }
  int key = read_key();
  isearch_key_source = KEY_NOT_STORED;
  if (key == isterm) return key;
  if (const KeyBinding* b = command_binding(key)) {
    if (b->command == meta_prefix) key = fold_prefix_case(read_key() | META);
    else if (b->command == ctlx_prefix) key = fold_prefix_case(read_key() | CTLX);
  }
  isearch_keys[static_cast<std::size_t>(isearch_key_count++)] = key;
  isearch_keys[static_cast<std::size_t>(isearch_key_count)] = 0;
  isearch_key_source = KEY_STORED;
  return key;
}

// The next match of $search from the point: after it forward, on its start
// in reverse. Beeps when there is none.
int scan_again(Direction d) {
  rebuild_skip_tables();
  int status = d == FORWARD ? scan_for_match(forward_literal, FORWARD, true, 1)
                            : scan_for_match(reverse_literal, REVERSE, false, 1);
  if (status == FALSE) term_beep();
  return status;
}

// The pattern grew by the character added. Forward, the match grows with
// it when that follows the point; in reverse, the match stays when the
// whole pattern still starts at the point. Otherwise (and in UTF-8 mode
// when the match would end inside a character) the search goes on for the
// longer pattern.
int check_next(std::string_view added, Direction d) {
  Position p = dot_position();
  if (d == FORWARD) {
    if (!at_buffer_edge(p, FORWARD) && compare_literal(p, FORWARD, added) && on_character_boundary(p)) {
      move_dot_to(p);
      return TRUE;
    }
    return scan_again(FORWARD);
  }
  if (compare_literal(p, FORWARD, search_pattern()) && on_character_boundary(p)) return TRUE;
  return scan_again(REVERSE);
}

// Keys stored at the end of isearch_keys that are plain bytes, at most
// count of them, as text.
std::string trailing_bytes(int count) {
  std::string bytes;
  for (int k = isearch_key_count - 1; k >= 0 && static_cast<int>(bytes.size()) < count; --k) {
    const int key = isearch_keys[static_cast<std::size_t>(k)];
    if (key < 0 || key > 0xFF) break;
    bytes.insert(bytes.begin(), static_cast<char>(key));
  }
  return bytes;
}

class IncrementalSearch {
 public:
  IncrementalSearch(Direction d, Position before) : start_direction_(d), before_(before) {}

  int run() {
    isearch_replay_index = -1;
    isearch_key_count = 0;
    isearch_keys[0] = 0;
    saved_pattern_ = search_pattern();
    start_ = dot_position();
    discard_compiled_pattern();
    direction_ = start_direction_;
    for (;;) {
      int status = from_prompt();
      if (status != RESTART) return status;
    }
  }

 private:
  static constexpr int RESTART = -1;

  // The pattern and point as they were before the search.
  void restore() {
    move_dot_to(before_);
    replace_search_text(saved_pattern_);
  }

  // From showing the prompt until the search ends (its status) or starts
  // over (RESTART).
  int from_prompt() {
    column_ = running_command_line ? 0 : prompt_with_terminator("ISearch: ", search_pattern(), isterm);
    typed_ = 0;
    int status = TRUE;
    for (;;) {
      int key = isearch_next_key();
      if (key == isterm) {
        rebuild_skip_tables();
        return TRUE;
      }
      if (key == abort_key) return aborted();
      bool quoted = false;
      if (key == quote_key) {
        key = isearch_next_key();
        quoted = true;
      }
      int c = key_to_char(key);
      if (!quoted && (key > 0xFF || key == 0) && c != TAB && c != RETURN) {
        const KeyBinding* b = command_binding(key);
        if (bound_to(b, search_forward, hunt_forward, incremental_search) ||
            bound_to(b, search_reverse, hunt_backward, reverse_incremental_search)) {
          direction_ = bound_to(b, search_forward, hunt_forward, incremental_search) ? FORWARD : REVERSE;
          if (typed_ == 0) {
            // The last pattern, taken up again.
            typed_ = static_cast<int>(search_pattern().size());
            if (!running_command_line) column_ = show_text(search_pattern(), column_, 64);
          }
          if (typed_ != 0) status = scan_again(direction_);
          if (status == ABORT) return aborted();
          continue;
        }
        if (b && b->command == delete_previous_character) {
          if (isearch_key_count == 1) return TRUE;
          return take_back_key();
        }
        push_back_key(key);
        rebuild_skip_tables();
        return TRUE;
      }
      // In UTF-8 mode a character of several bytes goes in whole.
      const std::string added = whole_character(c);
      if (typed_ + added.size() > PATTERN_MAX) {
        message("? Search string too long");
        restore_pattern();
        return FALSE;
      }
      std::string pattern = search_pattern().substr(0, static_cast<std::size_t>(typed_));
      pattern += added;
      typed_ += static_cast<int>(added.size());
      replace_search_text(pattern);
      if (!running_command_line) {
        if (added.size() == 1) {
          move_cursor(term.last_row, column_);
          column_ += show_char(c);
        } else {
          column_ = show_text(added, column_, term.cols);
        }
      }
      if (status != TRUE) {
        term_beep();
        continue;
      }
      status = check_next(added, direction_);
      if (status == ABORT) return aborted();
    }
  }

  int aborted() {
    restore();
    update_display(false);
    return FALSE;
  }

  void restore_pattern() { replace_search_text(saved_pattern_); }

  // The key last read by isearch_next_key is read again next: a stored key
  // replayed again, a key from the keyboard (stored already) pushed back
  // and no longer stored, so that it is stored once.
  static void unread_key(int key) {
    switch (isearch_key_source) {
      case KEY_REPLAYED: --isearch_replay_index; return;
      case KEY_STORED: isearch_keys[static_cast<std::size_t>(--isearch_key_count)] = 0; break;
      case KEY_NOT_STORED: break;
      case KEY_NOT_READ: return;  // the next read gives it again
    }
    push_back_key(key);
  }

  // The key c as a character: in UTF-8 mode a key that starts a multibyte
  // character takes the keys of the rest of it (stored like every key); a
  // key that does not continue it is read next, as the next key.
  std::string whole_character(int c) {
    std::string bytes(1, static_cast<char>(c));
    const int length = utf8 ? utf8_lead_length(c) : 0;
    while (static_cast<int>(bytes.size()) < length) {
      const int next = isearch_next_key();
      std::string longer = bytes + static_cast<char>(next & 0xFF);
      longer.append(static_cast<std::size_t>(length) - longer.size(), '\x80');
      if (next < 0 || next > 0xFF || !is_continuation_byte(next) || utf8_sequence_length(longer) != length) {
        unread_key(next);
        break;
      }
      bytes += static_cast<char>(next);
    }
    return bytes;
  }

  // delete-previous-character: that key, the key before it (with the quote
  // key before that one) go, and the search starts over from the first
  // key.
  int take_back_key() {
    isearch_key_count -= 1;
    // In UTF-8 mode the keys of a whole character (with its marks) go.
    int taken = 1;
    if (utf8) {
      const std::string bytes = trailing_bytes(64);
      if (!bytes.empty())
        taken = static_cast<int>(bytes.size()) - char_start_before(bytes, static_cast<int32_t>(bytes.size()));
    }
    isearch_key_count -= taken;
    if (isearch_key_count > 0 && isearch_keys[static_cast<std::size_t>(isearch_key_count - 1)] == quote_key)
      --isearch_key_count;
    isearch_keys[static_cast<std::size_t>(isearch_key_count)] = 0;
    move_dot_to(start_);
    direction_ = start_direction_;
    restore_pattern();
    isearch_replay_index = 0;
    return RESTART;
  }

  const Direction start_direction_;
  const Position before_;   // the point before the command (the abort goes back there)
  Position start_;          // the point where the search began
  Direction direction_ = FORWARD;
  std::string saved_pattern_;
  int column_ = 0;
  int typed_ = 0;
};

int finish(int status) {
  if (status == TRUE)
    erase_message();
  else
    message("[search failed]");
  return status;
}

}  // namespace

int incremental_search(int, int) {
  IncrementalSearch search(FORWARD, dot_position());
  return finish(search.run());
}

int reverse_incremental_search(int, int) {
  Position before = dot_position();
  backward_character(TRUE, 1);
  IncrementalSearch search(REVERSE, before);
  return finish(search.run());
}
