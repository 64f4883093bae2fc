// Directory listing, "~" and "$NAME" expansion and file-name completion.
#include "files/directory.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Gives each test an empty directory of its own and puts HOME back afterwards, because the tests
// change the environment of the whole process. dir_ ends in "/", so a file name can be appended to
// it directly.
class DirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the real name over the X's in place, so it needs a writable string; pattern
    // then holds the path of the new directory.
    std::string pattern = (fs::temp_directory_path() / "dir-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern + "/";
    const char* home = std::getenv("HOME");
    // Copied, since a later setenv may invalidate the pointer from getenv; nullopt keeps an unset
    // HOME apart from an empty one.
    saved_home_ = home ? std::optional<std::string>(home) : std::nullopt;
  }
  void TearDown() override {
    // dir_first and dir_next take no handle: the listing's position is shared state that must not
    // carry over into the next test.
    dir_close();
    if (saved_home_)
      setenv("HOME", saved_home_->c_str(), 1);
    else
      unsetenv("HOME");
    unsetenv("TAVIK_TEST_DIR");
    fs::remove_all(dir_);
  }
  void touch(const std::string& name) const { std::ofstream(dir_ + name) << "x"; }
  // Walks the whole listing for spec, copying each name before the next call. Sorting makes the
  // result comparable, as directories return their entries in no fixed order.
  std::vector<std::string> listing(const std::string& spec) const {
    std::vector<std::string> names;
    for (const char* n = dir_first(spec); n; n = dir_next()) names.emplace_back(n);
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string dir_;
  std::optional<std::string> saved_home_;
};

TEST_F(DirectoryTest, ListsTheDirectoryPartOnly) {
  touch("a.c");
  touch("b.h");
  fs::create_directory(dir_ + "sub");
  ASSERT_EQ(mkfifo((dir_ + "pipe").c_str(), 0600), 0);  // named pipes are skipped
  ASSERT_EQ(symlink("nowhere", (dir_ + "dangling").c_str()), 0);  // cannot be examined
  // Entries carry the directory part of the spec in front, and directories, "." and ".." included,
  // end in "/".
  std::vector<std::string> expected = {dir_ + "../", dir_ + "./", dir_ + "a.c", dir_ + "b.h",
                                       dir_ + "sub/"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listing(dir_ + "*.c"), expected);  // the part after the last "/" plays no part
  EXPECT_EQ(listing(dir_), expected);
}

TEST_F(DirectoryTest, MissingDirectoryGivesNothing) {
  EXPECT_EQ(dir_first(dir_ + "missing/x"), nullptr);
  // After a failed dir_first, going on must also report the end, not entries of an earlier
  // listing.
  EXPECT_EQ(dir_next(), nullptr);
}

TEST_F(DirectoryTest, NoSlashListsTheCurrentDirectory) {
  std::string cwd = fs::current_path().string();
  fs::current_path(dir_);
  touch("here");
  std::vector<std::string> names = listing("src");
  // The working directory belongs to the whole process, so it is put back before TearDown removes
  // dir_.
  fs::current_path(cwd);
  EXPECT_NE(std::find(names.begin(), names.end(), "here"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "./"), names.end());
}

TEST_F(DirectoryTest, HomeExpansion) {
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(expand_home("~"), "/home/someone/");
  setenv("HOME", "/home/someone/", 1);
  EXPECT_EQ(expand_home("~"), "/home/someone/");  // no second "/"
  // A user the password database does not know lives beside the current one.
  setenv("HOME", "/home/someone", 1);
  // The last part of HOME is replaced by the user's name: "/home/someone" gives
  // "/home/no-such-user-here/".
  EXPECT_EQ(expand_home("~no-such-user-here"), "/home/no-such-user-here/");
  if (const passwd* root = getpwnam("root"); root && root->pw_dir && *root->pw_dir) {
    std::string home = root->pw_dir;
    // The expected value gets a "/" only where one is missing: "/root" becomes "/root/", while "/"
    // stays.
    if (home.back() != '/') home += '/';
    EXPECT_EQ(expand_home("~root"), home);
  }
  unsetenv("HOME");
  EXPECT_EQ(expand_home("~"), std::nullopt);
}

TEST_F(DirectoryTest, VariableExpansion) {
  setenv("TAVIK_TEST_DIR", "/some/where", 1);
  EXPECT_EQ(expand_variable("$TAVIK_TEST_DIR"), "/some/where/");
  setenv("TAVIK_TEST_DIR", "/ends/in/slash/", 1);
  EXPECT_EQ(expand_variable("$TAVIK_TEST_DIR"), "/ends/in/slash/");
  unsetenv("TAVIK_TEST_DIR");
  // An unset variable counts as empty text, and the closing "/" is still added.
  EXPECT_EQ(expand_variable("$TAVIK_TEST_DIR"), "/");
}

TEST_F(DirectoryTest, CandidatesStartWithTheReply) {
  touch("notes.txt");
  touch("notes.md");
  touch("other");
  std::vector<std::string> names = file_name_candidates(dir_ + "no");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{dir_ + "notes.md", dir_ + "notes.txt"}));
}

TEST_F(DirectoryTest, Completion) {
  touch("notes.txt");
  touch("notes.md");
  touch("single");
  fs::create_directory(dir_ + "subdir");
  // added holds only the text to append to reply, not the full name; whole is true only when a
  // single file's name is complete.
  struct Case {
    std::string reply;
    bool any;
    std::string added;
    bool whole;
  };
  const std::vector<Case> cases = {
      {dir_ + "no", true, "tes.", false},     // common part of two names
      {dir_ + "notes.", true, "", false},     // they differ right at the end: nothing added
      {dir_ + "si", true, "ngle", true},      // one file: the name is whole
      {dir_ + "sub", true, "dir/", false},    // one directory: not whole, completion goes on
      {dir_ + "zzz", false, "", false},       // nothing matches: the caller beeps
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    FileCompletion result = complete_file_name(c.reply, 255);
    EXPECT_EQ(result.any, c.any);
    EXPECT_EQ(result.added, c.added);
    EXPECT_EQ(result.whole, c.whole);
  }
  // The limit cuts what is added, and a cut name is not whole.
  std::string reply = dir_ + "si";
  // The limit counts the reply too: two more characters than "si" already uses leave room for "ng"
  // out of "ngle".
  FileCompletion cut = complete_file_name(reply, reply.size() + 2);
  EXPECT_EQ(cut.added, "ng");
  EXPECT_FALSE(cut.whole);
}

}  // namespace
