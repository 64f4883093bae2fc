// Buffers: creation, the buffer list, switching, clearing and deleting, the
// "[Buffers]" listing and the character-case tables.
#include "text/buffer.h"

#include <algorithm>
#include <new>

#include "text/columns.h"
#include "text/line.h"
#include "text/screen.h"
#include "text/screen_walk.h"
#include "text/services.h"
#include "text/status.h"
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


void unset_marks(std::array<Line*, NMARKS>& lines, std::array<int32_t, NMARKS>& offsets) {
  lines.fill(nullptr);
  offsets.fill(0);
}

// Empties b without any question: text, narrowed-off runs, saved
// position and undo history go; the change flag is cleared.
void discard_text(Buffer* b) {
  b->buffer_flags &= ~BF_CHANGED;
  // Every reference into the text goes onto the header once, as freeing the
  // lines one by one would leave it; then the lines go as one run, without a
  // walk over the windows and buffers for each of them. Only windows showing
  // b (and b's own saved position, reset below) can refer into its lines.
  Line* header = b->header;
  for_each_window([&](Window* w) {
    if (w->shown_buffer != b) return;
    w->top_line = header;
    w->dot_line = header;
    w->dot_offset = 0;
    for (int i = 0; i < NMARKS; ++i)
      if (w->mark_line[i]) {
        w->mark_line[i] = header;
        w->mark_offset[i] = 0;
      }
  });
  if (header->next() != header) {
    Line* first = header->next();
    splice_out(first, header->prev());
    release_run(first);
  }
  // Nothing refers into the narrowed-off runs: narrowing moved every
  // window off them.
  release_run(b->narrow_top);
  release_run(b->narrow_bottom);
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
  // In UTF-8 mode by the columns the line takes (a name may hold
  // characters of several bytes, or wide ones).
  const auto shown = static_cast<std::size_t>(utf8 ? text_columns(line) : static_cast<int64_t>(line.size()));
  if (shown < column) line.append(column - shown, ' ');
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
  Line* header = ring_new();
  if (!header) {
    reclaiming_free(memory);
    return nullptr;
  }
  Buffer* b = new (memory) Buffer{};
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
  // The hooks may run any command: b must outlive them, and everything else
  // is looked at afresh once they are done.
  BufferHold hold(b);
  text_services.run_buffer_hook(BufferHook::LEAVING);

  // The window's position belongs to the buffer the window shows.
  Window* cw = current_window;
  Buffer* old = cw->shown_buffer ? cw->shown_buffer : current_buffer;
  if (old && --old->display_count <= 0) {
    old->display_count = 0;
    save_window_into_buffer(cw, old);
  }

  ++use_counter;
  current_buffer = b;
  b->last_used = use_counter;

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

  if (!b->active) {
    // A buffer named on the command line reads its file when first entered;
    // a missing or unreadable file has already been reported. The read (and
    // its hook) comes once the window shows b, so that a hook switching
    // buffers finds every display count right; b counts as active first, so
    // that such a hook coming back to b does not read it again.
    b->active = true;
    text_services.read_buffer_file(b);
    if (b->display_count == 0) {
      b->dot_line = b->header->next();
      b->dot_offset = 0;
    }
  }

  text_services.run_buffer_hook(BufferHook::ENTERED);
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
    int answer = text_services.ask_yes_no("Discard changes");
    if (answer != TRUE) return answer;
  }
  discard_text(b);
  return TRUE;
}

void destroy_buffer(Buffer* b) {
  free_undo_list(b);
  release_run(b->header);
  release_run(b->narrow_top);
  release_run(b->narrow_bottom);
  b->~Buffer();
  reclaiming_free(b);
}

int kill_buffer(Buffer* b) {
  if (b->display_count > 0) {
    report("Buffer is being displayed");
    return FALSE;
  }
  if (b->exec_count > 0) {
    report("%Can not kill an executing buffer");
    return FALSE;
  }
  if (b->hold_count > 0) {
    report("%Can not kill a buffer in use");
    return FALSE;
  }
  // Ask before anything is given up, so that "no" leaves the buffer whole.
  if (needs_discard_question(b)) {
    int answer = text_services.ask_yes_no("Discard changes");
    if (answer != TRUE) return answer;
  }
  text_services.buffer_going(b);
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
  for (const Line* l = b->header->next(); l != b->header; l = l->next()) size += l->length() + 1;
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

int rename_current_buffer(std::string_view name_view) {
  if (name_view.size() > BUFFER_NAME_MAX) {
    report("Buffer name too long");
    return FALSE;
  }
  // A copy first: the name may be a view of the buffer's own name.
  std::string name(name_view);
  if (name.empty()) return FALSE;
  for (const Buffer* b = buffer_list; b; b = b->chain)
    if (b != current_buffer && b->buffer_name == name) return FALSE;
  current_buffer->buffer_name = std::move(name);
  mark_mode_lines();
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

