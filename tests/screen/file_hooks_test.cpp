// Hooks that switch or delete buffers while a file is read, saved or
// filtered, as a user who set them up sees it: the editor keeps running,
// the file keeps the text of its own buffer, and no other buffer takes the
// file's name.

#include "steps.h"

#include <gtest/gtest.h>

#include <string>

namespace screen {
namespace {

class FileHooks : public EveryTerm {
 protected:
  // The editor run with the command file "hooks.cmd" holding `commands`,
  // beside "victim.txt" holding "hello".
  Options with_commands(const std::string& commands) const {
    Options o = on_term(GetParam());
    o.files = {{"victim.txt", "hello\n"}, {"hooks.cmd", commands}};
    o.args = {"@hooks.cmd"};
    return o;
  }
};

// The mode line of the buffer called name visiting `file` (none when empty).
std::string mode_line_of(const std::string& name, const std::string& file, bool changed = false) {
  ModeLine m;
  m.buffer = name;
  m.file = file;
  m.changed = changed;
  return mode_line(m, 80);
}

// Goes to the buffer called name with select-buffer.
::testing::AssertionResult select_buffer(Session& s, const std::string& name) {
  s.keys("^XB");
  if (!s.wait_for([&] { return s.message().rfind("Use buffer", 0) == 0; }))
    return ::testing::AssertionFailure() << s.dump();
  s.type(name + "\r");
  if (!s.wait_row(MODE_ROW, " " + name + " ")) return ::testing::AssertionFailure() << s.dump();
  return ::testing::AssertionSuccess();
}

// A procedure that goes to main and deletes victim.txt's buffer, its lines
// forced so that a refusal does not stop it.
const std::string LEAVE_AND_DELETE =
    "store-procedure away\n"
    "  !force select-buffer main\n"
    "  !force delete-buffer victim.txt\n"
    "!endm\n";

TEST_P(FileHooks, ReadHookThatDeletesTheBufferBeingRead) {
  Session s(with_commands(LEAVE_AND_DELETE + "set $readhook away\nfind-file victim.txt\n"));
  ASSERT_TRUE(s.wait_row(MODE_ROW, " main ")) << s.dump();
  ASSERT_TRUE(select_buffer(s, "victim.txt"));
  EXPECT_TRUE(s.wait_row_is(0, "hello")) << s.dump();
  s.keys("^X^C");
  ASSERT_TRUE(s.wait_exit()) << s.dump();
  EXPECT_EQ(s.exit_status(), 0);
}

TEST_P(FileHooks, WriteHookThatDeletesTheBufferBeingSaved) {
  Session s(with_commands(LEAVE_AND_DELETE + "set $writehook away\nfind-file victim.txt\ninsert-string x\n"));
  ASSERT_TRUE(s.wait_row_is(0, "xhello")) << s.dump();
  s.keys("^X^S");
  // The deletion is refused before it could ask to discard the changes.
  ASSERT_TRUE(s.wait_message("[Wrote 1 line]")) << s.dump();
  EXPECT_EQ(s.read_file("victim.txt"), "xhello\n");
  ASSERT_TRUE(s.wait_row(MODE_ROW, " main ")) << s.dump();
  ASSERT_TRUE(select_buffer(s, "victim.txt"));
  EXPECT_TRUE(s.wait_row_is(0, "xhello")) << s.dump();
  // Saved: no longer changed.
  EXPECT_TRUE(s.wait_row_is(MODE_ROW, mode_line_of("victim.txt", "victim.txt"))) << s.dump();
}

TEST_P(FileHooks, WriteHookThatSwitchesBuffersSavesTheBufferAskedFor) {
  Session s(with_commands(
      "store-procedure wh\n"
      "  select-buffer main\n"
      "!endm\n"
      "find-file victim.txt\n"
      "insert-string \"x\"\n"
      "set $writehook wh\n"
      "save-file\n"));
  ASSERT_TRUE(s.wait_message("[Wrote 1 line]")) << s.dump();
  EXPECT_EQ(s.read_file("victim.txt"), "xhello\n");
}

TEST_P(FileHooks, FilterWhoseWriteHookSwitchesBuffersFiltersItsOwnBuffer) {
  Session s(with_commands(
      "store-procedure wh\n"
      "  select-buffer main\n"
      "!endm\n"
      "find-file victim.txt\n"
      "set $writehook wh\n"));
  ASSERT_TRUE(s.wait_row_is(0, "hello")) << s.dump();
  s.keys("^X#");
  ASSERT_TRUE(s.wait_message("#")) << s.dump();
  s.type("tr a-z A-Z\r");
  // The hook left main on show: it has no file name, no text, no changes.
  ASSERT_TRUE(s.wait_row_is(MODE_ROW, mode_line_of("main", ""))) << s.dump();
  EXPECT_TRUE(s.wait_row_is(0, "")) << s.dump();
  ASSERT_TRUE(select_buffer(s, "victim.txt"));
  EXPECT_TRUE(s.wait_row_is(0, "HELLO")) << s.dump();
  EXPECT_TRUE(s.wait_row_is(MODE_ROW, mode_line_of("victim.txt", "victim.txt", true))) << s.dump();
  EXPECT_EQ(s.read_file("victim.txt"), "hello\n");
}

// The first file named on the command line is read once the display is up;
// a read hook that deletes main then finds main out of sight.
TEST_P(FileHooks, ReadHookOfTheFirstFileThatDeletesMain) {
  Options o = with_file(GetParam(), "first text\n");
  o.files.emplace_back(".tavikrc",
                       "store-procedure rh\n"
                       "  !force delete-buffer main\n"
                       "!endm\n"
                       "set $readhook rh\n");
  Session s(o);
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  EXPECT_TRUE(s.wait_row_is(0, "first text")) << s.dump();
  s.keys("^X^C");
  ASSERT_TRUE(s.wait_exit()) << s.dump();
  EXPECT_EQ(s.exit_status(), 0);
}

INSTANTIATE_TEST_SUITE_P(Terms, FileHooks, ::testing::ValuesIn(TERMS), TermName());

}  // namespace
}  // namespace screen
