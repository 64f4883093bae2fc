// Running macros: directives, the loop check, procedures with parameters,
// local variables, error reports with their place, the limits that keep a
// macro from running the editor out of stack, the debugger, and command
// files with the start-up files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/edit_loop.h"
#include "core/keys.h"
#include "display/message.h"
#include "macro/command_files.h"
#include "macro_fixture.h"
#include "script_keys.h"
#include "temp_files.h"
#include "commands/window_commands.h"

namespace {

// Runs macro text through the editor's interpreter and checks what it leaves behind: the returned
// status, the last message, variables and the text of the main buffer. Most macros are given as
// lists of lines or stored in bracketed buffers such as "[add2]", which commands and &call then
// name without the brackets. A variable that was never set reads as "ERROR", which is how many
// tests tell that a line did not run. Debugger tests queue their keys before the run, and command
// file tests add a temporary directory tree. The interpreter's switches, such as macro_debug,
// restricted_mode and the hooks, are globals, so code that changes them puts them back.
class ProcedureTest : public MacroFixture {
 protected:
  void SetUp() override {
    MacroFixture::SetUp();
    init_default_bindings();
  }
};

TEST_F(ProcedureTest, ParametersTakeTheTokensOfTheCallingLine) {
  EXPECT_EQ(run_lines({"store-procedure add2 %a %b", "set %c &add %a %b", "!return %c", "!endm",
                       "set %r &call add2 2 3"}),
            TRUE)
      << last_message;
  // The call binds %a to 2 and %b to 3, the body sets %c to 5, and !return hands that back as the
  // value of &call.
  EXPECT_EQ(var("%r"), "5");
  Buffer* p = find_buffer("[add2]", false, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->param_names, (std::vector<std::string>{"%a", "%b"}));
  // Only the body is stored: the store-procedure line gives the name and parameters, !endm ends
  // the storing, and neither becomes a line of the buffer.
  EXPECT_EQ(lines_of(p), (std::vector<std::string>{"set %c &add %a %b", "!return %c"}));
  EXPECT_TRUE(p->buffer_flags & BF_INVISIBLE);
  // Parameters and locals are gone after the run.
  EXPECT_EQ(var("%a"), "ERROR");
  // A "$" parameter sets that variable; any other name takes its argument.
  EXPECT_EQ(run_lines({"store-procedure widths $fillcol skipped %w", "!return %w", "!endm",
                       "set %r &call widths 33 x 7"}),
            TRUE);
  // Arguments are matched by position: 33 goes to $fillcol, x is used up by "skipped", and 7 is
  // left for %w. If "skipped" did not consume its argument, %w would be x.
  EXPECT_EQ(fillcol, 33);
  EXPECT_EQ(var("%r"), "7");
}

TEST_F(ProcedureTest, NestedIfBlocksInsideAFalseIfAreSkippedWhole) {
  // The outer condition is false, so the inner !else and !endif have to be counted as belonging to
  // the inner !if. Taken for the outer one, that !else would switch execution on and run the
  // wrong2 line. The first value, start, shows whether the outer !else ran at all.
  EXPECT_EQ(run_lines({"set %r start",
                       "!if FALSE",
                       "  !if TRUE",
                       "    set %r wrong1",
                       "  !else",
                       "    set %r wrong2",
                       "  !endif",
                       "  set %r wrong3",
                       "!else",
                       "  !if FALSE",
                       "    set %r wrong4",
                       "  !else",
                       "    set %r right",
                       "  !endif",
                       "!endif"}),
            TRUE);
  EXPECT_EQ(var("%r"), "right");
}

TEST_F(ProcedureTest, LoopsAndBreak) {
  EXPECT_EQ(run_lines({"set %n 0", "!while FALSE", "  set %n 99", "!endwhile"}), TRUE);
  EXPECT_EQ(var("%n"), "0");
  // !break leaves only the innermost loop.
  EXPECT_EQ(run_lines({"set %outer 0",
                       "set %count 0",
                       "!while &less %outer 3",
                       "  set %outer &add %outer 1",
                       "  set %inner 0",
                       "  !while TRUE",
                       "    set %inner &add %inner 1",
                       "    set %count &add %count 1",
                       "    !if &equal %inner 2",
                       "      !break",
                       "    !endif",
                       "  !endwhile",
                       "!endwhile"}),
            TRUE)
      << last_message;
  EXPECT_EQ(var("%outer"), "3");
  // Three outer passes times two inner passes make 6. A !break that left both loops would stop
  // with %outer at 1 and %count at 2.
  EXPECT_EQ(var("%count"), "6");
}

TEST_F(ProcedureTest, GotoFindsTheFirstLabelItBegins) {
  EXPECT_EQ(run_lines({"set %r \"\"", "!goto loop", "*loop2", "set %r &cat %r a", "!return",
                       "*loop", "set %r &cat %r b"}),
            TRUE);
  EXPECT_EQ(var("%r"), "a");  // *loop2 comes first and begins with "loop"
  // A label indented with blanks is not found; a label shorter than the
  // target is not either.
  EXPECT_EQ(run_lines({"!goto there", "  *there", "*the"}), FALSE);
  // The line reported is that of the !goto itself, not the place where the search for the label
  // gave up.
  EXPECT_EQ(last_message, "%%No such label in < test macro> at line 1");
  // Jumping back makes a loop.
  EXPECT_EQ(run_lines({"set %i 0", "*again", "set %i &add %i 1", "!if &less %i 5", "!goto again",
                       "!endif"}),
            TRUE);
  // For %i from 1 to 4 the jump leaves from inside an open !if, so nothing of that block may
  // linger after the jump. At 5 the condition is false and the run falls off the end.
  EXPECT_EQ(var("%i"), "5");
}

TEST_F(ProcedureTest, LoopErrorsAreFoundBeforeAnyLineRuns) {
  struct Case {
    std::vector<std::string> lines;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"insert-string x", "!endwhile"}, "%%!ENDWHILE with no preceding !WHILE in < test macro> at line 2"},
      {{"insert-string x", "!break"}, "%%!BREAK outside of any !WHILE loop in < test macro> at line 2"},
      {{"insert-string x", "!while TRUE", ""}, "%%!WHILE with no matching !ENDWHILE in < test macro> at line 4"},
  };
  for (const Case& c : cases) {
    // The same buffer serves all the cases, so it is emptied first. It is run directly rather than
    // by run_lines, which leaves the Buffer at hand for the look at exec_count.
    Buffer* b = find_buffer("test macro", true, BF_INVISIBLE);
    clear_buffer(b);
    for (const std::string& l : c.lines) append_line(b, l);
    EXPECT_EQ(run_buffer(b), FALSE);
    EXPECT_EQ(last_message, c.message);
    EXPECT_EQ(text(), std::vector<std::string>{}) << "nothing ran";
    // A refused run must not leave the buffer counted as running, since a running buffer cannot be
    // deleted or redefined.
    EXPECT_EQ(b->exec_count, 0);
  }
}

TEST_F(ProcedureTest, AFailingCommandIsReportedAtItsLine) {
  load({"text"});
  Buffer* m = macro_buffer("failing", {"; a comment", "insert-string ok", "set $version 1", "insert-string never"});
  // Cleared first, so that the check below shows that this very run asked for the pause.
  pause_pending = 0;
  EXPECT_EQ(run_buffer(m), FALSE);
  // Comment lines count: the assignment to $version is the third line of the buffer, although it
  // is only the second command.
  EXPECT_EQ(last_message, "%%Macro Failed in < failing> at line 3");
  EXPECT_TRUE(pause_pending);
  // What ran before the failure stays done: "ok" is in front of the loaded text, and the line
  // after the failing one never ran.
  EXPECT_EQ(text(), std::vector<std::string>{"oktext"});
  // nth_line counts from 0, so index 2 is the line that the message calls 3.
  EXPECT_EQ(m->dot_line, nth_line(m, 2));
  EXPECT_EQ(skip_level, 0);
  // Every window on the macro's buffer goes to the failing line.
  switch_to_buffer(m);
  // The split gives two windows on the macro's buffer. The second run inserts text without a line
  // break, so the failing line keeps index 2 even with this buffer current.
  split_current_window(FALSE, 1);
  EXPECT_EQ(run_buffer(m), FALSE);
  for (Window* w : windows()) {
    EXPECT_EQ(w->shown_buffer, m);
    EXPECT_EQ(w->dot_line, nth_line(m, 2));
    EXPECT_EQ(w->dot_offset, 0);
  }
}

// While the edit loop waits for the key after a macro error, the report
// stays on the message line: the pause text follows it when the line has
// room for both, otherwise the report alone stays. $lastmesg keeps the
// report.
TEST_F(ProcedureTest, TheErrorStaysShownWhileTheEditorWaits) {
  struct Case {
    int cols;
    std::string shown;  // what the pause writes on the message line
  };
  const std::string report = "%%Macro Failed in < x.cmd> at line 2";
  // The report is 36 characters and the pause text 34, together 70: they fit in 80 columns but not
  // in 60, where the pause writes nothing.
  const std::vector<Case> cases = {
      {80, report + " --- Press any key to Continue ---"},
      {60, ""},
  };
  const int saved_cols = term.cols;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cols);
    term.cols = c.cols;
    Buffer* m = macro_buffer("x.cmd", {"; fails", "set $version 1"});
    // The blank answers the pause, and CTRL-X CTRL-C then ends the edit loop so that edit_loop
    // returns to the test.
    ScriptedKeys keys({' ', ScriptedKeys::ctrl('X'), ScriptedKeys::ctrl('C')});
    EXPECT_EQ(run_buffer(m), FALSE);
    ASSERT_TRUE(pause_pending);
    // The first key read is the one the pause waits for.
    static std::size_t before;
    static std::string written;
    static std::string message_then;
    before = ScriptedKeys::output().size();
    // The marker shows whether the hook ran. With an empty string here the 60 column case, which
    // expects no output, would pass even if no key was ever read.
    written = message_then = "<no read>";
    // The lambda captures nothing and works through the static variables above. Only the first
    // read counts, and the output before the edit loop started is cut off, so what remains is what
    // the pause itself wrote.
    ScriptedKeys::before_read() = [](std::size_t reads) {
      if (reads != 0) return;
      written = ScriptedKeys::output().substr(before);
      message_then = last_message;
    };
    exit_requested = 0;
    edit_loop();
    exit_requested = 0;
    EXPECT_EQ(written, c.shown);
    EXPECT_EQ(message_then, report);
    EXPECT_FALSE(pause_pending);
  }
  term.cols = saved_cols;
}

TEST_F(ProcedureTest, ForceLetsTheMacroGoOn) {
  EXPECT_EQ(run_lines({"!force set $version 1"}), TRUE);
  // !force changes the outcome of the run, not that of the command: $status still tells that the
  // assignment failed.
  EXPECT_EQ(var("$status"), "FALSE");
  EXPECT_EQ(run_lines({"!force set $version 1", "insert-string after"}), TRUE);
  EXPECT_EQ(text(), std::vector<std::string>{"after"});
}

TEST_F(ProcedureTest, FailedConditionsFailTheRun) {
  macro_buffer("[bad]", {"set $version 1"});
  // A condition that cannot be evaluated is an error and not a false one. Taken as false, the loop
  // or block would just be skipped and these runs would return TRUE.
  EXPECT_EQ(run_lines({"!while !x", "!endwhile"}), FALSE);
  EXPECT_EQ(run_lines({"!return &call bad"}), FALSE);
  EXPECT_EQ(run_lines({"!if &call bad", "!endif"}), FALSE);
  EXPECT_EQ(run_lines({"!if !x", "insert-string never", "!endif"}), FALSE);
  EXPECT_EQ(last_message, "%%Macro Failed in < test macro> at line 1");
  EXPECT_EQ(text(), std::vector<std::string>{});
}

TEST_F(ProcedureTest, ReturnSetsRval) {
  EXPECT_EQ(run_lines({"!return &add 40 2", "set %never 1"}), TRUE);
  EXPECT_EQ(return_value, "42");
  EXPECT_EQ(var("%never"), "ERROR");
  // A !return inside a false !if is skipped like any other line, so the run reaches the last
  // assignment.
  EXPECT_EQ(run_lines({"!if FALSE", "!return 1", "!endif", "set %after 1"}), TRUE);
  EXPECT_EQ(var("%after"), "1");
}

TEST_F(ProcedureTest, UnknownDirectivesFailWhereverTheyStand) {
  EXPECT_EQ(run_lines({"!bogus"}), FALSE);
  EXPECT_EQ(last_message, "%%Unknown Directive in < test macro> at line 1");
  // Skipping a block or storing a procedure does not excuse an unknown word: the directive is
  // recognised before it is decided whether the line takes effect.
  EXPECT_EQ(run_lines({"!if FALSE", "!bogus", "!endif"}), FALSE);
  EXPECT_EQ(last_message, "%%Unknown Directive in < test macro> at line 2");
  EXPECT_EQ(run_lines({"store-procedure p", "!bogus", "!endm"}), FALSE);
  EXPECT_EQ(last_message, "%%Unknown Directive in < test macro> at line 2");
  // The failed run never got past its !endm, so the flag is cleared by hand. Left on, it would
  // have the next lines stored instead of run.
  storing_procedure = FALSE;
  // Directive words are compared over their own lengths.
  EXPECT_EQ(run_lines({"set %r 0", "!while &less %r 2", "set %r &add %r 1", "!endwhil"}), TRUE);
  EXPECT_EQ(var("%r"), "2");
}

TEST_F(ProcedureTest, LocalsShadowGlobalsForTheRunAndWhatItCalls) {
  ASSERT_EQ(line("set %x global"), TRUE);
  macro_buffer("[seer]", {"!return %x"});
  EXPECT_EQ(run_lines({"local %x", "set %x local", "set %seen &call seer", "set %inside %x"}), TRUE);
  // [seer] has no local of its own and sees the one of its caller: the lookup follows the chain of
  // running macros, not the place where the procedure was written.
  EXPECT_EQ(var("%seen"), "local");
  EXPECT_EQ(var("%inside"), "local");
  // Assignments made while the local existed went to the local, so the global shows its old value
  // once the run is over.
  EXPECT_EQ(var("%x"), "global");
}

TEST_F(ProcedureTest, CallOfAMissingOrFailingProcedure) {
  EXPECT_EQ(eval("&call nosuch"), "ERROR");
  macro_buffer("[bad]", {"set $version 1"});
  // A missing procedure still gives a value, the text ERROR, while a failing one gives none.
  // Without a value the whole set line below fails and %r is not assigned.
  EXPECT_EQ(eval("&call bad"), "<no value>");
  EXPECT_EQ(line("set %r &call bad"), FALSE);
  EXPECT_EQ(var("%r"), "ERROR");
}

TEST_F(ProcedureTest, ARunningProcedureCannotBeDeletedOrRedefined) {
  macro_buffer("[self]", {"delete-buffer [self]"});
  EXPECT_EQ(line("self"), FALSE);
  EXPECT_NE(find_buffer("[self]", false, 0), nullptr);
  macro_buffer("[redefine]", {"store-procedure redefine", "!endm"});
  EXPECT_EQ(line("redefine"), FALSE);
  Buffer* b = find_buffer("[redefine]", false, 0);
  ASSERT_NE(b, nullptr);
  // The refusal has to come before the old body is cleared: both lines are still there, and
  // storing was not switched on.
  EXPECT_EQ(lines_of(b).size(), 2u);
  EXPECT_EQ(storing_procedure, FALSE);
  EXPECT_EQ(b->exec_count, 0);
  // Not running any more: it can go.
  EXPECT_EQ(kill_buffer(b), TRUE);
}

// A macro that changes its own buffer runs the lines it began with.
TEST_F(ProcedureTest, AMacroThatEditsItsOwnBufferRunsItsFirstLines) {
  Buffer* m = macro_buffer("self edit", {"beginning-of-file", "3 kill-to-end-of-line", "insert-string done"});
  m->buffer_flags &= ~BF_INVISIBLE;
  ASSERT_EQ(switch_to_buffer(m), TRUE);
  EXPECT_EQ(run_buffer(m), TRUE) << last_message;
  // The second line empties the buffer, the insert-string line included. "done" can appear only
  // because the run does not read its lines from the buffer as it now stands.
  EXPECT_EQ(lines_of(m), std::vector<std::string>{"done"});
}

TEST_F(ProcedureTest, DeepRecursionStopsWithAnError) {
  macro_buffer("[deep]", {"set %d &add %d 1", "deep"});
  ASSERT_EQ(line("set %d 0"), TRUE);
  EXPECT_EQ(line("deep"), FALSE);
  // Every level adds 1 before it calls the next, so %d counts the levels that started: exactly
  // MACRO_DEPTH_MAX ran, and the one after that was refused before its first line.
  EXPECT_EQ(var("%d"), std::to_string(MACRO_DEPTH_MAX));
  // &call nests the same way.
  macro_buffer("[calls]", {"!return &call calls"});
  EXPECT_EQ(line("set %r &call calls"), FALSE);
  // Each level gives up its count as the error unwinds, so the buffer is not left marked as
  // running.
  EXPECT_EQ(find_buffer("[calls]", false, 0)->exec_count, 0);
}

TEST_F(ProcedureTest, LongExpressionsStopWithAnError) {
  std::string expression;
  // Each &abs takes the next one as its argument, so the expression is nested 5000 deep on a
  // single line. The limit on macro depth would not catch that; the expression has its own.
  for (int i = 0; i < 5000; ++i) expression += "&abs ";
  expression += "-1";
  EXPECT_EQ(line("set %r " + expression), ABORT);
  EXPECT_EQ(last_message, "%Expression nested too deeply");
}

TEST_F(ProcedureTest, HooksThatRunHooksStop) {
  find_buffer("other", true, 0);
  // The hook runs on a buffer switch and itself switches buffers, so it would set itself off again
  // without end.
  ASSERT_EQ(line("set $bufhook next-buffer"), TRUE);
  EXPECT_EQ(switch_to_buffer(find_buffer("other", false, 0)), TRUE);  // returns, no stack overflow
  // The first hook is made harmless so that only $exbhook is at work in the second half.
  ASSERT_EQ(line("set $bufhook nop"), TRUE);
  macro_buffer("[rehook]", {"select-buffer other"});
  ASSERT_EQ(line("set $exbhook rehook"), TRUE);
  EXPECT_EQ(switch_to_buffer(main_buffer), TRUE);
  // The hooks are global; left in place, rehook would interfere with later buffer switches.
  set_default_hooks();
}

TEST_F(ProcedureTest, StoreProcedureOnlyFromACommandLine) {
  // Called as from the keyboard, with no command line to take the name and parameters from.
  EXPECT_EQ(store_procedure(FALSE, 1), FALSE);
  EXPECT_EQ(storing_procedure, FALSE);
}

TEST_F(ProcedureTest, ExecuteProcedureAndBuffer) {
  macro_buffer("[ins]", {"insert-string i"});
  EXPECT_EQ(line("3 execute-procedure ins"), TRUE);
  EXPECT_EQ(line("run ins"), TRUE);
  // Three runs from the count and one from "run" make four.
  EXPECT_EQ(text(), std::vector<std::string>{"iiii"});
  EXPECT_EQ(line("execute-procedure nosuch"), FALSE);
  EXPECT_EQ(last_message, "No such procedure");
  macro_buffer("commands", {"insert-string b"});
  EXPECT_EQ(line("2 execute-buffer commands"), TRUE);
  EXPECT_EQ(text(), std::vector<std::string>{"iiiibb"});
  // A missing buffer gives ABORT, where a missing procedure above gives FALSE.
  EXPECT_EQ(line("execute-buffer nosuch"), ABORT);
}

TEST_F(ProcedureTest, KeysBoundToMacros) {
  macro_buffer("[typed]", {"insert-string k"});
  ASSERT_EQ(line("macro-to-key typed M-k"), TRUE);
  // The key was given as M-k but is filed under the capital letter.
  const KeyBinding* b = find_binding(META | 'K');
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(execute_key(META | 'K', TRUE, 2), TRUE);
  EXPECT_EQ(text(), std::vector<std::string>{"kk"});
  EXPECT_EQ(line("macro-to-key nosuch M-j"), FALSE);
  EXPECT_EQ(last_message, "Macro not defined");
}

// ---- the debugger -------------------------------------------------------------------

TEST_F(ProcedureTest, TheDebuggerStepsLineByLine) {
  macro_debug = TRUE;
  ScriptedKeys keys({' ', ' '});
  EXPECT_EQ(run_lines({"insert-string a", "insert-string b"}), TRUE);
  EXPECT_EQ(text(), std::vector<std::string>{"ab"});
  // Two lines used up two keys: the debugger waited once before each line.
  EXPECT_EQ(keys.unread(), 0u);
  EXPECT_EQ(macro_debug, TRUE);
  macro_debug = FALSE;
}

TEST_F(ProcedureTest, TheDebuggerKeys) {
  macro_debug = TRUE;
  ScriptedKeys keys;
  keys.add('?');                      // help, then the prompt waits again
  keys.add('z');                      // any other key rings the bell
  keys.add("e&add 1 2\r");            // evaluates into %track, shows " = [3]"...
  keys.add('k');                      // ... until a key
  keys.add("t&cat a b\r");            // tracks an expression from now on
  keys.add(' ');                      // runs line 1...
  keys.add(' ');                      // ... whose assignment is traced until a key
  keys.add(ScriptedKeys::ctrl('G'));  // aborts at line 2
  EXPECT_EQ(run_lines({"set %a 1", "set %b 2"}), FALSE);
  EXPECT_EQ(last_message, "[Macro aborted] in < test macro> at line 2");
  EXPECT_EQ(var("%a"), "1");
  EXPECT_EQ(var("%b"), "ERROR");
  // The e key had left 3 in %track; the expression given to t has replaced it since.
  EXPECT_EQ(var("%track"), "ab");
  EXPECT_EQ(keys.unread(), 0u);
  macro_debug = FALSE;
}

TEST_F(ProcedureTest, TheDebuggerPrompts) {
  macro_debug = TRUE;
  std::vector<std::string> shown;
  ScriptedKeys keys({' '});
  track_command = "set %track &add 1 1";
  EXPECT_EQ(run_lines({"insert-string a"}), TRUE);
  // The tracked command runs before the prompt is built, so its value 2 stands in front of the
  // buffer name and the line about to run.
  EXPECT_EQ(last_message, "<<<[=2]test macro:insert-string a>>>");
  track_command.clear();
  macro_debug = FALSE;
}

TEST_F(ProcedureTest, StepOverRunsAProcedureWithoutPrompts) {
  macro_buffer("[inner]", {"insert-string i1", "insert-string i2"});
  macro_debug = TRUE;
  // The s covers the call and both lines inside it, the blank the second line of the caller. A
  // prompt inside [inner] would need more keys than there are.
  ScriptedKeys keys({'s', ' '});
  EXPECT_EQ(run_lines({"inner", "insert-string o"}), TRUE);
  EXPECT_EQ(text(), std::vector<std::string>{"i1i2o"});
  EXPECT_EQ(keys.unread(), 0u);
  EXPECT_EQ(macro_debug, TRUE);
  macro_debug = FALSE;
}

TEST_F(ProcedureTest, TheMetaKeyStopsTheDebugger) {
  macro_debug = TRUE;
  // One key, ESC, for two lines: after it the run goes on to the end without waiting.
  ScriptedKeys keys({27});
  EXPECT_EQ(run_lines({"insert-string a", "insert-string b"}), TRUE);
  EXPECT_EQ(macro_debug, FALSE);
  EXPECT_EQ(text(), std::vector<std::string>{"ab"});
}

TEST_F(ProcedureTest, TheDebuggersCommandKeyRunsALine) {
  macro_debug = TRUE;
  ScriptedKeys keys;
  keys.add("cinsert-string typed\r");
  keys.add(' ');
  EXPECT_EQ(run_lines({"insert-string x"}), TRUE);
  EXPECT_EQ(text(), std::vector<std::string>{"typedx"});
  macro_debug = FALSE;
}

// ---- command files and start-up files ----------------------------------------------

class CommandFileTest : public ProcedureTest {
 protected:
  // Points HOME, PATH and the working directory into a fresh tree, so that start-up files of the
  // person running the tests are never found. The old values are saved first for TearDown.
  void SetUp() override {
    ProcedureTest::SetUp();
    root_ = make_temp_dir("tavik-cmd");
    ASSERT_FALSE(root_.empty());
    for (const char* dir : {"/home", "/work", "/bin"}) std::filesystem::create_directory(root_.string() + dir);
    saved_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(root_ / "work");
    for (const char* name : {"HOME", "PATH"}) {
      const char* v = std::getenv(name);
      saved_env_.emplace_back(name, v ? v : "");
    }
    ::setenv("HOME", (root_ / "home").c_str(), 1);
    ::setenv("PATH", (root_ / "bin").c_str(), 1);
  }
  void TearDown() override {
    // The working directory lies inside the tree, so it is left before remove_all deletes it.
    std::filesystem::current_path(saved_cwd_);
    for (auto& [name, value] : saved_env_) ::setenv(name.c_str(), value.c_str(), 1);
    std::filesystem::remove_all(root_);
    restricted_mode = 0;
    ProcedureTest::TearDown();
  }
  // Writes a file below the test's root and returns its full path. The mode is set by chmod after
  // writing because the umask would take bits off a mode given at creation: 0666 really ends up as
  // 0666.
  std::string file(const std::string& where, const std::string& name, const std::string& content,
                   mode_t mode = 0644) {
    std::string path = (root_ / where / name).string();
    write_bytes(path, content);
    ::chmod(path.c_str(), mode);
    return path;
  }
  std::filesystem::path root_;
  std::filesystem::path saved_cwd_;
  std::vector<std::pair<std::string, std::string>> saved_env_;
};

TEST_F(CommandFileTest, ExecuteFileAppendsCmdOnlyToNamesWithoutADot) {
  file("work", "myfile.cmd", "insert-string m\n");
  EXPECT_EQ(line("execute-file myfile"), TRUE) << last_message;
  EXPECT_EQ(text(), std::vector<std::string>{"m"});
  file("work", "my.file.cmd", "insert-string x\n");
  EXPECT_EQ(line("execute-file my.file"), FALSE);  // never my.file.cmd
  EXPECT_EQ(line("source myfile"), TRUE);
  EXPECT_EQ(text(), std::vector<std::string>{"mm"});
  // From the keyboard a missing file is reported; its name goes through "%s".
  ScriptedKeys keys;
  keys.add("x%s%n\r");
  EXPECT_EQ(execute_file(FALSE, 1), FALSE);
  EXPECT_EQ(last_message, "%No such file as x%s%n");
}

TEST_F(CommandFileTest, AFailingFileKeepsItsBufferASucceedingOneLeavesNone) {
  file("work", "good.cmd", "insert-string g\n");
  file("work", "bad.cmd", "insert-string b\nset $version 1\n");
  EXPECT_EQ(line("execute-file good"), TRUE);
  // The buffer is named after the file found, with its extension, and goes away once the run
  // succeeds.
  EXPECT_EQ(find_buffer("good.cmd", false, 0), nullptr);
  EXPECT_EQ(line("execute-file bad"), FALSE);
  Buffer* kept = find_buffer("bad.cmd", false, 0);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->modes, MD_VIEW);
  EXPECT_EQ(last_message, "%%Macro Failed in < bad.cmd> at line 2");
}

TEST_F(CommandFileTest, StartUpFilesAlongTheSearchPath) {
  // None at all is no error.
  EXPECT_EQ(run_startup_file(""), TRUE);
  file("home", ".tavikrc", "set %from home\n");
  EXPECT_EQ(run_startup_file(""), TRUE);
  // Each file sets %from to a word of its own, so the value tells which of them ran.
  EXPECT_EQ(var("%from"), "home");
  // "@setup" looks for setup.cmd; a name with a dot is taken as it stands.
  file("bin", "setup.cmd", "set %from path\n");
  EXPECT_EQ(run_startup_file("setup"), TRUE);
  EXPECT_EQ(var("%from"), "path");
  file("work", "my.rc", "set %from dot\n");
  EXPECT_EQ(run_startup_file("my.rc"), TRUE);
  EXPECT_EQ(var("%from"), "dot");
}

TEST_F(CommandFileTest, StartUpFilesOthersCanWriteAreSkipped) {
  // 0664 lets the group write and 0646 below lets everyone else: either is enough to have the file
  // skipped. A skipped file is no failure, so the status stays TRUE and only the message tells.
  file("work", ".tavikrc", "set %ran yes\n", 0664);
  EXPECT_EQ(run_startup_file(""), TRUE);
  EXPECT_EQ(var("%ran"), "ERROR");
  EXPECT_EQ(last_message.rfind("[Start-up file .tavikrc not run", 0), 0u) << last_message;
  file("bin", "tool.cmd", "set %ran yes\n", 0646);
  EXPECT_EQ(run_startup_file("tool"), TRUE);
  EXPECT_EQ(var("%ran"), "ERROR");
  // The user's own, not writable by others: it runs.
  file("work", ".tavikrc", "set %ran yes\n", 0644);
  EXPECT_EQ(run_startup_file(""), TRUE);
  EXPECT_EQ(var("%ran"), "yes");
}

TEST_F(CommandFileTest, RestrictedModeRunsNoStartUpFileOfTheCurrentDirectory) {
  file("work", ".tavikrc", "set %ran yes\n");
  restricted_mode = 1;
  EXPECT_EQ(run_startup_file(""), TRUE);
  EXPECT_EQ(var("%ran"), "ERROR");
  // The file has the default mode 0644, so it is restricted mode that stops it and not its
  // permissions.
  EXPECT_EQ(last_message, "[Start-up file .tavikrc not run in restricted mode]");
  // The home directory's still runs.
  file("home", ".tavikrc", "set %ran home\n");
  // The refused file is still in the current directory; the search passes over it and goes on to
  // the home directory.
  EXPECT_EQ(run_startup_file(""), TRUE);
  EXPECT_EQ(var("%ran"), "home");
}

// In restricted mode execute-file runs a file only by a bare name found
// where a start-up file could come from: the home directory, or along PATH
// when others cannot write it. A path (absolute, relative, up and out) and
// the current directory are refused, whether the file is there or not.
TEST_F(CommandFileTest, RestrictedModeExecutesOnlyFilesAlongTheSearch) {
  file("home", "in home.cmd", "insert-string h\n");
  file("bin", "tool.cmd", "insert-string t\n");
  file("bin", "shared tool.cmd", "insert-string s\n", 0666);
  file("work", "here.cmd", "insert-string w\n");
  struct Case {
    std::string name;
    bool runs;
  };
  // The same file runs as "in home" and is refused when named by a path, so it is the form of the
  // name that counts. Refusals share one message, so it does not give away whether the file
  // exists.
  const std::vector<Case> cases = {
      {"\"in home\"", true},
      {"tool", true},
      {"tool.cmd", true},
      {"\"shared tool\"", false},
      {"here", false},
      {"\"" + (root_ / "home" / "in home.cmd").string() + "\"", false},
      {"\"../home/in home.cmd\"", false},
      {"./here.cmd", false},
      {"/no/such/dir/x.cmd", false},
  };
  restricted_mode = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> before = text();
    // Emptied so that a refusal message left by an earlier case cannot satisfy the check.
    last_message.clear();
    EXPECT_EQ(line("execute-file " + c.name), c.runs ? TRUE : FALSE) << last_message;
    if (c.runs) {
      // The files that may run each insert a letter, so changed text is the proof that the file
      // ran.
      EXPECT_NE(text(), before);
    } else {
      EXPECT_EQ(text(), before);
      EXPECT_EQ(last_message, "[That command is RESTRICTED]");
    }
  }
  // Without restricted mode a path runs as it stands.
  restricted_mode = 0;
  // Two names refused in the cases above, now accepted.
  EXPECT_EQ(line("execute-file \"../home/in home.cmd\""), TRUE) << last_message;
  EXPECT_EQ(line("execute-file here"), TRUE) << last_message;
}

TEST_F(CommandFileTest, FileNamesInMessagesCannotBeFormats) {
  std::string path = file("work", "x%s%n.cmd", "set $version 1\n");
  EXPECT_EQ(line("execute-file \"x%s%n.cmd\""), FALSE);
  // The name has to come back unchanged: read as a format, %s and %n would reach for arguments
  // that nobody passed.
  EXPECT_EQ(last_message, "%%Macro Failed in < x%s%n.cmd> at line 1");
}

}  // namespace
