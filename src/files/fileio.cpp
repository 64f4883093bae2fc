// The file I/O layer: one file at a time, read line by line into a shared
// line buffer and written line by line, on raw descriptors with buffers of
// our own so that read errors, write errors and the end of the file are told
// apart exactly.
#include "files/fileio.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <random>

#include "core/editor.h"
#include "display/message.h"
#include "files/crypt.h"
#include "text/line.h"

int ssave = TRUE;

const FileSystemCalls real_file_calls = {
    .read = ::read,
    .write = ::write,
    .fsync = ::fsync,
    .close = ::close,
    .fchown = ::fchown,
    .fchmod = ::fchmod,
    .rename = ::rename,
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

// A safe save in progress.
bool replacing = false;
std::string temp_name;
std::string replace_target;  // the file the new one replaces (links resolved)
mode_t target_mode = 0;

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
  replacing = false;
  temp_name.clear();
  replace_target.clear();
  release_line_buffer();
}

// Closes a descriptor left open by an earlier read or write that was never
// closed, so that a new open never leaks one.
void drop_stale_file() {
  if (current_fd < 0) return;
  file_calls.close(current_fd);
  if (replacing) ::unlink(temp_name.c_str());
  reset_state();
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

// Writes all of data, repeating short and interrupted writes. false with
// write_errno set on a failure.
bool write_all(const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t done = file_calls.write(current_fd, data, size);
    if (done < 0) {
      if (errno == EINTR) continue;
      write_errno = errno;
      return false;
    }
    if (done == 0) {  // no progress and no reason: treat as a full device
      write_errno = ENOSPC;
      return false;
    }
    data += done;
    size -= static_cast<std::size_t>(done);
  }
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

// A name beside the target that nobody can guess: the first character of the
// target's last component followed by a random number.
std::string temporary_name(const std::string& target) {
  std::size_t slash = target.rfind('/');
  std::string name = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::size_t first = slash == std::string::npos ? 0 : slash + 1;
  name += first < target.size() ? target[first] : '_';
  uint64_t value = 0;
  if (getentropy(&value, sizeof value) != 0) {
    std::random_device device;
    value = (static_cast<uint64_t>(device()) << 32) ^ device();
  }
  name += std::to_string(value);
  return name;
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

}  // namespace

// ---- reading ----------------------------------------------------------------------

int file_open_read(std::string_view name) {
  drop_stale_file();
  std::string path(name);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    open_errno = errno;
    return FILE_NOT_FOUND;
  }
  struct stat st{};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    open_errno = EISDIR;
    return FILE_NOT_FOUND;
  }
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

int file_read_lines(LineRun& run, int64_t byte_limit, long& lines, int64_t& bytes) {
  lines = 0;
  bytes = 0;
  if (current_fd < 0 || writing) return FILE_EOF;
  if (open_size > 0) run.expect(static_cast<uint64_t>(open_size));
  for (;;) {
    int64_t count = 0;
    bool over = false;
    int status = scan_line(
        [&](const char* piece, std::size_t size) {
          if (bytes + count + static_cast<int64_t>(size) + 1 > byte_limit) {
            over = true;
            return false;
          }
          if (!crypt_active) return run.append(piece, size);
          // Deciphered on the way in: the cipher runs on from piece to piece.
          char scratch[256];
          for (std::size_t done = 0; done < size;) {
            std::size_t n = std::min(size - done, sizeof scratch);
            std::memcpy(scratch, piece + done, n);
            crypt_text(scratch, n);
            if (!run.append(scratch, n)) return false;
            done += n;
          }
          return true;
        },
        count);
    if (status == FILE_OK && bytes + count + 1 > byte_limit) over = true;
    if (over) return FILE_NO_MEMORY;
    if (status != FILE_OK) return status;
    if (!run.end_line()) return FILE_NO_MEMORY;
    ++lines;
    bytes += count + 1;
  }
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
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == "a" ? O_APPEND : O_TRUNC);
  int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) {
    message("Cannot open file for writing: %s", std::strerror(errno));
    return FILE_ERROR;
  }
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

  std::string name;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    name = temporary_name(real);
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
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}
