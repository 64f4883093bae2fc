// Command files: reading one into a buffer and running it, the start-up
// files, and execute-file.
#include "macro/command_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "core/editor.h"
#include "core/prompt.h"
#include "core/support_files.h"
#include "display/message.h"
#include "files/fileio.h"
#include "files/names.h"
#include "macro/command_line.h"
#include "macro/procedures.h"
#include "text/buffer.h"
#include "text/line.h"

namespace {

constexpr std::string_view DEFAULT_STARTUP_FILE = ".tavikrc";
constexpr std::size_t STARTUP_NAME_MAX = 127;
constexpr std::size_t EXECUTE_FILE_REPLY = 127;  // characters: 126

// A name with a directory part is taken as it stands, never searched for.
bool names_a_path(std::string_view name) { return name.find_first_of("/:\\") != std::string_view::npos; }

// Appends the lines of the file at path to b. FALSE with the reason shown
// when it cannot be opened or read.
int read_lines_into(Buffer* b, std::string_view path) {
  if (file_open_read(path) != FILE_OK) {
    message("Cannot read file: %s", std::string(path).c_str());
    return FALSE;
  }
  int status = TRUE;
  for (;;) {
    int32_t length = 0;
    int got = file_get_line(length);
    if (got == FILE_EOF) break;
    if (got != FILE_OK || append_line(b, std::string_view(file_line_text(), static_cast<std::size_t>(length))) != TRUE) {
      status = FALSE;
      break;
    }
  }
  file_close();
  return status;
}

// The directory as the system resolves it (links followed); empty when it
// cannot be resolved.
std::string resolved(const std::string& dir) {
  char path[PATH_MAX];
  return ::realpath(dir.c_str(), path) ? std::string(path) : std::string();
}

// The directory that holds the file at path.
std::string directory_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool in_current_directory(const std::string& path) {
  std::string dir = resolved(directory_of(path));
  return !dir.empty() && dir == resolved(".");
}

// A file others could have planted or changed: not the user's (nor
// root's), or writable by its group or by everyone.
bool untrusted(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return true;
  if (st.st_uid != ::getuid() && st.st_uid != 0) return true;
  return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// The path under which the search finds name in the home directory (the
// first place it looks), or empty without HOME.
std::string home_candidate(std::string_view name) {
  const char* home = std::getenv("HOME");
  if (!home || names_a_path(name)) return {};
  std::string path = home;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

// In restricted mode a command file runs only from where a start-up file
// could: named by a bare name (a path names any file at all) and found
// along the search in the home directory, or else neither in the current
// directory (which may be anyone's) nor open to others.
bool refused_in_restricted_mode(std::string_view searched, const std::string& path) {
  if (!restricted_mode || path == home_candidate(searched)) return false;
  return in_current_directory(path) || untrusted(path);
}

}  // namespace

int run_file(std::string_view path) {
  std::string name = make_buffer_name(path);
  make_unique_name(name);
  Buffer* b = find_buffer(name, true, 0);
  if (!b) return FALSE;
  int status = read_lines_into(b, path);
  b->modes = MD_VIEW;
  if (status != TRUE) return status;
  status = run_buffer(b);
  if (status != TRUE) return status;
  // The run may have deleted the buffer itself or left it on show.
  for (Buffer* live = buffer_list; live; live = live->chain) {
    if (live != b) continue;
    if (b->display_count == 0) kill_buffer(b);
    break;
  }
  return TRUE;
}

int run_startup_file(std::string_view name) {
  std::string file(name.empty() ? DEFAULT_STARTUP_FILE : name.substr(0, STARTUP_NAME_MAX));
  if (file.find('.') == std::string::npos) file += ".cmd";
  std::string path = find_support_file(file, true);
  if (path.empty()) return TRUE;
  bool searched = !names_a_path(file);
  if (searched && path != home_candidate(file)) {
    if (restricted_mode && in_current_directory(path)) {
      message("[Start-up file %s not run in restricted mode]", path.c_str());
      return TRUE;
    }
    if (untrusted(path)) {
      message("[Start-up file %s not run: it is not yours or others may write to it]", path.c_str());
      return TRUE;
    }
  }
  return run_file(path);
}

int execute_file(int, int n) {
  std::string name;
  int status = read_reply("File to execute: ", name, static_cast<int>(EXECUTE_FILE_REPLY));
  if (status != TRUE) return status;
  if (restricted_mode && names_a_path(name)) return refuse_restricted();
  std::string searched = name;
  std::string path = find_support_file(searched, true);
  if (path.empty() && name.find('.') == std::string::npos) {
    searched = name + ".cmd";
    path = find_support_file(searched, true);
  }
  if (path.empty()) {
    if (!running_command_line) message("%%No such file as %s", name.c_str());
    return FALSE;
  }
  if (refused_in_restricted_mode(searched, path)) return refuse_restricted();
  for (int i = 0; i < n && status == TRUE; ++i) status = run_file(path);
  return status;
}
