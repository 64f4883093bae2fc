// Fuzz target: any text run as a command file (macro_input.h) never
// crashes, never overflows, always ends and leaves the editor whole.
//
// The commands an input runs may name any file. The process therefore
// fences itself first (Linux Landlock): it may write files only beneath the
// directory it was started in (where the fuzzer keeps its corpus and
// findings), and read files only there, in the system's /usr and /lib trees
// and in /proc (which the leak checker reads) - never devices or fifos. The
// editor runs in restricted mode with a scratch directory beneath it as HOME
// and as the only element of PATH. Without the fence the target refuses to
// run. Seeds: corpus/macro/.
#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "macro_input.h"

namespace {

constexpr unsigned long long READ_ACCESS = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
constexpr unsigned long long WRITE_ACCESS =
    LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR | LANDLOCK_ACCESS_FS_REMOVE_FILE |
    LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
    LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK |
    LANDLOCK_ACCESS_FS_MAKE_SYM;

bool allow(int fence, const char* path, unsigned long long access) {
  landlock_path_beneath_attr beneath{};
  beneath.allowed_access = access;
  beneath.parent_fd = open(path, O_PATH | O_CLOEXEC);
  if (beneath.parent_fd < 0) return true;  // a tree that is not there needs no rule
  bool ok = syscall(SYS_landlock_add_rule, fence, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0) == 0;
  close(beneath.parent_fd);
  return ok;
}

// Reading and writing beneath home, reading beneath the system trees.
bool fence_into(const std::string& home) {
  if (syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) < 1) return false;
  landlock_ruleset_attr ruleset{};
  ruleset.handled_access_fs = READ_ACCESS | WRITE_ACCESS;
  int fence = static_cast<int>(syscall(SYS_landlock_create_ruleset, &ruleset, sizeof ruleset, 0));
  if (fence < 0) return false;
  bool up = allow(fence, home.c_str(), READ_ACCESS | WRITE_ACCESS);
  for (const char* tree : {"/usr", "/lib", "/lib64", "/proc"}) up = up && allow(fence, tree, READ_ACCESS);
  up = up && prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && syscall(SYS_landlock_restrict_self, fence, 0) == 0;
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
