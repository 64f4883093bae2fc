// File locks: lock files in an "_xlk" directory beside the edited file,
// taken before a file is read for editing and released when the editor ends.
#include "files/lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/editor.h"
#include "core/prompt.h"
#include "display/display.h"
#include "display/message.h"
#include "display/terminal.h"

namespace {

constexpr std::string_view LOCK_DIR_NAME = "_xlk";
constexpr std::string_view LOCK_ERROR = "LOCK ERROR -- ";
constexpr std::size_t LOCK_LINE_MAX = 128;    // bytes of each line of a lock file read
constexpr std::size_t LOCK_FILE_MAX = 4096;   // bytes of a lock file read at most
constexpr int TAKE_ATTEMPTS = 4;              // stale locks removed in a row at most

// One lock this process holds. The paths are plain C strings of their own
// so that the fatal-signal routine can remove them without touching
// anything that might be half changed.
struct HeldLock {
  char* lock_path;
  char* lock_dir;
};
std::array<HeldLock, LOCK_TABLE_SIZE> held{};
volatile std::sig_atomic_t held_count = 0;
std::vector<std::string> held_names;  // the file names, as given to lock_file

std::string failure_message;  // of the last lock_file that returned FALSE
std::string release_failure;  // of the last failed release
bool cleanup_installed = false;

// ---- where a lock lives -----------------------------------------------------

struct LockPlace {
  std::string dir;        // the file's directory part
  std::string lock_dir;   // dir/_xlk
  std::string lock_path;  // dir/_xlk/name
  bool has_name = false;  // the file name has a last component
};

LockPlace place_of(std::string_view file_name) {
  LockPlace p;
  std::size_t slash = file_name.rfind('/');
  std::string_view name = slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
  std::string_view dir = slash == std::string_view::npos ? std::string_view(".")
                         : slash == 0                    ? std::string_view("/")
                                                         : file_name.substr(0, slash);
  p.dir.append(dir);
  p.lock_dir.append(dir);
  if (dir != "/") p.lock_dir.push_back('/');
  p.lock_dir.append(LOCK_DIR_NAME);
  p.lock_path.append(p.lock_dir).append("/").append(name);
  p.has_name = !name.empty();
  return p;
}

// ---- what a lock file says ----------------------------------------------------

struct LockHolder {
  bool complete = false;  // all four lines are there
  long pid = 0;           // 0 when line 1 is not a plain decimal number
  std::string user, host, time;

  std::string description() const { return user + "@" + host + " at " + time; }
};

// A process id: blanks and tabs, an optional sign, decimal digits, nothing
// after them. 0 when the text is anything else or out of range.
long parse_pid(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i == text.size()) return 0;
  long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    if (value > (INT_MAX - (text[i] - '0')) / 10) return 0;
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

// The lines of a lock file: each cut at LOCK_LINE_MAX bytes, with trailing
// line ends, blanks and tabs removed.
LockHolder parse_lock(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty() && lines.size() < 4) {
    std::size_t end = text.find('\n');
    bool ended = end != std::string_view::npos;
    std::string_view line = text.substr(0, ended ? end : text.size());
    text.remove_prefix(ended ? end + 1 : text.size());
    line = line.substr(0, LOCK_LINE_MAX);
    while (!line.empty() && std::strchr("\r\n \t", line.back())) line.remove_suffix(1);
    lines.emplace_back(line);
  }
  LockHolder h;
  h.complete = lines.size() == 4;
  lines.resize(4);
  h.pid = parse_pid(lines[0]);
  h.user = lines[1];
  h.host = lines[2];
  h.time = lines[3];
  return h;
}

std::string lock_contents() {
  const char* user = std::getenv("USER");
  std::string text = std::to_string(static_cast<unsigned>(getpid()));
  text.append("\n").append(user ? user : "<unknown>");
  text.append("\n").append(lock_host_name()).append("\n").append(current_time()).append("\n");
  return text;
}

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t done = ::write(fd, text.data(), text.size());
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(done));
  }
  return true;
}

// ---- taking a lock ------------------------------------------------------------

enum class Take { TAKEN, OURS, HELD, ERROR };

struct TakeResult {
  Take kind = Take::ERROR;
  std::string text;  // the error (for ERROR) or the holder (for HELD)
  int error = 0;     // errno of an ERROR
};

TakeResult lock_error(std::string_view what, int error) {
  return {Take::ERROR, std::string(LOCK_ERROR) + std::string(what), error};
}

enum class Read { OK, GONE, FAILED };

// Reads the lock file at path into holder. GONE when it went away in the
// meantime; FAILED (errno in error) when it cannot be read or is no
// regular file.
Read read_lock(const std::string& path, LockHolder& holder, int& error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return error == ENOENT ? Read::GONE : Read::FAILED;
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = EINVAL;
    return Read::FAILED;
  }
  std::string text(LOCK_FILE_MAX, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      ::close(fd);
      return Read::FAILED;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  text.resize(got);
  holder = parse_lock(text);
  return Read::OK;
}

// A lock of a process of this host that no longer runs. Only a lock read
// whole with a real process id counts: a lock file another editor is still
// writing, or one that names process 0 or a process group, never does.
bool is_stale(const LockHolder& h) {
  if (!h.complete || h.pid <= 0 || h.host != lock_host_name()) return false;
  return ::kill(static_cast<pid_t>(h.pid), 0) != 0 && errno == ESRCH;
}

bool ours(const LockHolder& h) {
  return h.complete && h.pid == static_cast<long>(getpid()) && h.host == lock_host_name();
}

TakeResult take_lock(const LockPlace& p) {
  struct stat st{};
  if (::stat(p.dir.c_str(), &st) != 0) return lock_error("Path not found", errno);
  if (!S_ISDIR(st.st_mode) || !p.has_name) return lock_error("Illegal Path", ENOTDIR);
  if (::mkdir(p.lock_dir.c_str(), 0777) != 0 && errno != EEXIST) {
    int e = errno;
    if (e == ENOENT) return lock_error("No such file or directory", e);
    if (e == EACCES) return lock_error("Permission Denied", e);
    return lock_error("", e);
  }
  LockHolder holder;
  for (int attempt = 0; attempt < TAKE_ATTEMPTS; ++attempt) {
    int fd = ::open(p.lock_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      bool written = write_all(fd, lock_contents());
      int e = errno;
      if (::close(fd) != 0 && written) {
        written = false;
        e = errno;
      }
      if (written) return {Take::TAKEN, {}, 0};
      ::unlink(p.lock_path.c_str());
      return lock_error("Can not write lock file", e);
    }
    if (errno != EEXIST) return lock_error("Can not open lock file", errno);
    int error = 0;
    Read read = read_lock(p.lock_path, holder, error);
    if (read == Read::GONE) continue;  // removed meanwhile: create it again
    if (read == Read::FAILED) return lock_error("Can not read lock file", error);
    if (ours(holder)) return {Take::OURS, {}, 0};
    if (!is_stale(holder) || ::unlink(p.lock_path.c_str()) != 0) break;
  }
  return {Take::HELD, holder.description(), 0};
}

// ---- releasing ----------------------------------------------------------------

// Removes the remaining lock files with only calls that are safe in a signal
// routine; a failure can no longer be reported.
void remove_locks_quietly() {
  for (int i = held_count - 1; i >= 0; --i) {
    ::unlink(held[i].lock_path);
    ::rmdir(held[i].lock_dir);
  }
}

void release_at_exit() {
  remove_locks_quietly();
  held_count = 0;
}

void install_cleanup() {
  if (cleanup_installed) return;
  cleanup_installed = true;
  fatal_signal_cleanup = remove_locks_quietly;
  std::atexit(release_at_exit);
}

// Shows text, " - " and the system's text for error; returns what it showed.
std::string report_lock_error(std::string_view text, int error) {
  const char* reason = error ? std::strerror(error) : nullptr;
  std::string shown(text);
  shown += " - ";
  shown += reason && *reason ? reason : "[can not get system error message]";
  message("%s", shown.c_str());
  update_display(false);
  return shown;
}

bool remember(std::string_view file_name, const LockPlace& p) {
  HeldLock entry{strdup(p.lock_path.c_str()), strdup(p.lock_dir.c_str())};
  if (!entry.lock_path || !entry.lock_dir) {
    std::free(entry.lock_path);
    std::free(entry.lock_dir);
    return false;
  }
  try {
    held_names.emplace_back(file_name);
  } catch (const std::bad_alloc&) {
    std::free(entry.lock_path);
    std::free(entry.lock_dir);
    return false;
  }
  install_cleanup();
  // The entry is complete before the count covers it.
  held[held_count] = entry;
  held_count = held_count + 1;
  return true;
}

int fail(std::string_view text, int error) {
  failure_message = report_lock_error(text, error);
  return FALSE;
}

int fail_plainly(const char* text) {
  message("%s", text);
  failure_message = text;
  return FALSE;
}

}  // namespace

std::string lock_file_path(std::string_view file_name) { return place_of(file_name).lock_path; }

std::string lock_dir_path(std::string_view file_name) { return place_of(file_name).lock_dir; }

std::string lock_host_name() {
  if (const char* host = std::getenv("HOST"); host && *host) return host;
  char name[257] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

int locks_held() { return held_count; }

int lock_file(std::string_view file_name) {
  failure_message.clear();
  for (const std::string& name : held_names)
    if (name == file_name) return TRUE;
  if (held_count >= LOCK_TABLE_SIZE) return fail_plainly("LOCK ERROR: Lock table full");
  LockPlace p = place_of(file_name);
  TakeResult r = take_lock(p);
  switch (r.kind) {
    case Take::TAKEN:
      if (remember(file_name, p)) return TRUE;
      ::unlink(p.lock_path.c_str());
      ::rmdir(p.lock_dir.c_str());
      return fail_plainly("Cannot lock, out of memory");
    case Take::OURS:
      return TRUE;
    case Take::ERROR:
      return fail(r.text, r.error);
    case Take::HELD:
      break;
  }
  int answer = ask_yes_no("File in use by " + r.text + ", overide?");
  return answer == TRUE ? TRUE : ABORT;
}

void show_lock_failure() {
  if (!failure_message.empty()) message("%s", failure_message.c_str());
}

int unlock_all() {
  int status = TRUE;
  release_failure.clear();
  while (held_count > 0) {
    HeldLock entry = held[held_count - 1];
    held_count = held_count - 1;
    if (::unlink(entry.lock_path) != 0) {
      release_failure = report_lock_error("could not remove lock file", errno);
      status = FALSE;
    } else {
      ::rmdir(entry.lock_dir);  // only goes when no other lock is left in it
    }
    std::free(entry.lock_path);
    std::free(entry.lock_dir);
  }
  held_names.clear();
  return status;
}

const std::string& lock_release_failure() { return release_failure; }
