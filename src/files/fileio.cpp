// The file I/O layer: one file at a time, read line by line into a shared
// line buffer and written line by line, on raw descriptors with buffers of
// our own so that read errors, write errors and the end of the file are told
// apart exactly.
#include "files/fileio.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "core/editor.h"
#include "display/message.h"
#include "files/crypt.h"
#include "files/state_directory.h"
#include "text/line.h"


const FileSystemCalls real_file_calls = {
    .read = ::read,
    .write = ::write,
    .fsync = ::fsync,
    .close = ::close,
    .fchown = ::fchown,
    .fchmod = ::fchmod,
    .rename = ::rename,
    .fallocate = ::fallocate,
    .ftruncate = ::ftruncate,
};
FileSystemCalls file_calls = real_file_calls;

namespace {

// ---- module state ---------------------------------------------------------------

int current_fd = -1;
bool writing = false;
int open_errno = 0;
off_t open_size = 0;  // size of the file opened for reading (0: not known)

// Reading.
std::unique_ptr<char[]> chunk;  // bytes read from the file, not yet handed out
std::size_t chunk_pos = 0;
std::size_t chunk_end = 0;
bool file_at_eof = false;  // the last line had no line end: nothing follows
char* file_line_buffer = nullptr;
int32_t file_line_capacity = 0;
LineEnds line_ends;

// Writing.
std::size_t out_used = 0;  // bytes waiting in chunk
std::string write_line_end = "\n";
int write_errno = 0;  // first failure of a write; later writes are not tried
int64_t bytes_written = 0;  // by write_all since the open

// A safe save in progress.
bool replacing = false;
std::string temp_name;
std::string replace_target;  // the file the new one replaces (links resolved)
mode_t target_mode = 0;

// An in-place write in progress.
bool overwriting = false;
int kept_fd = -1;      // the kept copy of the old text, open for reading
std::string kept_name;
off_t old_size = 0;    // length of the old text

FileStamp opened_stamp;  // of the file file_open_read opened last

void release_line_buffer() {
  reclaiming_free(file_line_buffer);
  file_line_buffer = nullptr;
  file_line_capacity = 0;
}

void reset_state() {
  current_fd = -1;
  writing = false;
  chunk.reset();
  chunk_pos = chunk_end = 0;
  out_used = 0;
  write_errno = 0;
  bytes_written = 0;
  replacing = false;
  temp_name.clear();
  replace_target.clear();
  overwriting = false;
  kept_fd = -1;
  kept_name.clear();
  old_size = 0;
  release_line_buffer();
}

void abandon_replacement();
void abandon_in_place(const std::string& why);

// Closes a descriptor left open by an earlier read or write that was never
// closed, so that a new open never leaks one (and an unfinished write never
// leaves a file worse than it was).
void drop_stale_file() {
  if (current_fd < 0) return;
  if (replacing) {
    abandon_replacement();
  } else if (overwriting) {
    abandon_in_place("Write abandoned");
  } else {
    file_calls.close(current_fd);
    reset_state();
  }
}

bool allocate_chunk() {
  chunk.reset(new (std::nothrow) char[FILE_CHUNK]);
  return chunk != nullptr;
}

// ---- reading ----------------------------------------------------------------------

// Fills chunk with the next bytes: > 0 bytes read, 0 at the end of the file,
// -1 on an error (errno set).
ssize_t refill() {
  for (;;) {
    ssize_t got = file_calls.read(current_fd, chunk.get(), FILE_CHUNK);
    if (got < 0 && errno == EINTR) continue;
    chunk_pos = 0;
    chunk_end = got > 0 ? static_cast<std::size_t>(got) : 0;
    return got;
  }
}

// Appends bytes to the line buffer, doubling it as needed. false when it
// cannot grow (the buffer is then released) or the line would not fit a Line.
bool append_to_line(int64_t& count, const char* bytes, std::size_t size) {
  int64_t needed = count + static_cast<int64_t>(size) + 1;  // room for the NUL
  if (needed > file_line_capacity) {
    int64_t capacity = file_line_capacity;
    while (capacity < needed) capacity *= 2;
    if (count + static_cast<int64_t>(size) > INT32_MAX) {
      release_line_buffer();
      return false;
    }
    if (capacity > INT32_MAX) capacity = INT32_MAX;
    void* grown = reclaiming_realloc(file_line_buffer, static_cast<std::size_t>(capacity));
    if (!grown) {
      release_line_buffer();
      return false;
    }
    file_line_buffer = static_cast<char*>(grown);
    file_line_capacity = static_cast<int32_t>(capacity);
  }
  std::memcpy(file_line_buffer + count, bytes, size);
  count += static_cast<int64_t>(size);
  return true;
}

int read_failed(int error) {
  message("File read error: %s", std::strerror(error));
  return FILE_ERROR;
}

// ---- writing ----------------------------------------------------------------------

// Writes all of data to fd, repeating short and interrupted writes. 0, or
// the errno of the failure.
int write_fully(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t done = file_calls.write(fd, data, size);
    if (done < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (done == 0) return ENOSPC;  // no progress and no reason: a full device
    data += done;
    size -= static_cast<std::size_t>(done);
  }
  return 0;
}

// Reads up to size bytes, repeating interrupted reads: the count, 0 at the
// end, -1 with errno set.
ssize_t read_some(int fd, char* data, std::size_t size) {
  for (;;) {
    ssize_t got = file_calls.read(fd, data, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// write_fully to the current file. false with write_errno set on a failure.
bool write_all(const char* data, std::size_t size) {
  write_errno = write_fully(current_fd, data, size);
  if (write_errno) return false;
  bytes_written += static_cast<int64_t>(size);
  return true;
}

bool flush_out() {
  if (write_errno) return false;
  if (out_used == 0) return true;
  bool ok = write_all(chunk.get(), out_used);
  out_used = 0;
  return ok;
}

bool put_bytes(const char* data, std::size_t size) {
  if (write_errno) return false;
  if (out_used + size > FILE_CHUNK) {
    if (!flush_out()) return false;
    if (size >= FILE_CHUNK) return write_all(data, size);
  }
  std::memcpy(chunk.get() + out_used, data, size);
  out_used += size;
  return true;
}

// The bytes enciphered on their way out; the caller's text is not changed.
// The line end that follows is never enciphered.
bool put_enciphered(std::string_view text) {
  char scratch[256];
  while (!text.empty()) {
    std::size_t n = std::min(text.size(), sizeof scratch);
    std::memcpy(scratch, text.data(), n);
    crypt_text(scratch, n);
    if (!put_bytes(scratch, n)) return false;
    text.remove_prefix(n);
  }
  return true;
}

int write_failed(int error) {
  message("Write I/O error: %s", std::strerror(error));
  return FILE_ERROR;
}

// Gives up a safe save: the new file goes, the target stays as it was.
void abandon_replacement() {
  if (current_fd >= 0) file_calls.close(current_fd);
  ::unlink(temp_name.c_str());
  reset_state();
}

// ---- temporary files of safe saves ---------------------------------------------------

constexpr std::string_view TEMPORARY_TAG = ".tavik-";
// Room a temporary name needs beyond the component: the leading ".", the
// tag, a pid and a "-n" of up to three digits.
constexpr std::size_t TEMPORARY_EXTRA = 1 + TEMPORARY_TAG.size() + 10 + 4;
constexpr int MAX_TEMPORARY_TRIES = 100;

std::string directory_part(std::string_view file) {
  std::size_t slash = file.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(file.substr(0, slash + 1));
}

std::string_view last_component(std::string_view file) {
  std::size_t slash = file.rfind('/');
  return slash == std::string_view::npos ? file : file.substr(slash + 1);
}

// ".notes.txt.tavik-": what every temporary name of a save of file starts
// with, the component cut to leave room for the rest (never inside a UTF-8
// character).
std::string temporary_prefix(std::string_view file) {
  std::string_view component = last_component(file);
  constexpr std::size_t room = NAME_MAX - TEMPORARY_EXTRA;
  if (component.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(component[cut]) & 0xC0) == 0x80) --cut;
    component = component.substr(0, cut);
  }
  std::string prefix = ".";
  prefix += component;
  prefix += TEMPORARY_TAG;
  return prefix;
}

// The pid in a temporary name after its prefix: "123" or "123-2". -1 when
// the rest is not of that form.
long temporary_pid(std::string_view rest) {
  std::size_t dash = rest.find('-');
  std::string_view pid = rest.substr(0, dash);
  auto all_digits = [](std::string_view t) {
    return !t.empty() && t.size() <= 10 && t.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!all_digits(pid)) return -1;
  if (dash != std::string_view::npos && !all_digits(rest.substr(dash + 1))) return -1;
  long value = std::strtol(std::string(pid).c_str(), nullptr, 10);
  return value > 0 && value <= INT_MAX ? value : -1;
}

// True when no process has this pid (our own counts as gone: this editor
// has no save of its own in progress while it starts one).
bool process_gone(long pid) {
  if (pid == static_cast<long>(::getpid())) return true;
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Removes temporary files that saves of file left behind when their editor
// was killed: regular files of this user whose process is gone. Anything
// else of that name (another user's, a link, a live editor's) is left.
void remove_stale_temporaries(const std::string& file) {
  std::string dir = directory_part(file);
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return;
  std::string prefix = temporary_prefix(file);
  while (const dirent* e = ::readdir(d)) {
    std::string_view name(e->d_name);
    if (name.substr(0, prefix.size()) != prefix) continue;
    long pid = temporary_pid(name.substr(prefix.size()));
    if (pid < 0 || !process_gone(pid)) continue;
    std::string path = dir + std::string(name);
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
      ::unlink(path.c_str());
  }
  ::closedir(d);
}

// The file a safe save must replace: the target itself, or the file its
// symbolic links lead to, so that a link stays a link.
bool resolve_target(std::string_view target, std::string& resolved) {
  std::string name(target);
  struct stat st{};
  if (::lstat(name.c_str(), &st) != 0) return false;
  if (!S_ISLNK(st.st_mode)) {
    resolved = name;
    return true;
  }
  char* real = ::realpath(name.c_str(), nullptr);
  if (!real) return false;
  resolved = real;
  std::free(real);
  return true;
}

void sync_directory_of(const std::string& file) {
  std::size_t slash = file.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // The rename is done; a file system that cannot sync a directory only
  // loses the guarantee that the new name survives a crash.
  file_calls.fsync(fd);
  ::close(fd);
}

// ---- special files ---------------------------------------------------------------------

bool is_null_device(const struct stat& st) {
  struct stat null{};
  return S_ISCHR(st.st_mode) && ::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
         st.st_rdev == null.st_rdev;
}

// FIFOs, sockets and devices (but the null device) are not text.
bool special(const struct stat& st) {
  if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return false;
  return !is_null_device(st);
}

void show_not_regular(std::string_view name) {
  constexpr std::string_view TEXT = " is not a regular file";
  message("%s%s", fit_to_message_line(name, static_cast<int>(TEXT.size())).c_str(), std::string(TEXT).c_str());
}

// Clears O_NONBLOCK again once a descriptor is known to be a plain file.
void set_blocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

FileStamp stamp_of(std::string_view name, const struct stat& st) {
  FileStamp s;
  s.file_name = std::string(name);
  s.exists = true;
  s.device = static_cast<uint64_t>(st.st_dev);
  s.inode = static_cast<uint64_t>(st.st_ino);
  s.mtime_seconds = static_cast<int64_t>(st.st_mtim.tv_sec);
  s.mtime_nanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
  return s;
}

// ---- in-place writes --------------------------------------------------------------------

// "%home%ann%notes.txt.4242.kept": the kept copy's name, from the file's
// absolute name, so that a user can tell whose old text it holds.
std::string kept_copy_file_name(const std::string& target) {
  std::string absolute;
  if (char* real = ::realpath(target.c_str(), nullptr)) {
    absolute = real;
    std::free(real);
  } else if (!target.empty() && target[0] == '/') {
    absolute = target;
  } else {
    char cwd[PATH_MAX];
    absolute = (::getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string()) + "/" + target;
  }
  for (char& c : absolute)
    if (c == '/') c = '%';
  return absolute + "." + std::to_string(::getpid()) + ".kept";
}

// Copies all of the file open at fd (from its start) to the kept copy and
// syncs it. 0, or the errno of the failure.
int copy_old_text(int fd, int to, char* buffer) {
  if (::lseek(fd, 0, SEEK_SET) != 0) return errno;
  int64_t copied = 0;
  for (;;) {
    ssize_t got = read_some(fd, buffer, FILE_CHUNK);
    if (got < 0) return errno;
    if (got == 0) break;
    if (int error = write_fully(to, buffer, static_cast<std::size_t>(got))) return error;
    copied += got;
  }
  if (copied != old_size) return EIO;  // the file changed under us
  if (file_calls.fsync(to) != 0) return errno;
  sync_state_directory();
  return 0;
}

// Writes the kept copy back over the current file and cuts and syncs it:
// the file has its old text again. false when any step failed.
bool put_old_text_back() {
  if (kept_fd < 0 || !chunk) return false;
  if (::lseek(kept_fd, 0, SEEK_SET) != 0 || ::lseek(current_fd, 0, SEEK_SET) != 0) return false;
  for (;;) {
    ssize_t got = read_some(kept_fd, chunk.get(), FILE_CHUNK);
    if (got < 0) return false;
    if (got == 0) break;
    if (write_fully(current_fd, chunk.get(), static_cast<std::size_t>(got)) != 0) return false;
  }
  return file_calls.ftruncate(current_fd, old_size) == 0 && file_calls.fsync(current_fd) == 0;
}

void drop_kept_copy() {
  if (kept_fd >= 0) ::close(kept_fd);
  kept_fd = -1;
  ::unlink(kept_name.c_str());
  sync_state_directory();
}

// Gives up an in-place write after why went wrong: the old text goes back,
// and the message says so, or says where the old text is when it could not
// be put back.
void abandon_in_place(const std::string& why) {
  bool restored = put_old_text_back();
  file_calls.close(current_fd);
  if (restored) {
    drop_kept_copy();
    message("%s (file unchanged)", why.c_str());
  } else {
    if (kept_fd >= 0) ::close(kept_fd);
    message("%s; old text kept in %s", why.c_str(), kept_name.c_str());
  }
  reset_state();
}

std::string reason_text(const char* what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

}  // namespace

// ---- reading ----------------------------------------------------------------------

int file_open_read(std::string_view name) {
  drop_stale_file();
  std::string path(name);
  opened_stamp = file_stamp(name);
  // A device is not even opened (opening some has effects of its own); a
  // FIFO is opened without waiting for a writer, then refused.
  if (file_is_special(name)) {
    open_errno = OPEN_NOT_REGULAR;
    return FILE_NOT_FOUND;
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    open_errno = errno;
    return FILE_NOT_FOUND;
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    open_errno = errno;
    ::close(fd);
    return FILE_NOT_FOUND;
  }
  if (S_ISDIR(st.st_mode) || special(st)) {
    ::close(fd);
    open_errno = S_ISDIR(st.st_mode) ? EISDIR : OPEN_NOT_REGULAR;
    return FILE_NOT_FOUND;
  }
  set_blocking(fd);
  if (S_ISREG(st.st_mode)) opened_stamp = stamp_of(name, st);
  if (!allocate_chunk()) {
    ::close(fd);
    open_errno = ENOMEM;
    return FILE_NOT_FOUND;
  }
  open_errno = 0;
  open_size = S_ISREG(st.st_mode) ? st.st_size : 0;
  current_fd = fd;
  writing = false;
  file_at_eof = false;
  line_ends = LineEnds{};
  return FILE_OK;
}

int file_open_errno() { return open_errno; }

bool file_is_special(std::string_view name) {
  struct stat st{};
  return ::stat(std::string(name).c_str(), &st) == 0 && special(st);
}

FileStamp file_stamp(std::string_view name) {
  struct stat st{};
  if (::stat(std::string(name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) return stamp_of(name, st);
  FileStamp missing;
  missing.file_name = std::string(name);
  return missing;
}

const FileStamp& file_opened_stamp() { return opened_stamp; }

bool same_stamp(const FileStamp& a, const FileStamp& b) {
  if (a.exists != b.exists) return false;
  if (!a.exists) return true;
  return a.device == b.device && a.inode == b.inode && a.mtime_seconds == b.mtime_seconds &&
         a.mtime_nanoseconds == b.mtime_nanoseconds;
}

namespace {

// Reads the bytes of the next line, handing each piece to append(bytes,
// size) (false: no memory), and counts its line end. FILE_OK with
// terminated telling whether a line end was read; FILE_EOF when nothing at
// all was left; FILE_ERROR or FILE_NO_MEMORY on a failure.
template <typename Append>
int scan_line(Append&& append, int64_t& count) {
  count = 0;
  if (file_at_eof) return FILE_EOF;
  bool terminated = false;
  for (;;) {
    if (chunk_pos == chunk_end) {
      ssize_t got = refill();
      if (got < 0) return read_failed(errno);
      if (got == 0) break;
    }
    const char* start = chunk.get() + chunk_pos;
    std::size_t avail = chunk_end - chunk_pos;
    std::size_t seg = avail;
    if (const void* lf = std::memchr(start, '\n', avail))
      seg = static_cast<std::size_t>(static_cast<const char*>(lf) - start);
    if (const void* cr = std::memchr(start, '\r', seg))
      seg = static_cast<std::size_t>(static_cast<const char*>(cr) - start);
    if (count + static_cast<int64_t>(seg) > INT32_MAX || !append(start, seg)) return FILE_NO_MEMORY;
    count += static_cast<int64_t>(seg);
    chunk_pos += seg;
    if (chunk_pos == chunk_end) continue;  // the line goes on in the next chunk

    terminated = true;
    char end = chunk[chunk_pos++];
    if (end == '\n') {
      ++line_ends.lf;
      break;
    }
    // A CR: one line end alone, or together with an LF right after it.
    if (chunk_pos == chunk_end) {
      ssize_t got = refill();
      if (got < 0) return read_failed(errno);
    }
    if (chunk_pos < chunk_end && chunk[chunk_pos] == '\n') {
      ++chunk_pos;
      ++line_ends.crlf;
    } else {
      ++line_ends.cr;
    }
    break;
  }
  if (!terminated) {
    if (count == 0) return FILE_EOF;
    file_at_eof = true;
    line_ends.last_unterminated = true;
  }
  return FILE_OK;
}

}  // namespace

int file_get_line(int32_t& length) {
  length = 0;
  if (current_fd < 0 || writing) return FILE_EOF;
  // A buffer that grew for one long line is not kept for the next.
  if (file_line_buffer && file_line_capacity > FILE_LINE_START) release_line_buffer();
  if (!file_line_buffer) {
    file_line_buffer = static_cast<char*>(reclaiming_alloc(FILE_LINE_START));
    if (!file_line_buffer) return FILE_NO_MEMORY;
    file_line_capacity = FILE_LINE_START;
  }
  int64_t count = 0;
  int64_t stored = 0;
  int status = scan_line([&](const char* bytes, std::size_t size) { return append_to_line(stored, bytes, size); },
                         count);
  if (status != FILE_OK) return status;
  file_line_buffer[count] = '\0';
  length = static_cast<int32_t>(count);
  if (crypt_active) crypt_text(file_line_buffer, static_cast<std::size_t>(count));
  return FILE_OK;
}

namespace {

// file_read_lines: the lines of the open file into a run, split by the line
// end the whole file turns out to have (LineEndKind).
class LineReader {
 public:
  LineReader(LineRun& run, int64_t limit) : run_(run), limit_(limit) {}

  // FILE_EOF, FILE_ERROR or FILE_NO_MEMORY.
  int read() {
    for (;;) {
      if (chunk_pos == chunk_end) {
        ssize_t got = refill();
        if (got < 0) return read_error(errno);
        if (got == 0) return at_end();
      }
      if (held_cr_) {
        if (!take_held_cr()) return status_;
        continue;  // the chunk may hold nothing more
      }
      bool ok = guess_ == GUESS_LF ? scan_lf() : guess_ == GUESS_CRLF ? scan_crlf() : scan_either();
      if (!ok) return status_;
    }
  }

  long lines() const { return lines_; }
  int64_t bytes() const { return bytes_; }
  LineEndKind kind() const {
    return guess_ == GUESS_CRLF ? LINES_CRLF : guess_ == GUESS_CR ? LINES_CR : LINES_LF;
  }
  bool last_unterminated() const { return last_unterminated_; }

 private:
  // What the line ends read so far say. NONE: no line end yet. An LF
  // without a CR before it makes it LF for good.
  enum Guess { GUESS_NONE, GUESS_LF, GUESS_CRLF, GUESS_CR };

  // Bytes the limit must keep room for besides the text: while the lines
  // end at CR LF, each may get its CR back.
  int64_t reserve() const { return guess_ == GUESS_CRLF ? lines_ + 1 : 0; }

  // Adds bytes to the line being made (deciphered on the way in). false
  // when the limit is reached or memory is short.
  bool put(const char* piece, std::size_t size) {
    if (bytes_ + reserve() + pending_ + static_cast<int64_t>(size) + 1 > limit_ ||
        pending_ + static_cast<int64_t>(size) > INT32_MAX)
      return no_memory();
    if (size == 0) return true;
    if (!crypt_active) {
      if (!run_.append(piece, size)) return no_memory();
    } else {
      // The cipher runs on from piece to piece.
      char scratch[256];
      for (std::size_t done = 0; done < size;) {
        std::size_t n = std::min(size - done, sizeof scratch);
        std::memcpy(scratch, piece + done, n);
        crypt_text(scratch, n);
        if (!run_.append(scratch, n)) return no_memory();
        done += n;
      }
    }
    pending_ += static_cast<int64_t>(size);
    return true;
  }

  bool end_line() {
    if (bytes_ + reserve() + pending_ + 1 > limit_ || !run_.end_line()) return no_memory();
    ++lines_;
    bytes_ += pending_ + 1;
    pending_ = 0;
    return true;
  }

  bool no_memory() {
    status_ = FILE_NO_MEMORY;
    return false;
  }

  int read_error(int error) {
    int status = read_failed(error);
    // What was read of the line stays: nothing read is dropped.
    if (held_cr_) {
      held_cr_ = false;
      put("\r", 1);
    }
    if (pending_ > 0 && end_line()) last_unterminated_ = true;
    return status;
  }

  int at_end() {
    if (held_cr_) {  // the file's last byte: a CR of the last line
      held_cr_ = false;
      if (!put("\r", 1)) return FILE_NO_MEMORY;
    }
    if (pending_ > 0) {
      if (!end_line()) return FILE_NO_MEMORY;
      last_unterminated_ = true;
    }
    return FILE_EOF;
  }

  // The lines read so far end otherwise than guessed: they are made over.
  // From CR LF: every line keeps its CR. From CR: the lines and the line
  // being made become one line being made, the CRs bytes of it.
  bool make_over(Guess now) {
    bool join = guess_ == GUESS_CR;
    if (!run_.redo_line_ends("\r", join)) return no_memory();
    if (join) {
      pending_ += bytes_;  // every line's text and its CR
      bytes_ = 0;
      lines_ = 0;
    } else {
      bytes_ += lines_;
    }
    guess_ = now;
    return true;
  }

  // A CR held back at the end of the last chunk (lines ending at CR LF):
  // the line's end when an LF comes next, else a byte of the line.
  bool take_held_cr() {
    held_cr_ = false;
    if (chunk[chunk_pos] == '\n') {
      ++chunk_pos;
      ++line_ends.crlf;
      return end_line();
    }
    return put("\r", 1);
  }

  // Lines end at LF; a CR is a byte of its line.
  bool scan_lf() {
    const char* start = chunk.get() + chunk_pos;
    std::size_t avail = chunk_end - chunk_pos;
    const void* lf = std::memchr(start, '\n', avail);
    std::size_t seg = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - start) : avail;
    if (!put(start, seg)) return false;
    chunk_pos += seg;
    if (!lf) return true;
    ++chunk_pos;
    ++line_ends.lf;
    return end_line();
  }

  // Lines end at CR LF, so far; another CR is a byte of its line.
  bool scan_crlf() {
    const char* start = chunk.get() + chunk_pos;
    std::size_t avail = chunk_end - chunk_pos;
    const void* lf = std::memchr(start, '\n', avail);
    if (!lf) {
      // A CR last in the chunk may begin the line's end.
      std::size_t seg = avail;
      if (start[seg - 1] == '\r') {
        held_cr_ = true;
        --seg;
      }
      chunk_pos = chunk_end;
      return put(start, seg);
    }
    std::size_t seg = static_cast<std::size_t>(static_cast<const char*>(lf) - start);
    chunk_pos += seg + 1;
    if (seg > 0 && start[seg - 1] == '\r') {
      ++line_ends.crlf;
      return put(start, seg - 1) && end_line();
    }
    // An LF alone: the file's lines end at LF after all.
    if (!put(start, seg) || !make_over(GUESS_LF)) return false;
    line_ends.lf = line_ends.crlf + 1;
    line_ends.crlf = 0;
    return end_line();
  }

  // No line end yet, or lines ending at CR so far: the line ends at the
  // first LF or CR.
  bool scan_either() {
    const char* start = chunk.get() + chunk_pos;
    std::size_t avail = chunk_end - chunk_pos;
    std::size_t seg = avail;
    if (const void* lf = std::memchr(start, '\n', avail))
      seg = static_cast<std::size_t>(static_cast<const char*>(lf) - start);
    if (const void* cr = std::memchr(start, '\r', seg))
      seg = static_cast<std::size_t>(static_cast<const char*>(cr) - start);
    if (!put(start, seg)) return false;
    chunk_pos += seg;
    if (chunk_pos == chunk_end) return true;  // the line goes on in the next chunk

    if (chunk[chunk_pos++] == '\n') {
      // An LF alone: the lines end at LF.
      if (guess_ == GUESS_CR && !make_over(GUESS_LF)) return false;
      guess_ = GUESS_LF;
      line_ends.cr = 0;
      line_ends.lf = 1;
      return end_line();
    }
    // A CR: one line end alone, or together with an LF right after it.
    if (chunk_pos == chunk_end) {
      ssize_t got = refill();
      if (got < 0) {
        status_ = read_error(errno);
        return false;
      }
    }
    if (chunk_pos < chunk_end && chunk[chunk_pos] == '\n') {
      ++chunk_pos;
      if (guess_ == GUESS_CR && !make_over(GUESS_CRLF)) return false;
      guess_ = GUESS_CRLF;
      line_ends.cr = 0;
      line_ends.crlf = 1;
      return end_line();
    }
    guess_ = GUESS_CR;
    ++line_ends.cr;
    return end_line();
  }

  LineRun& run_;
  const int64_t limit_;
  Guess guess_ = GUESS_NONE;
  long lines_ = 0;
  int64_t bytes_ = 0;     // of the lines made, each line end counting one
  int64_t pending_ = 0;   // bytes of the line being made
  bool held_cr_ = false;  // a CR not yet stored (see take_held_cr)
  bool last_unterminated_ = false;
  int status_ = FILE_NO_MEMORY;  // why a scan stopped
};

}  // namespace

int file_read_lines(LineRun& run, int64_t byte_limit, long& lines, int64_t& bytes) {
  lines = 0;
  bytes = 0;
  if (current_fd < 0 || writing) return FILE_EOF;
  if (open_size > 0) run.expect(static_cast<uint64_t>(open_size));
  LineReader reader(run, byte_limit);
  int status = reader.read();
  lines = reader.lines();
  bytes = reader.bytes();
  line_ends.kind = reader.kind();
  line_ends.last_unterminated = reader.last_unterminated();
  return status;
}

const char* file_line_text() { return file_line_buffer ? file_line_buffer : ""; }

const LineEnds& file_line_ends() { return line_ends; }

// ---- writing ----------------------------------------------------------------------

std::string line_end_for(bool crlf, bool cr_only) {
  if (!lterm.empty()) return lterm;
  if (crlf) return "\r\n";
  if (cr_only) return "\r";
  return "\n";
}

int file_open_write(std::string_view name, std::string_view mode, std::string_view line_end) {
  drop_stale_file();
  std::string path(name);
  // O_NONBLOCK: a FIFO without a reader must not hold the editor up. A FIFO
  // is only truncated by O_TRUNC if it is one: nothing to lose.
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | (mode == "a" ? O_APPEND : O_TRUNC);
  int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) {
    message("Cannot open file for writing: %s", std::strerror(errno));
    return FILE_ERROR;
  }
  struct stat st{};
  if (::fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
    ::close(fd);
    show_not_regular(name);
    return FILE_ERROR;
  }
  set_blocking(fd);
  if (!allocate_chunk()) {
    ::close(fd);
    message("Cannot open file for writing: %s", std::strerror(ENOMEM));
    return FILE_ERROR;
  }
  current_fd = fd;
  writing = true;
  write_line_end = line_end;
  return FILE_OK;
}

ReplaceStatus file_open_replacement(std::string_view target, std::string_view line_end) {
  drop_stale_file();
  std::string real;
  if (!resolve_target(target, real)) return REPLACE_IN_PLACE;  // missing: a plain write
  struct stat st{};
  if (::stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return REPLACE_IN_PLACE;

  remove_stale_temporaries(real);
  std::string name;
  int fd = -1;
  for (int n = 1; n <= MAX_TEMPORARY_TRIES && fd < 0; ++n) {
    name = temporary_file_name(real, static_cast<long>(::getpid()), n);
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) break;
    if (errno == EEXIST) continue;
    if (errno == EACCES || errno == EPERM || errno == EROFS) return REPLACE_IN_PLACE;
    message("Cannot open file for writing: %s", std::strerror(errno));
    return REPLACE_ERROR;
  }
  if (fd < 0) {
    message("Cannot open file for writing: %s", std::strerror(EEXIST));
    return REPLACE_ERROR;
  }
  // Owner and group first: changing them may clear set-id bits of the mode.
  if (file_calls.fchown(fd, st.st_uid, st.st_gid) != 0 || !allocate_chunk()) {
    file_calls.close(fd);
    ::unlink(name.c_str());
    return REPLACE_IN_PLACE;
  }
  current_fd = fd;
  writing = true;
  write_line_end = line_end;
  replacing = true;
  temp_name = name;
  replace_target = real;
  target_mode = st.st_mode & 07777;
  return REPLACE_OK;
}

const std::string& replacement_name() { return temp_name; }

std::string temporary_file_name(std::string_view target, long pid, int n) {
  std::string name = directory_part(target) + temporary_prefix(target) + std::to_string(pid);
  if (n > 1) name += "-" + std::to_string(n);
  return name;
}

int file_open_in_place(std::string_view target, int64_t new_size, std::string_view line_end) {
  drop_stale_file();
  std::string path(target);
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    message("Cannot open file for writing: %s", std::strerror(errno));
    return FILE_ERROR;
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    show_not_regular(target);
    return FILE_ERROR;
  }
  set_blocking(fd);
  auto fail = [&](const std::string& why) {
    file_calls.close(fd);
    message("%s (file unchanged)", why.c_str());
    return FILE_ERROR;
  };

  // First the room for the new text: when the disk is full nothing has
  // been touched yet. KEEP_SIZE reserves without growing the file, so that
  // a kill right after this leaves the file exactly as it was.
  if (new_size > 0) {
    int status;
    do status = file_calls.fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(new_size));
    while (status != 0 && errno == EINTR);
    if (status != 0) {
      int error = errno;
      // A partial reservation past the end would only waste space.
      if (new_size > st.st_size) file_calls.ftruncate(fd, st.st_size);
      return fail(reason_text("Cannot reserve space", error));
    }
  }
  if (!allocate_chunk()) return fail(reason_text("Cannot open file for writing", ENOMEM));

  // Then a copy of the old text where only this user can read it, synced,
  // so that the old text survives whatever happens to the file from here.
  std::string reason;
  std::string copy_name;
  int copy_fd = create_state_file(kept_copy_file_name(path), copy_name, reason);
  if (copy_fd < 0) {
    chunk.reset();
    return fail("Cannot keep the old text in " + reason);
  }
  old_size = st.st_size;
  if (int error = copy_old_text(fd, copy_fd, chunk.get())) {
    ::close(copy_fd);
    ::unlink(copy_name.c_str());
    chunk.reset();
    old_size = 0;
    return fail("Cannot keep the old text in " + copy_name + ": " + std::strerror(error));
  }
  if (::lseek(fd, 0, SEEK_SET) != 0) {
    int error = errno;
    ::close(copy_fd);
    ::unlink(copy_name.c_str());
    chunk.reset();
    return fail(reason_text("Cannot open file for writing", error));
  }
  current_fd = fd;
  writing = true;
  write_line_end = line_end;
  overwriting = true;
  kept_fd = copy_fd;
  kept_name = copy_name;
  bytes_written = 0;
  return FILE_OK;
}

const std::string& kept_copy_name() { return kept_name; }

int file_commit_in_place() {
  if (current_fd < 0 || !overwriting) return write_failed(EBADF);
  if (!flush_out()) {
    abandon_in_place(reason_text("Write I/O error", write_errno));
    return FILE_ERROR;
  }
  // The new text may be shorter than the old: cut what is left of the old.
  if (file_calls.ftruncate(current_fd, static_cast<off_t>(bytes_written)) != 0 ||
      file_calls.fsync(current_fd) != 0) {
    abandon_in_place(reason_text("Write I/O error", errno));
    return FILE_ERROR;
  }
  // The new text is on disk: the kept copy is no longer needed.
  drop_kept_copy();
  int fd = current_fd;
  reset_state();
  if (file_calls.close(fd) != 0) {
    message("Error closing file: %s", std::strerror(errno));
    return FILE_ERROR;
  }
  return FILE_OK;
}

int file_put_line(std::string_view text, bool terminate) {
  if (current_fd < 0 || !writing) return write_failed(EBADF);
  bool ok = crypt_active ? put_enciphered(text) : put_bytes(text.data(), text.size());
  if (ok && terminate) ok = put_bytes(write_line_end.data(), write_line_end.size());
  return ok ? FILE_OK : write_failed(write_errno);
}

int file_close() {
  release_spare_arenas();
  if (current_fd < 0) {
    release_line_buffer();
    return FILE_OK;
  }
  if (replacing) {  // never committed: the target keeps its text
    abandon_replacement();
    return FILE_OK;
  }
  if (overwriting) {  // never committed: the old text goes back
    abandon_in_place(std::string(last_message));
    return FILE_ERROR;
  }
  int status = FILE_OK;
  if (writing && !flush_out()) status = write_failed(write_errno);
  if (file_calls.close(current_fd) != 0 && status == FILE_OK) {
    message("Error closing file: %s", std::strerror(errno));
    status = FILE_ERROR;
  }
  reset_state();
  return status;
}

int file_commit_replacement() {
  if (current_fd < 0 || !replacing) return write_failed(EBADF);
  auto fail = [](const char* what, int error) {
    message(what, std::strerror(error));
    abandon_replacement();
    return FILE_ERROR;
  };
  if (!flush_out()) return fail("Write I/O error: %s", write_errno);
  if (file_calls.fchmod(current_fd, target_mode) != 0) return fail("Cannot set file mode: %s", errno);
  if (file_calls.fsync(current_fd) != 0) return fail("Write I/O error: %s", errno);
  int fd = current_fd;
  current_fd = -1;  // closed below whatever the outcome
  if (file_calls.close(fd) != 0) return fail("Error closing file: %s", errno);
  if (file_calls.rename(temp_name.c_str(), replace_target.c_str()) != 0)
    return fail("Cannot replace file: %s", errno);
  sync_directory_of(replace_target);
  reset_state();
  return FILE_OK;
}

bool file_exists(std::string_view name) {
  std::string path(name);
  // O_NONBLOCK: a FIFO without a writer must not hold the editor up.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}
