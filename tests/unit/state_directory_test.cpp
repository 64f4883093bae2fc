// The private state directory: where it is, how it is made, and the files
// made in it.
#include "files/state_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "temp_files.h"

namespace fs = std::filesystem;

namespace {

// Sets an environment variable for the life of the object (unset for
// nullopt), then puts the old value back.
class ScopedEnv {
 public:
  // The old value is copied before the variable is changed, since setenv may invalidate what
  // getenv returned. An empty string is set as such and differs from nullopt, which removes the
  // variable.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  // Objects are destroyed in reverse order, so nested ones for the same variable unwind to the
  // first value.
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the callers pass string
  // literals.
  const char* name_;
  // Empty when the variable was unset, which the destructor needs to tell from one set to an empty
  // string.
  std::optional<std::string> old_;
};

// Permissions with the setuid, setgid and sticky bits. A path that cannot be examined gives 0, so
// a missing file fails a comparison with 0700 or 0600 instead of passing unnoticed.
mode_t mode_of(const fs::path& p) {
  struct stat st{};
  return stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Gives each test a fresh root whose name contains a blank; the tests point HOME or XDG_STATE_HOME
// into it when they create anything.
class StateDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = make_temp_dir("state dir");
    ASSERT_FALSE(root_.empty());
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path root_;
};

TEST_F(StateDirectoryTest, PathComesFromXdgStateHomeElseTheHomeDirectory) {
  struct Case {
    const char* what;
    std::optional<std::string> xdg;
    std::string expected;
  };
  const std::string home = (root_ / "home of ann").string();
  // The paths are only worked out, not created, so they may lie outside root_. A final slash is
  // not doubled, and an empty or relative value counts as unset and falls back to HOME.
  const std::vector<Case> cases = {
      {"set", "/var/state of ann", "/var/state of ann/tavik"},
      {"with a final slash", "/var/state/", "/var/state/tavik"},
      {"the root directory", "/", "/tavik"},
      {"unset", std::nullopt, home + "/.local/state/tavik"},
      {"empty", "", home + "/.local/state/tavik"},
      {"relative: not to be used", "state", home + "/.local/state/tavik"},
  };
  ScopedEnv home_env("HOME", home);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnv xdg("XDG_STATE_HOME", c.xdg);
    EXPECT_EQ(state_directory_path(), c.expected);
  }
}

TEST_F(StateDirectoryTest, MadeWithItsParentsClosedToOthers) {
  ScopedEnv home("HOME", (root_ / "home of ann").string());
  ScopedEnv xdg("XDG_STATE_HOME", std::nullopt);
  fs::create_directory(root_ / "home of ann");
  // With no mask the modes asked for are the modes made, so 0700 below must come from the code
  // under test and not from the umask of whoever runs it.
  mode_t old_mask = umask(0);
  std::string reason;
  std::string dir = open_state_directory(reason);
  umask(old_mask);
  EXPECT_EQ(dir, (root_ / "home of ann/.local/state/tavik").string()) << reason;
  for (const char* part : {".local", ".local/state", ".local/state/tavik"})
    EXPECT_EQ(mode_of(root_ / "home of ann" / part), 0700u) << part;
  // A second call finds it.
  EXPECT_EQ(open_state_directory(reason), dir);
}

TEST_F(StateDirectoryTest, DirectoryOthersMayEnterIsClosed) {
  ScopedEnv xdg("XDG_STATE_HOME", root_.string());
  fs::create_directory(root_ / "tavik");
  // Set with chmod because the mode from create_directory depends on the umask. An existing
  // directory with 0755 is accepted but tightened to 0700.
  chmod((root_ / "tavik").c_str(), 0755);
  std::string reason;
  EXPECT_EQ(open_state_directory(reason), (root_ / "tavik").string()) << reason;
  EXPECT_EQ(mode_of(root_ / "tavik"), 0700u);
}

TEST_F(StateDirectoryTest, UnusableDirectoryIsRefusedWithTheReason) {
  struct Case {
    const char* what;
    std::string xdg;
    std::string reason;
  };
  std::string file = (root_ / "a file").string();
  write_bytes(file, "x");
  // The reason names the component that is in the way: in the second case that is the file itself,
  // not the longer path below it.
  const std::vector<Case> cases = {
      {"a file where the directory belongs", root_.string() + "/in",
       root_.string() + "/in/tavik: " + std::strerror(ENOTDIR)},
      {"a file where a parent belongs", file + "/deeper", file + ": " + std::strerror(ENOTDIR)},
  };
  fs::create_directory(root_ / "in");
  write_bytes((root_ / "in" / "tavik").string(), "not a directory");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnv xdg("XDG_STATE_HOME", c.xdg);
    std::string reason;
    EXPECT_EQ(open_state_directory(reason), "");
    EXPECT_EQ(reason, c.reason);
    std::string path;
    // Creating a file needs the directory first, so it fails for the same cause and returns no
    // descriptor.
    EXPECT_EQ(create_state_file("x", path, reason), -1);
  }
}

TEST_F(StateDirectoryTest, AnotherUsersDirectoryIsNotUsed) {
  // Giving a directory to another user takes root, and the account has to exist.
  if (geteuid() != 0 || !nobody_user()) GTEST_SKIP() << "needs root and the user nobody";
  ScopedEnv xdg("XDG_STATE_HOME", root_.string());
  fs::create_directory(root_ / "tavik");
  ASSERT_EQ(chown((root_ / "tavik").c_str(), nobody_user()->pw_uid, nobody_user()->pw_gid), 0);
  std::string reason;
  // Root could write there regardless of the mode, so the refusal must rest on who owns the
  // directory.
  EXPECT_EQ(open_state_directory(reason), "");
  EXPECT_EQ(reason, (root_ / "tavik").string() + ": it belongs to another user");
}

TEST_F(StateDirectoryTest, FilesArePrivateNewAndNumbered) {
  ScopedEnv xdg("XDG_STATE_HOME", root_.string());
  std::vector<std::string> paths;
  mode_t old_mask = umask(0);
  for (int i = 0; i < 3; ++i) {
    std::string path, reason;
    // The same name is asked for three times. An existing file is not reused; a number from 2
    // upward goes before the last extension, so .42.kept is followed by .42-2.kept and .42-3.kept.
    int fd = create_state_file("%home%ann%notes.txt.42.kept", path, reason);
    ASSERT_GE(fd, 0) << reason;
    EXPECT_EQ(write(fd, "x", 1), 1);
    close(fd);
    EXPECT_EQ(mode_of(path), 0600u);
    paths.push_back(path);
  }
  umask(old_mask);
  std::string dir = (root_ / "tavik").string() + "/";
  EXPECT_EQ(paths, (std::vector<std::string>{dir + "%home%ann%notes.txt.42.kept", dir + "%home%ann%notes.txt.42-2.kept",
                                             dir + "%home%ann%notes.txt.42-3.kept"}));
  // Never through a symbolic link someone put there.
  ASSERT_EQ(symlink("/etc/passwd", (dir + "link").c_str()), 0);
  std::string path, reason;
  // The link occupies the name, so creation moves on to the next number instead of opening its
  // target. Without an extension the number goes at the end: link-2.
  int fd = create_state_file("link", path, reason);
  ASSERT_GE(fd, 0) << reason;
  close(fd);
  EXPECT_EQ(path, dir + "link-2");
}

TEST_F(StateDirectoryTest, LongNamesLoseTheirFront) {
  ScopedEnv xdg("XDG_STATE_HOME", root_.string());
  // 300 letters and the 10 characters of "/tail.kept" make 310, more than a directory entry may
  // hold. The slash becomes a percent sign and the surplus is cut from the front, so the telling
  // end of the name stays.
  std::string name = std::string(300, 'a') + "/tail.kept";
  std::string path, reason;
  int fd = create_state_file(name, path, reason);
  ASSERT_GE(fd, 0) << reason;
  close(fd);
  std::string entry = fs::path(path).filename().string();
  EXPECT_EQ(entry.size(), static_cast<std::size_t>(NAME_MAX));
  EXPECT_EQ(entry.substr(entry.size() - 10), "%tail.kept");
}

}  // namespace
