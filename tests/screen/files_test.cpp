// The file commands as a user sees them: finding, reading, viewing and
// inserting files, writing and appending buffers, renaming a buffer's file,
// file-name completion and the directory list.

#include "steps.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace screen {
namespace {

namespace fs = std::filesystem;

ModeLine file_mode(const std::string& buffer, const std::string& file, const std::string& modes = "") {
  ModeLine m;
  m.buffer = buffer;
  m.file = file;
  m.modes = modes;
  return m;
}

class Files : public ::testing::TestWithParam<std::string> {
 protected:
  // Starts the editor on the files given and waits for its first screen.
  std::unique_ptr<Session> start(std::vector<std::pair<std::string, std::string>> files,
                                 std::vector<std::string> args = {}) {
    Options o = on_term(GetParam());
    o.files = std::move(files);
    o.args = std::move(args);
    auto s = std::make_unique<Session>(o);
    EXPECT_TRUE(wait_for_editor(*s)) << s->dump();
    return s;
  }
};

// find-file of a file not yet visited reads it into a new buffer named
// after it and shows its line count.
TEST_P(Files, FindFileReadsIntoNewBuffer) {
  auto s = start({{"three.txt", "a\nb\nc\n"}});
  s->keys("^X^F");
  ASSERT_TRUE(s->wait_message("Find file:")) << s->dump();
  s->type("three.txt");
  s->keys("^M");
  ASSERT_TRUE(s->wait_message("[Read 3 lines]")) << s->dump();
  ASSERT_TRUE(s->wait_row_is(MODE_ROW, mode_line(file_mode("three.txt", "three.txt"), 80))) << s->dump();
  EXPECT_EQ(s->row_trimmed(0), "a");
  EXPECT_EQ(s->row_trimmed(2), "c");
  EXPECT_TRUE(s->wait_cursor({0, 0})) << s->dump();
}

TEST_P(Files, FindFileOfMissingFileIsNew) {
  auto s = start({});
  s->keys("^X^F");
  s->type("absent.txt");
  s->keys("^M");
  ASSERT_TRUE(s->wait_message("[New file]")) << s->dump();
  ASSERT_TRUE(s->wait_row_is(MODE_ROW, mode_line(file_mode("absent.txt", "absent.txt"), 80))) << s->dump();
  EXPECT_EQ(s->row_trimmed(0), "");
  EXPECT_FALSE(fs::exists(s->dir() + "/absent.txt"));
}

// The line count of the read message: "line" for one and none.
TEST_P(Files, ReadFileCountsLines) {
  struct Case {
    const char* content;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"", "[Read 0 line]"}, {"one\n", "[Read 1 line]"}, {"1\n2\n3\n", "[Read 3 lines]"},
      // The last line without a line end still counts.
      {"1\n2", "[Read 2 lines]"},
  };
  auto s = start({});
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string name = "r" + std::to_string(i);
    write_file(s->dir() + "/" + name, cases[i].content);
    s->keys("^X^R");
    s->type(name);
    s->keys("^M");
    ASSERT_TRUE(s->wait_message(cases[i].message)) << name << "\n" << s->dump();
    // read-file replaces the text of the current buffer and its file name.
    ASSERT_TRUE(s->wait_row(MODE_ROW, "File: " + name + " ")) << s->dump();
  }
}

// The default of the file-name prompt is the buffer's file name; a carriage
// return takes it.
TEST_P(Files, ReadFileDefaultIsTheBuffersFile) {
  auto s = start({{"d.txt", "first\n"}}, {"d.txt"});
  ASSERT_TRUE(s->wait_row_is(0, "first")) << s->dump();
  s->type("typed ");
  ASSERT_TRUE(s->wait_row_is(0, "typed first")) << s->dump();
  s->keys("^X^R");
  ASSERT_TRUE(s->wait_message("Read file[d.txt]:")) << s->dump();
  s->keys("^M");
  // The buffer was changed: reading asks before the changes go.
  ASSERT_TRUE(s->wait_message("Discard changes [y/n]?")) << s->dump();
  s->type("y");
  ASSERT_TRUE(s->wait_message("[Read 1 line]")) << s->dump();
  ASSERT_TRUE(s->wait_row_is(0, "first")) << s->dump();
}

// A file the user may not write is opened in VIEW mode. The editor runs as
// the unprivileged user nobody (root could write any file).
TEST_P(Files, ReadOnlyFileOpensInViewMode) {
  const bool root = ::geteuid() == 0;
  if (root && !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is needed to run the editor as nobody";
  Options o = on_term(GetParam());
  o.files = {{"ro.txt", "locked\n"}};
  o.program = "/bin/sh";
  // The test's directory is root's; nobody needs to enter it. Another user
  // than root cannot write a file without write permission anyway.
  std::string editor = root ? std::string("setpriv --reuid=65534 --regid=65534 --clear-groups ") + TAVIK_BINARY
                            : std::string(TAVIK_BINARY);
  o.args = {"-c", "chmod 755 . && chmod 444 ro.txt && exec " + editor + " ro.txt"};
  Session s(o);
  ASSERT_TRUE(s.wait_row_is(MODE_ROW, mode_line(file_mode("ro.txt", "ro.txt", "VIEW"), 80))) << s.dump();
  ASSERT_TRUE(s.wait_message("[Read 1 line]")) << s.dump();
  s.type("x");
  ASSERT_TRUE(s.wait_message("[Key illegal in VIEW mode]")) << s.dump();
  EXPECT_EQ(s.row_trimmed(0), "locked");
  s.keys("^X^S");
  ASSERT_TRUE(s.wait_message("[Key illegal in VIEW mode]")) << s.dump();
  s.keys("^X^C");
  ASSERT_TRUE(s.wait_exit()) << s.dump();
  EXPECT_EQ(s.read_file("ro.txt"), "locked\n");
}

// view-file finds the file and adds VIEW mode to its buffer.
TEST_P(Files, ViewFileGivesViewMode) {
  auto s = start({{"v.txt", "look\n"}});
  s->keys("^X^V");
  ASSERT_TRUE(s->wait_message("View file:")) << s->dump();
  s->type("v.txt");
  s->keys("^M");
  ASSERT_TRUE(s->wait_row_is(MODE_ROW, mode_line(file_mode("v.txt", "v.txt", "VIEW"), 80))) << s->dump();
  EXPECT_TRUE(s->wait_row_is(0, "look")) << s->dump();
  s->type("x");
  ASSERT_TRUE(s->wait_message("[Key illegal in VIEW mode]")) << s->dump();
}

// A second file with the same last component: the editor proposes notes0,
// and a carriage return takes it.
TEST_P(Files, SameLastComponentProposesDigitName) {
  auto s = start({{"notes", "top notes\n"}}, {"notes"});
  ASSERT_TRUE(s->wait_row_is(0, "top notes")) << s->dump();
  fs::create_directory(s->dir() + "/sub");
  write_file(s->dir() + "/sub/notes", "sub notes\n");
  s->keys("^X^F");
  ASSERT_TRUE(s->wait_message("Find file[notes]:")) << s->dump();
  s->type("sub/notes");
  s->keys("^M");
  ASSERT_TRUE(s->wait_message("Buffer name[notes0]:")) << s->dump();
  s->keys("^M");
  ASSERT_TRUE(s->wait_message("[Read 1 line]")) << s->dump();
  ASSERT_TRUE(s->wait_row_is(MODE_ROW, mode_line(file_mode("notes0", "sub/notes"), 80))) << s->dump();
  EXPECT_EQ(s->row_trimmed(0), "sub notes");

  // A third one: notes and notes0 exist, so notes1 is proposed; a typed
  // answer is taken instead.
  fs::create_directory(s->dir() + "/other");
  write_file(s->dir() + "/other/notes", "other notes\n");
  s->keys("^X^F");
  ASSERT_TRUE(s->wait_message("Find file[sub/notes]:")) << s->dump();
  s->type("other/notes");
  s->keys("^M");
  ASSERT_TRUE(s->wait_message("Buffer name[notes1]:")) << s->dump();
  s->type("mine");
  s->keys("^M");
  ASSERT_TRUE(s->wait_row_is(MODE_ROW, mode_line(file_mode("mine", "other/notes"), 80))) << s->dump();
  EXPECT_EQ(s->row_trimmed(0), "other notes");
}

// find-file on a file already visited switches to its buffer without
// reading the file again: changes made in the buffer stay.
TEST_P(Files, FindFileOfVisitedFileIsOldBuffer) {
  auto s = start({{"a.txt", "alpha\n"}, {"b.txt", "beta\n"}}, {"a.txt"});
  ASSERT_TRUE(s->wait_row_is(0, "alpha")) << s->dump();
  s->type("new ");
  ASSERT_TRUE(s->wait_row_is(0, "new alpha")) << s->dump();
  s->keys("^X^F");
  s->type("b.txt");
  s->keys("^M");
  ASSERT_TRUE(s->wait_row_is(0, "beta")) << s->dump();
  write_file(s->dir() + "/a.txt", "rewritten on disk\n");
  s->keys("^X^F");
  s->type("a.txt");
  s->keys("^M");
  ASSERT_TRUE(s->wait_message("[Old buffer]")) << s->dump();
  ModeLine m = file_mode("a.txt", "a.txt");
  m.changed = true;
  ASSERT_TRUE(s->wait_row_is(MODE_ROW, mode_line(m, 80))) << s->dump();
  EXPECT_EQ(s->row_trimmed(0), "new alpha");
}

// A blank completes a unique file name and ends the reply at once.
TEST_P(Files, BlankCompletesUniqueFileName) {
  auto s = start({{"alphabet.txt", "letters\n"}, {"beta.txt", "b\n"}});
  s->keys("^X^F");
  s->type("alp ");
  ASSERT_TRUE(s->wait_message("[Read 1 line]")) << s->dump();
  ASSERT_TRUE(s->wait_row_is(MODE_ROW, mode_line(file_mode("alphabet.txt", "alphabet.txt"), 80))) << s->dump();
  EXPECT_EQ(s->row_trimmed(0), "letters");
}

// The buffer name stops at the first ";" of the last component.
TEST_P(Files, BufferNameStopsAtSemicolon) {
  auto s = start({});
  s->keys("^X^F");
  s->type("sub/notes;2");
  s->keys("^M");
  ASSERT_TRUE(s->wait_message("[New file]")) << s->dump();
  ASSERT_TRUE(s->wait_row_is(MODE_ROW, mode_line(file_mode("notes", "sub/notes;2"), 80))) << s->dump();
}

// Completion works inside a directory, and "~/" becomes the home directory
// (the test's directory) before completing.
TEST_P(Files, CompletionInDirectoryAndHome) {
  auto s = start({{"homefile.txt", "at home\n"}});
  fs::create_directory(s->dir() + "/sub");
  write_file(s->dir() + "/sub/leaf.txt", "leaf\n");
  s->keys("^X^F");
  s->type("sub/le ");
  ASSERT_TRUE(s->wait_message("[Read 1 line]")) << s->dump();
  ASSERT_TRUE(s->wait_row_is(MODE_ROW, mode_line(file_mode("leaf.txt", "sub/leaf.txt"), 80))) << s->dump();

  s->keys("^X^F");
  ASSERT_TRUE(s->wait_message("Find file[sub/leaf.txt]:")) << s->dump();
  s->type("~/");
  ASSERT_TRUE(s->wait_message("Find file[sub/leaf.txt]: " + s->dir() + "/")) << s->dump();
  s->type("homef ");
  ASSERT_TRUE(s->wait_message("[Read 1 line]")) << s->dump();
  ASSERT_TRUE(s->wait_row_is(MODE_ROW, mode_line(file_mode("homefile.txt", s->dir() + "/homefile.txt"), 80)))
      << s->dump();
  EXPECT_EQ(s->row_trimmed(0), "at home");
}

// A blank on an ambiguous prefix adds the common part and lists the
// candidates; the reply can then be finished by hand.
TEST_P(Files, BlankCompletesCommonPartAndLists) {
  auto s = start({{"common1.txt", "one\n"}, {"common2.txt", "two\n"}, {"other.txt", "x\n"}});
  s->keys("^X^F");
  s->type("com ");
  ASSERT_TRUE(s->wait_screen("common1.txt")) << s->dump();
  ASSERT_TRUE(s->wait_screen("common2.txt")) << s->dump();
  ASSERT_TRUE(s->wait_message("Find file: common")) << s->dump();
  s->type("2.txt");
  s->keys("^M");
  ASSERT_TRUE(s->wait_message("[Read 1 line]")) << s->dump();
  ASSERT_TRUE(s->wait_screen("File: common2.txt ")) << s->dump();
  ASSERT_TRUE(s->wait_screen("two")) << s->dump();
}

// "?" lists the names that start with the reply and shows the prompt again.
TEST_P(Files, QuestionMarkListsCandidates) {
  auto s = start({{"common1.txt", "one\n"}, {"common2.txt", "two\n"}, {"other.txt", "x\n"}});
  s->keys("^X^F");
  s->type("comm?");
  ASSERT_TRUE(s->wait_screen("common1.txt")) << s->dump();
  ASSERT_TRUE(s->wait_screen("common2.txt")) << s->dump();
  ASSERT_TRUE(s->wait_message("Find file: comm")) << s->dump();
  s->settle();
  for (int r = 0; r < s->rows() - 1; ++r)
    EXPECT_EQ(s->row(r).find("other.txt"), std::string::npos) << "row " << r << "\n" << s->dump();
  s->type("on1.txt");
  s->keys("^M");
  ASSERT_TRUE(s->wait_message("[Read 1 line]")) << s->dump();
  ASSERT_TRUE(s->wait_screen("File: common1.txt ")) << s->dump();
}

// insert-file puts the file's lines in front of the cursor's line and
// leaves the cursor on that line; the buffer is changed.
TEST_P(Files, InsertFileGoesBeforeTheCursorLine) {
  auto s = start({{"base.txt", "one\ntwo\n"}, {"ins.txt", "a\nb\n"}}, {"base.txt"});
  ASSERT_TRUE(s->wait_row_is(1, "two")) << s->dump();
  s->keys("^N");
  ASSERT_TRUE(s->wait_cursor({1, 0})) << s->dump();
  s->keys("^X^I");
  ASSERT_TRUE(s->wait_message("Insert file[base.txt]:")) << s->dump();
  s->type("ins.txt");
  s->keys("^M");
  ASSERT_TRUE(s->wait_message("[Inserted 2 lines]")) << s->dump();
  const std::vector<std::string> rows = {"one", "a", "b", "two", ""};
  for (size_t r = 0; r < rows.size(); ++r)
    EXPECT_TRUE(s->wait_row_is(static_cast<int>(r), rows[r])) << "row " << r << "\n" << s->dump();
  EXPECT_TRUE(s->wait_cursor({3, 0})) << s->dump();
  ModeLine m = file_mode("base.txt", "base.txt");
  m.changed = true;
  EXPECT_TRUE(s->wait_row_is(MODE_ROW, mode_line(m, 80))) << s->dump();
  // The inserted text is part of the buffer: saving writes it.
  s->keys("^X^S");
  ASSERT_TRUE(s->wait_message("[Wrote 4 lines]")) << s->dump();
  EXPECT_EQ(s->read_file("base.txt"), "one\na\nb\ntwo\n");
}

TEST_P(Files, InsertMissingFile) {
  auto s = start({{"base.txt", "one\n"}}, {"base.txt"});
  ASSERT_TRUE(s->wait_row_is(0, "one")) << s->dump();
  s->keys("^X^I");
  s->type("nothing.txt");
  s->keys("^M");
  ASSERT_TRUE(s->wait_message("[No such file]")) << s->dump();
  EXPECT_EQ(s->row_trimmed(0), "one");
}

// write-file writes the buffer under a new name, which becomes the buffer's
// file name; the buffer is no longer changed.
TEST_P(Files, WriteFileRenamesTheBuffersFile) {
  auto s = start({});
  s->type("hello");
  s->keys("^M");
  s->type("world");
  ASSERT_TRUE(s->wait_row_is(1, "world")) << s->dump();
  s->keys("^X^W");
  ASSERT_TRUE(s->wait_message("Write file:")) << s->dump();
  s->type("out.txt");
  s->keys("^M");
  ASSERT_TRUE(s->wait_message("[Wrote 2 lines]")) << s->dump();
  ASSERT_TRUE(s->wait_row_is(MODE_ROW, mode_line(file_mode("main", "out.txt"), 80))) << s->dump();
  EXPECT_EQ(s->read_file("out.txt"), "hello\nworld\n");
  // save-file now goes to the new name.
  s->type("!");
  ASSERT_TRUE(s->wait_row_is(1, "world!")) << s->dump();
  ASSERT_TRUE(s->wait_message("")) << s->dump();
  s->keys("^X^S");
  ASSERT_TRUE(s->wait_message("[Wrote 2 lines]")) << s->dump();
  EXPECT_EQ(s->read_file("out.txt"), "hello\nworld!\n");
}

// append-file adds the buffer to the end of a file, keeps the buffer's
// file name and clears its changed flag.
TEST_P(Files, AppendFileAddsToTheEnd) {
  auto s = start({{"log.txt", "old\n"}, {"x.txt", "new\n"}}, {"x.txt"});
  ASSERT_TRUE(s->wait_row_is(0, "new")) << s->dump();
  s->type("more ");
  ASSERT_TRUE(s->wait_row_is(0, "more new")) << s->dump();
  s->keys("^X^A");
  ASSERT_TRUE(s->wait_message("Append file[x.txt]:")) << s->dump();
  s->type("log.txt");
  s->keys("^M");
  ASSERT_TRUE(s->wait_message("[Wrote 1 line]")) << s->dump();
  ASSERT_TRUE(s->wait_row_is(MODE_ROW, mode_line(file_mode("x.txt", "x.txt"), 80))) << s->dump();
  EXPECT_EQ(s->read_file("log.txt"), "old\nmore new\n");
  EXPECT_EQ(s->read_file("x.txt"), "new\n");
  // Appending to a file that does not exist creates it.
  s->keys("^X^A");
  ASSERT_TRUE(s->wait_message("Append file[x.txt]:")) << s->dump();
  s->type("fresh.txt");
  s->keys("^M");
  ASSERT_TRUE(s->wait_message("[Wrote 1 line]")) << s->dump();
  EXPECT_EQ(s->read_file("fresh.txt"), "more new\n");
}

// change-file-name gives the buffer another file; save-file then writes
// there and leaves the old file alone. An empty answer leaves no file name.
TEST_P(Files, ChangeFileName) {
  auto s = start({{"a.txt", "text\n"}}, {"a.txt"});
  ASSERT_TRUE(s->wait_row_is(0, "text")) << s->dump();
  s->keys("^XN");
  ASSERT_TRUE(s->wait_message("Name:")) << s->dump();
  s->type("renamed.txt");
  s->keys("^M");
  ASSERT_TRUE(s->wait_row_is(MODE_ROW, mode_line(file_mode("a.txt", "renamed.txt"), 80))) << s->dump();
  s->type("x");
  s->keys("^X^S");
  ASSERT_TRUE(s->wait_message("[Wrote 1 line]")) << s->dump();
  EXPECT_EQ(s->read_file("renamed.txt"), "xtext\n");
  EXPECT_EQ(s->read_file("a.txt"), "text\n");

  s->keys("^XN");
  ASSERT_TRUE(s->wait_message("Name:")) << s->dump();
  s->keys("^M");
  ASSERT_TRUE(s->wait_row_is(MODE_ROW, mode_line(file_mode("a.txt", ""), 80))) << s->dump();
  s->type("y");
  s->keys("^X^S");
  ASSERT_TRUE(s->wait_message("No file name")) << s->dump();
}

// change-file-name takes VIEW mode away.
TEST_P(Files, ChangeFileNameEndsViewMode) {
  auto s = start({{"v.txt", "look\n"}}, {"-v", "v.txt"});
  ASSERT_TRUE(s->wait_row_is(MODE_ROW, mode_line(file_mode("v.txt", "v.txt", "VIEW"), 80))) << s->dump();
  s->keys("^XN");
  s->type("w.txt");
  s->keys("^M");
  ASSERT_TRUE(s->wait_row_is(MODE_ROW, mode_line(file_mode("v.txt", "w.txt"), 80))) << s->dump();
  s->type("x");
  EXPECT_TRUE(s->wait_row_is(0, "xlook")) << s->dump();
}

// show-files has no key of its own: it is bound to CTRL-X CTRL-Y with
// bind-to-key first. The answer sub/ lists sub, each line the directory part
// followed by the entry name, "/" after directories.
TEST_P(Files, ShowFilesListsADirectory) {
  auto s = start({});
  fs::create_directories(s->dir() + "/sub/inner");
  write_file(s->dir() + "/sub/leaf.txt", "x\n");
  s->keys("M-K");
  ASSERT_TRUE(s->wait_message(": bind-to-key")) << s->dump();
  s->type("show-files");
  s->keys("^M");
  s->keys("^X^Y");
  ASSERT_TRUE(s->wait_message(": bind-to-key show-files ^X^Y")) << s->dump();
  s->keys("^X^Y");
  ASSERT_TRUE(s->wait_message("Directory to show:")) << s->dump();
  s->type("sub/");
  s->keys("^M");
  // The list comes in the directory's order, with the directory itself and
  // its parent.
  for (const char* line : {"sub/leaf.txt", "sub/inner/", "sub/./", "sub/../"})
    ASSERT_TRUE(s->wait_screen(line)) << line << "\n" << s->dump();
  // The pop-up waits for a key; a space ends it and the message goes.
  s->type(" ");
  EXPECT_TRUE(s->wait_message("")) << s->dump();
  EXPECT_TRUE(s->wait_row_is(0, "")) << s->dump();
}

// Only the part of the answer up to its last "/" names the directory: sub
// alone lists the current directory.
TEST_P(Files, ShowFilesWithoutSlashListsCurrentDirectory) {
  auto s = start({{"top.txt", "x\n"}});
  fs::create_directories(s->dir() + "/sub");
  write_file(s->dir() + "/sub/leaf.txt", "x\n");
  s->keys("M-K");
  s->type("show-files");
  s->keys("^M^X^Y");
  ASSERT_TRUE(s->wait_message(": bind-to-key show-files ^X^Y")) << s->dump();
  s->keys("^X^Y");
  ASSERT_TRUE(s->wait_message("Directory to show:")) << s->dump();
  s->type("sub");
  s->keys("^M");
  for (const char* line : {"top.txt", "sub/", "./", "../"})
    ASSERT_TRUE(s->wait_for([&] {
      for (int r = 0; r < s->rows() - 2; ++r)
        if (s->row_trimmed(r) == line) return true;
      return false;
    })) << line << "\n" << s->dump();
  for (int r = 0; r < s->rows(); ++r)
    EXPECT_EQ(s->row(r).find("leaf.txt"), std::string::npos) << s->dump();
}

INSTANTIATE_TEST_SUITE_P(Terms, Files, ::testing::ValuesIn(TERMS));

}  // namespace
}  // namespace screen
