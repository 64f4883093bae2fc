// File locks: where they live, what they hold, stale locks, locks held by
// others, failures that leave editing possible, and reading a file with one.
#include "files/lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "display/message.h"
#include "files/file_commands.h"
#include "files/fileio.h"
#include "script_keys.h"
#include "temp_files.h"
#include "text/buffer.h"

namespace fs = std::filesystem;

namespace {

// The name is split at its last slash: "src/sub/deep name.c" gives the directory "src/sub", and
// the lock file keeps the file's own name, blank included. A name without a slash counts as lying
// in ".", so "x" and "./x" lead to the same lock file.
TEST(LockPlaces, LockFileIsInTheLockDirectoryBesideTheFile) {
  struct Case {
    const char* file;
    const char* lock_dir;
    const char* lock_file;
  };
  const Case cases[] = {
      {"notes.txt", "./_xlk", "./_xlk/notes.txt"},
      {"/tmp/a.c", "/tmp/_xlk", "/tmp/_xlk/a.c"},
      {"/a.c", "/_xlk", "/_xlk/a.c"},  // the only "/" is the first
      {"src/sub/deep name.c", "src/sub/_xlk", "src/sub/_xlk/deep name.c"},
      {"./x", "./_xlk", "./_xlk/x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lock_dir_path(c.file), c.lock_dir) << c.file;
    EXPECT_EQ(lock_file_path(c.file), c.lock_file) << c.file;
  }
}

// A process id that is certainly not running: a child that has ended.
pid_t dead_pid() {
  pid_t pid = fork();
  // _exit rather than exit: the child is a copy of the test program and must not run its exit
  // handlers or flush its copies of the output buffers.
  if (pid == 0) _exit(0);
  int status = 0;
  // Without the wait the ended child would stay a zombie, and its id would still count as an
  // existing process.
  waitpid(pid, &status, 0);
  return pid;
}

// Each test gets its own directory with a small "edited.txt". It either locks that file through
// lock_file or plants a lock as another process would have left it, then compares the return
// value, the message line, the files on disk and locks_held. The locks held belong to the whole
// process, not to the fixture, so they are released at both ends of a test.
class LockTest : public CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    unlock_all();  // locks other tests of this process took
    dir_ = make_temp_dir("lock");
    // A fatal failure here keeps the test body from running; with an empty dir_ the file would be
    // written into the working directory.
    ASSERT_FALSE(dir_.empty());
    file_ = (dir_ / "edited.txt").string();
    write_bytes(file_, "text\n");
  }
  void TearDown() override {
    // This comes before the directory is removed: releasing a lock whose file is already gone
    // counts as a failure.
    unlock_all();
    std::error_code ec;
    // The form with an error code does not throw, so the base class's TearDown is reached even
    // when something can't be removed.
    fs::remove_all(dir_, ec);
    CommandFixture::TearDown();
  }

  std::string lock_path() const { return lock_file_path(file_); }
  // Splits the lock file at its line breaks. A break at the very end adds no empty line, so
  // "a\nb\n" gives two lines and a complete lock gives four.
  std::vector<std::string> lock_lines() const {
    std::vector<std::string> lines;
    std::string text = contents(lock_path());
    for (std::size_t start = 0; start < text.size();) {
      std::size_t end = text.find('\n', start);
      // A last line without a line break runs to the end of the text. Left at npos, end + 1 would
      // wrap to 0 and the loop would start over for ever.
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return lines;
  }
  // Writes the lock file directly, so this process does not count it among its own locks. It can
  // be called again for the same file: an existing directory is no error, and the old text is
  // replaced.
  void plant_lock(const std::string& text) const {
    fs::create_directories(lock_dir_path(file_));
    write_bytes(lock_path(), text);
  }
  static std::string lock_text(long pid, const std::string& user, const std::string& host) {
    return std::to_string(pid) + "\n" + user + "\n" + host + "\nThu Dec 24 10:00:00 2026\n";
  }

  fs::path dir_;
  std::string file_;
};

// Tests compare this with rfind(QUESTION_START, 0) == 0, which matches at position 0 only and so
// is a test for a prefix.
constexpr const char* QUESTION_START = "File in use by ";

TEST_F(LockTest, LockFileNamesThisProcessUserHostAndTime) {
  ScriptedKeys keys;
  ASSERT_EQ(lock_file(file_), TRUE);
  std::vector<std::string> lines = lock_lines();
  // Fatal, because the lines are indexed below.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], std::to_string(getpid()));
  const char* user = std::getenv("USER");
  EXPECT_EQ(lines[1], user ? user : "<unknown>");
  EXPECT_EQ(lines[2], lock_host_name());
  EXPECT_EQ(lines[3].size(), 24u);  // "Thu Dec 24 10:00:00 2026"
  EXPECT_EQ(locks_held(), 1);
}

TEST_F(LockTest, LockingTwiceLeavesTheLockFileAlone) {
  ScriptedKeys keys;
  ASSERT_EQ(lock_file(file_), TRUE);
  struct stat before{};
  ASSERT_EQ(stat(lock_path().c_str(), &before), 0);
  ASSERT_EQ(lock_file(file_), TRUE);
  struct stat after{};
  ASSERT_EQ(stat(lock_path().c_str(), &after), 0);
  // The inode number is compared because a lock file removed and written anew could hold the very
  // same text.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(locks_held(), 1);
}

// The same file under another spelling: the lock found is this process's own.
TEST_F(LockTest, OwnLockUnderAnotherSpellingNeedsNoQuestion) {
  ScriptedKeys keys;  // no keys: a question would fail the test
  ASSERT_EQ(lock_file(file_), TRUE);
  EXPECT_EQ(lock_file((dir_ / "." / "edited.txt").string()), TRUE);
  // A second entry would name the same lock file, and its release would fail once the first had
  // removed the file.
  EXPECT_EQ(locks_held(), 1);
}

TEST_F(LockTest, ReleaseRemovesTheLockAndItsDirectory) {
  ScriptedKeys keys;
  ASSERT_EQ(lock_file(file_), TRUE);
  ASSERT_TRUE(fs::exists(lock_dir_path(file_)));
  EXPECT_EQ(unlock_all(), TRUE);
  EXPECT_FALSE(fs::exists(lock_path()));
  EXPECT_FALSE(fs::exists(lock_dir_path(file_)));
  EXPECT_EQ(locks_held(), 0);
}

TEST_F(LockTest, LockDirectoryStaysWhileAnotherLockIsInIt) {
  ScriptedKeys keys;
  ASSERT_EQ(lock_file(file_), TRUE);
  write_bytes(lock_dir_path(file_) + "/other.txt", lock_text(1, "them", "elsewhere"));
  // A directory that still holds someone's lock can't be removed, and that is not counted as a
  // failed release.
  EXPECT_EQ(unlock_all(), TRUE);
  EXPECT_FALSE(fs::exists(lock_path()));
  EXPECT_TRUE(fs::exists(lock_dir_path(file_) + "/other.txt"));
}

TEST_F(LockTest, StaleLockOfThisHostIsReplacedWithoutAQuestion) {
  // All that makes a lock stale is here: this host's name, a complete text and a process that has
  // ended.
  plant_lock(lock_text(dead_pid(), "ghost", lock_host_name()));
  ScriptedKeys keys;  // no keys: a question would fail the test
  ASSERT_EQ(lock_file(file_), TRUE);
  EXPECT_EQ(lock_lines().at(0), std::to_string(getpid()));
}

// Locks that must never be taken for stale, however dead they look: the
// question comes, and answering no leaves the lock file as it was.
TEST_F(LockTest, LocksThatAreNotStaleAreReportedAndKept) {
  const std::string host = lock_host_name();
  struct Case {
    const char* why;
    std::string text;
  };
  // The first five cases each spoil one thing that a stale lock needs. On POSIX, signalling
  // process 0 means the caller's own group and -1 every process it may signal, so neither id can
  // show that a single holder has ended.
  const std::vector<Case> cases = {
      {"another host", lock_text(dead_pid(), "them", "some-other-host.example")},
      {"process 0 (the process group)", lock_text(0, "them", host)},
      {"a negative process id", lock_text(-1, "them", host)},
      {"a process id that is no number", "12x\nthem\n" + host + "\nThu Dec 24 10:00:00 2026\n"},
      {"a lock still being written (no time line)", std::to_string(dead_pid()) + "\nthem\n" + host + "\n"},
      {"an empty lock file", ""},
      {"a running process", lock_text(getppid(), "them", host)},
  };
  for (const Case& c : cases) {
    plant_lock(c.text);
    ScriptedKeys keys({'n'});
    // ABORT means that the user declined; FALSE is kept for failures to lock, after which editing
    // goes on.
    EXPECT_EQ(lock_file(file_), ABORT) << c.why;
    EXPECT_EQ(last_message.rfind(QUESTION_START, 0), 0u) << c.why << ": " << last_message;
    EXPECT_EQ(contents(lock_path()), c.text) << c.why;
    // A declined lock must not be counted as held, or unlock_all would remove another user's lock
    // file.
    EXPECT_EQ(locks_held(), 0) << c.why;
  }
}

// The question is built from the second, third and fourth lines of the lock: user, host and the
// time as it was written. The process id is not shown.
TEST_F(LockTest, QuestionNamesTheHolder) {
  plant_lock(lock_text(dead_pid(), "alice", "far.example"));
  ScriptedKeys keys({'n'});
  EXPECT_EQ(lock_file(file_), ABORT);
  EXPECT_EQ(last_message, "File in use by alice@far.example at Thu Dec 24 10:00:00 2026, overide? [y/n]? ");
}

// A holder whose name starts with LOCK is a holder, not an error.
TEST_F(LockTest, UserNamedLikeAnErrorIsStillAHolder) {
  plant_lock(lock_text(dead_pid(), "LOCKSMITH", "far.example"));
  ScriptedKeys keys({'n'});
  // ABORT proves that the question was asked; a name mistaken for an error text would have given
  // FALSE.
  EXPECT_EQ(lock_file(file_), ABORT);
}

TEST_F(LockTest, OverridingLeavesTheOtherLockAlone) {
  std::string theirs = lock_text(dead_pid(), "them", "far.example");
  plant_lock(theirs);
  ScriptedKeys keys({'y'});
  EXPECT_EQ(lock_file(file_), TRUE);
  // The override allows editing but enters no lock, so unlock_all has nothing to remove and still
  // succeeds.
  EXPECT_EQ(locks_held(), 0);
  EXPECT_EQ(unlock_all(), TRUE);
  EXPECT_EQ(contents(lock_path()), theirs);
}

// Failures to lock are reported, and editing goes on unlocked.
TEST_F(LockTest, FailuresToLockAreReportedAndAllowEditing) {
  {
    ScriptedKeys keys;
    // The directory that should hold "_xlk" does not exist, which is told apart from the next
    // case, where a plain file stands in its place.
    EXPECT_EQ(lock_file((dir_ / "missing" / "f").string()), FALSE);
    EXPECT_EQ(last_message, "LOCK ERROR -- Path not found - No such file or directory");
  }
  {
    write_bytes((dir_ / "plain").string(), "");
    ScriptedKeys keys;
    EXPECT_EQ(lock_file((dir_ / "plain" / "f").string()), FALSE);
    EXPECT_EQ(last_message.rfind("LOCK ERROR -- Illegal Path - ", 0), 0u) << last_message;
  }
  {
    // The lock directory's name is taken by a file.
    fs::create_directory(dir_ / "sub");
    write_bytes((dir_ / "sub" / "_xlk").string(), "not a directory");
    ScriptedKeys keys;
    EXPECT_EQ(lock_file((dir_ / "sub" / "f").string()), FALSE);
    // Only the start is compared, as the rest is the system's own error text.
    EXPECT_EQ(last_message.rfind("LOCK ERROR -- Can not open lock file - ", 0), 0u) << last_message;
  }
  EXPECT_EQ(locks_held(), 0);
}

// A symbolic link where the lock file belongs is never followed: the file it
// names is not written.
TEST_F(LockTest, SymbolicLinkAtTheLockIsNotFollowed) {
  std::string victim = (dir_ / "victim").string();
  write_bytes(victim, "precious\n");
  fs::create_directories(lock_dir_path(file_));
  fs::create_symlink(victim, lock_path());
  ScriptedKeys keys;
  EXPECT_EQ(lock_file(file_), FALSE);
  // The link is reported as an error and no question is asked: what it points to is not taken for
  // a lock's text.
  EXPECT_EQ(last_message.rfind("LOCK ERROR -- Can not read lock file - ", 0), 0u) << last_message;
  EXPECT_EQ(contents(victim), "precious\n");
  EXPECT_TRUE(fs::is_symlink(lock_path()));
}

TEST_F(LockTest, FullTableIsReportedAndAllowsEditing) {
  ScriptedKeys keys;
  // The files f0, f1 and so on are never created: a lock needs only the directory to exist.
  for (int i = 0; i < LOCK_TABLE_SIZE; ++i) {
    std::string name = "f";
    name += std::to_string(i);
    ASSERT_EQ(lock_file((dir_ / name).string()), TRUE) << i;
  }
  EXPECT_EQ(lock_file(file_), FALSE);
  EXPECT_EQ(last_message, "LOCK ERROR: Lock table full");
  // A lock file left here would belong to no table entry, and unlock_all would never remove it.
  EXPECT_FALSE(fs::exists(lock_path()));
  EXPECT_EQ(unlock_all(), TRUE);
  EXPECT_FALSE(fs::exists(lock_dir_path(file_)));
}

TEST_F(LockTest, ReleaseThatFailsIsReported) {
  ScriptedKeys keys;
  ASSERT_EQ(lock_file(file_), TRUE);
  fs::remove(lock_path());  // someone removed it: it cannot be removed again
  EXPECT_EQ(unlock_all(), FALSE);
  EXPECT_EQ(lock_release_failure(), "could not remove lock file - No such file or directory");
  // The entry is dropped although its file could not be removed, so the unlock_all in TearDown
  // does not meet it again.
  EXPECT_EQ(locks_held(), 0);
}

// ---- reading a file with a lock ---------------------------------------------------

TEST_F(LockTest, ReadingTakesTheLock) {
  ScriptedKeys keys;
  ASSERT_EQ(read_in(file_, true), TRUE);
  EXPECT_TRUE(fs::exists(lock_path()));
  EXPECT_FALSE(main_buffer->modes & MD_VIEW);
}

TEST_F(LockTest, ReadingWithoutLockTakesNone) {
  ScriptedKeys keys;
  ASSERT_EQ(read_in(file_, false), TRUE);
  // The directory is checked rather than the lock file: without locking not even "_xlk" is made.
  EXPECT_FALSE(fs::exists(lock_dir_path(file_)));
}

TEST_F(LockTest, DecliningAnotherLockGivesViewMode) {
  plant_lock(lock_text(dead_pid(), "them", "far.example"));
  ScriptedKeys keys({'n'});
  // Declining does not fail the read. The ABORT from the lock turns into view mode, with the text
  // loaded as usual.
  ASSERT_EQ(read_in(file_, true), TRUE);
  EXPECT_EQ(text(), std::vector<std::string>{"text"});
  EXPECT_TRUE(main_buffer->modes & MD_VIEW);
}

TEST_F(LockTest, OverridingAnotherLockEditsNormally) {
  plant_lock(lock_text(dead_pid(), "them", "far.example"));
  ScriptedKeys keys({'y'});
  ASSERT_EQ(read_in(file_, true), TRUE);
  EXPECT_FALSE(main_buffer->modes & MD_VIEW);
}

TEST_F(LockTest, FailedLockIsShownAgainAfterTheReadAndEditingGoesOn) {
  fs::create_directory(dir_ / "sub");
  write_bytes((dir_ / "sub" / "_xlk").string(), "not a directory");
  std::string file = (dir_ / "sub" / "f").string();
  write_bytes(file, "one\ntwo\n");
  ScriptedKeys keys;
  ASSERT_EQ(read_in(file, true), TRUE);
  EXPECT_EQ(text(), (std::vector<std::string>{"one", "two"}));
  // Unlike a declined question, a failure to lock leaves the buffer editable.
  EXPECT_FALSE(main_buffer->modes & MD_VIEW);
  // The message line is checked after the read, so the failure has to be the last thing written
  // there.
  EXPECT_EQ(last_message.rfind("LOCK ERROR -- Can not open lock file", 0), 0u) << last_message;
}

}  // namespace
