// What the fuzz targets share (fuzz_support.h).
#include "fuzz_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#if __has_include(<linux/landlock.h>)
#include <linux/landlock.h>
#endif

#include "commands/kill_commands.h"
#include "commands/motion.h"
#include "core/editor.h"
#include "core/input.h"
#include "core/keys.h"
#include "core/prompt.h"
#include "display/display.h"
#include "display/message.h"
#include "files/file_commands.h"
#include "files/fileio.h"
#include "macro/command_line.h"
#include "macro/procedures.h"
#include "macro/variables.h"
#include "text/buffer.h"
#include "text/kill.h"
#include "text/window.h"
#include "settings_snapshot.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view SCRATCH_PREFIX = "scratch files \u00e9t\u00e9 ";

// Scratch directories of fuzzer processes that are gone (a time-out or a
// crash ends a process without its exit handlers).
void remove_stale_scratch(const fs::path& where) {
  std::error_code ignored;
  for (const fs::directory_entry& entry : fs::directory_iterator(where, ignored)) {
    std::string name = entry.path().filename().string();
    if (name.rfind(SCRATCH_PREFIX, 0) != 0) continue;
    pid_t pid = static_cast<pid_t>(std::atol(name.c_str() + SCRATCH_PREFIX.size()));
    if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), ignored);
  }
}

}  // namespace

const std::string& scratch_dir() {
  // Never destroyed: the exit handler below still needs it.
  static const std::string& dir = *new std::string([] {
    remove_stale_scratch(fs::current_path());
    fs::path path = fs::current_path() / (std::string(SCRATCH_PREFIX) + std::to_string(getpid()));
    fs::remove_all(path);
    fs::create_directories(path);
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(scratch_dir(), ignored);
    });
    return path.string();
  }());
  return dir;
}

void home_in_scratch() {
  setenv("HOME", scratch_dir().c_str(), 1);
  setenv("PATH", scratch_dir().c_str(), 1);
  unsetenv("XDG_STATE_HOME");
}

void clear_scratch() {
  std::error_code ignored;
  for (const fs::directory_entry& entry : fs::directory_iterator(scratch_dir(), ignored)) {
    // A directory the editor left without write permission must still go.
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(entry.path(), ignored);
  }
}

void write_scratch_file(const std::string& path, std::string_view bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) report_finding("the harness could not write " + path);
}

std::string read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

#if defined(LANDLOCK_CREATE_RULESET_VERSION) && defined(SYS_landlock_create_ruleset)

namespace {

// The fuzzer's flags whose value names a file it writes (made in that
// file's directory) or a directory it writes into.
constexpr std::string_view FILE_FLAGS[] = {"-artifact_prefix=", "-exact_artifact_path=",
                                           "-merge_control_file="};
constexpr std::string_view DIRECTORY_FLAGS[] = {"-features_dir="};
// The modes in which the fuzzer runs processes of its own, which inherit
// the fence, and keeps their work files in the temporary directory.
constexpr std::string_view CHILD_FLAGS[] = {"-fork=", "-merge=", "-set_cover_merge=",
                                            "-minimize_crash=", "-jobs=", "-workers="};

bool starts_with(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

// The fuzzer runs processes of its own, by its command line.
bool runs_children(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    for (std::string_view flag : CHILD_FLAGS)
      if (starts_with(argv[i], flag) && std::string_view(argv[i]).substr(flag.size()) != "0") return true;
  return false;
}

// The directories the fuzzer writes to, by its command line.
std::vector<std::string> fuzzer_directories(int argc, char** argv) {
  std::vector<std::string> dirs = {"."};
  bool first_corpus_seen = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    for (std::string_view flag : FILE_FLAGS) {
      if (!starts_with(arg, flag)) continue;
      fs::path target(arg.substr(flag.size()));
      // A prefix or a file: what it names is made in its directory.
      dirs.push_back(target.has_parent_path() ? target.parent_path().string() : ".");
    }
    for (std::string_view flag : DIRECTORY_FLAGS)
      if (starts_with(arg, flag)) dirs.emplace_back(arg.substr(flag.size()));
    // New inputs go to the first corpus directory only; the others (the
    // seeds) are read.
    std::error_code ignored;
    if (!first_corpus_seen && !arg.empty() && arg[0] != '-' && fs::is_directory(argv[i], ignored)) {
      dirs.emplace_back(arg);
      first_corpus_seen = true;
    }
  }
  if (runs_children(argc, argv)) {
    const char* tmp = std::getenv("TMPDIR");
    dirs.emplace_back(tmp && *tmp ? tmp : "/tmp");
  }
  return dirs;
}

constexpr __u64 READ_RIGHTS = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;

// The rights that create, change or remove files, as far as this kernel's
// Landlock (version abi) knows them.
__u64 write_rights(long abi) {
  __u64 rights = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR |
                 LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR |
                 LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
                 LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO |
                 LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
#ifdef LANDLOCK_ACCESS_FS_REFER
  if (abi >= 2) rights |= LANDLOCK_ACCESS_FS_REFER;
#endif
#ifdef LANDLOCK_ACCESS_FS_TRUNCATE
  if (abi >= 3) rights |= LANDLOCK_ACCESS_FS_TRUNCATE;
#endif
  return rights;
}

// Of rights, those that apply to a file itself rather than to the entries
// of a directory.
__u64 file_rights(__u64 rights) {
  __u64 file_only = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_WRITE_FILE;
#ifdef LANDLOCK_ACCESS_FS_TRUNCATE
  file_only |= LANDLOCK_ACCESS_FS_TRUNCATE;
#endif
  return rights & file_only;
}

// Allows rights beneath path (or on it, for a file). A path that does not
// exist needs no rule; false only when the kernel refuses the rule.
bool allow(int fence, const std::string& path, __u64 rights) {
  int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return true;
  struct stat st{};
  if (::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode)) rights = file_rights(rights);
  bool added = true;
  if (rights != 0) {
    landlock_path_beneath_attr beneath{};
    beneath.allowed_access = rights;
    beneath.parent_fd = fd;
    added = syscall(SYS_landlock_add_rule, fence, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0) == 0;
  }
  ::close(fd);
  return added;
}

// Reading the directories at the top of the file system (listed in root),
// all but the ones that hold devices, fifos and the kernel's files, and
// this process's own entry in /proc, which the leak checker reads; all of
// /proc for a process whose children (which cannot widen the fence) need
// their own entries too.
bool allow_reading(int fence, DIR* root, bool children) {
  bool up = true;
  while (dirent* e = ::readdir(root)) {
    std::string_view name = e->d_name;
    if (name == "." || name == ".." || name == "dev" || name == "run" || name == "sys" || name == "proc")
      continue;
    up = up && allow(fence, "/" + std::string(name), READ_RIGHTS);
  }
  return up && allow(fence, children ? "/proc" : "/proc/" + std::to_string(getpid()), READ_RIGHTS);
}

bool try_fence(int argc, char** argv) {
  long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  if (abi < 1) return false;
  // A process the fuzzer started (-fork, -merge) is in the fence of the
  // one that started it, which keeps it from listing "/": that fence
  // already bounds what it reads, and its own bounds what it writes.
  DIR* root = ::opendir("/");
  if (!root && errno != EACCES) return false;
  const __u64 all = (root ? READ_RIGHTS : 0) | write_rights(abi);
  landlock_ruleset_attr ruleset{};
  ruleset.handled_access_fs = all;
  int fence = static_cast<int>(syscall(SYS_landlock_create_ruleset, &ruleset, sizeof ruleset, 0));
  bool up = fence >= 0 && (!root || allow_reading(fence, root, runs_children(argc, argv)));
  if (root) ::closedir(root);
  if (fence < 0) return false;
  for (const std::string& dir : fuzzer_directories(argc, argv)) up = up && allow(fence, dir, all);
  // The fuzzer's child processes, which inherit the fence, write their
  // output to /dev/null and open a pseudo-terminal of their own.
  for (const char* device : {"/dev/null", "/dev/urandom", "/dev/ptmx", "/dev/pts"})
    up = up && allow(fence, device, file_rights(all));
  up = up && prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
       syscall(SYS_landlock_restrict_self, fence, 0) == 0;
  ::close(fence);
  return up;
}

}  // namespace

#else
namespace {
bool try_fence(int, char**) { return false; }
}  // namespace
#endif

bool fence_files(int argc, char** argv) {
  if (try_fence(argc, argv)) return true;
  std::fprintf(stderr, "fuzz: this kernel cannot fence file access (Landlock)\n");
  return false;
}

// ---- settings ---------------------------------------------------------------------

namespace {

// The settings the unit-test fixtures restore (the settings the macro
// variables name, the terminal driver, the command flags), and beside them
// every other piece of editor state a command can change.
// Never destroyed: at exit it would put settings back into strings the
// library's own exit handlers may already have freed.
std::optional<KeptSettings>& noted_settings = *new std::optional<KeptSettings>;

std::vector<int*> other_state() {
  return {&universal_arg_key, &abort_key, &quote_key, &restricted_mode, &pause_pending,
          &exit_requested, &exit_value, &pending_prefix, &pending_prefix_f, &pending_prefix_n,
          &macro_mode, &macro_end, &macro_pos, &macro_repeat, &running_command_line,
          &message_present, &last_key, &xpos, &ypos, &desired_fg, &desired_bg,
          &default_fg_color, &default_bg_color, &yank_length};
}

std::vector<int> noted_state;
std::string noted_last_message;

// A hook as start-up sets it: the command, or nop while it does not exist.
KeyBinding hook_running(std::string_view command) {
  KeyBinding hook;
  hook.kind = BIND_COMMAND;
  hook.command = find_command(command);
  if (!hook.command) hook.command = find_command("nop");
  return hook;
}

}  // namespace

void remember_start_state() {
  noted_settings.emplace();
  noted_state.clear();
  for (int* value : other_state()) noted_state.push_back(*value);
  noted_last_message = last_message;
}

void restore_start_state() {
  noted_settings.reset();  // puts the noted settings back
  noted_settings.emplace();
  std::vector<int*> state = other_state();
  for (std::size_t i = 0; i < state.size(); ++i) *state[i] = noted_state[i];
  last_message = noted_last_message;
  // The macro language's own state: variables, a procedure being stored,
  // skipped lines, a command line being run, a stopped count.
  reset_user_variables();
  storing_procedure = FALSE;
  skip_level = 0;
  track_command.clear();
  command_line_rest = {};
  forget_abort();
  init_case_tables();
  init_default_bindings();
  clear_key_sequences();
  clear_pushed_key();
  kill_reset();
  cmd_hook = read_hook = write_hook = buf_hook = exb_hook = exit_hook = hook_running("nop");
  wrap_hook = hook_running("wrap-word");
}

void forget_start_state() {
  restore_start_state();
  noted_settings.reset();
}

void report_finding(const std::string& text) {
  std::fprintf(stderr, "fuzz finding: %s\n", text.c_str());
  std::abort();
}
