// Shell commands and filters as a user sees them: the terminal handed over in
// its own modes and taken back in the editor's, the screen drawn again, a
// command's output in a buffer, the buffer filtered, and a size change made
// while a shell ran applied on return.

#include "steps.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace screen {
namespace {

namespace fs = std::filesystem;

class Shell : public EveryTerm {
 protected:
  // The editor on "text" with its work files in a directory of the test's
  // own, whose name needs quoting.
  Options with_text(const std::string& content) {
    Options o = with_file(GetParam(), content);
    o.env = {"TMPDIR=" + work_dir()};
    return o;
  }
  // Made by the first session's test before the editor starts.
  std::string work_dir() {
    if (work_.empty()) {
      char pattern[] = "/tmp/tavik-work-XXXXXX";
      work_ = std::string(mkdtemp(pattern)) + "/it's here";
      fs::create_directory(work_);
    }
    return work_;
  }
  bool work_dir_empty() const { return fs::is_empty(work_); }
  void TearDown() override {
    if (!work_.empty()) fs::remove_all(fs::path(work_).parent_path());
  }

  std::string work_;
};

ModeLine text_mode(bool changed = false) {
  ModeLine m;
  m.buffer = m.file = "text";
  m.changed = changed;
  return m;
}

// The key that answers "[End]": it is not typed into the buffer.
TEST_P(Shell, ShellCommandShowsItsOutputAndWaitsForAKey) {
  Session s(with_text("first line\n"));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  s.keys("^X!");
  ASSERT_TRUE(s.wait_message("!")) << s.dump();
  s.type("echo hi-from-the-shell\r");
  ASSERT_TRUE(s.wait_screen("hi-from-the-shell")) << s.dump();
  ASSERT_TRUE(s.wait_message("[End]")) << s.dump();
  s.type("x");
  ASSERT_TRUE(s.wait_row_is(0, "first line")) << s.dump();
  ASSERT_TRUE(s.wait_row_is(MODE_ROW, mode_line(text_mode(), 80))) << s.dump();
  EXPECT_FALSE(s.wait_screen("hi-from-the-shell", 0ms)) << s.dump();
  s.keys("^X^C");
  ASSERT_TRUE(s.wait_exit()) << s.dump();
  EXPECT_EQ(s.exit_status(), 0);  // the buffer is unchanged: no question
  EXPECT_EQ(s.modes_after(), s.modes_before());
}

// While the command runs the terminal is in the user's own modes; after it
// the editor's modes are back exactly.
TEST_P(Shell, CommandRunsInTheUsersModesAndTheEditorsComeBack) {
  Session s(with_text("text\n"));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  const std::string editor_modes = s.modes_now();
  ASSERT_NE(editor_modes, s.modes_before());
  s.keys("^X!");
  ASSERT_TRUE(s.wait_message("!")) << s.dump();
  s.type("cat >typed.txt\r");
  ASSERT_TRUE(s.wait_for([&] { return s.modes_now() == s.modes_before(); })) << s.dump();
  s.type("typed at cat\n");
  s.keys("^D");
  ASSERT_TRUE(s.wait_message("[End]")) << s.dump();
  EXPECT_EQ(s.modes_now(), editor_modes);
  s.type(" ");
  ASSERT_TRUE(s.wait_row_is(0, "text")) << s.dump();
  EXPECT_EQ(s.read_file("typed.txt"), "typed at cat\n");
  // The editor reads its keys raw again.
  s.keys("^E");
  s.type("!");
  ASSERT_TRUE(s.wait_row_is(0, "text!")) << s.dump();
}

TEST_P(Shell, PipeCommandPutsTheOutputInAViewBuffer) {
  Options o = with_text("text\n");
  o.files.push_back({"command", "a file of the user's\n"});
  o.files.push_back({"listed.txt", ""});
  Session s(o);
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  const std::string editor_modes = s.modes_now();
  s.keys("^X@");
  ASSERT_TRUE(s.wait_message("@")) << s.dump();
  s.type("ls\r");
  ASSERT_TRUE(s.wait_screen("listed.txt")) << s.dump();
  // Two windows: the command's output in the current one, in VIEW mode.
  ASSERT_TRUE(s.wait_row(10, " (VIEW) == command ==")) << s.dump();
  EXPECT_TRUE(s.wait_row(MODE_ROW, " text ")) << s.dump();
  EXPECT_EQ(s.modes_now(), editor_modes);
  s.type("x");
  ASSERT_TRUE(s.wait_message("[Key illegal in VIEW mode]")) << s.dump();
  EXPECT_EQ(s.read_file("command"), "a file of the user's\n");
  EXPECT_TRUE(s.wait_for([&] { return work_dir_empty(); })) << "work files left behind";
}

TEST_P(Shell, FilterBufferSortsTheText) {
  Options o = with_text("pear\napple\nfig\n");
  o.files.push_back({"fltinp", "mine\n"});
  o.files.push_back({"fltout", "mine too\n"});
  Session s(o);
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  const std::string editor_modes = s.modes_now();
  s.keys("^X#");
  ASSERT_TRUE(s.wait_message("#")) << s.dump();
  s.type("sort\r");
  ASSERT_TRUE(s.wait_row_is(0, "apple")) << s.dump();
  EXPECT_TRUE(s.wait_row_is(1, "fig")) << s.dump();
  EXPECT_TRUE(s.wait_row_is(2, "pear")) << s.dump();
  ASSERT_TRUE(s.wait_row_is(MODE_ROW, mode_line(text_mode(true), 80)))
      << s.dump();
  EXPECT_EQ(s.modes_now(), editor_modes);
  EXPECT_EQ(s.read_file("fltinp"), "mine\n");
  EXPECT_EQ(s.read_file("fltout"), "mine too\n");
  EXPECT_TRUE(s.wait_for([&] { return work_dir_empty(); })) << "work files left behind";
  ASSERT_TRUE(saved_as(s, "apple\nfig\npear\n")) << s.dump();
}

TEST_P(Shell, FilterThatFailsLeavesTheText) {
  Session s(with_text("keep\nme\n"));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  const std::string editor_modes = s.modes_now();
  s.keys("^X#");
  ASSERT_TRUE(s.wait_message("#")) << s.dump();
  s.type("sort; exit 2\r");
  ASSERT_TRUE(s.wait_message("[Execution failed]")) << s.dump();
  EXPECT_TRUE(s.wait_row_is(0, "keep")) << s.dump();
  EXPECT_TRUE(s.wait_row_is(1, "me")) << s.dump();
  ASSERT_TRUE(s.wait_row_is(MODE_ROW, mode_line(text_mode(), 80))) << s.dump();
  EXPECT_EQ(s.modes_now(), editor_modes);
  EXPECT_TRUE(s.wait_for([&] { return work_dir_empty(); })) << "work files left behind";
}

// i-shell with SHELL unset runs /bin/sh; the terminal grows while the shell
// runs, and the editor comes back drawn at the new size.
TEST_P(Shell, InteractiveShellAndASizeChangeWhileAway) {
  Options o = with_text("text\n");
  o.env.push_back("SHELL");
  Session s(o);
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  const std::string editor_modes = s.modes_now();
  s.keys("^XC");
  ASSERT_TRUE(s.wait_for([&] { return s.modes_now() == s.modes_before(); })) << s.dump();
  s.resize(30, 100);
  s.type("echo $0 >shell.txt; exit\n");
  ASSERT_TRUE(s.wait_row(28, " Tarnwright")) << s.dump();
  ASSERT_TRUE(s.wait_row_is(0, "text")) << s.dump();
  EXPECT_EQ(s.modes_now(), editor_modes);
  EXPECT_EQ(s.read_file("shell.txt"), "/bin/sh\n");
}

// A command as long as the prompts take runs; one character more is refused
// whole ("Command too long") and nothing runs: a command cut at the limit
// would have run as another command.
struct LongCommandCase {
  const char* name;
  const char* keys;
  const char* prompt;
  std::size_t length;
};

const std::vector<LongCommandCase>& long_command_cases() {
  static const std::vector<LongCommandCase> cases = {
      {"ShellCommandAtTheLimitRuns", "^X!", "!", 255},
      {"ShellCommandOneOverIsRefused", "^X!", "!", 256},
      {"PipeCommandOneOverIsRefused", "^X@", "@", 256},
      {"FilterBufferOneOverIsRefused", "^X#", "#", 256},
  };
  return cases;
}

// A command of exactly `length` characters that writes "ran.txt", padded by
// a comment.
std::string command_of_length(std::size_t length) {
  std::string command = "echo ran >ran.txt #";
  command.append(length - command.size(), '=');
  return command;
}

class LongCommand : public ::testing::TestWithParam<TermCase> {};

TEST_P(LongCommand, RunsWholeOrNotAtAll) {
  const LongCommandCase& c = long_command_cases()[std::get<1>(GetParam())];
  const std::string command = command_of_length(c.length);
  ASSERT_EQ(command.size(), c.length);
  Session s(with_file(std::get<0>(GetParam()), "pear\napple\n"));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  s.keys(c.keys);
  ASSERT_TRUE(s.wait_message(c.prompt)) << s.dump();
  s.type(command);
  s.keys("^M");
  if (c.length <= 255) {
    ASSERT_TRUE(s.wait_message("[End]")) << s.dump();
    s.type(" ");
    ASSERT_TRUE(s.wait_row_is(0, "pear")) << s.dump();
    EXPECT_EQ(s.read_file("ran.txt"), "ran\n");
    return;
  }
  ASSERT_TRUE(s.wait_message("Command too long")) << s.dump();
  s.settle();
  EXPECT_EQ(s.message(), "Command too long") << s.dump();
  EXPECT_FALSE(std::filesystem::exists(s.dir() + "/ran.txt"));
  EXPECT_EQ(s.row_trimmed(0), "pear");
  EXPECT_EQ(s.row_trimmed(1), "apple");
  EXPECT_TRUE(s.wait_row_is(MODE_ROW, mode_line(text_mode(), 80))) << s.dump();
  // The editor goes on as before.
  s.type("x");
  EXPECT_TRUE(s.wait_row_is(0, "xpear")) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Cases, LongCommand, every_term_and_case(long_command_cases().size()),
                         CaseName<long_command_cases>());

INSTANTIATE_TEST_SUITE_P(Terms, Shell, ::testing::ValuesIn(TERMS), TermName());

}  // namespace
}  // namespace screen
