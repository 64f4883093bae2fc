// The search path of support files, and the help command.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/support_files.h"
#include "display/message.h"
#include "fixture.h"
#include "script_keys.h"

namespace {

// Builds a small tree with a home, a working and two program directories, then points HOME, PATH
// and the current directory into it, so the search for support files sees only what a test writes
// there. The tests place files with write() and check which path find_support_file returns, or
// what help does with the file found. TearDown restores the directory and the environment before
// the tree is removed.
class SupportFilesTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/tavik-support-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    for (const char* dir : {"/home", "/work", "/bin1", "/bin2"}) ASSERT_EQ(mkdir((root + dir).c_str(), 0700), 0);
    // Called with a null buffer, getcwd allocates one itself, which TearDown releases with free.
    saved_cwd = getcwd(nullptr, 0);
    ASSERT_EQ(chdir((root + "/work").c_str()), 0);
    save_env("HOME");
    save_env("PATH");
    setenv("HOME", (root + "/home").c_str(), 1);
    setenv("PATH", (root + "/bin1:" + root + "/bin2").c_str(), 1);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(saved_cwd), 0);
    std::free(saved_cwd);
    for (auto& [name, value] : saved_env) setenv(name.c_str(), value.c_str(), 1);
    std::system(("rm -rf " + root).c_str());
    EditorFixture::TearDown();
  }
  void save_env(const char* name) {
    const char* v = std::getenv(name);
    saved_env.emplace_back(name, v ? v : "");
  }
  void write(const std::string& path, const char* text = "help text\n") {
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);
  }
  std::string root;
  char* saved_cwd = nullptr;
  std::vector<std::pair<std::string, std::string>> saved_env;
};

TEST_F(SupportFilesTest, SearchOrder) {
  // The files are added from the last place searched to the first, so each new one must win over
  // those already there. A hit in the current directory comes back as the bare name.
  EXPECT_EQ(find_support_file("x.cmd", true), "");
  write(root + "/bin2/x.cmd");
  EXPECT_EQ(find_support_file("x.cmd", true), root + "/bin2/x.cmd");
  write(root + "/bin1/x.cmd");
  EXPECT_EQ(find_support_file("x.cmd", true), root + "/bin1/x.cmd");
  write(root + "/work/x.cmd");
  EXPECT_EQ(find_support_file("x.cmd", true), "x.cmd");
  write(root + "/home/x.cmd");
  EXPECT_EQ(find_support_file("x.cmd", true), root + "/home/x.cmd");
  // without the home directory the current directory comes first
  EXPECT_EQ(find_support_file("x.cmd", false), "x.cmd");
}

TEST_F(SupportFilesTest, ANameWithASlashIsOnlyItself) {
  // A file of that name on PATH must not be found, since the slash rules out a search.
  write(root + "/bin1/sub");
  EXPECT_EQ(find_support_file("./sub", true), "");
  write(root + "/work/sub");
  EXPECT_EQ(find_support_file("./sub", true), "./sub");
}

TEST_F(SupportFilesTest, HelpWithoutAFile) {
  ScriptedKeys keys;
  // No help file was written, so the search comes up empty and the window is not split.
  EXPECT_EQ(help(FALSE, 1), FALSE);
  EXPECT_EQ(last_message, "[Help file is not online]");
  EXPECT_EQ(windows().size(), 1u);
}

TEST_F(SupportFilesTest, HelpShowsTheFileInViewMode) {
  ScriptedKeys keys;
  // Placed in a PATH directory, so help has to find it through the search.
  write(root + "/bin1/tavik.hlp", "first\nsecond\n");
  EXPECT_EQ(help(FALSE, 1), TRUE);
  EXPECT_EQ(windows().size(), 2u);
  Buffer* b = find_buffer("tavik.hlp", false, 0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(current_buffer, b);
  EXPECT_TRUE(b->modes & MD_VIEW);
  EXPECT_TRUE(b->buffer_flags & BF_INVISIBLE);
  EXPECT_EQ(lines_of(b), (std::vector<std::string>{"first", "second"}));
  // a second help uses the buffer
  EXPECT_EQ(help(FALSE, 1), TRUE);
  EXPECT_EQ(current_buffer, b);
}

}  // namespace
