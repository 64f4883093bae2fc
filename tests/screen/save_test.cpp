// Saving files: a file opened, changed, changed back and saved comes back
// byte for byte; saving keeps the file's mode, owner and group; an unchanged
// buffer is not written; quick-exit saves every changed buffer and leaves.

#include "steps.h"

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace screen {
namespace {

namespace fs = std::filesystem;

// Waits long enough for a 10 MB file to be read, drawn and written.
constexpr Millis BIG_WAIT = 120000ms;

// The files of the directory; the lock directory of the files being edited
// ("_xlk") is not counted.
std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename() != "_xlk") names.insert(e.path().filename().string());
  return names;
}

bool message_starts(Session& s, std::string_view text, Millis timeout = WAIT) {
  return s.wait_for([&] { return s.message().rfind(text, 0) == 0; }, timeout);
}

std::string every_byte_but_line_ends() {
  std::string text;
  for (int c = 0; c < 256; ++c)
    if (c != '\n' && c != '\r') text += static_cast<char>(c);
  return text + "\n";
}

// One line of 10 MB of varied printable bytes (a pattern that repeats would
// hide a lost or doubled block).
std::string ten_megabyte_line() {
  std::string text;
  text.reserve(10 << 20);
  uint32_t seed = 12345;
  for (int i = 0; i < (10 << 20); ++i) {
    seed = seed * 1103515245u + 12345u;
    text += static_cast<char>('!' + (seed >> 16) % 94);
  }
  return text + "\n";
}

struct RoundTrip {
  const char* name;
  std::string content;
  // Keys that change the buffer and change it back. Typing x and deleting it
  // again leaves the text as it was; in an empty file it leaves an empty
  // line, which delete-next-character then removes.
  const char* keys;
};

const std::vector<RoundTrip>& round_trips() {
  static const std::vector<RoundTrip> cases = {
      {"EveryByte", every_byte_but_line_ends(), "x^H"},
      {"CrLf", "one\r\ntwo\r\n\r\nthree\r\n", "x^H"},
      {"LoneCr", "one\rtwo\r\rthree\r", "x^H"},
      {"MixedLineEnds", "one\r\ntwo\nthree\rfour\r\n\r\n\n\rlast\r", "x^H"},
      {"CrLfWithLoneCr", "one\r\ntw\ro\r\nlast\r", "x^H"},
      {"NoFinalNewline", "first\nlast", "x^H"},
      {"NoFinalNewlineOneLine", "only", "x^H"},
      {"Empty", "", "x^H^D"},
      {"TenMegabyteLine", ten_megabyte_line(), "x^H"},
  };
  return cases;
}

class SaveRoundTrip : public ::testing::TestWithParam<size_t> {};

TEST_P(SaveRoundTrip, FileComesBackByteForByte) {
  const RoundTrip& c = round_trips()[GetParam()];
  Options o;
  o.files = {{"file", c.content}};
  o.args = {"file"};
  Session s(o);
  ASSERT_TRUE(message_starts(s, "[Read ", BIG_WAIT)) << s.dump();
  s.keys(c.keys);
  s.keys("^X^S");
  ASSERT_TRUE(message_starts(s, "[Wrote ", BIG_WAIT)) << s.dump();
  ModeLine m;
  m.buffer = m.file = "file";
  EXPECT_TRUE(s.wait_row_is(MODE_ROW, mode_line(m, 80), BIG_WAIT)) << s.dump();
  std::string got = s.read_file("file");
  EXPECT_TRUE(got == c.content) << difference(got, c.content);
  // The safe save left no temporary file behind.
  EXPECT_EQ(names_in(s.dir()), std::set<std::string>{"file"});
  s.keys("^X^C");
  EXPECT_TRUE(s.wait_exit(BIG_WAIT)) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Corpus, SaveRoundTrip, ::testing::Range<size_t>(0, round_trips().size()),
                         [](const auto& info) { return std::string(round_trips()[info.param].name); });

// In a file of mixed line ends the lines end at LF and every CR is a byte
// of its line, shown as ^M; a new line typed into it ends at LF.
TEST(MixedLineEnds, CarriageReturnsShowAndStayWhereTheyWere) {
  Options o;
  o.files = {{"mixed.txt", "dos\r\nunix\nold\rmac\n"}};
  o.args = {"mixed.txt"};
  Session s(o);
  ASSERT_TRUE(s.wait_row_is(0, "dos^M")) << s.dump();
  EXPECT_TRUE(s.wait_row_is(1, "unix")) << s.dump();
  EXPECT_TRUE(s.wait_row_is(2, "old^Mmac")) << s.dump();
  s.keys("M->");
  s.type("new");
  s.keys("^X^S");
  ASSERT_TRUE(message_starts(s, "[Wrote 4 lines]")) << s.dump();
  EXPECT_EQ(s.read_file("mixed.txt"), "dos\r\nunix\nold\rmac\nnew\n");
  s.keys("^X^C");
  EXPECT_TRUE(s.wait_exit()) << s.dump();
}

// The carriage returns of a file of mixed line ends go through a kill and a
// yank as the bytes they are: lines moved with ^K and ^Y are saved byte for
// byte.
TEST(MixedLineEnds, CarriageReturnsSurviveKillAndYank) {
  Options o;
  o.files = {{"Ablage/gemischte Zeilen.txt", "unix\ndos\r\nold\rmac\nend\n"}};
  o.args = {"Ablage/gemischte Zeilen.txt"};
  Session s(o);
  ASSERT_TRUE(s.wait_row_is(2, "old^Mmac")) << s.dump();
  s.keys("^N^K^K^K^K");  // the second and third lines, line ends included
  ASSERT_TRUE(s.wait_row_is(1, "end")) << s.dump();
  s.keys("^P^Y");
  ASSERT_TRUE(s.wait_row_is(1, "old^Mmac")) << s.dump();
  EXPECT_TRUE(s.wait_row_is(0, "dos^M")) << s.dump();
  EXPECT_TRUE(s.wait_row_is(2, "unix")) << s.dump();
  s.keys("^X^S");
  ASSERT_TRUE(message_starts(s, "[Wrote 4 lines]")) << s.dump();
  EXPECT_EQ(s.read_file("Ablage/gemischte Zeilen.txt"), "dos\r\nold\rmac\nunix\nend\n");
  s.keys("^X^C");
  EXPECT_TRUE(s.wait_exit()) << s.dump();
}

class Save : public EveryTerm {};

// The count message and the changed flag: after the save the mode line no
// longer shows the buffer as changed.
TEST_P(Save, WroteMessageAndChangedFlag) {
  Options o = options();
  o.files = {{"one.txt", "a\n"}, {"three.txt", "a\nb\nc\n"}};
  o.args = {"one.txt", "three.txt"};
  Session s(o);
  ASSERT_TRUE(s.wait_row_is(0, "a")) << s.dump();
  s.type("1");
  ModeLine m;
  m.buffer = m.file = "one.txt";
  m.changed = true;
  ASSERT_TRUE(s.wait_row_is(MODE_ROW, mode_line(m, 80))) << s.dump();
  s.keys("^X^S");
  ASSERT_TRUE(s.wait_message("[Wrote 1 line]")) << s.dump();
  m.changed = false;
  EXPECT_TRUE(s.wait_row_is(MODE_ROW, mode_line(m, 80))) << s.dump();
  EXPECT_EQ(s.read_file("one.txt"), "1a\n");

  s.keys("^XX");
  ASSERT_TRUE(s.wait_message("[Read 3 lines]")) << s.dump();
  s.type("3");
  s.keys("^X^S");
  ASSERT_TRUE(s.wait_message("[Wrote 3 lines]")) << s.dump();
  EXPECT_EQ(s.read_file("three.txt"), "3a\nb\nc\n");
}

// Saving over a file keeps its permission bits, owner and group. The file is
// replaced, so a second hard link to it keeps the old text.
TEST_P(Save, KeepsModeOwnerAndGroup) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  const std::string path = s.dir() + "/kept.txt";
  write_file(path, "old text\n");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(path.c_str(), 1234, 4321), 0);
  }
  ASSERT_EQ(::link(path.c_str(), (s.dir() + "/link.txt").c_str()), 0);
  struct stat before{};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);

  s.keys("^X^F");
  s.type("kept.txt");
  s.keys("^M");
  ASSERT_TRUE(s.wait_message("[Read 1 line]")) << s.dump();
  s.type("new ");
  s.keys("^X^S");
  ASSERT_TRUE(s.wait_message("[Wrote 1 line]")) << s.dump();

  struct stat after{};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  if (root) {
    EXPECT_EQ(after.st_uid, 1234u);
    EXPECT_EQ(after.st_gid, 4321u);
  }
  EXPECT_EQ(s.read_file("kept.txt"), "new old text\n");
  EXPECT_EQ(s.read_file("link.txt"), "old text\n");
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(names_in(s.dir()), (std::set<std::string>{"kept.txt", "link.txt"}));
}

// save-file on a buffer that has not changed writes nothing and says
// nothing: the file keeps its inode and modification time.
TEST_P(Save, UnchangedBufferIsNotWritten) {
  Options o = options();
  o.files = {{"same.txt", "same\n"}};
  o.args = {"same.txt"};
  Session s(o);
  ASSERT_TRUE(s.wait_message("[Read 1 line]")) << s.dump();
  const std::string path = s.dir() + "/same.txt";
  utimbuf old_times{1000000000, 1000000000};
  ASSERT_EQ(::utime(path.c_str(), &old_times), 0);
  struct stat before{};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);

  s.keys("^X^S");
  // The abort key runs after save-file has finished: its message shows that
  // every key before it was handled.
  s.keys("^G");
  ASSERT_TRUE(s.wait_message("[Aborted]")) << s.dump();
  struct stat after{};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtime, before.st_mtime);
  EXPECT_EQ(names_in(s.dir()), std::set<std::string>{"same.txt"});

  // No message either: the message line stays empty after save-file.
  s.keys("^X^S");
  s.settle();
  EXPECT_EQ(s.message(), "") << s.dump();
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_mtime, before.st_mtime);
}

// A buffer without a file name cannot be saved.
TEST_P(Save, NoFileName) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.type("text");
  s.keys("^X^S");
  ASSERT_TRUE(s.wait_message("No file name")) << s.dump();
  EXPECT_TRUE(s.running());
}

// quick-exit saves every changed buffer, leaves unchanged files alone and
// exits with status 0.
TEST_P(Save, QuickExitSavesEveryChangedBuffer) {
  Options o = options();
  o.files = {{"a.txt", "alpha\n"}, {"b.txt", "beta\n"}, {"c.txt", "gamma\n"}};
  o.args = {"a.txt", "b.txt", "c.txt"};
  Session s(o);
  ASSERT_TRUE(s.wait_row_is(0, "alpha")) << s.dump();
  const std::string c_path = s.dir() + "/c.txt";
  utimbuf old_times{1000000000, 1000000000};
  ASSERT_EQ(::utime(c_path.c_str(), &old_times), 0);
  s.type("1");
  s.keys("^XX");
  ASSERT_TRUE(s.wait_row_is(0, "beta")) << s.dump();
  s.type("2");
  s.keys("^XX");
  ASSERT_TRUE(s.wait_row_is(0, "gamma")) << s.dump();
  s.keys("M-Z");
  ASSERT_TRUE(s.wait_exit()) << s.dump();
  EXPECT_EQ(s.exit_status(), 0);
  EXPECT_EQ(s.modes_after(), s.modes_before());
  EXPECT_EQ(s.read_file("a.txt"), "1alpha\n");
  EXPECT_EQ(s.read_file("b.txt"), "2beta\n");
  EXPECT_EQ(s.read_file("c.txt"), "gamma\n");
  struct stat st{};
  ASSERT_EQ(::stat(c_path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1000000000);
}

// quick-exit stops at a buffer it cannot save and keeps editing.
TEST_P(Save, QuickExitStopsAtBufferWithoutFileName) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.type("unsaved");
  ASSERT_TRUE(s.wait_row_is(0, "unsaved")) << s.dump();
  s.keys("M-Z");
  ASSERT_TRUE(s.wait_message("No file name")) << s.dump();
  s.settle();
  EXPECT_TRUE(s.running());
  // The messages on the way leave the screen where it was: nothing scrolled.
  ModeLine m;
  m.changed = true;
  EXPECT_EQ(s.row(MODE_ROW), mode_line(m, 80)) << s.dump();
  EXPECT_EQ(s.row_trimmed(0), "unsaved") << s.dump();
  EXPECT_EQ(s.row_trimmed(MODE_ROW - 1), "") << s.dump();
  s.type("!");
  EXPECT_TRUE(s.wait_row_is(0, "unsaved!")) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Terms, Save, ::testing::ValuesIn(TERMS));

}  // namespace
}  // namespace screen
