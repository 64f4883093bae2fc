// The private state directory: found from the environment, made with mode
// 0700 on first use, and files in it made with mode 0600.
#include "files/state_directory.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::string_view PROGRAM_DIRECTORY = "tavik";
// Tries at most this many numbered names before giving up.
constexpr int MAX_NAME_TRIES = 1000;

std::string home_directory() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
  return "";
}

std::string because(const std::string& path, int error) { return path + ": " + std::strerror(error); }

// Makes every missing directory of path, each mode 0700. false with reason set.
bool make_directories(const std::string& path, std::string& reason) {
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string part = path.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0) {
      // An existing directory may refuse mkdir with another reason than
      // EEXIST (a read-only file system); what exists must be a directory.
      int error = errno;
      struct stat st{};
      bool exists = ::stat(part.c_str(), &st) == 0;
      if (!exists || !S_ISDIR(st.st_mode)) {
        reason = because(part, exists ? ENOTDIR : error);
        return false;
      }
    }
    if (slash == std::string::npos) return true;
  }
}

// The candidate name for try number n (1 is the name itself).
std::string numbered(std::string_view name, int n) {
  std::string result(name);
  for (char& c : result)
    if (c == '/') c = '%';
  if (n > 1) {
    std::size_t dot = result.rfind('.');
    if (dot == std::string::npos || dot == 0) dot = result.size();
    result.insert(dot, "-" + std::to_string(n));
  }
  if (result.size() > NAME_MAX) result.erase(0, result.size() - NAME_MAX);
  return result;
}

}  // namespace

std::string state_directory_path() {
  const char* state = std::getenv("XDG_STATE_HOME");
  std::string base;
  if (state && state[0] == '/') {
    base = state;
  } else {
    std::string home = home_directory();
    if (home.empty()) return "";
    base = home + "/.local/state";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  if (base != "/") base += '/';
  base += PROGRAM_DIRECTORY;
  return base;
}

std::string open_state_directory(std::string& reason) {
  std::string path = state_directory_path();
  if (path.empty()) {
    reason = "~/.local/state: no home directory is known";
    return "";
  }
  if (!make_directories(path, reason)) return "";
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) {
    reason = because(path, errno);
    return "";
  }
  if (!S_ISDIR(st.st_mode)) {
    reason = because(path, ENOTDIR);
    return "";
  }
  // Copies of the user's files must not be readable by others: a directory
  // of someone else's is not used, and one that others may enter is closed.
  if (st.st_uid != ::geteuid()) {
    reason = path + ": it belongs to another user";
    return "";
  }
  if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) {
    reason = because(path, errno);
    return "";
  }
  return path;
}

int create_state_file(std::string_view name, std::string& path, std::string& reason) {
  std::string dir = open_state_directory(reason);
  if (dir.empty()) return -1;
  for (int n = 1; n <= MAX_NAME_TRIES; ++n) {
    std::string candidate = dir + "/" + numbered(name, n);
    int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::fchmod(fd, 0600);  // whatever the umask left
      path = candidate;
      return fd;
    }
    if (errno != EEXIST) {
      reason = because(candidate, errno);
      return -1;
    }
  }
  reason = because(dir + "/" + numbered(name, 1), EEXIST);
  return -1;
}

void sync_state_directory() {
  std::string path = state_directory_path();
  if (path.empty()) return;
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}
