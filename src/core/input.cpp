// Keyboard reading in layers: the key-sequence decoder turns terminal bytes
// into keys, the raw reader adds the push-back key and the keyboard macro,
// read_key makes control characters CTRL codes, and read_command_key folds
// the META and CTLX prefixes into the key after them.
#include "core/input.h"

#include <algorithm>
#include <array>
#include <deque>

#include "core/edit_loop.h"
#include "core/keys.h"
#include "display/display.h"
#include "display/message.h"
#include "display/terminal.h"
#include "text/buffer.h"
#include "text/characters.h"

int last_key = 0;
int secret_input = 0;
std::string pasted_text;
int xpos = 0;
int ypos = 0;

namespace {

// One byte of a stored sequence. A node without child ends its sequence.
struct KeyNode {
  int sibling = -1;  // next alternative at the same depth
  int child = -1;    // first node of the next depth
  unsigned char byte = 0;
  int code = 0;
};

std::array<KeyNode, KEY_SEQUENCE_NODES> nodes;
int nodes_used = 0;
std::array<bool, 256> starts_sequence{};  // bytes that can start a sequence

int pushed_key = 0;
bool key_pushed = false;

// The escape form in the key queue: 0, the code's high byte, its character.
constexpr int ESCAPE_FORM = 0;
constexpr int ESCAPE_MOUSE = 0x10;  // MOUS in the high byte: column and row follow

// Queues a terminal byte as a key; a NUL byte goes in as CTRL-space so that
// it is never taken for the start of an escape form.
void queue_byte(const InputBytes& io, int c) {
  io.queue(c);
  if (c == 0) {
    io.queue(CTRL >> 8);
    io.queue(' ');
  }
}

std::string paste_end;
// The texts of the paste keys in the key queue, oldest first: keys can be
// queued ahead while a long command looks for the abort key, so more than
// one paste may wait.
std::deque<std::string> queued_pastes;

void clear_queue(const InputBytes& io) {
  if (io.clear) io.clear();
}

// The bytes after the start of a bracketed paste, up to its end, become
// pasted_text and one PASTE_KEY in the queue.
void read_paste(const InputBytes& io) {
  std::string text;
  int silent = 0;
  while (silent < PASTE_SILENT_WAITS) {
    int c = io.timed();
    if (c == READ_TIMEOUT) {
      ++silent;
      continue;
    }
    silent = 0;
    text += static_cast<char>(c);
    if (!paste_end.empty() && text.ends_with(paste_end)) {
      text.resize(text.size() - paste_end.size());
      break;
    }
  }
  queued_pastes.push_back(std::move(text));
  io.replace(PASTE_KEY);
}

// The key character of a mouse report's button field and final byte; 0 for
// events that are dropped (motion, a release without its button).
int mouse_key_char(int button, bool press) {
  static constexpr int wheel[] = {MOUSE_WHEEL_UP, MOUSE_WHEEL_DOWN, MOUSE_WHEEL_LEFT, MOUSE_WHEEL_RIGHT};
  static constexpr int buttons[] = {MOUSE_LEFT, MOUSE_MIDDLE, MOUSE_RIGHT};
  if (button & 32) return 0;
  if (button & 64) return press ? wheel[button & 3] : 0;
  if ((button & 3) == 3) return 0;
  return buttons[button & 3] + (press ? 0 : MOUSE_RELEASE);
}

// The rest of a mouse report after "ESC [ <": "button;column;row" and "M"
// for a press or "m" for a release. The event becomes the escape form of a
// MOUS key with its column and row; a report that is not one leaves the
// queue empty.
void read_mouse_report(const InputBytes& io) {
  constexpr int FIELD_MAX = 99999;
  int fields[3] = {0, 0, 0};
  int field = 0;
  for (;;) {
    int c = io.timed();
    if (c >= '0' && c <= '9') {
      fields[field] = std::min(fields[field] * 10 + (c - '0'), FIELD_MAX);
    } else if (c == ';' && field < 2) {
      ++field;
    } else {
      bool whole = (c == 'M' || c == 'm') && field == 2;
      int key_char = whole ? mouse_key_char(fields[0], c == 'M') : 0;
      if (key_char == 0) {
        clear_queue(io);
        return;
      }
      int flags = MOUS;
      if (fields[0] & 4) flags |= SHFT;
      if (fields[0] & 8) flags |= ALTD;
      if (fields[0] & 16) flags |= CTRL;
      io.replace(ESCAPE_FORM);
      io.queue(flags >> 8);
      io.queue(fields[1] - 1 - term.col_origin);
      io.queue(fields[2] - 1 - term.row_origin);
      io.queue(key_char);
      return;
    }
  }
}

// Next key of the keyboard macro being replayed, or -1 when replay ended.
int next_replayed_key() {
  if (macro_pos < macro_end) return macro_keys[macro_pos++] & 0xFFFF;
  if (macro_end > 0 && --macro_repeat > 0) {
    macro_pos = 1;
    return macro_keys[0] & 0xFFFF;
  }
  // An empty macro has nothing to show again.
  bool replayed = macro_end > 0;
  macro_mode = MACRO_STOP;
  macro_repeat = 0;
  if (replayed) update_display(false);
  return -1;
}

// A replayed paste: its text follows the PASTE_KEY, one byte per slot, up
// to a second PASTE_KEY.
void replay_paste_text() {
  std::string text;
  while (macro_pos < macro_end) {
    int k = macro_keys[macro_pos++] & 0xFFFF;
    if (k == PASTE_KEY) break;
    text += static_cast<char>(k);
  }
  pasted_text = std::move(text);
}

// The next key of the terminal; a paste key brings its text along.
int terminal_key() {
  int key = term.get_char();
  if (key == PASTE_KEY && !queued_pastes.empty()) {
    pasted_text = std::move(queued_pastes.front());
    queued_pastes.pop_front();
  }
  return key;
}

void record_key(int key) {
  if (key == PASTE_KEY) {
    // The paste is kept as its text between two PASTE_KEYs; one that does
    // not fit ends the recording, as a full macro does.
    std::size_t room = static_cast<std::size_t>(MACRO_KEYS - 1 - macro_pos);
    if (pasted_text.size() + 2 > room) {
      macro_mode = MACRO_STOP;
      term_beep();
      return;
    }
    macro_keys[macro_pos++] = static_cast<int16_t>(PASTE_KEY);
    for (char c : pasted_text) macro_keys[macro_pos++] = static_cast<unsigned char>(c);
    key = PASTE_KEY;
  }
  macro_keys[macro_pos++] = static_cast<int16_t>(key);
  macro_end = macro_pos;
  if (macro_pos >= MACRO_KEYS - 1) {
    macro_mode = MACRO_STOP;
    term_beep();
  }
}

// Entries that were in the key queue before the sequence being decoded: a
// recognised sequence replaces only its own bytes, not keys queued ahead of
// it by an earlier look for the abort key.
int sequence_start = 0;

void clear_sequence() { drop_queued(sequence_start, queued_entries() - sequence_start); }

void replace_sequence(int code) {
  clear_sequence();
  queue_key(code);
}

const InputBytes terminal_bytes = {read_byte_blocking, read_byte_timed, queue_key, replace_sequence,
                                   clear_sequence};

// Control characters as CTRL codes, as read_key delivers them.
int control_key(int key) {
  int c = key & 0xFF;
  return (c < 32 || c == 127) ? (key ^ 0x40) | CTRL : key;
}

// Room kept free in the key queue while looking for the abort key: a key
// sequence being decoded, or a NUL byte's escape form, must still fit.
constexpr int QUEUE_ROOM = 16;

// The weight of loop steps since the terminal was last looked at, and
// whether the abort key stopped the running command.
long long steps_since_look = 0;
bool abort_seen = false;

}  // namespace

// ---- the key-sequence map -------------------------------------------------------

int add_key_sequence(std::string_view text, int code) {
  if (text.size() < 2) return FALSE;
  std::size_t i = 0;
  int level = nodes_used > 0 ? 0 : -1;  // first node of the depth being walked
  int attach = -1;                      // last sibling looked at, where the rest hangs
  bool matched = false;
  while (level >= 0 && i < text.size()) {
    int node = level;
    attach = -1;
    while (node >= 0 && nodes[node].byte != static_cast<unsigned char>(text[i])) {
      attach = node;
      node = nodes[node].sibling;
    }
    if (node < 0) break;
    matched = true;
    ++i;
    // A node either ends a sequence or continues it: one that starts with
    // a whole stored sequence cannot be held beside it.
    if (nodes[node].child < 0 && i < text.size()) return FALSE;
    level = nodes[node].child;
  }
  if (i == text.size()) return FALSE;  // a prefix of, or equal to, a stored one

  int remaining = static_cast<int>(text.size() - i);
  if (remaining > KEY_SEQUENCE_NODES - nodes_used) {
    message("No more room for key entries.");
    return FALSE;
  }
  if (!matched) starts_sequence[static_cast<unsigned char>(text[0])] = true;
  int previous = -1;
  for (; i < text.size(); ++i) {
    int node = nodes_used++;
    nodes[node] = KeyNode{-1, -1, static_cast<unsigned char>(text[i]), code};
    if (previous >= 0)
      nodes[previous].child = node;
    else if (attach >= 0)
      nodes[attach].sibling = node;
    previous = node;
  }
  return TRUE;
}

void set_paste_end(std::string_view text) { paste_end = text; }

void clear_key_sequences() {
  nodes.fill(KeyNode{});
  nodes_used = 0;
  starts_sequence.fill(false);
}

int key_sequence_nodes_used() { return nodes_used; }

void decode_input() {
  sequence_start = queued_entries();
  decode_input_from(terminal_bytes);
}

void decode_input_from(const InputBytes& io) {
  int c = io.blocking();
  queue_byte(io, c);
  if (!starts_sequence[static_cast<unsigned char>(c)] || nodes_used == 0) return;
  int node = 0;
  for (;;) {
    if (nodes[node].byte == c) {
      if (nodes[node].child < 0) {
        int code = nodes[node].code;
        if (code == PASTE_SEQUENCE)
          read_paste(io);
        else if (code == MOUSE_SEQUENCE)
          read_mouse_report(io);
        else
          io.replace(code);
        return;
      }
      node = nodes[node].child;
      c = io.timed();
      if (c == READ_TIMEOUT) return;
      queue_byte(io, c);
    } else {
      node = nodes[node].sibling;
      if (node < 0) return;
    }
  }
}

// ---- reading keys ---------------------------------------------------------------

void push_back_key(int key) {
  pushed_key = key;
  key_pushed = true;
}

void clear_pushed_key() { key_pushed = false; }

int read_raw_key() {
  // The pushed-back key was read (and recorded) once already.
  if (key_pushed) {
    key_pushed = false;
    return pushed_key;
  }
  if (secret_input) return terminal_key();
  if (macro_mode == MACRO_PLAY) {
    int key = next_replayed_key();
    if (key == PASTE_KEY) replay_paste_text();
    if (key >= 0) return key;
  }
  int key = terminal_key();
  last_key = key;
  if (macro_mode == MACRO_RECORD) record_key(key);
  return key;
}

int read_key() {
  // A replay repeated by a huge count stops at the abort key, between whole
  // keys; the keys then come from the terminal again.
  if (macro_mode == MACRO_PLAY && abort_requested()) macro_mode = MACRO_STOP;
  int key = read_raw_key();
  if (key == PASTE_KEY) return key;
  if (key == ESCAPE_FORM) {
    int flags = read_raw_key();
    if (flags & ESCAPE_MOUSE) {
      xpos = read_raw_key();
      ypos = read_raw_key();
    }
    key = read_raw_key() + flags * 256;
  }
  return control_key(key);
}

int read_command_key() {
  int key = read_key();
  const KeyBinding* b = find_binding(key);
  if (!b || b->kind != BIND_COMMAND || !b->command) return key;
  int prefix = 0;
  if (b->command == find_command("meta-prefix"))
    prefix = META;
  else if (b->command == find_command("ctlx-prefix"))
    prefix = CTLX;
  if (!prefix) return key;
  return fold_prefix_case(read_key() | prefix);
}

std::string typed_character(int key) {
  const int length = utf8 && key >= 0 && key <= 0xFF ? utf8_lead_length(key) : 0;
  if (length == 0) return {};
  std::string bytes(1, static_cast<char>(key));
  while (static_cast<int>(bytes.size()) < length) {
    const int next = read_raw_key();
    std::string longer = bytes + static_cast<char>(next & 0xFF);
    // The second byte also rules out overlong forms and surrogates: the
    // bytes so far must begin a valid sequence.
    longer.append(static_cast<std::size_t>(length) - longer.size(), '\x80');
    if (next < 0 || next > 0xFF || !is_continuation_byte(next) || utf8_sequence_length(longer) != length) {
      push_back_key(next);
      break;
    }
    bytes += static_cast<char>(next);
  }
  return bytes;
}

void drop_character_rest(int key) {
  if (!utf8 || key < 0 || (key & (SPEC | MOUS | CTRL | ALTD | SHFT))) return;
  typed_character(key & 0xFF);
}

int key_to_char(int code) {
  if (code == (CTRL | ' ')) return 0;
  if (code & CTRL) return code ^ (CTRL | 0x40);
  if (code & SPEC) return code & 0xFF;
  return code;
}

int char_to_key(int c) {
  if (c == 0) return CTRL | ' ';
  if ((c >= 1 && c <= 31) || c == 127) return (c ^ 0x40) | CTRL;
  return c;
}

// ---- the abort key during long work ---------------------------------------

namespace {

// Takes the first queued key equal to code out of the key queue. The
// entries are read as read_key reads them: the escape form is one key.
bool take_queued_key(int code) {
  const int count = queued_entries();
  for (int i = 0; i < count;) {
    int key = queued_entry(i);
    int length = 1;
    if (key == ESCAPE_FORM) {
      if (i + 1 >= count) return false;
      const int flags = queued_entry(i + 1);
      length = (flags & ESCAPE_MOUSE) ? 5 : 3;
      if (i + length > count) return false;
      key = queued_entry(i + length - 1) + flags * 256;
    }
    if (control_key(key) == code) {
      drop_queued(i, length);
      return true;
    }
    i += length;
  }
  return false;
}

}  // namespace

bool take_waiting_abort_key() {
  // A size change that arrives now is applied by the edit loop between
  // commands, never in the middle of one.
  void (*const interrupted)() = read_interrupted_hook;
  read_interrupted_hook = nullptr;
  while (terminal_bytes_ready() > 0 && key_queue_room() > QUEUE_ROOM) decode_input();
  read_interrupted_hook = interrupted;
  return take_queued_key(abort_key);
}

bool abort_requested(long long steps) {
  if (abort_seen) return true;
  steps_since_look += steps;
  if (steps_since_look < ABORT_POLL_STEPS) return false;
  steps_since_look = 0;
  if (!take_waiting_abort_key()) return false;
  abort_seen = true;
  abort_command(FALSE, 1);
  return true;
}

void forget_abort() {
  abort_seen = false;
  steps_since_look = 0;
}
