// Buffers: creation, the buffer list, switching, clearing and deleting, the
// "[Buffers]" listing, the mode commands and the character-case tables.
#include "text/buffer.h"

#include <algorithm>
#include <new>

#include "core/edit_loop.h"
#include "core/editor.h"
#include "core/keys.h"
#include "files/file_commands.h"
#include "core/prompt.h"
#include "display/display.h"
#include "display/message.h"
#include "display/terminal.h"
#include "text/line.h"
#include "text/screen.h"
#include "text/undo.h"
#include "text/window.h"

Buffer* buffer_list = nullptr;
Buffer* current_buffer = nullptr;
int use_counter = 0;
unsigned global_modes = 0;

const std::array<const char*, NUM_MODES> mode_names = {
    "WRAP", "CMODE", "SPELL", "EXACT", "VIEW", "OVER", "MAGIC", "CRYPT", "ASAVE", "REP", "ABBREV",
};
static_assert(sizeof(mode_letters) - 1 == NUM_MODES, "one letter per mode");

std::array<unsigned char, 256> upper_of{};
std::array<unsigned char, 256> lower_of{};

namespace {

constexpr std::string_view BUFFER_LIST_NAME = "[Buffers]";
constexpr std::size_t MODE_ANSWER_MAX = 127;

void unset_marks(std::array<Line*, NMARKS>& lines, std::array<int32_t, NMARKS>& offsets) {
  lines.fill(nullptr);
  offsets.fill(0);
}

// Frees a fragment cut off by narrowing: a chain of lines ended by a null
// fwd link. Nothing refers into it (narrowing moved every window off it).
void free_fragment(Line* line) {
  while (line) {
    Line* next = line->fwd;
    line_release(line);
    line = next;
  }
}

// Empties b without any question: text, narrowed-off fragments, saved
// position and undo history go; the change flag is cleared.
void discard_text(Buffer* b) {
  b->buffer_flags &= ~BF_CHANGED;
  // line_free moves the dots, marks and top lines of windows showing b onto
  // the following line, and in the end onto the header.
  while (b->header->fwd != b->header) line_free(b->header->fwd);
  free_fragment(b->narrow_top);
  free_fragment(b->narrow_bottom);
  b->narrow_top = nullptr;
  b->narrow_bottom = nullptr;
  b->buffer_flags &= ~BF_NARROWED;
  b->dot_line = b->header;
  b->dot_offset = 0;
  unset_marks(b->mark_line, b->mark_offset);
  b->first_column = 0;
  free_undo_list(b);
}

bool needs_discard_question(const Buffer* b) {
  return (b->buffer_flags & BF_CHANGED) && !(b->buffer_flags & BF_INVISIBLE);
}

void unlink_buffer(Buffer* b) {
  for (Buffer** link = &buffer_list; *link; link = &(*link)->chain) {
    if (*link == b) {
      *link = b->chain;
      return;
    }
  }
}

// The system list buffer called name, created invisible when it is missing
// (it may have been deleted by the user). nullptr when memory is short.
Buffer* system_buffer(std::string_view name) {
  return find_buffer(name, true, BF_INVISIBLE);
}

std::string pad_to(std::string line, std::size_t column) {
  if (line.size() < column) line.append(column - line.size(), ' ');
  return line;
}

std::string mode_letters_of(unsigned modes) {
  std::string out;
  for (int i = 0; i < NUM_MODES; ++i) out += (modes & (1u << i)) ? mode_letters[i] : '.';
  return out;
}

std::string buffer_list_line(const Buffer* b) {
  std::string line;
  line += b->active ? '@' : ' ';
  line += (b->buffer_flags & BF_CHANGED) ? '*' : ' ';
  line += (b->buffer_flags & BF_TRUNCATED) ? '#' : ' ';
  line += (b->buffer_flags & BF_NARROWED) ? '<' : ' ';
  line += ' ';
  line += mode_letters_of(b->modes);
  line += ' ';
  line += format_right(7, buffer_size(b));
  line += ' ';
  line += b->buffer_name;
  line += ' ';
  if (!b->file_name.empty()) line = pad_to(std::move(line), 41) + b->file_name;
  if (dispundo) {
    line = pad_to(std::move(line), 50);
    line += format_right(5, b->last_used);
    line += format_right(7, b->undo_count);
  }
  return line;
}

}  // namespace

Buffer* find_buffer(std::string_view name, bool create, unsigned flags) {
  // Names are kept cut to BUFFER_NAME_MAX, so a longer name must find the
  // buffer its cut form created.
  name = name.substr(0, BUFFER_NAME_MAX);
  for (Buffer* b = buffer_list; b; b = b->chain)
    if (b->buffer_name == name) return b;
  if (!create) return nullptr;

  void* memory = reclaiming_alloc(sizeof(Buffer));
  if (!memory) return nullptr;
  Line* header = line_alloc(0);
  if (!header) {
    reclaiming_free(memory);
    return nullptr;
  }
  Buffer* b = new (memory) Buffer{};
  header->fwd = header;
  header->bwd = header;
  b->header = header;
  b->dot_line = header;
  b->buffer_flags = flags;
  b->modes = global_modes;
  b->last_used = use_counter;
  b->buffer_name = std::string(name);

  // std::string compares bytes as unsigned char: ascending byte order.
  Buffer** link = &buffer_list;
  while (*link && (*link)->buffer_name <= b->buffer_name) link = &(*link)->chain;
  b->chain = *link;
  *link = b;
  return b;
}

int switch_to_buffer(Buffer* b) {
  if (!b || !current_window) return FALSE;
  run_binding(exb_hook, FALSE, 1);

  Buffer* old = current_buffer;
  if (old && --old->display_count <= 0) {
    old->display_count = 0;
    save_window_into_buffer(current_window, old);
  }

  ++use_counter;
  current_buffer = b;
  b->last_used = use_counter;

  if (!b->active) {
    // A buffer named on the command line reads its file when first entered;
    // a missing or unreadable file has already been reported.
    read_in(b->file_name, !(b->modes & MD_VIEW));
    b->dot_line = b->header->fwd;
    b->dot_offset = 0;
    b->active = true;
  }

  Window* cw = current_window;
  cw->shown_buffer = b;
  cw->top_line = b->header;
  cw->redisplay |= WF_MODE | WF_FORCE | WF_HARD;

  if (b->display_count++ == 0) {
    load_window_from_buffer(cw, b);
  } else {
    // Take the position of a window already showing b: on each screen the
    // first such window other than the current one; the last screen's wins.
    const Window* source = nullptr;
    for (Screen* s = screen_list; s; s = s->chain) {
      for (const Window* w = s->first_window; w; w = w->chain) {
        if (w != cw && w->shown_buffer == b) {
          source = w;
          break;
        }
      }
    }
    if (source) {
      cw->dot_line = source->dot_line;
      cw->dot_offset = source->dot_offset;
      cw->mark_line = source->mark_line;
      cw->mark_offset = source->mark_offset;
      cw->first_column = source->first_column;
    }
  }

  run_binding(buf_hook, FALSE, 1);
  return TRUE;
}

Buffer* next_visible_buffer() {
  if (!buffer_list) return nullptr;
  Buffer* start = current_buffer ? current_buffer : buffer_list;
  Buffer* b = start;
  do {
    b = b->chain ? b->chain : buffer_list;
    if (b == current_buffer) return nullptr;
    if (!(b->buffer_flags & BF_INVISIBLE)) return b;
  } while (b != start);
  return nullptr;
}

int clear_buffer(Buffer* b) {
  if (needs_discard_question(b)) {
    int answer = ask_yes_no("Discard changes");
    if (answer != TRUE) return answer;
  }
  discard_text(b);
  return TRUE;
}

void forget_macro_buffer(Buffer* b) {
  unbind_macro(b);
  for (KeyBinding* hook : {&cmd_hook, &wrap_hook, &read_hook, &write_hook, &buf_hook, &exb_hook, &exit_hook}) {
    if (hook->kind == BIND_MACRO && hook->macro == b) {
      hook->kind = BIND_COMMAND;
      hook->command = nop_command;
      hook->macro = nullptr;
    }
  }
}

void destroy_buffer(Buffer* b) {
  free_undo_list(b);
  Line* line = b->header->fwd;
  while (line != b->header) {
    Line* next = line->fwd;
    line_release(line);
    line = next;
  }
  free_fragment(b->narrow_top);
  free_fragment(b->narrow_bottom);
  line_release(b->header);
  b->~Buffer();
  reclaiming_free(b);
}

int kill_buffer(Buffer* b) {
  if (b->display_count > 0) {
    message("Buffer is being displayed");
    return FALSE;
  }
  if (b->exec_count > 0) {
    message("%%Can not kill an executing buffer");
    return FALSE;
  }
  // Ask before anything is given up, so that "no" leaves the buffer whole.
  if (needs_discard_question(b)) {
    int answer = ask_yes_no("Discard changes");
    if (answer != TRUE) return answer;
  }
  forget_macro_buffer(b);
  unlink_buffer(b);
  destroy_buffer(b);
  return TRUE;
}

bool any_changed_buffer() {
  for (const Buffer* b = buffer_list; b; b = b->chain)
    if ((b->buffer_flags & BF_CHANGED) && !(b->buffer_flags & BF_INVISIBLE)) return true;
  return false;
}

int build_buffer_list(bool include_invisible) {
  Buffer* list = system_buffer(BUFFER_LIST_NAME);
  if (!list) return FALSE;
  list->buffer_flags &= ~BF_CHANGED;
  int status = clear_buffer(list);
  if (status != TRUE) return status;
  list->file_name.clear();

  if (append_line(list, "ACTN   Modes        Size Buffer          File") != TRUE) return FALSE;
  if (append_line(list, "---- ----------- ------- --------------- ----") != TRUE) return FALSE;
  std::string global_line = "     " + mode_letters_of(global_modes) + "         Global Modes";
  if (append_line(list, global_line) != TRUE) return FALSE;

  for (const Buffer* b = buffer_list; b; b = b->chain) {
    if ((b->buffer_flags & BF_INVISIBLE) && !include_invisible) continue;
    if (append_line(list, buffer_list_line(b)) != TRUE) return FALSE;
  }
  return TRUE;
}

Buffer* oldest_undo_owner() {
  Buffer* oldest = nullptr;
  for (Buffer* b = buffer_list; b; b = b->chain)
    if (b->last_used > 0 && (!oldest || b->last_used < oldest->last_used)) oldest = b;
  return oldest;
}

long buffer_size(const Buffer* b) {
  long size = 0;
  for (const Line* l = b->header->fwd; l != b->header; l = l->fwd) size += l->used + 1;
  return size;
}

std::string format_right(int w, long value) {
  std::string digits = std::to_string(value);
  if (w > 0 && digits.size() < static_cast<std::size_t>(w))
    digits.insert(0, static_cast<std::size_t>(w) - digits.size(), ' ');
  return digits;
}

std::string& reverse_string(std::string& s) {
  std::reverse(s.begin(), s.end());
  return s;
}

int apply_mode_change(std::string_view answer, bool global, bool add) {
  std::string name(answer.substr(0, MODE_ANSWER_MAX));
  // The case of the first letter picks foreground or background colour.
  bool capital = !name.empty() && name[0] >= 'A' && name[0] <= 'Z';
  for (char& c : name) c = static_cast<char>(to_upper(c));

  int colour = colour_index(name);
  if (colour >= 0) {
    if (global)
      (capital ? default_fg_color : default_bg_color) = colour;
    else
      (capital ? current_window->fg_color : current_window->bg_color) = colour;
    current_window->redisplay |= WF_COLOR;
    erase_message();
    return TRUE;
  }

  for (int i = 0; i < NUM_MODES; ++i) {
    if (name != mode_names[i]) continue;
    unsigned bit = 1u << i;
    unsigned& word = global ? global_modes : current_buffer->modes;
    if (add) {
      word |= bit;
      if (bit == MD_OVER) word &= ~MD_REP;
      if (bit == MD_REP) word &= ~MD_OVER;
    } else {
      word &= ~bit;
    }
    if (!global) mark_mode_lines();
    erase_message();
    return TRUE;
  }
  message("No such mode!");
  return FALSE;
}

int rename_current_buffer(std::string_view name_view) {
  if (name_view.size() > BUFFER_NAME_MAX) {
    message("Buffer name too long");
    return FALSE;
  }
  // A copy first: the name may be a view of the buffer's own name.
  std::string name(name_view);
  if (name.empty()) return FALSE;
  for (const Buffer* b = buffer_list; b; b = b->chain)
    if (b != current_buffer && b->buffer_name == name) return FALSE;
  current_buffer->buffer_name = std::move(name);
  mark_mode_lines();
  erase_message();
  return TRUE;
}

void init_case_tables() {
  upper_of.fill(0);
  lower_of.fill(0);
  auto pair_up = [](int b) {
    upper_of[b] = static_cast<unsigned char>(b ^ 0x20);
    lower_of[b ^ 0x20] = static_cast<unsigned char>(b);
  };
  for (int b = 'a'; b <= 'z'; ++b) pair_up(b);
  for (int b = 224; b <= 253; ++b) pair_up(b);
}

// ---- commands ---------------------------------------------------------------

int next_buffer(int f, int n) {
  if (!f) n = 1;
  if (n <= 0) return FALSE;
  while (n-- > 0) {
    Buffer* b = next_visible_buffer();
    if (!b) return FALSE;
    int status = switch_to_buffer(b);
    if (status != TRUE) return status;
  }
  return TRUE;
}

int unmark_buffer(int, int) {
  current_buffer->buffer_flags &= ~BF_CHANGED;
  mark_mode_lines();
  return TRUE;
}

int list_buffers(int f, int) {
  int status = build_buffer_list(f != FALSE);
  if (status != TRUE) return status;
  Buffer* list = find_buffer(BUFFER_LIST_NAME, false, 0);
  return list ? show_list_buffer(list) : FALSE;
}
