// The edit journals of the buffers: making them, encoding each change into
// memory, writing it out before the editor waits for a key, syncing, copying
// big files when idle, and removing journals that are no longer needed.
#include "files/journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "display/message.h"
#include "display/terminal.h"
#include "files/fileio.h"
#include "files/journal_format.h"
#include "files/state_directory.h"
#include "text/buffer.h"
#include "text/line.h"
#include "text/line_numbers.h"
#include "text/services.h"
#include "text/settings.h"
#include "text/status.h"

namespace jf = journal_format;

// One buffer's journal. The fields a fatal signal routine reads are atomic:
// it writes pending_size bytes from pending at file_size, which is harmless
// however far the editor had got (a write it repeats puts the same bytes in
// the same place).
struct Journal {
  std::atomic<int> fd{-1};
  std::atomic<char*> pending{nullptr};        // encoded records not yet written
  std::atomic<std::size_t> pending_size{0};
  std::atomic<int64_t> file_size{0};          // where the pending bytes go
  std::atomic<Journal*> next{nullptr};        // the list of all journals
  std::size_t capacity = 0;
  std::string path;
  bool failed = false;         // could not be made or written: nothing more is tried
  bool unsynced = false;       // written since the last sync
  bool directory_synced = false;
  long unsynced_since = 0;     // monotonic ms of the first unsynced write
  bool copy_pending = false;   // the file's bytes are still to be copied
  FileStamp copy_of;           // the file the copy must come from
  std::string copy_name;
};

namespace {

std::atomic<Journal*> all_journals{nullptr};
bool started = false;

// Records are encoded here first (kept, so that their room is reused).
std::string scratch_payload;
std::string scratch_record;

constexpr std::size_t FLUSH_AT = 1 << 20;       // pending bytes written out at once, even mid-command
constexpr std::size_t BATCH_BYTES = 1 << 20;    // lines per X record, and bytes per F record
constexpr std::size_t NAME_PART_MAX = 80;

long now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// ---- the list of journals -------------------------------------------------------------

void add_to_list(Journal* j) {
  j->next.store(all_journals.load());
  all_journals.store(j);
}

void remove_from_list(Journal* j) {
  std::atomic<Journal*>* link = &all_journals;
  for (Journal* k = link->load(); k; k = link->load()) {
    if (k == j) {
      link->store(j->next.load());
      return;
    }
    link = &k->next;
  }
}

template <class F>
void for_each_journal(F&& visit) {
  for (Journal* j = all_journals.load(); j;) {
    Journal* next = j->next.load();
    visit(j);
    j = next;
  }
}

// ---- writing --------------------------------------------------------------------------

bool write_at(int fd, const char* data, std::size_t size, int64_t at) {
  while (size > 0) {
    ssize_t n = ::pwrite(fd, data, size, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
    at += n;
  }
  return true;
}

// The name to show for the journal's buffer (b may be gone): its buffer
// name, which is short and the user's own.
std::string shown_name(const Buffer* b, const Journal* j) { return b ? b->buffer_name : j->path; }

void release_pending(Journal* j) {
  j->pending_size.store(0);
  char* old = j->pending.exchange(nullptr);
  std::free(old);
  j->capacity = 0;
}

// The journal can no longer be kept: the reason is shown once and nothing
// more is written. What it holds stays, a true record of the changes up to
// here.
void fail(Journal* j, const Buffer* b, const std::string& reason) {
  if (j->failed) return;
  j->failed = true;
  release_pending(j);
  // The reason is "place: cause"; the place gives way so that the cause
  // shows on the message line.
  std::string place, cause = reason;
  if (std::size_t colon = reason.rfind(": "); colon != std::string::npos) {
    place = reason.substr(0, colon);
    cause = reason.substr(colon + 2);
  }
  std::string text = "Cannot keep a journal of " + shown_name(b, j) + ": ";
  if (!place.empty()) {
    int other = static_cast<int>(text.size() + 2 + cause.size());
    text += fit_to_message_line(place, other) + ": ";
  }
  text += cause;
  message("%s", text.c_str());
}

void note_written(Journal* j) {
  if (!j->unsynced) j->unsynced_since = now_ms();
  j->unsynced = true;
}

// Writes bytes at the end of the file at once; nothing may be pending.
bool write_now(Journal* j, std::string_view bytes) {
  int64_t at = j->file_size.load();
  if (!write_at(j->fd.load(), bytes.data(), bytes.size(), at)) return false;
  j->file_size.store(at + static_cast<int64_t>(bytes.size()));
  note_written(j);
  return true;
}

std::string system_reason() { return std::strerror(errno); }

// Writes out what is pending. False (the journal failed) when it cannot.
bool flush(Journal* j, const Buffer* b) {
  std::size_t size = j->pending_size.load();
  if (size == 0 || j->failed) return !j->failed;
  int64_t at = j->file_size.load();
  if (!write_at(j->fd.load(), j->pending.load(), size, at)) {
    fail(j, b, system_reason());
    return false;
  }
  // In this order: a signal in between finds nothing pending, or writes the
  // same bytes to the same place again.
  j->pending_size.store(0);
  j->file_size.store(at + static_cast<int64_t>(size));
  note_written(j);
  return true;
}

// Adds an encoded record to what is pending, growing the room so that a
// signal routine never sees memory that is being freed.
bool append(Journal* j, std::string_view record) {
  std::size_t size = j->pending_size.load();
  if (size + record.size() > j->capacity) {
    std::size_t room = std::max<std::size_t>(4096, (size + record.size()) * 2);
    auto* grown = static_cast<char*>(std::malloc(room));
    if (!grown) return false;
    if (size) std::memcpy(grown, j->pending.load(), size);
    char* old = j->pending.exchange(grown);
    std::free(old);
    j->capacity = room;
  }
  std::memcpy(j->pending.load() + size, record.data(), record.size());
  j->pending_size.store(size + record.size());
  return true;
}

const std::string& host_name() {
  static const std::string name = [] {
    char text[256] = {};
    if (::gethostname(text, sizeof text - 1) != 0) return std::string();
    return std::string(text);
  }();
  return name;
}

bool same_file_state(const FileStamp& a, const FileStamp& b) { return same_stamp(a, b) && a.size == b.size; }

bool stamp_matches(int fd, const FileStamp& stamp) {
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return static_cast<uint64_t>(st.st_dev) == stamp.device && static_cast<uint64_t>(st.st_ino) == stamp.inode &&
         st.st_mtim.tv_sec == stamp.mtime_seconds && st.st_mtim.tv_nsec == stamp.mtime_nanoseconds &&
         st.st_size == stamp.size;
}

// ---- what the text was --------------------------------------------------------------

// Every line of b's whole text, narrowed-off lines included, in order.
template <class F>
void for_each_whole_line(const Buffer* b, F&& visit) {
  auto run = [&](const Line* first) {
    if (!first) return;
    const Line* l = first;
    do {
      visit(l->view());
      l = l->next();
    } while (l != first);
  };
  run(b->narrow_top);
  for (const Line* l = b->header->next(); l != b->header; l = l->next()) visit(l->view());
  run(b->narrow_bottom);
}

// Writes a group of lines (T or L and its X records) straight to the file.
class GroupWriter {
 public:
  GroupWriter(Journal* j, jf::RecordKind kind, int64_t line, uint64_t count) : j_(j) {
    std::string payload;
    if (kind == jf::LINES) jf::put_number(payload, static_cast<uint64_t>(line));
    jf::put_number(payload, count);
    std::string record;
    jf::put_record(record, kind, payload);
    ok_ = write_now(j_, record);
  }
  void line(std::string_view text) {
    if (!ok_) return;
    jf::put_text(lines_, text);
    ++in_batch_;
    if (lines_.size() >= BATCH_BYTES) emit();
  }
  bool finish() {
    emit();
    return ok_;
  }

 private:
  void emit() {
    if (!ok_ || in_batch_ == 0) return;
    std::string payload;
    payload.reserve(lines_.size() + 10);
    jf::put_number(payload, in_batch_);
    payload += lines_;
    std::string record;
    jf::put_record(record, jf::TEXT_LINES, payload);
    ok_ = write_now(j_, record);
    lines_.clear();
    in_batch_ = 0;
  }

  Journal* j_;
  std::string lines_;
  uint64_t in_batch_ = 0;
  bool ok_ = true;
};

bool write_whole_text(Journal* j, const Buffer* b) {
  uint64_t count = 0;
  for_each_whole_line(b, [&](std::string_view) { ++count; });
  GroupWriter group(j, jf::TEXT, 0, count);
  for_each_whole_line(b, [&](std::string_view text) { group.line(text); });
  return group.finish();
}

std::string copy_end_record(uint64_t size, uint64_t sum) {
  std::string payload, record;
  jf::put_number(payload, size);
  jf::put_number(payload, sum);
  jf::put_record(record, jf::COPY_END, payload);
  return record;
}

// Reads a file of at most COPY_AT_ONCE bytes whole, when it is still what
// stamp says. A file that is missing and was missing gives no bytes.
bool read_small_file(const std::string& name, const FileStamp& stamp, std::string& bytes) {
  if (!stamp.exists) return ::access(name.c_str(), F_OK) != 0;
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  bool ok = stamp_matches(fd, stamp) && stamp.size <= COPY_AT_ONCE;
  if (ok) {
    bytes.resize(static_cast<std::size_t>(stamp.size));
    std::size_t got = 0;
    while (got < bytes.size()) {
      ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    ok = got == bytes.size() && stamp_matches(fd, stamp);
  }
  ::close(fd);
  return ok;
}

// Copies the file into the journal piece by piece (F records, then C). False
// when the file is no longer what the stamp says (the F records written are
// then never closed by a C and count for nothing) or cannot be read.
bool copy_file(Journal* j, const std::string& name, const FileStamp& stamp, bool& write_failed) {
  write_failed = false;
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  bool ok = stamp_matches(fd, stamp);
  jf::Checksum sum;
  uint64_t total = 0;
  std::string piece(BATCH_BYTES, '\0');
  std::string record;
  while (ok) {
    ssize_t n = ::read(fd, piece.data(), piece.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    std::string_view bytes(piece.data(), static_cast<std::size_t>(n));
    sum.add(bytes);
    total += static_cast<uint64_t>(n);
    record.clear();
    jf::put_record(record, jf::FILE_BYTES, bytes);
    if (!write_now(j, record)) write_failed = true, ok = false;
  }
  ok = ok && total == static_cast<uint64_t>(stamp.size) && stamp_matches(fd, stamp);
  ::close(fd);
  if (ok && !write_now(j, copy_end_record(total, sum.value()))) write_failed = true, ok = false;
  return ok;
}

// ---- making a journal ---------------------------------------------------------------

std::string name_part(const Buffer* b) {
  std::string_view name = b->buffer_name;
  if (!b->file_name.empty()) {
    name = b->file_name;
    if (std::size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  }
  std::string part(name.substr(0, NAME_PART_MAX));
  for (char& c : part)
    if (static_cast<unsigned char>(c) < 0x20 || c == '/') c = '_';
  if (part.empty() || part[0] == '.') part.insert(part.begin(), '_');
  return part;
}

std::string hex16(uint64_t v) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string s(16, '0');
  for (int i = 15; i >= 0; --i, v >>= 4) s[static_cast<std::size_t>(i)] = digits[v & 15];
  return s;
}

jf::Header header_for(const Buffer* b) {
  jf::Header h;
  h.pid = static_cast<uint64_t>(::getpid());
  h.host = host_name();
  h.started = static_cast<int64_t>(std::time(nullptr));
  h.buffer_name = b->buffer_name;
  if (!b->file_name.empty()) {
    h.flags |= jf::HAS_FILE;
    h.file_name = absolute_file_name(b->file_name);
  }
  if (b->disk.exists && b->disk.file_name == b->file_name) {
    h.flags |= jf::FILE_EXISTS;
    h.device = b->disk.device;
    h.inode = b->disk.inode;
    h.size = static_cast<uint64_t>(b->disk.size);
    h.mtime_seconds = b->disk.mtime_seconds;
    h.mtime_nanoseconds = b->disk.mtime_nanoseconds;
  }
  if (b->crlf) h.flags |= jf::CRLF;
  if (b->cr_only) h.flags |= jf::CR_ONLY;
  if (b->unended_last) h.flags |= jf::UNENDED_LAST;
  return h;
}

// True when b's text is its file's as read: then the file itself tells what
// the text was, and a copy of it is all the journal needs.
bool text_is_files(const Buffer* b) {
  if (!b->text_is_file || b->file_name.empty() || (b->buffer_flags & (BF_CHANGED | BF_TRUNCATED))) return false;
  if (b->disk.file_name != b->file_name) return false;
  return same_file_state(b->disk, file_stamp(b->file_name));
}

// True when bytes, cut into lines as the reader cuts them, are b's whole
// text.
bool same_lines(const Buffer* b, std::string_view bytes) {
  std::vector<std::string_view> lines = jf::split_file_bytes(bytes).lines;
  std::size_t at = 0;
  bool same = true;
  for_each_whole_line(b, [&](std::string_view text) {
    same = same && at < lines.size() && lines[at] == text;
    ++at;
  });
  return same && at == lines.size();
}

// Writes the magic, the header and what the text is before the first
// change. False with the journal failed when it cannot.
bool write_beginning(Journal* j, const Buffer* b) {
  jf::Header h = header_for(b);
  std::string start(jf::MAGIC);
  std::string small;
  bool from_file = text_is_files(b);
  // Changed since it was looked at, or not what the text is after all: the
  // text is written instead.
  if (from_file && b->disk.size <= COPY_AT_ONCE &&
      (!read_small_file(b->file_name, b->disk, small) || !same_lines(b, small)))
    from_file = false;
  bool copy_now = from_file && b->disk.size <= COPY_AT_ONCE;
  if (from_file) h.flags |= jf::FROM_FILE;
  if (copy_now) {
    h.flags |= jf::CHECKSUM_KNOWN;
    h.checksum = jf::checksum(small);
  }
  jf::put_record(start, jf::HEADER, jf::header_payload(h));
  if (copy_now) {
    for (std::size_t at = 0; at < small.size(); at += BATCH_BYTES)
      jf::put_record(start, jf::FILE_BYTES, std::string_view(small).substr(at, BATCH_BYTES));
    start += copy_end_record(small.size(), h.checksum);
  }
  bool ok = write_now(j, start);
  if (ok && !from_file) ok = write_whole_text(j, b);
  if (!ok) {
    fail(j, b, system_reason());
    return false;
  }
  if (from_file && !copy_now) {
    j->copy_pending = true;
    j->copy_of = b->disk;
    j->copy_name = b->file_name;
  }
  return true;
}

Journal* begin_journal(Buffer* b) {
  auto* j = new Journal;
  b->journal = j;
  std::string reason;
  std::string key = b->file_name.empty() ? journal_key_for_buffer(b->buffer_name)
                                         : journal_key_for_file(absolute_file_name(b->file_name));
  std::string name = name_part(b) + "." + key + std::string(JOURNAL_SUFFIX);
  std::string path;
  int fd = create_state_file(name, path, reason);
  if (fd < 0) {
    add_to_list(j);
    fail(j, b, reason);
    return j;
  }
  // Held while this editor lives: a journal whose lock is free is left over.
  ::flock(fd, LOCK_EX | LOCK_NB);
  j->path = path;
  j->fd.store(fd);
  write_beginning(j, b);  // a failure has been shown; the journal then stays failed
  add_to_list(j);
  return j;
}

void close_journal(Journal* j, bool remove_file) {
  remove_from_list(j);
  int fd = j->fd.exchange(-1);
  if (remove_file && !j->path.empty()) ::unlink(j->path.c_str());
  if (fd >= 0) ::close(fd);
  release_pending(j);
  delete j;
}

// True when b is to have a journal now (one it has goes when it is not).
bool wants_journal(Buffer* b) {
  if (!started) return false;
  if (!journalflag || (b->modes & MD_CRYPT)) {
    if (b->journal) drop_journal(b);
    return false;
  }
  return b->journal || !(b->buffer_flags & BF_INVISIBLE);
}

Journal* journal_of(Buffer* b) {
  if (!wants_journal(b)) return nullptr;
  Journal* j = b->journal ? b->journal : begin_journal(b);
  return j->failed ? nullptr : j;
}

int64_t whole_line_number(const Buffer* b, const Line* line) {
  return static_cast<int64_t>(line_number(b, line)) + b->narrowed_above;
}

void sync_one(Journal* j) {
  if (!j->unsynced || j->fd.load() < 0) return;
  ::fdatasync(j->fd.load());
  if (!j->directory_synced) {
    sync_state_directory();
    j->directory_synced = true;
  }
  j->unsynced = false;
}

// The copy of a big file, made when the editor is idle. When the file has
// changed since it was read, the text itself is written instead: the
// journal then starts over from there.
void make_copy(Buffer* b) {
  Journal* j = b->journal;
  if (!j || !j->copy_pending || j->failed) return;
  j->copy_pending = false;
  if (!flush(j, b)) return;
  bool write_failed = false;
  if (copy_file(j, j->copy_name, j->copy_of, write_failed)) return;
  if (write_failed || !write_whole_text(j, b)) fail(j, b, system_reason());
}

Buffer* buffer_of(const Journal* j) {
  for (Buffer* b = buffer_list; b; b = b->chain)
    if (b->journal == j) return b;
  return nullptr;
}

// True when reading b's file back gives b's text line for line, so that
// what a save wrote is the text a journal may begin from. It is not when the
// save wrote only the narrowed part, ended its lines with a $lterm the
// reader does not cut at, or a line holds a byte the reader cuts at (CR or
// LF), or an empty last line went out without a line end.
bool saved_text_reads_back(const Buffer* b) {
  if ((b->buffer_flags & BF_NARROWED) || b->narrow_top || b->narrow_bottom) return false;
  if (!lterm.empty() && lterm != "\n" && lterm != "\r" && lterm != "\r\n") return false;
  for (const Line* l = b->header->next(); l != b->header; l = l->next()) {
    std::string_view t = l->view();
    if (std::memchr(t.data(), '\r', t.size()) || std::memchr(t.data(), '\n', t.size())) return false;
  }
  const Line* last = b->header->prev();
  return !(b->unended_last && last != b->header && last->length() == 0);
}

}  // namespace

// ---- the interface ----------------------------------------------------------------------

void start_journaling() {
  started = true;
  key_wait_hooks.before = journal_before_key_wait;
  key_wait_hooks.idle = journal_idle;
  key_wait_hooks.before_output = write_out_journals;
  emergency_flush = flush_journals_in_emergency;
}

bool journaling_started() { return started; }

void stop_journaling() {
  for (Buffer* b = buffer_list; b; b = b->chain)
    if (b->journal) drop_journal(b);
  // Journals of buffers thrown away without a word (none in the editor).
  for_each_journal([](Journal* j) { close_journal(j, true); });
  started = false;
  key_wait_hooks = KeyWaitHooks{};
  emergency_flush = nullptr;
}

void journal_change(Buffer* b, const TextChange& c) {
  // Made before the text changes: what it was is still there to be kept.
  Journal* j = journal_of(b);
  b->text_is_file = false;
  if (!j) return;
  std::string& p = scratch_payload;
  p.clear();
  int64_t line = whole_line_number(b, c.line);
  std::string filled;
  std::string_view bytes = c.bytes;
  if (bytes.empty() && c.count > 0 && (c.kind == TextChangeKind::INSERT || c.kind == TextChangeKind::ADD_LINE)) {
    filled.assign(static_cast<std::size_t>(c.count), static_cast<char>(c.fill));
    bytes = filled;
  }
  jf::RecordKind kind = jf::INSERT;
  jf::put_number(p, static_cast<uint64_t>(line));
  switch (c.kind) {
    case TextChangeKind::INSERT:
      jf::put_number(p, static_cast<uint64_t>(c.offset));
      jf::put_text(p, bytes);
      break;
    case TextChangeKind::ADD_LINE:
      kind = jf::ADD_LINE;
      jf::put_text(p, bytes);
      break;
    case TextChangeKind::SPLIT:
      kind = jf::SPLIT;
      jf::put_number(p, static_cast<uint64_t>(c.offset));
      break;
    case TextChangeKind::ERASE:
      // The bytes that go, as undo keeps them: recovery checks that the
      // text it replays onto has them there.
      kind = jf::ERASE;
      jf::put_number(p, static_cast<uint64_t>(c.offset));
      jf::put_number(p, static_cast<uint64_t>(c.count));
      jf::put_text(p, c.line->view().substr(static_cast<std::size_t>(c.offset), static_cast<std::size_t>(c.count)));
      break;
    case TextChangeKind::JOIN:
      kind = jf::JOIN;
      break;
    case TextChangeKind::REPLACE:
      kind = jf::REPLACE;
      jf::put_number(p, static_cast<uint64_t>(c.offset));
      jf::put_text(p, bytes);
      break;
  }
  scratch_record.clear();
  jf::put_record(scratch_record, kind, p);
  if (!append(j, scratch_record)) {
    fail(j, b, std::strerror(ENOMEM));
    return;
  }
  if (j->pending_size.load() >= FLUSH_AT) flush(j, b);
}

void drop_journal(Buffer* b) {
  Journal* j = b->journal;
  if (!j) return;
  b->journal = nullptr;
  close_journal(j, true);
}

void journal_saved(Buffer* b) {
  if (b->buffer_flags & BF_CHANGED) return;
  drop_journal(b);
  b->text_is_file = saved_text_reads_back(b);
}

void journal_file_renamed(Buffer* b) {
  Journal* old = b->journal;
  if (!old) return;
  b->journal = nullptr;
  Journal* fresh = journal_of(b);
  if (!fresh && b->journal) {
    // The new one could not be made: the old one still tells the text.
    close_journal(b->journal, true);
    b->journal = old;
    return;
  }
  close_journal(old, true);
}

void journal_file_read(Buffer* b, bool whole) {
  b->text_is_file = whole && !(b->buffer_flags & BF_TRUNCATED);
}

void journal_prepare(Buffer* b) { journal_of(b); }

void journal_setting_changed() {
  if (journalflag) return;
  for (Buffer* b = buffer_list; b; b = b->chain)
    if (b->journal) drop_journal(b);
}

void journal_lines_inserted(Buffer* b, const Line* first, long count) {
  Journal* j = journal_of(b);
  b->text_is_file = false;
  if (!j || count <= 0 || !flush(j, b)) return;
  GroupWriter group(j, jf::LINES, whole_line_number(b, first), static_cast<uint64_t>(count));
  const Line* l = first;
  for (long i = 0; i < count; ++i, l = l->next()) group.line(l->view());
  if (!group.finish()) fail(j, b, system_reason());
}

Journal* journal_detach(Buffer* b) {
  Journal* j = b->journal;
  b->journal = nullptr;
  return j;
}

void journal_reattach(Buffer* b, Journal* held, bool text_replaced) {
  if (b->journal && b->journal != held) drop_journal(b);
  b->journal = held;
  if (!text_replaced) return;
  b->text_is_file = false;
  if (held) {
    if (held->failed || !wants_journal(b) || !b->journal) return;
    held->copy_pending = false;  // what the text was before no longer matters
    if (!flush(held, b) || !write_whole_text(held, b)) fail(held, b, system_reason());
    return;
  }
  if (b->buffer_flags & BF_CHANGED) journal_prepare(b);
}

int journal_before_key_wait(long busy_ms) {
  bool unsynced = false, copies = false;
  long oldest = 0;
  for_each_journal([&](Journal* j) {
    if (j->pending_size.load() > 0) flush(j, buffer_of(j));
    if (j->unsynced && (!unsynced || j->unsynced_since < oldest)) oldest = j->unsynced_since;
    unsynced = unsynced || j->unsynced;
    copies = copies || j->copy_pending;
  });
  if (!unsynced && !copies) return -1;
  if (busy_ms >= JOURNAL_IDLE_MS) {
    journal_idle();
    return -1;
  }
  if (unsynced) {
    long waited = now_ms() - oldest;
    if (waited >= JOURNAL_IDLE_MS) {
      sync_journals();
      return copies ? static_cast<int>(JOURNAL_IDLE_MS) : -1;
    }
    return static_cast<int>(JOURNAL_IDLE_MS - waited);
  }
  return static_cast<int>(JOURNAL_IDLE_MS);
}

void write_out_journals() {
  for_each_journal([](Journal* j) {
    if (j->pending_size.load() > 0) flush(j, buffer_of(j));
  });
}

void journal_idle() {
  for (Buffer* b = buffer_list; b; b = b->chain)
    if (b->journal && b->journal->copy_pending) make_copy(b);
  sync_journals();
}

void sync_journals() {
  for_each_journal([](Journal* j) {
    if (j->pending_size.load() > 0) flush(j, buffer_of(j));
    sync_one(j);
  });
}

void flush_journals_in_emergency() {
  for (Journal* j = all_journals.load(); j; j = j->next.load()) {
    int fd = j->fd.load();
    std::size_t size = j->pending_size.load();
    char* data = j->pending.load();
    if (fd < 0 || size == 0 || !data) continue;
    write_at(fd, data, size, j->file_size.load());
  }
}

std::string journal_path(const Buffer* b) { return b->journal ? b->journal->path : std::string(); }

std::string absolute_file_name(std::string_view file_name) {
  std::string name(file_name);
  if (char* real = ::realpath(name.c_str(), nullptr)) {
    std::string resolved(real);
    std::free(real);
    return resolved;
  }
  // A file not there (yet): its directory resolved, then its last component.
  std::size_t slash = name.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  if (char* real = ::realpath(dir.c_str(), nullptr)) {
    std::string resolved(real);
    std::free(real);
    return resolved == "/" ? "/" + last : resolved + "/" + last;
  }
  if (!name.empty() && name[0] == '/') return name;
  char cwd[PATH_MAX];
  if (!::getcwd(cwd, sizeof cwd)) return name;
  return std::string(cwd) + "/" + name;
}

std::string journal_key_for_file(std::string_view absolute_name) { return hex16(jf::checksum(absolute_name)); }

std::string journal_key_for_buffer(std::string_view buffer_name) {
  std::string keyed(1, '\n');
  keyed += buffer_name;
  return hex16(jf::checksum(keyed));
}
