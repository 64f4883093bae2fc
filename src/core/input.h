// Keyboard reading: the key-sequence map, the push-back key, keyboard-macro
// record and replay.
#pragma once

#include <string>
#include <string_view>

// Where keys come from. The terminal driver installs its reader; tests may
// install a scripted one. Returns a byte 0..255, or KEY_NONE when no more
// input will ever come (end of file on the terminal).
inline constexpr int KEY_NONE = -1;

// Nodes of the key-sequence map.
inline constexpr int KEY_SEQUENCE_NODES = 300;

// Adds a terminal input sequence (two bytes at least) that stands for one
// key code. FALSE when it is not stored: too short, a prefix of (or equal
// to) a stored sequence, longer than a stored sequence it starts with, or
// no room ("No more room for key entries.").
int add_key_sequence(std::string_view text, int code);
// Forgets every stored sequence.
void clear_key_sequences();
// Nodes of the map in use.
int key_sequence_nodes_used();

// What decode_input reads from and writes to; the terminal's by default.
struct InputBytes {
  int (*blocking)();     // one byte, waiting as long as needed
  int (*timed)();        // one byte, or READ_TIMEOUT after half a second
  void (*queue)(int);    // append to the key queue
  void (*replace)(int);  // empty the key queue and append
  void (*clear)();       // empty the key queue
};

// ---- bracketed paste and mouse reports --------------------------------------
//
// Terminals that can bracket pasted text send it between a start and an end
// sequence, and report mouse events as "ESC [ < button ; column ; row M"
// (release: "m"). The start of each is stored in the key-sequence map with
// one of these codes, which the decoder acts on instead of queuing them.
inline constexpr int PASTE_SEQUENCE = 0x10001;
inline constexpr int MOUSE_SEQUENCE = 0x10002;

// The key of a paste: the text is in pasted_text. It has the one flag bit
// of a 16-bit key code that no key uses, so no binding can match it.
inline constexpr int PASTE_KEY = 0x8000;
// The text of the last PASTE_KEY read, exactly as the terminal sent it.
extern std::string pasted_text;
// The end sequence of a paste; the paste also ends after this many
// half-second waits without a byte (a terminal that lost the end).
void set_paste_end(std::string_view text);
inline constexpr int PASTE_SILENT_WAITS = 6;

// Mouse keys: MOUS with the character below, SHFT, ALTD and CTRL for the
// shift, meta and control keys held; $xpos and $ypos hold the column and row
// within the editor's area, counted from 0. A press of the left, middle or
// right button gives MSL, MSM or MSR, its release MSl, MSm or MSr; the wheel
// MSU and MSD, sideways MS< and MS>. Motion is never asked for; a report
// of it is dropped.
inline constexpr int MOUSE_LEFT = 'L';
inline constexpr int MOUSE_MIDDLE = 'M';
inline constexpr int MOUSE_RIGHT = 'R';
inline constexpr int MOUSE_RELEASE = 0x20;  // added to a press: its release
inline constexpr int MOUSE_WHEEL_UP = 'U';
inline constexpr int MOUSE_WHEEL_DOWN = 'D';
inline constexpr int MOUSE_WHEEL_LEFT = '<';
inline constexpr int MOUSE_WHEEL_RIGHT = '>';
// Reads terminal bytes and appends keys to the key queue: a stored sequence
// becomes its key code, anything else arrives byte by byte, a NUL byte as
// the escape form of CTRL-space (0, 1, 32).
void decode_input();
void decode_input_from(const InputBytes& io);

// Next key from the push-back, the keyboard macro or the terminal.
int read_raw_key();
// One key, control characters as CTRL codes, the escape form decoded.
int read_key();
// One key with a META or CTLX prefix folded in.
int read_command_key();
// The next read_raw_key returns key (one key is held at a time).
void push_back_key(int key);
// Drops a pushed-back key.
void clear_pushed_key();
// A plain key that starts a UTF-8 character in UTF-8 mode (0xC2 to 0xF4):
// its bytes, the key and the continuation bytes that the terminal (or the
// keyboard macro) delivers as the keys after it; a key that does not
// continue the character is pushed back, to be read next. Empty for any
// other key.
std::string typed_character(int key);
// For a reader that wants one key (an answer, a key to bind): in UTF-8 mode
// the rest of the bytes of a UTF-8 character the key (a plain key, or one
// with a prefix) starts are taken too, so that they do not arrive as keys
// of their own and go into the text. The character is known by its first
// byte.
void drop_character_rest(int key);
int key_to_char(int code);
int char_to_key(int c);

// Set while a secret (an encryption key) is typed: keys then come from the
// terminal only, a replaying keyboard macro does not supply them, a
// recording one does not keep them, and $lastkey does not change.
extern int secret_input;

// ---- the abort key during long work ---------------------------------------
//
// Loops that repeat by a count, or walk text of any size, call
// abort_requested once per step (not before the first: a count of 1 never
// looks), giving the step's weight (the characters a piece of an insertion
// adds, say). Every ABORT_POLL_STEPS of weight it looks, without waiting, at
// what the terminal has ready. When the abort key is there, abort-command
// runs (beep, keyboard macro stopped, "[Aborted]") and the result is true:
// the loop stops where it is, keeps what it has done and returns ABORT. The
// result stays true for every loop of the running command, so that callers
// and the loops around them stop too, until forget_abort (the edit loop,
// before each key) clears it.
inline constexpr int ABORT_POLL_STEPS = 4096;
bool abort_requested(long long steps = 1);
void forget_abort();
// The look itself: decodes what the terminal has ready into the key queue
// (leaving a window-size change to the edit loop, keeping room in the queue
// so that no key is dropped) and takes the first abort key out of the
// queue; every other key stays queued, in order, for the key reader. True
// when there was one. Shows nothing and stops nothing.
bool take_waiting_abort_key();

extern int last_key;  // $lastkey
extern int xpos;      // $xpos: column of the last mouse event
extern int ypos;      // $ypos: row of the last mouse event
