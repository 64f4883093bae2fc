// Stopping the editor and continuing it, as job control does: on a stop
// signal the terminal gets its own modes back (the cursor at the bottom);
// on the continue the editor takes raw mode again and draws its whole
// screen over whatever the shell printed meanwhile.

#include "steps.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <string>

namespace screen {
namespace {

// What a shell leaves on the terminal while the editor is stopped.
constexpr std::string_view SHELL_SCREEN = "\x1b[H\x1b[2J[1]+  Stopped  tavik\r\n$ fg\r\n";

Options editor_as_job(const std::string& term) {
  Options o = with_file(term, "first line\nsecond line\n");
  o.as_job = true;
  return o;
}

// The editor shows its file again, cursor and modes its own, and reads keys
// raw: a character is inserted without a line end after it.
::testing::AssertionResult editing_goes_on(Session& s, const std::string& editor_modes) {
  if (!s.wait_row_is(0, "first line") || !s.wait_row_is(1, "second line") ||
      !s.wait_row(MODE_ROW, " text ") || !s.wait_cursor({0, 0}))
    return ::testing::AssertionFailure() << "not redrawn\n" << s.dump();
  if (!s.wait_for([&] { return s.modes_now() == editor_modes; }))
    return ::testing::AssertionFailure() << "the editor's modes are not back\n" << s.dump();
  s.type("x");
  if (!s.wait_row_is(0, "xfirst line") || !s.wait_cursor({0, 1}))
    return ::testing::AssertionFailure() << "typing does not go on\n" << s.dump();
  return ::testing::AssertionSuccess();
}

class Stop : public EveryTerm {};

// kill -TSTP from another shell (the suspend key does the same where the
// terminal sends signals): stopped, the terminal in the user's modes with the
// cursor on its last row; continued, the editor's again.
TEST_P(Stop, AStopSignalHandsTheTerminalBackAndAContinueTakesItAgain) {
  Session s(editor_as_job(GetParam()));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  const std::string editor_modes = s.modes_now();
  ASSERT_NE(editor_modes, s.modes_before());
  s.keys("^X2");  // two windows: they stay two
  ASSERT_TRUE(s.wait_row(10, " text ")) << s.dump();
  s.settle();
  ASSERT_EQ(kill(s.pid(), SIGTSTP), 0);
  ASSERT_TRUE(s.wait_for([&] { return s.stopped(); })) << s.dump();
  EXPECT_TRUE(s.wait_for([&] { return s.modes_now() == s.modes_before(); })) << s.dump();
  EXPECT_TRUE(s.wait_cursor({23, 0})) << s.dump();
  if (GetParam() == "xterm") {
    EXPECT_FALSE(s.bracketed_paste()) << "the paste mode is the terminal's own";
  }
  s.scribble(SHELL_SCREEN);
  ASSERT_EQ(kill(s.pid(), SIGCONT), 0);
  EXPECT_TRUE(s.wait_row(MODE_ROW, " text ")) << s.dump();
  EXPECT_TRUE(s.wait_row(10, " text ")) << s.dump();
  EXPECT_FALSE(s.wait_screen("Stopped", 0ms)) << s.dump();
  if (GetParam() == "xterm") {
    EXPECT_TRUE(s.bracketed_paste());
  }
  EXPECT_TRUE(editing_goes_on(s, editor_modes));
  EXPECT_FALSE(s.stopped());
}

// kill -STOP cannot be caught: the shell puts its own modes back while the
// editor is stopped, and on the continue the editor takes the terminal again.
TEST_P(Stop, AfterAnUncaughtStopTheContinueTakesTheTerminalAgain) {
  Session s(editor_as_job(GetParam()));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  const std::string editor_modes = s.modes_now();
  s.settle();
  ASSERT_EQ(kill(s.pid(), SIGSTOP), 0);
  ASSERT_TRUE(s.wait_for([&] { return s.stopped(); })) << s.dump();
  s.reset_modes();
  s.scribble(SHELL_SCREEN);
  ASSERT_EQ(kill(s.pid(), SIGCONT), 0);
  EXPECT_TRUE(editing_goes_on(s, editor_modes));
}

// A prompt waiting when the editor is stopped comes back with its reply.
TEST_P(Stop, APromptAndItsReplyComeBack) {
  Session s(editor_as_job(GetParam()));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  s.keys("^X^F");
  s.type("other");
  ASSERT_TRUE(s.wait_message("Find file[text]: other")) << s.dump();
  s.settle();
  ASSERT_EQ(kill(s.pid(), SIGTSTP), 0);
  ASSERT_TRUE(s.wait_for([&] { return s.stopped(); })) << s.dump();
  s.scribble(SHELL_SCREEN);
  ASSERT_EQ(kill(s.pid(), SIGCONT), 0);
  ASSERT_TRUE(s.wait_row(MODE_ROW, " text ")) << s.dump();
  EXPECT_TRUE(s.wait_message("Find file[text]: other")) << s.dump();
  EXPECT_TRUE(s.wait_cursor({23, 22})) << s.dump();
  s.type(".txt\r");
  EXPECT_TRUE(s.wait_message("[New file]")) << s.dump();
  EXPECT_TRUE(s.wait_row(MODE_ROW, " other.txt ")) << s.dump();
}

// With no shell to continue it (its process group has none), the system does
// not stop the editor: it takes the terminal back at once and redraws.
TEST_P(Stop, WithoutAShellTheEditorIsNotStoppedAndGoesOn) {
  Options o = with_file(GetParam(), "first line\nsecond line\n");
  Session s(o);
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  const std::string editor_modes = s.modes_now();
  s.settle();
  s.scribble(SHELL_SCREEN);
  ASSERT_EQ(kill(s.pid(), SIGTSTP), 0);
  EXPECT_TRUE(editing_goes_on(s, editor_modes));
  EXPECT_FALSE(s.stopped());
}

// The suspend key while a shell command has the terminal stops the command
// and the editor together; continued, the command goes on in the user's
// modes (the editor leaves the terminal to it), and after it the editor's
// modes and screen come back.
TEST_P(Stop, AShellCommandStoppedAndContinuedKeepsTheTerminal) {
  Session s(editor_as_job(GetParam()));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  const std::string editor_modes = s.modes_now();
  s.keys("^X!");
  ASSERT_TRUE(s.wait_message("!")) << s.dump();
  s.type("cat >typed.txt\r");
  ASSERT_TRUE(s.wait_for([&] { return s.modes_now() == s.modes_before(); })) << s.dump();
  s.type("before the stop\n");
  // Stopped once the command reads its input (the terminal drops what is
  // typed ahead when it sends the stop).
  ASSERT_TRUE(s.wait_for([&] { return s.read_file("typed.txt") == "before the stop\n"; })) << s.dump();
  s.keys("^Z");
  ASSERT_TRUE(s.wait_for([&] { return s.stopped(); })) << s.dump();
  ASSERT_EQ(kill(-s.pid(), SIGCONT), 0);  // the shell continues the whole job
  ASSERT_TRUE(s.wait_for([&] { return !s.stopped(); })) << s.dump();
  EXPECT_EQ(s.modes_now(), s.modes_before());
  s.type("after it\n");
  s.keys("^D");
  ASSERT_TRUE(s.wait_message("[End]")) << s.dump();
  EXPECT_EQ(s.modes_now(), editor_modes);
  s.type(" ");
  ASSERT_TRUE(s.wait_row_is(0, "first line")) << s.dump();
  EXPECT_EQ(s.read_file("typed.txt"), "before the stop\nafter it\n");
  EXPECT_TRUE(editing_goes_on(s, editor_modes));
}

INSTANTIATE_TEST_SUITE_P(Terms, Stop, ::testing::ValuesIn(TERMS));

}  // namespace
}  // namespace screen
