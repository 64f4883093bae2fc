// The macro language on a real terminal: a start-up file that configures
// the editor, command files named by @ and -e, variables set by -i, M-X with
// completion and arguments, the variable and function listings, the
// debugger, and the seven hooks, each firing where it belongs.

#include "steps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace screen {
namespace {

class MacroLanguage : public EveryTerm {};

// Shows a variable's value through display (^XG), which leaves
// "name = value" on the message line.
::testing::AssertionResult displays(Session& s, const std::string& name, const std::string& value) {
  s.keys("^XG");
  if (!s.wait_message("Variable to display: ")) return ::testing::AssertionFailure() << s.dump();
  s.type(name + "\r");
  if (!s.wait_message(name + " = " + value))
    return ::testing::AssertionFailure() << "no \"" << name << " = " << value << "\"\n" << s.dump();
  return ::testing::AssertionSuccess();
}

TEST_P(MacroLanguage, AStartUpFileConfiguresTheEditor) {
  Options o = with_file(GetParam(), "one\ntwo\nthree\n");
  o.files.emplace_back(".tavikrc",
                       "; set up by the user\n"
                       "add-global-mode WRAP\n"
                       "set $fillcol 20\n"
                       "bind-to-key end-of-file ^T\n"
                       "set %greeting \"hello there\"\n");
  Session s(o);
  ModeLine m;
  m.buffer = m.file = "text";
  m.modes = "WRAP";
  ASSERT_TRUE(s.wait_row_is(MODE_ROW, mode_line(m, 80))) << s.dump();
  s.keys("^T");
  EXPECT_TRUE(s.wait_cursor({3, 0})) << s.dump();
  EXPECT_TRUE(displays(s, "$fillcol", "20"));
  EXPECT_TRUE(displays(s, "%greeting", "hello there"));
}

// The pause follows the error report when both fit the line by columns: a
// command file whose name is of two-byte letters, run in UTF-8, takes fewer
// columns than bytes.
TEST_P(MacroLanguage, TheMacroErrorOfAUtf8NamedFileKeepsItsPause) {
  Options o = on_term(GetParam());
  o.utf8 = true;
  const std::string name = "\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4.cmd";
  o.files.emplace_back(name, "end-of-file\nforward-character\n");
  o.args = {"@" + name};
  Session s(o);
  // 79 columns (89 bytes) on a line of 80.
  ASSERT_TRUE(s.wait_message("%%Macro Failed in < " + name + "> at line 2 --- Press any key to Continue ---"))
      << s.dump();
  s.type(" ");
  ASSERT_TRUE(s.wait_message("")) << s.dump();
}

TEST_P(MacroLanguage, AFailingStartUpFileSaysWhereAndWaits) {
  Options o = on_term(GetParam());
  o.files.emplace_back(".tavikrc", "insert-string ran\nset $version 5\ninsert-string never\n");
  Session s(o);
  ASSERT_TRUE(s.wait_message("%%Macro Failed in < .tavikrc> at line 2 --- Press any key to Continue ---"))
      << s.dump();
  s.type(" ");
  ASSERT_TRUE(s.wait_row_is(0, "ran")) << s.dump();
  // The failed file stays, as a buffer of its own.
  s.keys("^X^B");
  EXPECT_TRUE(s.wait_screen(".tavikrc")) << s.dump();
}

// The error of a command file run with M-^S stays readable while the
// editor waits for a key: the pause follows it on the message line, or, on
// a terminal too narrow for both, the error alone stays. The key clears it
// and the editor goes on.
TEST_P(MacroLanguage, AMacroErrorStaysShownWhileTheEditorWaits) {
  struct Case {
    std::string file;  // x.cmd
    int cols;
    std::string shown;
  };
  const std::string pause = " --- Press any key to Continue ---";
  const std::vector<Case> cases = {
      {"; at the end of the buffer\nend-of-file\nforward-character\n", 80,
       "%%Macro Failed in < x.cmd> at line 3" + pause},
      {"!goto nowhere\n", 80, "%%No such label in < x.cmd> at line 1" + pause},
      {"end-of-file\nforward-character\n", 50, "%%Macro Failed in < x.cmd> at line 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    Options o = on_term(GetParam());
    o.cols = c.cols;
    o.files.emplace_back("x.cmd", c.file);
    Session s(o);
    ASSERT_TRUE(wait_for_editor(s)) << s.dump();
    s.keys("M-^S");
    ASSERT_TRUE(s.wait_message("File to execute:")) << s.dump();
    s.type("x.cmd\r");
    ASSERT_TRUE(s.wait_message(c.shown)) << s.dump();
    s.settle();
    EXPECT_EQ(s.message(), c.shown);
    s.type(" ");
    ASSERT_TRUE(s.wait_message("")) << s.dump();
    s.type("on");
    EXPECT_TRUE(s.wait_row_is(0, "on")) << s.dump();
  }
}

TEST_P(MacroLanguage, AtFileReplacesTheStartUpFile) {
  Options o = on_term(GetParam());
  o.files.emplace_back(".tavikrc", "insert-string default\n");
  o.files.emplace_back("setup.cmd", "insert-string \"from setup\"\n");
  o.args = {"@setup"};
  Session s(o);
  ASSERT_TRUE(s.wait_row_is(0, "from setup")) << s.dump();
  s.settle();
  EXPECT_EQ(s.row_trimmed(0), "from setup");
}

TEST_P(MacroLanguage, AtFileThatCannotBeFoundStillCounts) {
  Options o = on_term(GetParam());
  o.files.emplace_back(".tavikrc", "insert-string default\n");
  o.args = {"@missing"};
  Session s(o);
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.settle();
  EXPECT_EQ(s.row_trimmed(0), "");
}

TEST_P(MacroLanguage, ErrorFileOption) {
  Options o = on_term(GetParam());
  o.files.emplace_back(".tavikrc", "insert-string default\n");
  o.files.emplace_back("error.cmd", "insert-string \"error file\"\n");
  o.args = {"-e"};
  Session s(o);
  ASSERT_TRUE(s.wait_row_is(0, "error file")) << s.dump();
}

TEST_P(MacroLanguage, VariablesFromTheCommandLine) {
  Options o = on_term(GetParam());
  o.args = {"-i$fillcol", "33", "-I%who", "somebody"};
  Session s(o);
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  EXPECT_TRUE(displays(s, "$fillcol", "33"));
  EXPECT_TRUE(displays(s, "%who", "somebody"));
}

TEST_P(MacroLanguage, NamedCommandWithCompletionAndAnArgument) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("^U3M-x");
  ASSERT_TRUE(s.wait_message(":")) << s.dump();
  s.type("insert-st\t");
  ASSERT_TRUE(s.wait_message("String to insert: ")) << s.dump();
  s.type("ab");
  s.keys("^[");
  EXPECT_TRUE(s.wait_row_is(0, "ababab")) << s.dump();
  // A command line with its arguments.
  s.keys("M-^X");
  ASSERT_TRUE(s.wait_message(":")) << s.dump();
  s.type("2 insert-string &cat \"-\" &upper x\r");
  EXPECT_TRUE(s.wait_row_is(0, "ababab-X-X")) << s.dump();
}

TEST_P(MacroLanguage, DescribeVariablesAndFunctions) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  ASSERT_TRUE(run_named(s, "describe-variables"));
  ASSERT_TRUE(s.wait_row_is(0, "$abbell       FALSE")) << s.dump();
  EXPECT_EQ(s.row_trimmed(1), "$abcap        FALSE");
  EXPECT_EQ(s.row_trimmed(2), "$abquick      FALSE");
  EXPECT_EQ(s.row_trimmed(3), "$acount       256");
  EXPECT_EQ(s.row_trimmed(13), "$curline      1");
  ASSERT_TRUE(s.wait_message("--- more ---")) << s.dump();
  s.keys("^G");
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  ASSERT_TRUE(run_named(s, "describe-functions"));
  ASSERT_TRUE(s.wait_row_is(0, "&abbrev")) << s.dump();
  EXPECT_EQ(s.row_trimmed(1), "&abs");
  EXPECT_EQ(s.row_trimmed(2), "&add");
}

// The debugger stops before each line of a procedure bound to a key.
TEST_P(MacroLanguage, TheDebuggerStepsThroughAProcedure) {
  Options o = on_term(GetParam());
  o.files.emplace_back(".tavikrc",
                       "store-procedure inner\n"
                       "  insert-string i\n"
                       "!endm\n"
                       "store-procedure steps\n"
                       "  insert-string one\n"
                       "  inner\n"
                       "  insert-string two\n"
                       "  insert-string three\n"
                       "!endm\n"
                       "macro-to-key steps M-t\n");
  Session s(o);
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  ASSERT_TRUE(run_named(s, "set"));
  ASSERT_TRUE(s.wait_message("Variable to set: ")) << s.dump();
  s.type("$debug\r");
  ASSERT_TRUE(s.wait_message("Value: ")) << s.dump();
  s.type("TRUE\r");
  // The assignment itself is traced.
  ASSERT_TRUE(s.wait_message("((($debug <- TRUE)))")) << s.dump();
  s.type(" ");
  s.keys("M-t");
  ASSERT_TRUE(s.wait_message("<<<[steps]:insert-string one>>>")) << s.dump();
  s.type("?");
  ASSERT_TRUE(s.wait_message("(e)val exp, (c/x)ommand, (t)rack exp, (^G)abort, <SP>exec, <META> stop debug"))
      << s.dump();
  s.type(" ");
  ASSERT_TRUE(s.wait_message("<<<[steps]:inner>>>")) << s.dump();
  EXPECT_TRUE(s.wait_row_is(0, "one")) << s.dump();
  // e evaluates an expression.
  s.type("e");
  ASSERT_TRUE(s.wait_message("Exp:")) << s.dump();
  s.type("&add 2 2\r");
  ASSERT_TRUE(s.wait_message(" = [4]")) << s.dump();
  s.type("k");
  ASSERT_TRUE(s.wait_message("<<<[steps]:inner>>>")) << s.dump();
  // s runs the procedure's call without stepping into it.
  s.type("s");
  ASSERT_TRUE(s.wait_message("<<<[steps]:insert-string two>>>")) << s.dump();
  EXPECT_TRUE(s.wait_row_is(0, "onei")) << s.dump();
  // A bell for a key that means nothing here.
  int bells = s.bells();
  s.type("z");
  EXPECT_TRUE(s.wait_for([&] { return s.bells() > bells; })) << s.dump();
  // The abort key stops the macro where it is.
  s.keys("^G");
  ASSERT_TRUE(s.wait_message("[Macro aborted] in < [steps]> at line 3 --- Press any key to Continue ---"))
      << s.dump();
  s.type(" ");
  s.settle();
  EXPECT_EQ(s.row_trimmed(0), "onei");
  // The meta key runs the rest without the debugger.
  s.keys("M-t");
  ASSERT_TRUE(s.wait_message("<<<[steps]:insert-string one>>>")) << s.dump();
  s.keys("^[");
  EXPECT_TRUE(s.wait_row_is(0, "oneioneitwothree")) << s.dump();
}

// The debugger never shows a cipher key: a line that sets one (the command
// by name, after a count or !force, in a line that execute-command-line
// runs, or a command only evaluation would tell) stands without its
// arguments; other lines stand whole.
TEST_P(MacroLanguage, TheDebuggerHidesTheCipherKey) {
  struct Step {
    std::string line;   // in the procedure
    std::string shown;  // by the debugger
  };
  const std::vector<Step> steps = {
      {"insert-string \"sesame is shown\"", "insert-string \"sesame is shown\""},
      {"set-encryption-key \"open sesame\"", "set-encryption-key ***"},
      {"1 set-encryption-key sesame2", "1 set-encryption-key ***"},
      {"!force set-encryption-key sesame3", "!force set-encryption-key ***"},
      {"execute-command-line \"set-encryption-key sesame4\"", "execute-command-line ***"},
      {"1 &cat set-encryption- key sesame5", "1 &cat ***"},
      {"set-encryption-key ~\"sesame6~\"", "set-encryption-key ***"},
  };
  std::string procedure = "store-procedure keyed\n";
  for (const Step& step : steps) procedure += "  " + step.line + "\n";
  procedure += "!endm\nmacro-to-key keyed M-t\n";
  Options o = on_term(GetParam());
  o.files.emplace_back(".tavikrc", procedure);
  Session s(o);
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  ASSERT_TRUE(run_named(s, "set"));
  ASSERT_TRUE(s.wait_message("Variable to set: ")) << s.dump();
  s.type("$debug\r");
  ASSERT_TRUE(s.wait_message("Value: ")) << s.dump();
  s.type("TRUE\r");
  ASSERT_TRUE(s.wait_message("((($debug <- TRUE)))")) << s.dump();
  s.type(" ");
  s.keys("M-t");
  for (const Step& step : steps) {
    ASSERT_TRUE(s.wait_message("<<<[keyed]:" + step.shown + ">>>")) << step.line << "\n" << s.dump();
    if (step.shown != step.line) {
      EXPECT_EQ(s.message().find("sesame"), std::string::npos) << s.dump();
    }
    s.type(" ");
  }
  ASSERT_TRUE(s.wait_row_is(0, "sesame is shown")) << s.dump();
  EXPECT_TRUE(s.running());
}

// A macro that never ends stops at the abort key, and the editor goes on.
TEST_P(MacroLanguage, TheAbortKeyStopsARunawayMacro) {
  Options o = on_term(GetParam());
  // The procedure shows that it has reached its loop before the abort key is
  // typed: typed together with M-f, the key would stop it at its first line.
  o.files.emplace_back(".tavikrc",
                       "store-procedure forever\n"
                       "  set %n 0\n"
                       "  insert-string looping\n"
                       "  update-screen\n"
                       "  !while TRUE\n"
                       "    set %n &add %n 1\n"
                       "  !endwhile\n"
                       "!endm\n"
                       "macro-to-key forever M-f\n");
  Session s(o);
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("M-f");
  ASSERT_TRUE(s.wait_row_is(0, "looping")) << s.dump();
  s.keys("^G");
  // Stopped at one of the loop's three lines, and the report says which.
  const std::string prefix = "[Macro aborted] in < [forever]> at line ";
  const std::string pause = " --- Press any key to Continue ---";
  ASSERT_TRUE(s.wait_for([&] {
    const std::string m = s.message();
    if (m.size() != prefix.size() + 1 + pause.size()) return false;
    if (m.compare(0, prefix.size(), prefix) != 0 || m.compare(prefix.size() + 1, pause.size(), pause) != 0)
      return false;
    const char line = m[prefix.size()];
    return line >= '4' && line <= '6';
  })) << s.dump();
  s.type(" ");
  s.type(" still here");
  EXPECT_TRUE(s.wait_row_is(0, "looping still here")) << s.dump();
}

// ---- hooks ---------------------------------------------------------------------------

// $cmdhook runs before every key the edit loop reads: once at the start,
// then once after each key.
TEST_P(MacroLanguage, CommandHookBeforeEachKey) {
  Options o = on_term(GetParam());
  o.files.emplace_back(".tavikrc",
                       "store-procedure dot\n"
                       "  insert-string .\n"
                       "!endm\n"
                       "set $cmdhook dot\n");
  Session s(o);
  ASSERT_TRUE(s.wait_row_is(0, ".")) << s.dump();
  s.type("a");
  ASSERT_TRUE(s.wait_row_is(0, ".a.")) << s.dump();
  s.type("b");
  EXPECT_TRUE(s.wait_row_is(0, ".a.b.")) << s.dump();
}

// $exbhook runs in the buffer being left, $bufhook in the one entered.
TEST_P(MacroLanguage, BufferHooksOnEachSwitch) {
  Options o = on_term(GetParam());
  o.files.emplace_back(".tavikrc",
                       "store-procedure leaving\n"
                       "  insert-string <\n"
                       "!endm\n"
                       "store-procedure entering\n"
                       "  insert-string >\n"
                       "!endm\n"
                       "set $exbhook leaving\n"
                       "set $bufhook entering\n");
  Session s(o);
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("^XB");
  ASSERT_TRUE(s.wait_message("Use buffer[main]: ")) << s.dump();
  s.type("other\r");
  ASSERT_TRUE(s.wait_row(MODE_ROW, " other ")) << s.dump();
  EXPECT_TRUE(s.wait_row_is(0, ">")) << s.dump();
  s.keys("^XB");
  ASSERT_TRUE(s.wait_message("Use buffer[main]: ")) << s.dump();
  s.type("\r");
  ASSERT_TRUE(s.wait_row(MODE_ROW, " main ")) << s.dump();
  EXPECT_TRUE(s.wait_row_is(0, "<>")) << s.dump();
}

// $readhook runs once per file read, $writehook once per file written.
TEST_P(MacroLanguage, ReadAndWriteHooks) {
  Options o = on_term(GetParam());
  o.files.emplace_back("file.txt", "contents\n");
  o.files.emplace_back(".tavikrc",
                       "set %read \"\"\n"
                       "set %written \"\"\n"
                       "store-procedure reading\n"
                       "  set %read &cat %read &cat $cfname \";\"\n"
                       "!endm\n"
                       "store-procedure writing\n"
                       "  set %written &cat %written &cat $cbufname \";\"\n"
                       "!endm\n"
                       "set $readhook reading\n"
                       "set $writehook writing\n");
  Session s(o);
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("^X^F");
  ASSERT_TRUE(s.wait_message("Find file: ")) << s.dump();
  s.type("file.txt\r");
  ASSERT_TRUE(s.wait_row_is(0, "contents")) << s.dump();
  EXPECT_TRUE(displays(s, "%read", "file.txt;"));
  s.type("x");
  s.keys("^X^S");
  ASSERT_TRUE(s.wait_message("[Wrote 1 line]")) << s.dump();
  EXPECT_TRUE(displays(s, "%written", "file.txt;"));
  EXPECT_EQ(s.read_file("file.txt"), "xcontents\n");
}

// $wraphook runs when a space is typed past the fill column in WRAP mode.
TEST_P(MacroLanguage, WrapHookPastTheFillColumn) {
  Options o = on_term(GetParam());
  o.files.emplace_back(".tavikrc",
                       "store-procedure mark\n"
                       "  insert-string |\n"
                       "!endm\n"
                       "set $wraphook mark\n"
                       "set $fillcol 5\n"
                       "add-mode WRAP\n");
  Session s(o);
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.type("abc defgh ij ");
  EXPECT_TRUE(s.wait_row_is(0, "abc defgh| ij| ")) << s.dump();
}

// $exithook runs when the editor is about to exit; clearing bit 4 of
// $gflags keeps it running.
TEST_P(MacroLanguage, ExitHookCanKeepTheEditorRunning) {
  Options o = on_term(GetParam());
  o.files.emplace_back(".tavikrc",
                       "set %exits 0\n"
                       "store-procedure leaving\n"
                       "  set %exits &add %exits 1\n"
                       "  !if &equal %exits 1\n"
                       "    set $gflags &band $gflags &bnot 4\n"
                       "    insert-string \"not yet\"\n"
                       "    unmark-buffer\n"
                       "  !endif\n"
                       "!endm\n"
                       "set $exithook leaving\n");
  Session s(o);
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("^X^C");
  ASSERT_TRUE(s.wait_row_is(0, "not yet")) << s.dump();
  EXPECT_TRUE(s.running());
  s.keys("^X^C");
  ASSERT_TRUE(s.wait_exit()) << s.dump();
  EXPECT_EQ(s.exit_status(), 0);
}

INSTANTIATE_TEST_SUITE_P(Terms, MacroLanguage, ::testing::ValuesIn(TERMS), TermName());

}  // namespace
}  // namespace screen
