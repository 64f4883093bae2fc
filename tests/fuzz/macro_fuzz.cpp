// Fuzz target: any text run as a command file (macro_input.h) never
// crashes, never overflows, always ends and leaves the editor whole.
//
// The commands an input runs may name any file. The process therefore
// fences itself first (Linux Landlock): it may write files only beneath the
// directory it was started in (where the fuzzer keeps what it finds), and
// read files anywhere but in /dev, /run and /sys, and in /proc only its own
// entry (which the leak checker reads): no device, terminal or fifo. The
// editor runs in restricted mode with a scratch directory beneath the
// working directory as HOME and as the only element of PATH; the input's
// own budget caps what files it reads. Without the fence the target refuses
// to run. Seeds: corpus/macro/.
#include <dirent.h>
#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "macro_input.h"

namespace {

constexpr unsigned long long READ_ACCESS = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
constexpr unsigned long long WRITE_ACCESS =
    LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR | LANDLOCK_ACCESS_FS_REMOVE_FILE |
    LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
    LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK |
    LANDLOCK_ACCESS_FS_MAKE_SYM;

bool allow(int fence, const std::string& path, unsigned long long access) {
  landlock_path_beneath_attr beneath{};
  beneath.parent_fd = open(path.c_str(), O_PATH | O_CLOEXEC);
  if (beneath.parent_fd < 0) return true;  // a tree that is not there needs no rule
  struct stat st{};
  if (fstat(beneath.parent_fd, &st) == 0 && !S_ISDIR(st.st_mode)) {
    // A file at the top: only its own kind of access applies to it.
    access &= LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_WRITE_FILE;
    if (!S_ISREG(st.st_mode)) access = 0;
  }
  beneath.allowed_access = access;
  if (access == 0) {
    close(beneath.parent_fd);
    return true;
  }
  bool ok = syscall(SYS_landlock_add_rule, fence, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0) == 0;
  close(beneath.parent_fd);
  return ok;
}

// Reading the directories at the top of the file system, all but the ones
// that hold devices, fifos and the kernel's files.
bool allow_reading(int fence) {
  DIR* root = opendir("/");
  if (!root) return false;
  bool ok = true;
  while (dirent* e = readdir(root)) {
    std::string_view name = e->d_name;
    if (name == "." || name == ".." || name == "dev" || name == "run" || name == "sys" || name == "proc")
      continue;
    ok = ok && allow(fence, "/" + std::string(name), READ_ACCESS);
  }
  closedir(root);
  return ok && allow(fence, "/proc/" + std::to_string(getpid()), READ_ACCESS);
}

bool fence_into(const std::string& home) {
  if (syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) < 1) return false;
  landlock_ruleset_attr ruleset{};
  ruleset.handled_access_fs = READ_ACCESS | WRITE_ACCESS;
  int fence = static_cast<int>(syscall(SYS_landlock_create_ruleset, &ruleset, sizeof ruleset, 0));
  if (fence < 0) return false;
  bool up = allow(fence, home, READ_ACCESS | WRITE_ACCESS) && allow_reading(fence) &&
            prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && syscall(SYS_landlock_restrict_self, fence, 0) == 0;
  close(fence);
  return up;
}

[[noreturn]] void give_up(const char* what) {
  std::perror(what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char* start = getcwd(nullptr, 0);
  if (!start) give_up("macro fuzz: working directory");
  if (!fence_into(start)) {
    std::fprintf(stderr, "macro fuzz: cannot fence file access into %s; not running unfenced\n", start);
    std::abort();
  }
  std::free(start);
  char pattern[] = "macro-fuzz-scratch-XXXXXX";
  if (!mkdtemp(pattern)) give_up("macro fuzz: scratch directory");
  char* dir = realpath(pattern, nullptr);
  if (!dir || setenv("HOME", dir, 1) != 0 || setenv("PATH", dir, 1) != 0)
    give_up("macro fuzz: scratch directory");
  std::free(dir);
  macro_input::silence_terminal();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const char* fault = run_macro_input(text)) {
    std::fprintf(stderr, "fuzz finding: %s\n", fault);
    std::abort();
  }
  return 0;
}
