// Saves that can never leave a file worse than it was: overwriting in place
// where the file cannot be replaced (reserving room, keeping the old text,
// putting it back after a failure, surviving a kill), the temporary files
// of safe saves and their removal when stale, files changed on disk since
// they were read, and FIFOs, sockets and devices, which are not text.
#include "files/file_commands.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "command_fixture.h"
#include "core/prompt.h"
#include "display/message.h"
#include "files/fileio.h"
#include "files/lock.h"
#include "command_line_replies.h"
#include "script_keys.h"
#include "temp_files.h"
#include "text/buffer.h"
#include "text/line.h"
#include "text/window.h"

namespace fs = std::filesystem;

namespace {

// Where a user might keep a document: nested folders with blanks in them.
constexpr const char* FOLDER = "Shared Projects/Quarterly report 2024/drafts";
constexpr const char* DOCUMENT = "chapter one notes.txt";

// "line 1 of the old text\n" ... : a text of the given number of lines.
std::string text_of(int lines, const std::string& what) {
  std::string text;
  for (int i = 1; i <= lines; ++i) text += "line " + std::to_string(i) + " of the " + what + "\n";
  return text;
}

int refuse_owner(int, uid_t, gid_t) {
  errno = EPERM;
  return -1;
}

class SavingTest : public CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    root_ = make_temp_dir("saving");
    ASSERT_FALSE(root_.empty());
    folder_ = root_ / FOLDER;
    fs::create_directories(folder_);
    // The private state directory of these tests, with a blank in it too.
    state_home_ = root_ / "state home";
    fs::create_directory(state_home_);
    const char* xdg = getenv("XDG_STATE_HOME");
    saved_xdg_ = xdg ? std::optional<std::string>(xdg) : std::nullopt;
    setenv("XDG_STATE_HOME", state_home_.c_str(), 1);
    saved_ssave_ = ssave;
    saved_lterm_ = lterm;
    // Wide enough for whole path names in messages; the tests of shortened
    // names narrow it again.
    set_terminal_size(24, 300);
    ssave = TRUE;
    lterm.clear();
  }
  void TearDown() override {
    file_close();
    file_calls = real_file_calls;
    unlock_all();
    running_command_line = 0;
    ssave = saved_ssave_;
    lterm = saved_lterm_;
    if (saved_xdg_)
      setenv("XDG_STATE_HOME", saved_xdg_->c_str(), 1);
    else
      unsetenv("XDG_STATE_HOME");
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(root_, ec))
      if (e.is_directory()) chmod(e.path().c_str(), 0700);
    fs::remove_all(root_, ec);
    CommandFixture::TearDown();
  }

  std::string doc() const { return (folder_ / DOCUMENT).string(); }
  std::string in_folder(const std::string& name) const { return (folder_ / name).string(); }
  fs::path state_dir() const { return state_home_ / "tavik"; }

  // The names in the document's folder (but the lock directory of the
  // files being edited, "_xlk") and in the private state directory.
  std::vector<std::string> folder_entries() const { return names_in(folder_); }
  std::vector<std::string> kept_copies() const { return names_in(state_dir()); }
  static std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
      if (e.path().filename() != "_xlk") names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Writes old as the document, reads it into "main" and adds a last line,
  // so that the buffer holds old + extra + "\n".
  void open_and_change(const std::string& old, const std::string& extra = "the new last line") {
    main_buffer->buffer_flags &= ~BF_CHANGED;  // nothing to discard
    write_bytes(doc(), old);
    ASSERT_EQ(read_in(doc(), true), TRUE) << last_message;
    current_window->dot_line = main_buffer->header;
    current_window->dot_offset = 0;
    ASSERT_EQ(insert_text(extra), TRUE);
    ASSERT_TRUE(main_buffer->buffer_flags & BF_CHANGED);
  }

  // The owner of a new file cannot be made the document's: the save must
  // overwrite the document in place.
  static void make_replacing_impossible() { file_calls.fchown = refuse_owner; }

  // Saves once in place, answering the question with y; later saves of the
  // buffer do not ask again.
  void allow_in_place_once() {
    ScriptedKeys keys({'y'});
    ASSERT_EQ(save_file(FALSE, 1), TRUE) << last_message;
  }

  fs::path root_;
  fs::path folder_;
  fs::path state_home_;

 private:
  int saved_ssave_ = 0;
  std::string saved_lterm_;
  std::optional<std::string> saved_xdg_;
};

// ---- overwriting in place ---------------------------------------------------------

TEST_F(SavingTest, InPlaceSaveAsksOnceAndLeavesNoCopy) {
  std::string old = text_of(3, "old text");
  open_and_change(old);
  struct stat before{};
  ASSERT_EQ(stat(doc().c_str(), &before), 0);
  make_replacing_impossible();
  {
    ScriptedKeys keys({'y'});
    EXPECT_EQ(save_file(FALSE, 1), TRUE) << last_message;
    EXPECT_NE(ScriptedKeys::output().find("Cannot replace " + doc() + " safely: overwrite it in place [y/n]? "),
              std::string::npos)
        << ScriptedKeys::output();
  }
  EXPECT_EQ(last_message, "[Wrote 4 lines]");
  EXPECT_EQ(contents(doc()), old + "the new last line\n");
  struct stat after{};
  ASSERT_EQ(stat(doc().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // the same file, overwritten
  EXPECT_FALSE(main_buffer->buffer_flags & BF_CHANGED);
  EXPECT_EQ(folder_entries(), std::vector<std::string>{DOCUMENT});
  EXPECT_TRUE(kept_copies().empty());

  // The next save of this buffer does not ask again (no key is scripted).
  ASSERT_EQ(insert_text("more"), TRUE);
  ScriptedKeys none;
  EXPECT_EQ(save_file(FALSE, 1), TRUE) << last_message;
  EXPECT_EQ(contents(doc()), old + "the new last linemore\n");
}

TEST_F(SavingTest, InPlaceQuestionDeclinedOrAbortedWritesNothing) {
  struct Case {
    int key;
    int status;
  };
  set_terminal_size(24, 80);
  for (Case c : {Case{'n', FALSE}, Case{'N', FALSE}, Case{ScriptedKeys::ctrl('G'), ABORT}}) {
    SCOPED_TRACE(c.key);
    std::string old = text_of(2, "old text");
    open_and_change(old);
    make_replacing_impossible();
    ScriptedKeys keys({c.key});
    EXPECT_EQ(save_file(FALSE, 1), c.status);
    // On 80 columns the path loses its front, the question keeps its end.
    EXPECT_NE(ScriptedKeys::output().find(
                  "Cannot replace ...s/chapter one notes.txt safely: overwrite it in place [y/n]? "),
              std::string::npos)
        << ScriptedKeys::output();
    EXPECT_EQ(last_message, "[Aborted]");
    EXPECT_EQ(contents(doc()), old);
    EXPECT_TRUE(main_buffer->buffer_flags & BF_CHANGED);
    EXPECT_TRUE(kept_copies().empty());
    file_calls = real_file_calls;
  }
}

TEST_F(SavingTest, InPlaceSaveFromACommandLineFailsInsteadOfAsking) {
  std::string old = text_of(2, "old text");
  open_and_change(old);
  make_replacing_impossible();
  running_command_line = TRUE;
  ScriptedKeys none;  // nothing may be read from the keyboard
  EXPECT_EQ(save_file(FALSE, 1), FALSE);
  running_command_line = 0;
  EXPECT_EQ(last_message, "Cannot replace " + doc() + " safely (not overwritten in place from a macro)");
  EXPECT_EQ(contents(doc()), old);
  EXPECT_TRUE(main_buffer->buffer_flags & BF_CHANGED);
}

TEST_F(SavingTest, InPlaceSaveCutsOrGrowsTheFileToTheNewText) {
  struct Case {
    const char* what;
    std::string old_text;
    std::vector<std::string> new_lines;
    std::string expected;
  };
  std::string big = text_of(20000, "old text");  // several write chunks
  const std::vector<Case> cases = {
      {"much shorter", big, {"short"}, "short\n"},
      {"longer", "a\n", {"a", std::string(3 * FILE_CHUNK, 'x')}, "a\n" + std::string(3 * FILE_CHUNK, 'x') + "\n"},
      {"empty now", "some text\n", {}, ""},
      {"empty before", "", {"new"}, "new\n"},
      {"last line without a line end", "one\ntwo", {"one", "two", "three"}, "one\ntwo\nthree"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_bytes(doc(), c.old_text);
    main_buffer->buffer_flags &= ~BF_CHANGED;
    ASSERT_EQ(read_in(doc(), true), TRUE);
    clear_text();
    for (const std::string& l : c.new_lines) ASSERT_EQ(append_line(main_buffer, l), TRUE);
    main_buffer->buffer_flags |= BF_CHANGED;
    make_replacing_impossible();
    ScriptedKeys keys({'y'});
    main_buffer->in_place_allowed.clear();
    EXPECT_EQ(save_file(FALSE, 1), TRUE) << last_message;
    EXPECT_TRUE(contents(doc()) == c.expected) << contents(doc()).size() << " bytes";
    EXPECT_TRUE(kept_copies().empty());
    file_calls = real_file_calls;
  }
}

// With $ssave off every save of an existing file is in place: the same
// care, without the question (the setting is the user's leave).
TEST_F(SavingTest, SsaveOffOverwritesInPlaceWithoutAsking) {
  ssave = FALSE;
  std::string old = text_of(3, "old text");
  open_and_change(old);
  struct stat before{};
  ASSERT_EQ(stat(doc().c_str(), &before), 0);
  file_calls.fallocate = [](int, int, off_t, off_t) {
    errno = ENOSPC;
    return -1;
  };
  ScriptedKeys none;
  EXPECT_EQ(save_file(FALSE, 1), FALSE);
  EXPECT_EQ(contents(doc()), old);
  file_calls = real_file_calls;
  EXPECT_EQ(save_file(FALSE, 1), TRUE) << last_message;
  EXPECT_EQ(contents(doc()), old + "the new last line\n");
  struct stat st{};
  ASSERT_EQ(stat(doc().c_str(), &st), 0);
  EXPECT_EQ(st.st_ino, before.st_ino);
}

// A private work file (the input of filter-buffer) is truncated and written
// directly, whatever $ssave says: no temporary file, no rename, no reserved
// room, no kept copy and no question, so none of them can fail it. The
// calls a safe save or an in-place overwrite would need are made to fail.
TEST_F(SavingTest, WorkFileIsWrittenDirectlyNeverSavedSafelyOrInPlace) {
  for (int with_ssave : {TRUE, FALSE}) {
    ssave = with_ssave;
    main_buffer->buffer_flags &= ~BF_CHANGED;
    ASSERT_EQ(clear_buffer(main_buffer), TRUE);
    add_lines(main_buffer, {"pear", "apple", "fig"});
    const std::string work = in_folder("filter input");
    write_bytes(work, "what an earlier run left, longer than the text\n");
    struct stat before{};
    ASSERT_EQ(stat(work.c_str(), &before), 0);
    static int renames;
    renames = 0;
    file_calls.rename = [](const char*, const char*) {
      ++renames;
      errno = EXDEV;
      return -1;
    };
    file_calls.fchown = refuse_owner;
    file_calls.fallocate = [](int, int, off_t, off_t) {
      errno = ENOSPC;
      return -1;
    };
    ScriptedKeys none;  // a question would find no answer
    EXPECT_EQ(write_work_file(current_buffer, work), TRUE) << last_message;
    file_calls = real_file_calls;
    EXPECT_EQ(contents(work), "pear\napple\nfig\n");
    EXPECT_EQ(last_message, "[Wrote 3 lines]");
    EXPECT_EQ(renames, 0);
    struct stat after{};
    ASSERT_EQ(stat(work.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"filter input"});
    EXPECT_TRUE(kept_copies().empty());
    EXPECT_FALSE(main_buffer->buffer_flags & BF_CHANGED);
    fs::remove(work);
  }
}

// ---- a full disk ------------------------------------------------------------------

TEST_F(SavingTest, NoRoomForTheNewTextLeavesTheFileUntouched) {
  struct Case {
    int error;
    const char* reason;
  };
  for (Case c : {Case{ENOSPC, "No space left on device"}, Case{EOPNOTSUPP, "Operation not supported"}}) {
    SCOPED_TRACE(c.reason);
    std::string old = text_of(200, "old text");
    open_and_change(old, std::string(100000, 'n'));
    make_replacing_impossible();
    static int reserve_error;
    reserve_error = c.error;
    file_calls.fallocate = [](int, int, off_t, off_t) {
      errno = reserve_error;
      return -1;
    };
    ScriptedKeys keys({'y'});
    main_buffer->in_place_allowed.clear();
    EXPECT_EQ(save_file(FALSE, 1), FALSE);
    EXPECT_EQ(last_message, std::string("Cannot reserve space: ") + c.reason + " (file unchanged)");
    EXPECT_TRUE(contents(doc()) == old);
    EXPECT_TRUE(main_buffer->buffer_flags & BF_CHANGED);
    EXPECT_TRUE(kept_copies().empty());
    file_calls = real_file_calls;
  }
}

// A real full file system: a small tmpfs holds the document and a file that
// fills it. The save must fail before a byte of the document changes.
TEST_F(SavingTest, FullFileSystemLeavesTheFileUntouched) {
  if (!can_mount_tmpfs(folder_.string())) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  std::string old = text_of(200, "old text");  // about 5 KiB
  ChildResult r = run_in_child([&]() -> std::string {
    std::string failed = mount_private_tmpfs(folder_.string(), 64 * 1024);
    if (!failed.empty()) return failed;
    write_bytes(doc(), old);
    // Fill what is left.
    {
      int fd = open(in_folder("filler").c_str(), O_WRONLY | O_CREAT, 0644);
      std::string block(4096, 'f');
      while (write(fd, block.data(), block.size()) > 0) {
      }
      close(fd);
    }
    // The folder cannot be written by the user who saves (or, without such
    // a user, the owner cannot be kept): the save goes in place.
    const passwd* nobody = nobody_user();
    if (nobody) {
      chmod(root_.c_str(), 0755);
      for (const std::string& p : {folder_.string(), doc(), state_home_.string()})
        if (chown(p.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) return "chown failed";
      chmod(folder_.c_str(), 0555);
      std::string who = become_nobody();
      if (!who.empty()) return who;
    } else {
      make_replacing_impossible();
    }
    if (read_in(doc(), true) != TRUE) return "read failed: " + last_message;
    current_window->dot_line = main_buffer->header;
    insert_text(std::string(60000, 'n'));
    ScriptedKeys keys({'y'});
    int status = save_file(FALSE, 1);
    if (status != FALSE) return "save did not fail: " + last_message;
    if (last_message != "Cannot reserve space: No space left on device (file unchanged)")
      return "message: " + last_message;
    if (contents(doc()) != old) return "the file changed: " + std::to_string(contents(doc()).size()) + " bytes";
    if (!(main_buffer->buffer_flags & BF_CHANGED)) return "buffer marked unchanged";
    if (!kept_copies().empty()) return "a kept copy was left";
    return "";
  });
  EXPECT_EQ(r.report, "");
}

TEST_F(SavingTest, OldTextThatCannotBeKeptStopsTheSave) {
  std::string old = text_of(50, "old text");
  open_and_change(old);
  make_replacing_impossible();
  // The state directory cannot be made: a file stands where it belongs.
  write_bytes(state_dir().string(), "in the way");
  ScriptedKeys keys({'y'});
  EXPECT_EQ(save_file(FALSE, 1), FALSE);
  EXPECT_EQ(last_message, "Cannot keep the old text in " + state_dir().string() + ": " + std::strerror(ENOTDIR) +
                              " (file unchanged)");
  EXPECT_TRUE(contents(doc()) == old);
  EXPECT_EQ(fs::file_size(doc()), old.size());
  EXPECT_TRUE(main_buffer->buffer_flags & BF_CHANGED);
}

TEST_F(SavingTest, KeptCopyIsPrivate) {
  std::string old = text_of(3, "old text");
  open_and_change(old);
  make_replacing_impossible();
  allow_in_place_once();
  // Look at the copy while the new text is being written.
  static std::string copy_seen;
  static mode_t copy_mode, dir_mode;
  copy_seen.clear();
  file_calls.ftruncate = [](int fd, off_t length) {
    const std::string& name = kept_copy_name();
    struct stat st{};
    if (!name.empty() && stat(name.c_str(), &st) == 0) {
      copy_mode = st.st_mode & 07777;
      copy_seen = contents(name);
      struct stat dir{};
      stat(fs::path(name).parent_path().c_str(), &dir);
      dir_mode = dir.st_mode & 07777;
    }
    return real_file_calls.ftruncate(fd, length);
  };
  std::string before = contents(doc());
  ASSERT_EQ(insert_text("again"), TRUE);
  mode_t saved_umask = umask(0);
  EXPECT_EQ(save_file(FALSE, 1), TRUE) << last_message;
  umask(saved_umask);
  EXPECT_TRUE(copy_seen == before);
  EXPECT_EQ(copy_mode, 0600u);
  EXPECT_EQ(dir_mode, 0700u);
  EXPECT_TRUE(kept_copies().empty());
}

// ---- failures while overwriting in place ------------------------------------------

// Which call of an in-place save fails, from which call on, and how.
struct Fault {
  enum Call { NONE, READ, WRITE, FSYNC, FTRUNCATE, CLOSE } call = NONE;
  int nth = 0;              // the first failing call of that kind (1-based)
  bool persistent = false;  // every later call of that kind fails too
  int error = EIO;
};
Fault fault;
int calls[6];

bool fails(Fault::Call call) {
  int n = ++calls[call];
  if (fault.call != call) return false;
  return n == fault.nth || (fault.persistent && n > fault.nth);
}
ssize_t faulty_read(int fd, void* data, std::size_t size) {
  if (fails(Fault::READ)) return errno = fault.error, -1;
  return real_file_calls.read(fd, data, size);
}
ssize_t faulty_write(int fd, const void* data, std::size_t size) {
  if (fails(Fault::WRITE)) return errno = fault.error, -1;
  return real_file_calls.write(fd, data, size);
}
int faulty_fsync(int fd) {
  if (fails(Fault::FSYNC)) return errno = fault.error, -1;
  return real_file_calls.fsync(fd);
}
int faulty_ftruncate(int fd, off_t length) {
  if (fails(Fault::FTRUNCATE)) return errno = fault.error, -1;
  return real_file_calls.ftruncate(fd, length);
}
int faulty_close(int fd) {
  int status = real_file_calls.close(fd);
  if (fails(Fault::CLOSE)) return errno = fault.error, -1;
  return status;
}

void install_faults(const Fault& f) {
  fault = f;
  std::fill(std::begin(calls), std::end(calls), 0);
  file_calls.read = faulty_read;
  file_calls.write = faulty_write;
  file_calls.fsync = faulty_fsync;
  file_calls.ftruncate = faulty_ftruncate;
  file_calls.close = faulty_close;
}

TEST_F(SavingTest, FailureAtAnyPointOfAnInPlaceSavePutsTheOldTextBack) {
  std::string old = text_of(20000, "old text");  // several chunks to copy and write
  open_and_change(old);
  make_replacing_impossible();
  allow_in_place_once();
  std::string saved = contents(doc());
  // Count the calls of a save that succeeds.
  write_bytes(doc(), old);
  main_buffer->disk = file_stamp(doc());
  main_buffer->buffer_flags |= BF_CHANGED;
  install_faults({});
  ASSERT_EQ(save_file(FALSE, 1), TRUE) << last_message;
  const int counted[] = {0, calls[Fault::READ], calls[Fault::WRITE], calls[Fault::FSYNC], calls[Fault::FTRUNCATE],
                         calls[Fault::CLOSE]};
  ASSERT_GE(counted[Fault::WRITE], 6);

  std::vector<Fault> faults;
  for (int error : {EIO, ENOSPC})
    for (Fault::Call c : {Fault::READ, Fault::WRITE, Fault::FSYNC, Fault::FTRUNCATE})
      for (int k = 1; k <= counted[c]; ++k) faults.push_back({c, k, false, error});
  for (const Fault& f : faults) {
    SCOPED_TRACE(::testing::Message() << "call " << f.call << " nth " << f.nth << " errno " << f.error);
    write_bytes(doc(), old);
    main_buffer->disk = file_stamp(doc());
    main_buffer->buffer_flags |= BF_CHANGED;
    install_faults(f);
    last_message.clear();
    EXPECT_EQ(save_file(FALSE, 1), FALSE);
    EXPECT_TRUE(contents(doc()) == old);
    EXPECT_TRUE(main_buffer->buffer_flags & BF_CHANGED);
    EXPECT_NE(last_message.find(std::strerror(f.error)), std::string::npos) << last_message;
    EXPECT_NE(last_message.find("(file unchanged)"), std::string::npos) << last_message;
    EXPECT_TRUE(kept_copies().empty());
    EXPECT_EQ(folder_entries(), std::vector<std::string>{DOCUMENT});
    file_calls = real_file_calls;
    file_calls.fchown = refuse_owner;
  }

  // Closing the file fails after the new text is synced: the new text
  // stays (it is complete), the failure is reported.
  write_bytes(doc(), old);
  main_buffer->disk = file_stamp(doc());
  main_buffer->buffer_flags |= BF_CHANGED;
  install_faults({Fault::CLOSE, counted[Fault::CLOSE], false, EIO});
  EXPECT_EQ(save_file(FALSE, 1), FALSE);
  EXPECT_EQ(last_message, std::string("Error closing file: ") + std::strerror(EIO));
  EXPECT_TRUE(contents(doc()) == saved);
  EXPECT_TRUE(kept_copies().empty());
}

// A disk that fails for good halfway through: the old text cannot be put
// back, and the message says where it is kept.
TEST_F(SavingTest, OldTextStaysKeptWhenItCannotBePutBack) {
  std::string old = text_of(20000, "old text");
  open_and_change(old);
  make_replacing_impossible();
  allow_in_place_once();
  install_faults({});
  write_bytes(doc(), old);
  main_buffer->disk = file_stamp(doc());
  main_buffer->buffer_flags |= BF_CHANGED;
  ASSERT_EQ(save_file(FALSE, 1), TRUE);
  int writes = calls[Fault::WRITE];
  // The kept copy takes the first writes; fail every write from the last
  // third on, well into the new text.
  write_bytes(doc(), old);
  main_buffer->disk = file_stamp(doc());
  main_buffer->buffer_flags |= BF_CHANGED;
  install_faults({Fault::WRITE, writes * 2 / 3, true, EIO});
  EXPECT_EQ(save_file(FALSE, 1), FALSE);
  file_calls = real_file_calls;
  std::vector<std::string> kept = kept_copies();
  ASSERT_EQ(kept.size(), 1u) << last_message;
  std::string copy = (state_dir() / kept[0]).string();
  EXPECT_EQ(last_message, std::string("Write I/O error: ") + std::strerror(EIO) + "; old text kept in " + copy);
  EXPECT_TRUE(contents(copy) == old);
  EXPECT_TRUE(main_buffer->buffer_flags & BF_CHANGED);
}

// ---- a kill during an in-place save -----------------------------------------------

// The kept copy's name: the file's absolute name, "/" written "%", the pid.
std::string kept_name_for(const std::string& file, pid_t pid) {
  char* real = realpath(file.c_str(), nullptr);
  std::string name = real ? real : file;
  std::free(real);
  std::replace(name.begin(), name.end(), '/', '%');
  return name + "." + std::to_string(pid) + ".kept";
}

int kill_at_step = 0;
int steps_taken = 0;
void step() {
  if (++steps_taken == kill_at_step) raise(SIGKILL);
}
ssize_t killing_write(int fd, const void* data, std::size_t size) {
  step();
  return real_file_calls.write(fd, data, size);
}
int killing_fsync(int fd) {
  step();
  return real_file_calls.fsync(fd);
}
int killing_ftruncate(int fd, off_t length) {
  step();
  return real_file_calls.ftruncate(fd, length);
}
int killing_fallocate(int fd, int mode, off_t offset, off_t length) {
  step();
  return real_file_calls.fallocate(fd, mode, offset, length);
}

// The editor killed at every write, sync, cut and reservation of an
// in-place save: afterwards the old text is always to be had, in the file
// itself or in the kept copy named after the file.
TEST_F(SavingTest, KillDuringAnInPlaceSaveLeavesTheOldTextRecoverable) {
  std::string old = text_of(20000, "old text");
  open_and_change(old, "the new first line");
  make_replacing_impossible();
  allow_in_place_once();
  std::string new_text = contents(doc());
  file_calls.write = killing_write;
  file_calls.fsync = killing_fsync;
  file_calls.ftruncate = killing_ftruncate;
  file_calls.fallocate = killing_fallocate;
  kill_at_step = 0;
  steps_taken = 0;
  write_bytes(doc(), old);
  main_buffer->disk = file_stamp(doc());
  main_buffer->buffer_flags |= BF_CHANGED;
  ASSERT_EQ(save_file(FALSE, 1), TRUE);
  int steps = steps_taken;
  ASSERT_GE(steps, 8);

  int torn = 0;
  for (kill_at_step = 1; kill_at_step <= steps; ++kill_at_step) {
    SCOPED_TRACE(::testing::Message() << "killed at step " << kill_at_step << " of " << steps);
    write_bytes(doc(), old);
    main_buffer->disk = file_stamp(doc());
    main_buffer->buffer_flags |= BF_CHANGED;
    steps_taken = 0;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      save_file(FALSE, 1);
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save ended before the kill";
    std::string now = contents(doc());
    std::vector<std::string> kept = kept_copies();
    if (now == old) {
      // Killed before the file was touched, or after it was put back.
    } else {
      ++torn;
      ASSERT_EQ(kept.size(), 1u) << "the file is not the old text and no copy of it was kept";
      EXPECT_EQ(kept[0], kept_name_for(doc(), child));
      EXPECT_TRUE(contents((state_dir() / kept[0]).string()) == old) << "the kept copy is not the old text";
      EXPECT_TRUE(now.size() <= std::max(old.size(), new_text.size()));
    }
    for (const std::string& k : kept) fs::remove(state_dir() / k);
  }
  EXPECT_GT(torn, 0);  // some kills did land while the file was being written
}

// ---- temporary files of safe saves ------------------------------------------------

TEST(TemporaryFileName, IsHiddenAndNamesTheFileTheEditorAndThePid) {
  struct Case {
    std::string target;
    long pid;
    int n;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"/home/ann/notes.txt", 4242, 1, "/home/ann/.notes.txt.tavik-4242"},
      {"notes.txt", 7, 1, ".notes.txt.tavik-7"},
      {"/home/ann/My Documents/draft one", 99, 3, "/home/ann/My Documents/.draft one.tavik-99-3"},
      {"/etc/.hidden", 1, 1, "/etc/..hidden.tavik-1"},
  };
  for (const Case& c : cases) EXPECT_EQ(temporary_file_name(c.target, c.pid, c.n), c.expected);
}

TEST(TemporaryFileName, LongComponentsAreCutToFitAtACharacterBoundary) {
  std::string ascii(NAME_MAX, 'a');
  std::string two_byte;
  for (int i = 0; i < 200; ++i) two_byte += "\xc3\xa9";  // é
  for (const std::string& component : {ascii, two_byte}) {
    std::string name = temporary_file_name("/d/" + component, 4194304, 999);
    std::string last = name.substr(3);
    EXPECT_LE(last.size(), static_cast<std::size_t>(NAME_MAX));
    EXPECT_EQ(last.substr(last.size() - std::string(".tavik-4194304-999").size()), ".tavik-4194304-999");
    std::string kept = last.substr(1, last.size() - 1 - std::string(".tavik-4194304-999").size());
    EXPECT_EQ(component.compare(0, kept.size(), kept), 0);
    EXPECT_GT(kept.size(), 200u);
    // Never half a character.
    EXPECT_NE(static_cast<unsigned char>(component[kept.size()]) & 0xC0, 0x80);
  }
}

// The pid of a process that has ended.
pid_t ended_pid() {
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

TEST_F(SavingTest, SafeSaveWritesTheNamedTemporaryFile) {
  open_and_change("old\n");
  static std::string renamed_from;
  file_calls.rename = [](const char* from, const char* to) {
    renamed_from = from;
    return real_file_calls.rename(from, to);
  };
  EXPECT_EQ(save_file(FALSE, 1), TRUE) << last_message;
  EXPECT_EQ(renamed_from, in_folder(std::string(".") + DOCUMENT + ".tavik-" + std::to_string(getpid())));
  EXPECT_EQ(folder_entries(), std::vector<std::string>{DOCUMENT});
}

TEST_F(SavingTest, StaleTemporaryFilesGoWhenTheFileIsSavedAgain) {
  open_and_change("old\n");
  std::string ours = std::string(".") + DOCUMENT + ".tavik-";
  pid_t gone = ended_pid();
  pid_t also_gone = ended_pid();
  struct Entry {
    std::string name;
    bool stays;
  };
  std::vector<Entry> entries = {
      {ours + std::to_string(gone), false},
      {ours + std::to_string(also_gone) + "-2", false},
      {ours + std::to_string(getpid()), false},  // this editor has no other save going
      {ours + "1", true},                        // process 1 is alive
      {ours + std::to_string(gone) + ".bak", true},  // not a name a save makes
      {".other notes.txt.tavik-" + std::to_string(gone), true},  // another file's
  };
  for (const Entry& e : entries) write_bytes(in_folder(e.name), "partial text of a killed save");
  // A symbolic link of that name is not ours to remove.
  std::string link = ours + std::to_string(ended_pid());
  ASSERT_EQ(symlink("/etc/passwd", in_folder(link).c_str()), 0);
  entries.push_back({link, true});
  // Nor is another user's file.
  if (geteuid() == 0 && nobody_user()) {
    std::string theirs = ours + std::to_string(ended_pid());
    write_bytes(in_folder(theirs), "someone else's");
    ASSERT_EQ(chown(in_folder(theirs).c_str(), nobody_user()->pw_uid, nobody_user()->pw_gid), 0);
    entries.push_back({theirs, true});
  }

  EXPECT_EQ(save_file(FALSE, 1), TRUE) << last_message;
  EXPECT_EQ(contents(doc()), "old\nthe new last line\n");
  std::vector<std::string> expected = {DOCUMENT};
  for (const Entry& e : entries)
    if (e.stays) expected.push_back(e.name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folder_entries(), expected);
}

// A safe save killed halfway leaves its named temporary file; the next save
// of the file (by another editor) removes it.
TEST_F(SavingTest, TemporaryFileOfAKilledSaveIsRemovedByTheNextSave) {
  open_and_change(text_of(20000, "old text"));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    static int writes = 0;
    file_calls.write = [](int fd, const void* data, std::size_t size) {
      if (++writes == 2) raise(SIGKILL);
      return real_file_calls.write(fd, data, size);
    };
    save_file(FALSE, 1);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  std::string left = std::string(".") + DOCUMENT + ".tavik-" + std::to_string(child);
  EXPECT_EQ(folder_entries(), (std::vector<std::string>{left, DOCUMENT}));
  EXPECT_EQ(contents(doc()), text_of(20000, "old text"));

  EXPECT_EQ(save_file(FALSE, 1), TRUE) << last_message;
  EXPECT_EQ(folder_entries(), std::vector<std::string>{DOCUMENT});
  EXPECT_EQ(contents(doc()), text_of(20000, "old text") + "the new last line\n");
}

// ---- files changed on disk ---------------------------------------------------------

void set_mtime(const std::string& file, time_t seconds) {
  timespec times[2] = {{seconds, 0}, {seconds, 0}};
  utimensat(AT_FDCWD, file.c_str(), times, 0);
}

TEST_F(SavingTest, ChangedOnDiskQuestionFitsTheMessageLine) {
  struct Case {
    int cols;
    std::string question;
  };
  const std::vector<Case> cases = {
      // Exactly the 79 columns the message line has.
      {80, "...chapter one notes.txt changed on disk since it was read; save anyway [y/n]? "},
      {90, "...24/drafts/chapter one notes.txt changed on disk since it was read; save anyway [y/n]? "},
      {300, doc() + " changed on disk since it was read; save anyway [y/n]? "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cols);
    set_terminal_size(24, c.cols);
    open_and_change("old\n");
    set_mtime(doc(), 2000000000);
    ScriptedKeys keys({'n'});
    EXPECT_EQ(save_file(FALSE, 1), FALSE);
    std::string shown = ScriptedKeys::output();
    std::size_t at = shown.find(c.question);
    EXPECT_NE(at, std::string::npos) << shown;
    if (c.cols < 300) {
      EXPECT_EQ(c.question.size(), static_cast<std::size_t>(c.cols - 1));
    }
  }
}

TEST_F(SavingTest, ChangedOnDiskAsksBeforeSaving) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> change;  // what another program does to the file
    bool asks;
  };
  const std::vector<Case> cases = {
      {"left alone", [](const std::string&) {}, false},
      {"rewritten",
       [](const std::string& file) {
         write_bytes(file, "another program's text\n");
         set_mtime(file, 2000000000);
       },
       true},
      {"only touched", [](const std::string& file) { set_mtime(file, 2000000000); }, true},
      {"replaced by another file",
       [](const std::string& file) {
         std::string other = (fs::path(file).parent_path() / "replacement").string();
         write_bytes(other, "another program's text\n");
         set_mtime(other, 1000000000);  // the same time as the old one: only the inode differs
         fs::rename(other, file);
       },
       true},
      {"deleted", [](const std::string& file) { fs::remove(file); }, false},
  };
  for (const Case& c : cases) {
    for (int key : {'y', 'n'}) {
      SCOPED_TRACE(::testing::Message() << c.what << ", answered " << static_cast<char>(key));
      fs::remove(doc());
      write_bytes(doc(), "old\n");
      set_mtime(doc(), 1000000000);
      main_buffer->buffer_flags &= ~BF_CHANGED;
      ASSERT_EQ(read_in(doc(), true), TRUE);
      current_window->dot_line = main_buffer->header;
      ASSERT_EQ(insert_text("mine"), TRUE);
      c.change(doc());
      std::string on_disk = fs::exists(doc()) ? contents(doc()) : "";
      if (c.asks) {
        ScriptedKeys keys({key});
        int status = save_file(FALSE, 1);
        EXPECT_NE(ScriptedKeys::output().find(doc() + " changed on disk since it was read; save anyway [y/n]? "),
                  std::string::npos)
            << ScriptedKeys::output();
        if (key == 'y') {
          EXPECT_EQ(status, TRUE) << last_message;
          EXPECT_EQ(contents(doc()), "old\nmine\n");
          // Saved anyway: the next save does not ask again.
          ASSERT_EQ(insert_text("x"), TRUE);
          ScriptedKeys none;
          EXPECT_EQ(save_file(FALSE, 1), TRUE) << last_message;
        } else {
          EXPECT_EQ(status, FALSE);
          EXPECT_EQ(last_message, "[Aborted]");
          EXPECT_EQ(contents(doc()), on_disk);
          EXPECT_TRUE(main_buffer->buffer_flags & BF_CHANGED);
          // Declined: the next save asks again.
          ScriptedKeys again({'n'});
          EXPECT_EQ(save_file(FALSE, 1), FALSE);
          EXPECT_EQ(again.unread(), 0u);
        }
      } else {
        ScriptedKeys none;
        EXPECT_EQ(save_file(FALSE, 1), TRUE) << last_message;
        EXPECT_EQ(contents(doc()), "old\nmine\n");
      }
    }
  }
}

TEST_F(SavingTest, OwnSavesAndAppendsAreNotChangesOnDisk) {
  open_and_change("old\n");
  ScriptedKeys none;
  // A safe save gives the file a new inode; an in-place save a new time.
  EXPECT_EQ(save_file(FALSE, 1), TRUE) << last_message;
  ASSERT_EQ(insert_text("a"), TRUE);
  EXPECT_EQ(save_file(FALSE, 1), TRUE) << last_message;
  // append-file to the buffer's own file.
  {
    CommandLineReplies replies({doc()});
    EXPECT_EQ(append_file(FALSE, 1), TRUE) << last_message;
  }
  ASSERT_EQ(insert_text("b"), TRUE);
  EXPECT_EQ(save_file(FALSE, 1), TRUE) << last_message;
  // In place, with a question only the first time.
  make_replacing_impossible();
  ASSERT_EQ(insert_text("c"), TRUE);
  {
    ScriptedKeys yes({'y'});
    EXPECT_EQ(save_file(FALSE, 1), TRUE) << last_message;
  }
  ASSERT_EQ(insert_text("d"), TRUE);
  EXPECT_EQ(save_file(FALSE, 1), TRUE) << last_message;
}

TEST_F(SavingTest, FileCreatedSinceANewFileBufferCountsAsChanged) {
  EXPECT_EQ(read_in(doc(), true), FALSE);
  EXPECT_EQ(last_message, "[New file]");
  ASSERT_EQ(insert_text("mine"), TRUE);
  write_bytes(doc(), "another program's text\n");
  ScriptedKeys keys({'n'});
  EXPECT_EQ(save_file(FALSE, 1), FALSE);
  EXPECT_EQ(contents(doc()), "another program's text\n");
}

TEST_F(SavingTest, ChangedOnDiskFromACommandLineFailsInsteadOfAsking) {
  open_and_change("old\n");
  set_mtime(doc(), 2000000000);
  running_command_line = TRUE;
  ScriptedKeys none;
  EXPECT_EQ(save_file(FALSE, 1), FALSE);
  running_command_line = 0;
  EXPECT_EQ(last_message, doc() + " changed on disk since it was read (not saved from a macro)");
  EXPECT_EQ(contents(doc()), "old\n");
}

// ---- FIFOs, sockets and devices --------------------------------------------------

// A listening socket bound to path; -1 when the path is too long for one.
int bind_socket(const std::string& path) {
  sockaddr_un address{};
  if (path.size() >= sizeof address.sun_path) return -1;
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Each special file read, inserted and written in a child that is stopped
// after a few seconds: blocking on a FIFO would otherwise hang the test.
TEST_F(SavingTest, SpecialFilesAreNeitherReadNorWritten) {
  std::string fifo = in_folder("pipe of the build");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  std::vector<std::string> specials = {fifo, "/dev/zero"};
  std::string socket_path = (root_ / "control socket").string();
  int sock = bind_socket(socket_path);
  if (sock >= 0) specials.push_back(socket_path);
  if (fs::exists("/dev/tty")) specials.push_back("/dev/tty");

  for (const std::string& special : specials) {
    SCOPED_TRACE(special);
    ChildResult r = run_in_child(
        [&]() -> std::string {
          std::string expected = special + " is not a regular file";
          load({"text of the buffer"});
          main_buffer->buffer_flags &= ~BF_CHANGED;
          int locks = locks_held();
          if (read_in(special, true) != FALSE) return "read_in did not fail";
          if (locks_held() != locks) return "a lock was taken";
          if (last_message != expected) return "read_in said: " + last_message;
          if (!lines_of(main_buffer).empty()) return "the buffer is not empty";
          if (!(main_buffer->modes & MD_VIEW)) return "the buffer is not in VIEW mode";
          if (main_buffer->file_name != special) return "file name not kept";
          main_buffer->modes &= ~MD_VIEW;
          load({"x"});
          if (insert_file_text(special) != FALSE) return "insert_file_text did not fail";
          if (last_message != expected) return "insert said: " + last_message;
          for (const char* mode : {"w", "a"}) {
            if (write_out(special, mode) != FALSE) return std::string("write_out did not fail, mode ") + mode;
            if (last_message != expected) return "write_out said: " + last_message;
          }
          return "";
        },
        10);
    EXPECT_EQ(r.report, "");
  }
  struct stat st{};
  ASSERT_EQ(stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  if (sock >= 0) close(sock);
}

TEST_F(SavingTest, NullDeviceIsAnEmptyFile) {
  int locks = locks_held();
  EXPECT_EQ(read_in("/dev/null", true), TRUE);
  EXPECT_EQ(locks_held(), locks);  // no lock file among the devices
  EXPECT_EQ(last_message, "[Read 0 line]");
  EXPECT_TRUE(lines_of(main_buffer).empty());
  EXPECT_FALSE(main_buffer->modes & MD_VIEW);
  ASSERT_EQ(insert_text("gone"), TRUE);
  ScriptedKeys none;
  EXPECT_EQ(save_file(FALSE, 1), TRUE) << last_message;
  EXPECT_EQ(last_message, "[Wrote 1 line]");
  struct stat st{};
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST_F(SavingTest, FifoIsRefusedAtTheFileLayerWithoutWaiting) {
  std::string fifo = in_folder("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  ChildResult r = run_in_child(
      [&]() -> std::string {
        if (!file_is_special(fifo)) return "not special";
        if (file_is_special(doc())) return "a missing file is special";
        if (file_is_special("/dev/null")) return "the null device is special";
        if (!file_exists(fifo)) return "file_exists is false";
        if (file_open_read(fifo) != FILE_NOT_FOUND) return "opened for reading";
        if (file_open_errno() != OPEN_NOT_REGULAR) return "errno " + std::to_string(file_open_errno());
        // Without a reader the open fails at once; with one it is refused.
        if (file_open_write(fifo, "w", "\n") != FILE_ERROR) return "opened for writing";
        int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        int status = file_open_write(fifo, "w", "\n");
        close(reader);
        if (status != FILE_ERROR) return "opened for writing with a reader";
        if (last_message != fifo + " is not a regular file") return "message: " + last_message;
        return "";
      },
      10);
  EXPECT_EQ(r.report, "");
}

}  // namespace
