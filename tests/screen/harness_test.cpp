// Tests of the screen-test harness itself, run against programs of the
// system, so that a failing editor screen test points at the editor.

#include "harness.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <stdexcept>

namespace screen {
namespace {

// Checks the harness by running small /bin/sh scripts in a Session and comparing what the emulator
// shows, how the script ended and which faults were collected. shell() passes the script as one
// argument after -c; the key-notation and mode-line tests need no program at all. Many scripts
// stop in read until the test types a carriage return, which keeps the program alive while rows
// are inspected. A test waits for a row or the exit before it reads the screen, and one that
// provokes a fault calls expect_faults(), since the Session destructor would otherwise fail it.
Options shell(const std::string& script, int rows = 24, int cols = 80) {
  Options o;
  o.program = "/bin/sh";
  o.args = {"-c", script};
  o.rows = rows;
  o.cols = cols;
  return o;
}

// A control key keeps the low five bits of its letter: X is 0x58, so ^X is 0x18, and a is 0x61, so
// ^a is 0x01 just as ^A is.
TEST(HarnessKeys, NotationBecomesTerminalBytes) {
  struct Case {
    const char* keys;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"^X^C", "\x18\x03"},
      {"^U3x", "\x15" "3x"},
      {"M-<", "\x1b<"},
      {"M-X", "\x1bx"},  // letters after escape go lower case: escape-O must not start a key string
      {"M-^C", "\x1b\x03"},
      {"^XO", "\x18O"},
      {"^?", "\x7f"},
      {"^[", "\x1b"},
      {"^a", "\x01"},  // a lower-case control letter is the same key
      {"^", "^"},      // a caret at the end stands for itself
      {"M-", "M-"},    // so does a prefix with nothing after it
      {"a b", "a b"},
  };
  for (const Case& c : cases) EXPECT_EQ(key_bytes(c.keys, "xterm"), c.bytes) << c.keys;
  // NUL stands apart from the table because a string built from the literal "\0" would be empty;
  // the count of 1 keeps the byte.
  EXPECT_EQ(key_bytes("^@", "xterm"), std::string(1, '\0'));
}

TEST(HarnessKeys, FunctionKeysFollowTheTerminal) {
  EXPECT_EQ(key_bytes("FNP", "xterm"), "\x1bOA");
  EXPECT_EQ(key_bytes("FNP", "vt100"), "\x1bOA");
  EXPECT_EQ(key_bytes("FND", "xterm"), "\x1b[3~");
  EXPECT_EQ(key_bytes("FN<", "vt100"), "\x1bOq");  // no home key: keypad upper left
  EXPECT_THROW(key_bytes("FND", "vt100"), std::invalid_argument);
  EXPECT_THROW(key_bytes("FN^B", "xterm"), std::invalid_argument);
}

// All three results are exactly 40 characters. In the last, the text before the buffer name takes
// 27, so 12 characters of the name fit and "$" marks the cut in the fortieth.
TEST(HarnessModeLine, BuildsTheDocumentedText) {
  std::string line = mode_line({}, 40);
  EXPECT_EQ(line, "==== Tarnwright 4.04 () == main ========");
  ModeLine other;
  other.current = false;
  other.changed = true;
  EXPECT_EQ(mode_line(other, 40), " *   Tarnwright 4.04 ()    main         ");
  ModeLine longer;
  longer.file = "a-very-long-file-name.txt";
  longer.buffer = "a-very-long-file-name.txt";
  EXPECT_EQ(mode_line(longer, 40), "==== Tarnwright 4.04 () == a-very-long-$");
}

TEST(Harness, ReadsRowsCursorAndReverseVideo) {
  Session s(shell("printf 'hello\\r\\n\\033[7mrev\\033[m'; read x"));
  ASSERT_TRUE(s.wait_row_is(1, "rev")) << s.dump();
  EXPECT_EQ(s.row_trimmed(0), "hello");
  EXPECT_EQ(s.row(0).size(), 80u);
  EXPECT_TRUE(s.reverse(1, 0));
  EXPECT_TRUE(s.reverse(1, 2));
  EXPECT_FALSE(s.reverse(1, 3));
  EXPECT_FALSE(s.reverse(0, 0));
  // "rev" fills columns 0 to 2, so the cursor rests on column 3, the same cell that must no longer
  // be reversed.
  EXPECT_EQ(s.cursor(), (Cursor{1, 3}));
  s.type("\r");
  ASSERT_TRUE(s.wait_exit());
  EXPECT_EQ(s.exit_status(), 0);
}

TEST(Harness, ScribbleChangesOnlyTheEmulator) {
  Session s(shell("echo ready; read x; echo done"));
  ASSERT_TRUE(s.wait_row_is(0, "ready"));
  s.scribble("\033[5;1Hnoise");
  EXPECT_EQ(s.row_trimmed(4), "noise");
  s.type("\r");
  ASSERT_TRUE(s.wait_exit());
  // The condition can still hold after the exit, since the screen keeps what was last fed to it.
  EXPECT_TRUE(s.wait_screen("done"));
}

TEST(Harness, MessageLineIsTheLastRow) {
  Session s(shell("printf '\\033[10;1Hbottom'; read x", 10, 40));
  ASSERT_TRUE(s.wait_message("bottom")) << s.dump();
  s.type("\r");
  ASSERT_TRUE(s.wait_exit());
}

TEST(Harness, TypedKeysReachTheProgram) {
  Session s(shell("cat"));
  s.type("abc\r");
  ASSERT_TRUE(s.wait_row_is(1, "abc")) << s.dump();  // the line discipline echoes, cat repeats
  EXPECT_EQ(s.row_trimmed(0), "abc");
  // ^D ends the input only at the start of a line; after unfinished text it would merely hand that
  // text to cat.
  s.keys("^D");
  ASSERT_TRUE(s.wait_exit());
  EXPECT_EQ(s.exit_status(), 0);
}

TEST(Harness, RunsInItsOwnDirectoryWithHomeAndTerm) {
  // ${LINES-none} gives "none" only when LINES is unset; an empty value would print a blank row.
  Options o = shell("pwd; echo \"$HOME\"; echo \"$TERM\"; cat seed.txt; echo \"${LINES-none}\"");
  o.term = "vt100";
  o.files = {{"seed.txt", "seeded\n"}};
  Session s(o);
  ASSERT_TRUE(s.wait_exit());
  // This is the last line printed, so once it is there the four rows above are complete.
  ASSERT_TRUE(s.wait_row_is(4, "none")) << s.dump();
  EXPECT_EQ(s.row_trimmed(0), s.dir());
  EXPECT_EQ(s.row_trimmed(1), s.dir());
  EXPECT_EQ(s.row_trimmed(2), "vt100");
  EXPECT_EQ(s.row_trimmed(3), "seeded");
  EXPECT_EQ(s.read_file("seed.txt"), "seeded\n");
}

TEST(Harness, ResizeReachesTheProgram) {
  Session s(shell("trap 'echo winch' WINCH; stty size; read x; stty size; read y", 24, 80));
  ASSERT_TRUE(s.wait_row_is(0, "24 80")) << s.dump();
  s.resize(30, 100);
  EXPECT_EQ(s.rows(), 30);
  EXPECT_EQ(s.cols(), 100);
  ASSERT_TRUE(s.wait_screen("winch")) << s.dump();
  s.type("\r");
  ASSERT_TRUE(s.wait_screen("30 100")) << s.dump();
  s.type("\r");
  ASSERT_TRUE(s.wait_exit());
}

TEST(Harness, ModesBeforeMatchSttyAndChangesAreSeen) {
  Session s(shell("stty -g; stty raw -echo", 24, 200));  // wide enough for one row
  // modes_after() is meant to be read after the exit, so the wait comes first.
  ASSERT_TRUE(s.wait_exit());
  ASSERT_TRUE(s.wait_row(0, ":"));
  EXPECT_EQ(s.row_trimmed(0), s.modes_before());
  EXPECT_NE(s.modes_after(), s.modes_before());
  EXPECT_FALSE(s.modes_after().empty());
}

TEST(Harness, ModesAfterEqualBeforeWhenRestored) {
  Session s(shell("saved=$(stty -g); stty raw -echo; stty \"$saved\""));
  ASSERT_TRUE(s.wait_exit());
  EXPECT_EQ(s.modes_after(), s.modes_before());
}

TEST(Harness, ReportsExitStatus) {
  Session s(shell("exit 7"));
  ASSERT_TRUE(s.wait_exit());
  EXPECT_EQ(s.exit_status(), 7);
  EXPECT_EQ(s.term_signal(), 0);
  EXPECT_EQ(s.faults(), "");
}

TEST(Harness, WaitTimesOutWithoutTheText) {
  Session s(shell("echo present; read x"));
  ASSERT_TRUE(s.wait_row_is(0, "present"));
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(s.wait_screen("absent", 300ms));
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, 300ms);
  EXPECT_LT(took, 2000ms);
  EXPECT_TRUE(s.running());
}

TEST(Harness, WaitEndsWhenTheProgramExits) {
  Session s(shell("echo gone"));
  auto start = std::chrono::steady_clock::now();
  // The time-out is twice the limit checked next, so only a return caused by the exit can pass.
  EXPECT_FALSE(s.wait_screen("never", 10000ms));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5000ms);
  EXPECT_FALSE(s.running());
  EXPECT_EQ(s.row_trimmed(0), "gone");
}

TEST(Harness, DeathBySignalIsAFault) {
  // $$ is the shell's own process id, so the shell itself dies by the signal instead of returning
  // a status for a dead child.
  Session s(shell("kill -SEGV $$"));
  ASSERT_TRUE(s.wait_exit());
  EXPECT_EQ(s.exit_status(), -1);
  EXPECT_EQ(s.term_signal(), 11);
  EXPECT_NE(s.faults().find("signal 11"), std::string::npos) << s.faults();
  s.expect_faults();
}

// The ## expansion strips everything through the last "log_path=", and ".42" plays the process id
// a sanitizer appends. The script exits with 0, so the log file alone must raise the fault.
TEST(Harness, SanitizerLogsAreFaults) {
  // The sanitizer log path is the last option the harness put in ASAN_OPTIONS.
  Session s(shell("echo 'ERROR: AddressSanitizer: heap-use-after-free' >\"${ASAN_OPTIONS##*log_path=}.42\""));
  ASSERT_TRUE(s.wait_exit());
  EXPECT_EQ(s.exit_status(), 0);
  std::string f = s.faults();
  EXPECT_NE(f.find("asan.42"), std::string::npos) << f;
  EXPECT_NE(f.find("heap-use-after-free"), std::string::npos) << f;
  s.expect_faults();
}

TEST(Harness, SanitizerReportOnTheTerminalIsAFault) {
  Session s(shell("echo '../src/x.cpp:3:4: runtime error: signed integer overflow'"));
  ASSERT_TRUE(s.wait_exit());
  EXPECT_NE(s.faults().find("runtime error:"), std::string::npos);
  s.expect_faults();
}

TEST(Harness, ARunningProgramIsEndedAtTheEnd) {
  int pid_seen = 0;
  {
    // exec keeps the process id, so the number printed by the shell is also that of sleep.
    Session s(shell("echo $$; exec sleep 60"));
    ASSERT_TRUE(s.wait_for([&] { return !s.row_trimmed(0).empty(); }));
    pid_seen = std::stoi(s.row_trimmed(0));
  }
  // The harness killed and reaped its own child: the process is gone.
  EXPECT_NE(kill(pid_seen, 0), 0);
}

}  // namespace
}  // namespace screen
