// Buffers, the buffer list, modes and the character-case tables.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

struct Buffer {
  Buffer* chain = nullptr;  // next buffer of buffer_list
  // Saved position: valid only while no window shows the buffer.
  Line* dot_line = nullptr;
  int32_t dot_offset = 0;
  std::array<Line*, NMARKS> mark_line{};
  std::array<int32_t, NMARKS> mark_offset{};
  int first_column = 0;
  Line* header = nullptr;         // header line of the ring
  Line* narrow_top = nullptr;     // text cut off above a narrowed region
  Line* narrow_bottom = nullptr;  // text cut off below a narrowed region
  bool active = true;             // false while its file is still to be read
  int display_count = 0;          // windows on all screens showing it
  int exec_count = 0;             // running executions as a macro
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
  bool crlf = false;  // its file's line ends were all CR LF
};

extern Buffer* buffer_list;
extern Buffer* current_buffer;
extern int use_counter;
extern unsigned global_modes;  // $gmode

// The buffer called name (exact comparison); when missing and create is set,
// a new empty buffer with the given flags, inserted in name order. nullptr
// when missing and not created, or when memory is short.
Buffer* find_buffer(std::string_view name, bool create, unsigned flags);
int switch_to_buffer(Buffer* b);
Buffer* next_visible_buffer();
// Empties b (asking "Discard changes" for a changed visible buffer). Returns
// TRUE, or the answer when it was not TRUE.
int clear_buffer(Buffer* b);
int kill_buffer(Buffer* b);
bool any_changed_buffer();
int build_buffer_list(bool include_invisible);
Buffer* oldest_undo_owner();
// Number of bytes of b's text, each line end counting one.
long buffer_size(const Buffer* b);

// Decimal value right-aligned in exactly w characters.
std::string format_right(int w, long value);

// Commands.
int next_buffer(int f, int n);
int unmark_buffer(int f, int n);
int list_buffers(int f, int n);

// Character-case tables, indexed by the unsigned byte.
extern std::array<unsigned char, 256> upper_of;
extern std::array<unsigned char, 256> lower_of;
void init_case_tables();
inline bool is_lower(int c) { return upper_of[static_cast<unsigned char>(c)] != 0; }
inline bool is_upper(int c) { return lower_of[static_cast<unsigned char>(c)] != 0; }
inline bool is_letter(int c) { return is_lower(c) || is_upper(c); }
inline int to_upper(int c) {
  unsigned char u = upper_of[static_cast<unsigned char>(c)];
  return u ? u : c;
}
inline int to_lower(int c) {
  unsigned char l = lower_of[static_cast<unsigned char>(c)];
  return l ? l : c;
}
inline int flip_case(int c) { return is_lower(c) ? to_upper(c) : is_upper(c) ? to_lower(c) : c; }
