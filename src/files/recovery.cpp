// Recovery of edit journals: finding the journals that editors which are
// gone have left, asking about them, replaying them into buffers, and the
// list of them.
#include "files/recovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <string>

#include "commands/window_commands.h"
#include "core/prompt.h"
#include "display/display.h"
#include "display/message.h"
#include "files/file_commands.h"
#include "files/journal.h"
#include "files/names.h"
#include "files/state_directory.h"
#include "text/buffer.h"
#include "text/line.h"
#include "text/line_numbers.h"
#include "text/screen_walk.h"
#include "text/status.h"
#include "text/undo.h"
#include "text/window.h"

namespace jf = journal_format;

namespace {

constexpr const char* JOURNAL_LIST_NAME = "[Journals]";
constexpr std::string_view RECOVERED_SUFFIX = "-recovered";

// ---- the journals left over -----------------------------------------------------------

// A journal file opened for recovery: its descriptor holds its lock (so no
// other editor recovers it at the same time), its bytes are mapped.
class OpenJournal {
 public:
  explicit OpenJournal(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd_ < 0) return;
    struct stat st{};
    // A lock that is held: the journal's editor is still running.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return;
    modified_ = st.st_mtim.tv_sec;
    size_ = static_cast<std::size_t>(st.st_size);
    if (size_ > 0) {
      void* map = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
      if (map == MAP_FAILED) return;
      map_ = map;
    }
    ok_ = true;
  }
  ~OpenJournal() {
    if (map_) ::munmap(map_, size_);
    if (fd_ >= 0) ::close(fd_);
  }
  OpenJournal(const OpenJournal&) = delete;
  OpenJournal& operator=(const OpenJournal&) = delete;

  bool ok() const { return ok_; }
  std::string_view image() const { return map_ ? std::string_view(static_cast<const char*>(map_), size_) : ""; }
  std::time_t modified() const { return modified_; }

 private:
  int fd_ = -1;
  void* map_ = nullptr;
  std::size_t size_ = 0;
  std::time_t modified_ = 0;
  bool ok_ = false;
};

struct LeftJournal {
  std::string path;
  bool set_aside = false;
  std::time_t modified = 0;
  jf::Header header;
  std::size_t changes = 0;
};

bool ends_with(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// The KEY of a journal's file name NAME.KEY[-N].journal[-set-aside].
std::string_view key_of(std::string_view name) {
  std::size_t last = name.rfind('.');
  if (last == std::string_view::npos || last == 0) return {};
  std::size_t before = name.rfind('.', last - 1);
  if (before == std::string_view::npos) return {};
  std::string_view key = name.substr(before + 1, last - before - 1);
  if (std::size_t dash = key.find('-'); dash != std::string_view::npos) key = key.substr(0, dash);
  return key;
}

// True when a journal holds something worth recovering: a change, or a text
// of its own that is not its file's.
bool worth_recovering(const jf::Contents& c) {
  if (c.changes > 0) return true;
  for (const jf::Step& s : c.steps)
    if (s.kind == jf::TEXT && !(s.lines.empty() || (s.lines.size() == 1 && s.lines[0].empty()))) return true;
  return false;
}

// The journals left over (their locks free), newest first: all of them, or
// those whose file names carry key; set aside ones only when asked. A
// journal left over with nothing in it worth recovering is removed.
std::vector<LeftJournal> left_journals(std::string_view key, bool with_set_aside) {
  std::vector<LeftJournal> found;
  std::string dir = state_directory_path();
  if (dir.empty()) return found;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return found;
  while (const dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    bool aside = ends_with(name, SET_ASIDE_SUFFIX);
    if (!aside && !ends_with(name, JOURNAL_SUFFIX)) continue;
    if (aside && !with_set_aside) continue;
    if (!key.empty() && key_of(name) != key) continue;
    std::string path = dir + "/" + std::string(name);
    OpenJournal open(path);
    if (!open.ok()) continue;
    jf::Contents c = jf::read_journal(open.image());
    if (!c.readable) continue;  // not one this editor can read: left alone
    if (!worth_recovering(c)) {
      ::unlink(path.c_str());
      continue;
    }
    found.push_back({path, aside, open.modified(), c.header, c.changes});
  }
  ::closedir(d);
  std::stable_sort(found.begin(), found.end(),
                   [](const LeftJournal& a, const LeftJournal& b) { return a.modified > b.modified; });
  return found;
}

std::string local_time(std::time_t t) {
  std::tm tm{};
  char text[32] = "?";
  if (::localtime_r(&t, &tm)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

// The name the journal is about: its file's, or its buffer's.
std::string subject(const jf::Header& h) { return (h.flags & jf::HAS_FILE) ? h.file_name : h.buffer_name; }

// The journal renamed to end with the set-aside suffix (a number before its
// last "." when that name is taken). The new name, or "" when it cannot be.
std::string set_aside(const std::string& path) {
  if (ends_with(path, SET_ASIDE_SUFFIX)) return path;
  std::string base = path.substr(0, path.size() - JOURNAL_SUFFIX.size()) + std::string(SET_ASIDE_SUFFIX);
  for (int n = 1; n < 1000; ++n) {
    std::string candidate = base;
    if (n > 1) {
      std::string number = "-";
      number += std::to_string(n);
      candidate.insert(candidate.rfind('.'), number);
    }
    if (::link(path.c_str(), candidate.c_str()) == 0) {
      ::unlink(path.c_str());
      sync_state_directory();
      return candidate;
    }
    if (errno != EEXIST) break;
  }
  return "";
}

// ---- what the text was ----------------------------------------------------------------

// The bytes of a file now, read whole; false when it cannot be read.
bool read_whole(const std::string& name, std::string& bytes) {
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st{};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  bytes.clear();
  char piece[1 << 16];
  while (ok) {
    ssize_t n = ::read(fd, piece, sizeof piece);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    bytes.append(piece, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ok;
}

// True when b's file holds the text the journal began from. When the
// journal knows the checksum of those bytes (in its header, or closing its
// copy of the file), the bytes decide: a file only touched, or replaced by
// an identical copy (a program that saves through a new file, a checkout),
// still takes the changes. Otherwise the file must be the very one the
// journal found: same device, inode, size and modification time.
bool file_as_found(const jf::Contents& c, const Buffer* b) {
  const jf::Header& h = c.header;
  bool existed = h.flags & jf::FILE_EXISTS;
  const FileStamp& now = b->disk;
  if (!(h.flags & jf::HAS_FILE) || now.file_name != b->file_name || existed != now.exists) return false;
  if (!existed) return true;
  if (h.size != static_cast<uint64_t>(now.size)) return false;
  bool known = (h.flags & jf::CHECKSUM_KNOWN) || c.copy_complete;
  if (known) {
    uint64_t sum = (h.flags & jf::CHECKSUM_KNOWN) ? h.checksum : c.copy_checksum;
    std::string bytes;
    return read_whole(b->file_name, bytes) && bytes.size() == h.size && jf::checksum(bytes) == sum;
  }
  return h.device == now.device && h.inode == now.inode && h.mtime_seconds == now.mtime_seconds &&
         h.mtime_nanoseconds == now.mtime_nanoseconds;
}

std::size_t last_text(const jf::Contents& c) {
  for (std::size_t i = c.steps.size(); i > 0; --i)
    if (c.steps[i - 1].kind == jf::TEXT) return i - 1;
  return c.steps.size();
}

std::vector<std::string_view> lines_of(const Buffer* b) {
  std::vector<std::string_view> lines;
  for (const Line* l = b->header->next(); l != b->header; l = l->next()) lines.push_back(l->view());
  return lines;
}

// ---- replaying ------------------------------------------------------------------------

// Dot at (line, offset) of the current buffer; false when that is not there.
bool go_to(int64_t number, int64_t offset) {
  if (number < 1 || number > INT_MAX) return false;
  Line* line = line_at_number(static_cast<int>(number));
  if (!line || offset < 0 || offset > line->length()) return false;
  current_window->dot_line = line;
  current_window->dot_offset = static_cast<int32_t>(offset);
  return true;
}

// Inserts bytes at dot as they stand: a carriage return among them is a
// byte of the line, not a line end.
int insert_bytes(std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t cr = bytes.find(LINE_END);
    std::string_view piece = bytes.substr(0, cr);
    if (!piece.empty() && insert_text(piece) != TRUE) return FALSE;
    if (cr == std::string_view::npos) break;
    if (insert_chars(1, LINE_END) != TRUE) return FALSE;
    bytes.remove_prefix(cr + 1);
  }
  return TRUE;
}

int replay_add_line(const jf::Step& s) {
  if (!go_to(s.line, 0)) return FALSE;
  Window* w = current_window;
  if (w->dot_line != current_buffer->header || s.bytes.empty()) {
    // A new line in front of a line: split at its start (dot stays on the
    // second half), then fill the new empty first half.
    if (split_line() != TRUE) return FALSE;
    w->dot_line = w->dot_line->prev();
    w->dot_offset = 0;
  }
  return insert_bytes(s.bytes);
}

int replay_erase(const jf::Step& s) {
  if (!go_to(s.line, s.offset) || current_window->dot_line == current_buffer->header) return FALSE;
  // A difference, not a sum: both come from the journal, and their sum
  // could overflow (go_to kept the offset within the line).
  const Line* line = current_window->dot_line;
  if (s.count > line->length() - s.offset) return FALSE;
  // The bytes that went must be the ones there: else the text is not the
  // one the journal was kept of.
  if (s.bytes.size() == static_cast<uint64_t>(s.count) &&
      line->view().substr(static_cast<std::size_t>(s.offset), s.bytes.size()) != s.bytes)
    return FALSE;
  return delete_chars(static_cast<int32_t>(s.count), false);
}

int replay_join(const jf::Step& s) {
  if (!go_to(s.line, 0) || current_window->dot_line == current_buffer->header) return FALSE;
  Line* line = current_window->dot_line;
  if (line->next() == current_buffer->header && line->length() > 0) return FALSE;
  current_window->dot_offset = line->length();
  return delete_chars(1, false);
}

int replay_replace(const jf::Step& s) {
  if (!go_to(s.line, s.offset) || current_window->dot_line == current_buffer->header) return FALSE;
  if (s.offset + static_cast<int64_t>(s.bytes.size()) > current_window->dot_line->length()) return FALSE;
  for (std::size_t i = 0; i < s.bytes.size(); ++i) {
    current_window->dot_offset = static_cast<int32_t>(s.offset + static_cast<int64_t>(i));
    if (replace_char(static_cast<unsigned char>(s.bytes[i])) != TRUE) return FALSE;
  }
  current_window->dot_offset = static_cast<int32_t>(s.offset + static_cast<int64_t>(s.bytes.size()));
  mark_buffer_changed(WF_EDIT);
  return TRUE;
}

// Lines in front of a line, as insert-file puts them: one undo entry.
int replay_lines(const jf::Step& s) {
  if (!go_to(s.line, 0)) return FALSE;
  Buffer* b = current_buffer;
  Window* w = current_window;
  Line* at = w->dot_line;
  journal_prepare(b);
  LineRun run;
  int64_t bytes = 0;
  for (std::string_view text : s.lines) {
    if (!run.add(text)) return FALSE;
    bytes += static_cast<int64_t>(text.size()) + 1;
  }
  Line* first = run.count() > 0 ? run.first() : at;
  long count = run.count();
  run.insert_before(at);
  if (first == at) return TRUE;
  for_each_window([&](Window* other) {
    if (other->shown_buffer == b && other->top_line == at) other->top_line = first;
  });
  w->dot_line = first;
  w->dot_offset = 0;
  record_undo(UNDO_ISTR, bytes > INT_MAX ? INT_MAX : static_cast<int>(bytes), 0);
  mark_buffer_changed(WF_HARD);
  journal_lines_inserted(b, first, count);
  w->dot_line = at;
  return TRUE;
}

int replay(const jf::Step& s) {
  switch (s.kind) {
    case jf::INSERT:
      return go_to(s.line, s.offset) ? insert_bytes(s.bytes) : FALSE;
    case jf::ADD_LINE:
      return replay_add_line(s);
    case jf::SPLIT:
      return go_to(s.line, s.offset) ? split_line() : FALSE;
    case jf::ERASE:
      return replay_erase(s);
    case jf::JOIN:
      return replay_join(s);
    case jf::REPLACE:
      return replay_replace(s);
    case jf::LINES:
      return replay_lines(s);
    case jf::TEXT:
      set_whole_text(current_buffer, s.lines);
      return TRUE;
    default:
      return FALSE;
  }
}

// ---- recovering -----------------------------------------------------------------------

// A buffer for recovered text: base, with "-recovered" after it when
// suffix is set, cut so that a number can follow, made unique.
Buffer* new_recovery_buffer(std::string base, bool suffix) {
  std::size_t room = BUFFER_NAME_MAX - 4 - (suffix ? RECOVERED_SUFFIX.size() : 0);
  if (base.size() > room) base.resize(room);
  if (suffix) base += RECOVERED_SUFFIX;
  make_unique_name(base);
  return find_buffer(base, true, 0);
}

struct Outcome {
  Buffer* target = nullptr;
  std::size_t applied = 0;
  std::size_t wanted = 0;
  bool cut_short = false;  // the journal ended in a record that is not whole
};

// Replays the journal into target (current and shown), starting from text
// (when not null) and steps[from...].
void replay_into(Buffer* target, const std::vector<std::string_view>* text, const jf::Contents& c,
                 std::size_t from, Outcome& out) {
  out.target = target;
  out.cut_short = c.damaged;
  if (text) set_whole_text(target, *text);
  // The replayed changes make one undo step.
  record_undo(UNDO_CMND, 1, 0);
  out.wanted = c.steps.size() - from;
  out.applied = replay_steps(c.steps, from);
  current_window->redisplay |= WF_FORCE | WF_HARD | WF_MODE;
}

// Gives a new buffer the line ends of the journal's file and shows it.
Buffer* show_new_buffer(const jf::Header& h, std::string base, bool suffix) {
  Buffer* b = new_recovery_buffer(std::move(base), suffix);
  if (!b) return nullptr;
  b->crlf = h.flags & jf::CRLF;
  b->cr_only = h.flags & jf::CR_ONLY;
  b->unended_last = h.flags & jf::UNENDED_LAST;
  switch_to_buffer(b);
  return b;
}

std::string last_component(const std::string& name) {
  std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Recovers a journal of a file into file_buffer (the file's buffer, read
// whole) or, when that cannot take it, into a new buffer. False when the
// journal cannot be replayed at all (the file changed and the journal has
// no text of its own).
bool recover_file_journal(const jf::Contents& c, Buffer* file_buffer, Outcome& out, std::string& why) {
  bool as_found = file_as_found(c, file_buffer);
  std::size_t text_at = last_text(c);
  bool has_text = text_at < c.steps.size();
  bool usable = file_buffer->text_is_file && !(file_buffer->buffer_flags & BF_CHANGED) &&
                !(file_buffer->modes & MD_VIEW);
  if (as_found && usable) {
    if (current_window->shown_buffer != file_buffer) switch_to_buffer(file_buffer);
    if (has_text)
      replay_into(file_buffer, &c.steps[text_at].lines, c, text_at + 1, out);
    else
      replay_into(file_buffer, nullptr, c, 0, out);
    return true;
  }
  std::vector<std::string_view> lines;
  std::size_t from = 0;
  std::string copy;
  bool known = own_text(c, copy, lines, from);
  if (!known && as_found && file_buffer->text_is_file) {
    lines = lines_of(file_buffer);
    known = true;
  }
  if (!known) {
    why = "it changed on disk, and the journal has no copy of its old text";
    return false;
  }
  // Copied now: the views may point into the file's buffer, which the new
  // buffer is not.
  std::vector<std::string> kept(lines.begin(), lines.end());
  std::vector<std::string_view> text(kept.begin(), kept.end());
  Buffer* b = show_new_buffer(c.header, last_component(c.header.file_name), true);
  if (!b) {
    why = "no buffer can be made for it";
    return false;
  }
  replay_into(b, &text, c, from, out);
  return true;
}

// A journal of a buffer with no file goes into that buffer when it is still
// there, empty, unchanged and without a file (main when the editor starts);
// else into a new buffer of that name, or NAME-recovered when the name is
// taken.
bool recover_buffer_journal(const jf::Contents& c, Outcome& out, std::string& why) {
  std::vector<std::string_view> lines;
  std::size_t from = 0;
  std::string copy;
  if (!own_text(c, copy, lines, from)) {
    why = "the journal has no text to start from";
    return false;
  }
  Buffer* b = find_buffer(c.header.buffer_name, false, 0);
  bool reusable = b && b->file_name.empty() && !(b->buffer_flags & (BF_CHANGED | BF_INVISIBLE)) &&
                  b->header->next() == b->header && !(b->modes & MD_VIEW);
  if (reusable) {
    if (current_window->shown_buffer != b) switch_to_buffer(b);
  } else {
    // Its own name when that is free.
    b = show_new_buffer(c.header, c.header.buffer_name, b != nullptr);
    if (!b) {
      why = "no buffer can be made for it";
      return false;
    }
  }
  replay_into(b, &lines, c, from, out);
  return true;
}

void report_outcome(const LeftJournal& j, const Outcome& out, const std::string& old_path) {
  std::string name = out.target->buffer_name;
  std::string count = std::to_string(out.applied) + (out.applied == 1 ? " change" : " changes");
  if (out.applied < out.wanted) count += " of " + std::to_string(out.wanted);
  std::string text;
  if ((j.header.flags & jf::HAS_FILE) && out.target->file_name.empty())
    text = "[" + last_component(j.header.file_name) + " changed on disk: " + count + " recovered into " + name;
  else
    text = "[Recovered " + count + " to " + name;
  if (out.applied < out.wanted) text += "; the rest does not fit the text";
  if (out.cut_short) text += "; the journal was cut short";
  if (!old_path.empty()) text += "; journal kept as " + last_component(old_path);
  text += "]";
  message("%s", text.c_str());
}

// Recovers one journal left over: into file_buffer for a journal of a file
// (nullptr: the file is found or read first), else as a buffer journal.
void recover(const LeftJournal& j, OpenJournal& open, Buffer* file_buffer) {
  jf::Contents c = jf::read_journal(open.image());
  if (!c.readable) return;
  if ((c.header.flags & jf::HAS_FILE) && !file_buffer) {
    // The hooks reading runs may make another buffer current: the file's
    // buffer is the one found or made for it.
    Buffer* found = nullptr;
    if (find_file_buffer(c.header.file_name, true, &found) == ABORT || !found) return;
    file_buffer = found;
    if (current_window->shown_buffer != file_buffer) switch_to_buffer(file_buffer);
  }
  Outcome out;
  std::string why;
  bool done = (c.header.flags & jf::HAS_FILE) ? recover_file_journal(c, file_buffer, out, why)
                                              : recover_buffer_journal(c, out, why);
  if (!done) {
    std::string kept = set_aside(j.path);
    std::string text = "[" + last_component(subject(c.header)) + " not recovered: " + why + "; journal kept as " +
                       last_component(kept.empty() ? j.path : kept) + "]";
    message("%s", text.c_str());
    return;
  }
  // The old journal goes once the new one holds the recovered text on disk;
  // without a new one (journals off, a CRYPT buffer) it is kept.
  std::string kept;
  sync_journals();
  if (!journal_path(out.target).empty())
    ::unlink(j.path.c_str());
  else
    kept = set_aside(j.path);
  report_outcome(j, out, kept);
}

// Offers one journal: TRUE when it was recovered, FALSE when declined (it is
// set aside), ABORT when the abort key answered (it stays as it is).
int offer(const LeftJournal& j, Buffer* file_buffer) {
  OpenJournal open(j.path);
  if (!open.ok()) return FALSE;  // another editor took it meanwhile
  update_display(true);
  std::string before = "[Journal of " + local_time(j.modified) + "] Recover unsaved changes to ";
  std::string name = (j.header.flags & jf::HAS_FILE) && file_buffer ? file_buffer->file_name : subject(j.header);
  int other = static_cast<int>(before.size() + std::string_view(" [y/n]? ").size());
  int answer = ask_yes_no(before + fit_to_message_line(name, other));
  if (answer == TRUE) {
    recover(j, open, file_buffer);
  } else if (answer == FALSE) {
    std::string kept = set_aside(j.path);
    std::string text = "[Not recovered; journal kept as " + last_component(kept.empty() ? j.path : kept) + "]";
    message("%s", text.c_str());
  } else {
    erase_message();
  }
  return answer;
}

Buffer* pending_offer = nullptr;
bool offers_held = false;  // -R is offering every journal itself

bool listed(const Buffer* b) {
  for (const Buffer* l = buffer_list; l; l = l->chain)
    if (l == b) return true;
  return false;
}

std::string pad(std::string s, std::size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

std::vector<std::string> list_lines(const std::vector<LeftJournal>& found) {
  std::vector<std::string> lines = {"Time                Changes State Buffer          File",
                                    "----                ------- ----- ------          ----"};
  for (const LeftJournal& j : found) {
    std::string line = local_time(j.modified) + " " + format_right(7, static_cast<long>(j.changes)) + " ";
    line += j.set_aside ? "aside " : "left  ";
    line += pad(j.header.buffer_name, 15) + " ";
    if (j.header.flags & jf::HAS_FILE) line += j.header.file_name;
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

// ---- the interface ----------------------------------------------------------------------

void offer_recovery(Buffer* b) {
  if (!journaling_started() || running_command_line || offers_held || b->file_name.empty()) return;
  if (!current_window || current_window->shown_buffer != b) {
    pending_offer = b;
    return;
  }
  std::string name = absolute_file_name(b->file_name);
  std::vector<LeftJournal> found = left_journals(journal_key_for_file(name), false);
  for (const LeftJournal& j : found)
    if ((j.header.flags & jf::HAS_FILE) && j.header.file_name == name) {
      offer(j, b);
      return;
    }
}

void offer_pending_recovery() {
  Buffer* b = pending_offer;
  pending_offer = nullptr;
  if (b && listed(b) && current_window && current_window->shown_buffer == b) offer_recovery(b);
}

void recover_journals() {
  std::vector<LeftJournal> found = left_journals({}, true);
  if (found.empty()) {
    update_display(true);  // at start-up the first drawing would wipe it
    message("[No journals to recover]");
    return;
  }
  offers_held = true;
  for (const LeftJournal& j : found)
    if (offer(j, nullptr) == ABORT) break;
  offers_held = false;
}

int list_journals(int, int) {
  Buffer* list = find_buffer(JOURNAL_LIST_NAME, true, BF_INVISIBLE);
  if (!list) return FALSE;
  list->buffer_flags &= ~BF_CHANGED;
  int status = clear_buffer(list);
  if (status != TRUE) return status;
  list->file_name.clear();
  for (const std::string& line : list_lines(left_journals({}, true)))
    if (append_line(list, line) != TRUE) return FALSE;
  return show_list_buffer(list);
}

std::string journal_list_text() {
  std::vector<LeftJournal> found = left_journals({}, true);
  if (found.empty()) return "No journals to recover\n";
  std::string text;
  for (const std::string& line : list_lines(found)) text += line + "\n";
  text += "\n" + std::to_string(found.size()) + (found.size() == 1 ? " journal" : " journals") + " in " +
          state_directory_path() + "; tavik -R offers to recover each.\n";
  return text;
}

std::size_t replay_steps(const std::vector<jf::Step>& steps, std::size_t from) {
  std::size_t applied = 0;
  for (std::size_t i = from; i < steps.size(); ++i, ++applied)
    if (replay(steps[i]) != TRUE) break;
  return applied;
}

void set_whole_text(Buffer* b, const std::vector<std::string_view>& lines) {
  drop_journal(b);
  b->buffer_flags &= ~BF_CHANGED;
  clear_buffer(b);  // no question: the buffer is not changed now
  LineRun run;
  for (std::string_view text : lines)
    if (!run.add(text)) break;
  run.insert_before(b->header);
  Line* first = b->header->next();
  for_each_window([&](Window* w) {
    if (w->shown_buffer != b) return;
    w->top_line = w->dot_line = first;
    w->dot_offset = 0;
    w->mark_line.fill(nullptr);
    w->mark_offset.fill(0);
  });
  b->dot_line = first;
  b->dot_offset = 0;
  b->text_is_file = false;
  mark_buffer_changed(WF_HARD);
  journal_prepare(b);
}

bool own_text(const jf::Contents& c, std::string& storage, std::vector<std::string_view>& lines,
              std::size_t& from) {
  std::size_t at = last_text(c);
  if (at < c.steps.size()) {
    lines = c.steps[at].lines;
    from = at + 1;
    return true;
  }
  if ((c.header.flags & jf::FROM_FILE) && c.copy_complete) {
    // The copy's pieces are cut where the records were: joined first.
    storage.clear();
    for (std::string_view piece : c.copy) storage.append(piece);
    lines = jf::split_file_bytes(storage).lines;
    from = 0;
    return true;
  }
  return false;
}
