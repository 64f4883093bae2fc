// The search path of the help file, start-up and command files, and the
// help command.
#include "commands/window_commands.h"
#include "core/support_files.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "core/editor.h"
#include "display/display.h"
#include "display/message.h"
#include "files/file_commands.h"
#include "files/fileio.h"
#include "text/buffer.h"
#include "text/window.h"

namespace {

constexpr std::string_view HELP_FILE = "tavik.hlp";

std::string in_directory(std::string_view dir, std::string_view name) {
  std::string path(dir);
  if (path.empty()) return std::string(name);
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

// Where the editor's own files are, seen from the program: beside it (a
// build tree), and in share/tavik/ beside its bin/ (wherever it was
// installed or unpacked). The directory the build was told to install into
// stands in when the program cannot be found.
std::vector<std::string> program_directories() {
  char path[4096];
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {TAVIK_DATA_DIR};
  std::string program(path, static_cast<std::size_t>(n));
  std::string dir = program.substr(0, program.rfind('/') + 1);
  return {dir, dir + "../share/tavik/"};
}

}  // namespace

std::string find_support_file(std::string_view name, bool use_home) {
  auto readable = [](const std::string& path) { return file_exists(path) ? path : std::string(); };
  if (name.find_first_of("/:\\") != std::string_view::npos) return readable(std::string(name));
  if (const char* home = std::getenv("HOME"); use_home && home) {
    if (std::string found = readable(in_directory(home, name)); !found.empty()) return found;
  }
  if (std::string found = readable(std::string(name)); !found.empty()) return found;
  if (const char* path = std::getenv("PATH")) {
    std::string_view rest = path;
    for (;;) {
      std::size_t colon = rest.find(':');
      if (std::string found = readable(in_directory(rest.substr(0, colon), name)); !found.empty())
        return found;
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  for (std::string_view dir : {"/usr/local/", "/usr/lib/"})
    if (std::string found = readable(in_directory(dir, name)); !found.empty()) return found;
  for (const std::string& dir : program_directories())
    if (std::string found = readable(in_directory(dir, name)); !found.empty()) return found;
  return readable(std::string(name));
}

int help(int, int) {
  Buffer* b = find_buffer(HELP_FILE, false, 0);
  std::string path;
  if (!b) {
    path = find_support_file(HELP_FILE, false);
    if (path.empty()) {
      message("[Help file is not online]");
      return FALSE;
    }
  }
  if (split_current_window(FALSE, 1) != TRUE) return FALSE;
  if (b) {
    if (switch_to_buffer(b) != TRUE) return FALSE;
  } else if (find_file_buffer(path, false, &b) != TRUE) {
    return FALSE;
  }
  // The help buffer, whatever the hooks made current.
  b->modes |= MD_VIEW;
  b->buffer_flags |= BF_INVISIBLE;
  mark_mode_lines();
  return TRUE;
}
