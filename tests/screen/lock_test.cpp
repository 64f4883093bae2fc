// File locks between editors: the second editor on a file asks, a refusal
// gives a VIEW buffer, a lock goes when its editor ends (also by a fatal
// signal), and a lock left by a dead editor of this host goes silently.

#include "steps.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace screen {
namespace {

namespace fs = std::filesystem;

// The host name the editor writes into its locks (it sees the same
// environment as the test).
std::string host_name() {
  if (const char* host = std::getenv("HOST"); host && *host) return host;
  char name[257] = {};
  gethostname(name, sizeof name - 1);
  return name;
}

pid_t dead_pid() {
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  int status = 0;
  waitpid(pid, &status, 0);
  return pid;
}

bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

class Locks : public EveryTerm {
 protected:
  // The first editor, on "shared.txt" in its directory.
  static Options first_editor(const std::string& term) {
    Options o = on_term(term);
    o.files = {{"shared.txt", "shared text\n"}};
    o.args = {"shared.txt"};
    return o;
  }
  // A second editor on the same file, started in the first one's directory.
  static Options second_editor(const std::string& term, const Session& first) {
    Options o = on_term(term);
    o.program = "/bin/sh";
    o.args = {"-c", "cd '" + first.dir() + "' && exec " + TAVIK_BINARY + " shared.txt"};
    return o;
  }
};

TEST_P(Locks, SecondEditorAsksAndNoGivesAViewBuffer) {
  Session first(first_editor(GetParam()));
  ASSERT_TRUE(first.wait_message("[Read 1 line]")) << first.dump();
  const std::string lock = first.dir() + "/_xlk/shared.txt";
  ASSERT_TRUE(fs::exists(lock));
  EXPECT_TRUE(starts_with(first.read_file("_xlk/shared.txt"), std::to_string(first.pid()) + "\n"));

  Session second(second_editor(GetParam(), first));
  ASSERT_TRUE(second.wait_for([&] { return starts_with(second.message(), "File in use by "); })) << second.dump();
  EXPECT_NE(second.message().find("@" + host_name() + " at "), std::string::npos) << second.dump();
  EXPECT_NE(second.message().find(", overide? [y/n]?"), std::string::npos) << second.dump();
  second.type("n");
  ASSERT_TRUE(second.wait_row(MODE_ROW, "(VIEW)")) << second.dump();
  ASSERT_TRUE(second.wait_row_is(0, "shared text")) << second.dump();
  second.type("x");
  ASSERT_TRUE(second.wait_message("[Key illegal in VIEW mode]")) << second.dump();

  // The first editor's exit takes its lock and the lock directory with it.
  first.keys("^X^C");
  ASSERT_TRUE(first.wait_exit()) << first.dump();
  EXPECT_FALSE(fs::exists(lock));
  EXPECT_FALSE(fs::exists(first.dir() + "/_xlk"));
  second.keys("^X^C");
  ASSERT_TRUE(second.wait_exit()) << second.dump();
}

// Overriding edits normally and leaves the first editor's lock in place,
// even after the second editor has gone.
TEST_P(Locks, OverrideEditsAndLeavesTheOtherLock) {
  Session first(first_editor(GetParam()));
  ASSERT_TRUE(first.wait_message("[Read 1 line]")) << first.dump();
  const std::string lock_text = first.read_file("_xlk/shared.txt");
  Session second(second_editor(GetParam(), first));
  ASSERT_TRUE(second.wait_for([&] { return starts_with(second.message(), "File in use by "); })) << second.dump();
  second.type("y");
  ASSERT_TRUE(second.wait_row_is(0, "shared text")) << second.dump();
  second.type("x");
  ASSERT_TRUE(second.wait_row_is(0, "xshared text")) << second.dump();
  EXPECT_EQ(second.row(MODE_ROW).find("(VIEW)"), std::string::npos) << second.dump();
  second.keys("^X^C");
  ASSERT_TRUE(second.wait_message("Modified buffers exist. Leave anyway [y/n]? ")) << second.dump();
  second.type("y");
  ASSERT_TRUE(second.wait_exit()) << second.dump();
  EXPECT_EQ(first.read_file("_xlk/shared.txt"), lock_text);
}

TEST_P(Locks, StaleLockOfThisHostIsRemovedSilently) {
  Options o = first_editor(GetParam());
  o.files.push_back({"stale", std::to_string(dead_pid()) + "\nghost\n" + host_name() + "\nThu Dec 24 10:00:00 2026\n"});
  // The lock of an editor that has died, in place before the editor starts.
  o.program = "/bin/sh";
  o.args = {"-c", std::string("mkdir _xlk && mv stale _xlk/shared.txt && exec ") + TAVIK_BINARY + " shared.txt"};
  Session s(o);
  ASSERT_TRUE(s.wait_message("[Read 1 line]")) << s.dump();
  EXPECT_TRUE(starts_with(s.read_file("_xlk/shared.txt"), std::to_string(s.pid()) + "\n"));
  s.type("x");
  ASSERT_TRUE(s.wait_row_is(0, "xshared text")) << s.dump();
}

// A fatal signal removes the locks before the editor dies, and the terminal
// gets its modes back.
TEST_P(Locks, FatalSignalReleasesTheLock) {
  Session s(first_editor(GetParam()));
  ASSERT_TRUE(s.wait_message("[Read 1 line]")) << s.dump();
  ASSERT_TRUE(fs::exists(s.dir() + "/_xlk/shared.txt"));
  s.expect_faults();
  ASSERT_EQ(::kill(s.pid(), SIGTERM), 0);
  ASSERT_TRUE(s.wait_exit()) << s.dump();
  EXPECT_EQ(s.term_signal(), SIGTERM);
  EXPECT_FALSE(fs::exists(s.dir() + "/_xlk"));
  EXPECT_EQ(s.modes_after(), s.modes_before());
}

// An exit that $exithook cancels keeps the locks: the editor goes on with
// its files, and a second editor still finds them in use. The exit that
// goes ahead takes them.
TEST_P(Locks, AnExitTheHookCancelsKeepsTheLocks) {
  Options o = first_editor(GetParam());
  // Not .tavikrc: the second editor, in the same directory, would run it.
  o.args.insert(o.args.begin(), "@exit hook.cmd");
  o.files.emplace_back("exit hook.cmd",
                       "set %exits 0\n"
                       "store-procedure leaving\n"
                       "  set %exits &add %exits 1\n"
                       "  !if &equal %exits 1\n"
                       "    set $gflags &band $gflags &bnot 4\n"
                       "    write-message \"[Not leaving yet]\"\n"
                       "  !endif\n"
                       "!endm\n"
                       "set $exithook leaving\n");
  Session first(o);
  ASSERT_TRUE(first.wait_message("[Read 1 line]")) << first.dump();
  const std::string lock = first.dir() + "/_xlk/shared.txt";
  const std::string lock_text = first.read_file("_xlk/shared.txt");
  first.keys("^X^C");
  ASSERT_TRUE(first.wait_message("[Not leaving yet]")) << first.dump();
  EXPECT_TRUE(first.running());
  EXPECT_EQ(first.read_file("_xlk/shared.txt"), lock_text);

  Session second(second_editor(GetParam(), first));
  ASSERT_TRUE(second.wait_for([&] { return starts_with(second.message(), "File in use by "); })) << second.dump();
  second.type("n");
  ASSERT_TRUE(second.wait_row(MODE_ROW, "(VIEW)")) << second.dump();

  first.keys("^X^C");
  ASSERT_TRUE(first.wait_exit()) << first.dump();
  EXPECT_FALSE(fs::exists(lock));
  second.keys("^X^C");
  ASSERT_TRUE(second.wait_exit()) << second.dump();
}

INSTANTIATE_TEST_SUITE_P(Terms, Locks, ::testing::ValuesIn(TERMS), TermName());

}  // namespace
}  // namespace screen
