// Buffers, the buffer list, modes and the character-case tables.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/characters.h"
#include "text/settings.h"

struct Line;
struct UndoEntry;

inline constexpr int NMARKS = 16;
inline constexpr std::size_t BUFFER_NAME_MAX = 128;  // characters of buffer_name
inline constexpr std::size_t FILE_NAME_MAX = 255;    // characters of file_name
inline constexpr std::size_t CRYPT_KEY_MAX = 127;

// buffer_flags
inline constexpr unsigned BF_INVISIBLE = 0x01;
inline constexpr unsigned BF_CHANGED = 0x02;
inline constexpr unsigned BF_TRUNCATED = 0x04;
inline constexpr unsigned BF_NARROWED = 0x08;

// Modes: bit i of Buffer::modes and of global_modes ($gmode).
enum ModeBit : unsigned {
  MD_WRAP = 0x001, MD_CMODE = 0x002, MD_SPELL = 0x004, MD_EXACT = 0x008,
  MD_VIEW = 0x010, MD_OVER = 0x020, MD_MAGIC = 0x040, MD_CRYPT = 0x080,
  MD_ASAVE = 0x100, MD_REP = 0x200, MD_ABBREV = 0x400,
};
inline constexpr int NUM_MODES = 11;
extern const std::array<const char*, NUM_MODES> mode_names;  // "WRAP" ... "ABBREV"
inline constexpr char mode_letters[] = "WCSEVOMYARB";

// What a buffer's file looked like on disk when the buffer last read or
// wrote it, so that a save can tell whether another program changed the
// file in the meantime.
struct FileStamp {
  std::string file_name;  // the name it describes; empty: nothing known
  bool exists = false;    // false: the file was missing
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t mtime_seconds = 0;
  int64_t mtime_nanoseconds = 0;
};

struct Buffer {
  Buffer* chain = nullptr;  // next buffer of buffer_list
  // Saved position: valid only while no window shows the buffer.
  Line* dot_line = nullptr;
  int32_t dot_offset = 0;
  std::array<Line*, NMARKS> mark_line{};
  std::array<int32_t, NMARKS> mark_offset{};
  int64_t first_column = 0;
  Line* header = nullptr;         // header line of the ring
  // Narrowing: the runs of lines cut off above and below the narrowed text
  // (each closed on itself, see splice_out), or nullptr.
  Line* narrow_top = nullptr;
  Line* narrow_bottom = nullptr;
  bool active = true;  // false while its file is still to be read
  int display_count = 0;          // windows on all screens showing it
  int exec_count = 0;             // running executions as a macro
  int hold_count = 0;             // operations working on it (BufferHold)
  unsigned buffer_flags = 0;
  unsigned modes = 0;
  std::string file_name;    // at most FILE_NAME_MAX characters
  std::string buffer_name;  // at most BUFFER_NAME_MAX characters
  std::string crypt_key;
  int param_count = -1;
  std::vector<std::string> param_names;
  UndoEntry* undo_list = nullptr;  // newest first
  int undo_count = 0;
  int last_used = 0;  // use_counter when last entered
  bool crlf = false;     // its file's lines end at CR LF (every LF has a CR before it)
  bool cr_only = false;  // its file's lines end at CR (there is no LF at all)
  bool unended_last = false;  // its file's last line had no line end
  FileStamp disk;             // its file as last read or written
  // The file the user let a save overwrite in place (asked once per file).
  std::string in_place_allowed;
};

extern Buffer* buffer_list;
extern Buffer* current_buffer;

// The current buffer is read-only: commands that change text refuse.
inline bool in_view_mode() { return current_buffer && (current_buffer->modes & MD_VIEW); }
extern int use_counter;
extern unsigned global_modes;  // $gmode

// Keeps b alive while an operation works on it: as long as a hold lasts,
// kill_buffer refuses b. Every operation that runs a hook (or anything else
// that may run commands) while it keeps a pointer to a buffer holds that
// buffer, so that the hook cannot free the buffer from under it.
class BufferHold {
 public:
  explicit BufferHold(Buffer* b) : b_(b) {
    if (b_) ++b_->hold_count;
  }
  ~BufferHold() {
    if (b_) --b_->hold_count;
  }
  BufferHold(const BufferHold&) = delete;
  BufferHold& operator=(const BufferHold&) = delete;

 private:
  Buffer* b_;
};

// The buffer called name (exact comparison); when missing and create is set,
// a new empty buffer with the given flags, inserted in name order. nullptr
// when missing and not created, or when memory is short.
// The name is cut to BUFFER_NAME_MAX characters first.
Buffer* find_buffer(std::string_view name, bool create, unsigned flags);
// Shows b in current_window: runs the leaving hook, gives the buffer the
// window showed its position when no other window shows it, stamps b as
// used, takes b's saved position (or that of a window already showing it),
// reads b's file when b is not yet active (text_services.read_buffer_file;
// b is then current and shown, so that the read and its hook find the
// editor in one piece) and runs the entered hook. b is held throughout.
// TRUE; FALSE only for a null b or no current window.
int switch_to_buffer(Buffer* b);
// The buffer after current_buffer (wrapping) without BF_INVISIBLE; nullptr
// when there is none other than current_buffer.
Buffer* next_visible_buffer();
// Empties b (asking "Discard changes" for a changed visible buffer): text,
// narrowed-off text (BF_NARROWED cleared), saved position and undo history.
// Returns TRUE, or the answer when it was not TRUE (b then untouched).
int clear_buffer(Buffer* b);
// Deletes b. "Buffer is being displayed" / "%Can not kill an executing
// buffer" / "%Can not kill a buffer in use" (held) and FALSE; a changed visible buffer asks "Discard changes" first
// and any answer but yes returns it with b untouched. Otherwise b is
// announced to text_services.buffer_going (key bindings and hooks running it
// go) and freed: TRUE.
int kill_buffer(Buffer* b);
bool any_changed_buffer();
// dispundo ($dispundo, text/settings.h): the buffer list (and the mode line)
// show use stamps and undo counts.
// The name of the list buffer build_buffer_list fills.
inline constexpr const char* BUFFER_LIST_NAME = "[Buffers]";
// Fills "[Buffers]" (created invisible if missing). Status of clearing it,
// FALSE when a line cannot be appended, else TRUE.
int build_buffer_list(bool include_invisible);
// The buffer with the smallest positive last_used (first on a tie), or
// nullptr when no stamp is positive.
Buffer* oldest_undo_owner();
// Number of bytes of b's text, each line end counting one.
long buffer_size(const Buffer* b);

// Decimal value right-aligned in w characters, padded with spaces on the
// left. A value with more digits than w is written whole (wider than w)
// rather than cut to a wrong number.
std::string format_right(int w, long value);

// Reverses s in place and returns it; an empty string stays empty.
std::string& reverse_string(std::string& s);

// Frees everything a buffer owns (lines, narrowed-off runs, undo history)
// and the record itself, without questions and without unlinking it from
// buffer_list. Bindings and hooks naming it are not touched: only for code
// that throws all buffers away at once.
void destroy_buffer(Buffer* b);

// The core of name-buffer: renames the current buffer to name and marks the
// mode lines. FALSE, with nothing changed and no message, when another
// buffer already has that name (the prompting command then asks again);
// "Buffer name too long" and FALSE for a name longer than BUFFER_NAME_MAX,
// which is never cut. The buffer keeps its list position.
int rename_current_buffer(std::string_view name);

// Character-case tables, indexed by the unsigned byte. In UTF-8 mode they
// apply to ASCII only: a byte of 0x80 and above is part of a UTF-8
// character (or an invalid byte) and no letter by itself, and an entry that
// would give such a byte is not used, so that no case change can make
// invalid UTF-8; the case of multibyte letters is text/characters.h's
// changed_case.
extern std::array<unsigned char, 256> upper_of;
extern std::array<unsigned char, 256> lower_of;
void init_case_tables();
inline unsigned char case_entry(const std::array<unsigned char, 256>& table, int c) {
  const unsigned char entry = table[static_cast<unsigned char>(c)];
  if (utf8 && (static_cast<unsigned char>(c) >= 0x80 || entry >= 0x80)) return 0;
  return entry;
}
inline bool is_lower(int c) { return case_entry(upper_of, c) != 0; }
inline bool is_upper(int c) { return case_entry(lower_of, c) != 0; }
inline bool is_letter(int c) { return is_lower(c) || is_upper(c); }
inline int to_upper(int c) {
  unsigned char u = case_entry(upper_of, c);
  return u ? u : c;
}
inline int to_lower(int c) {
  unsigned char l = case_entry(lower_of, c);
  return l ? l : c;
}
inline int flip_case(int c) { return is_lower(c) ? to_upper(c) : is_upper(c) ? to_lower(c) : c; }
