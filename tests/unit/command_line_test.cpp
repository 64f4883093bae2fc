// The command-line interpreter: tokens, repeat counts, commands and
// procedures named on a line, the replies prompts take from a line, nested
// lines, execute-named-command and execute-command-line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/edit.h"
#include "core/edit_loop.h"
#include "core/keys.h"
#include "display/message.h"
#include "macro/command_line.h"
#include "macro_fixture.h"
#include "script_keys.h"

namespace {

TEST(NextToken, QuotesEscapesAndLimits) {
  struct Case {
    std::string line;
    std::vector<std::string> tokens;  // every token of the line, in order
  };
  const std::vector<Case> cases = {
      {"a b", {"a", "b"}},
      {"  \t a  \t b  ", {"a", "b"}},
      {"\"a b\"", {"\"a b"}},  // the opening quote is kept: a string literal
      {"\"a b\" c", {"\"a b", "c"}},
      {"a~tb", {"a\tb"}},
      {"~b~e~f~l~n~r~t~~~x", {"\b\x1b\f\n\r\r\t~x"}},
      {"a~ b", {"a b"}},  // an escaped blank stays in the token
      {"\"a~\"b\"", {"\"a\"b"}},  // an escaped quote does not end a quoted part
      {"ab\"c d\"e", {"ab\"c d", "e"}},  // a quote inside a token opens a quoted part
      {"~", {""}},  // a "~" at the very end ends the token there
      {"x~", {"x"}},
      {"\"unclosed text", {"\"unclosed text"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    std::string_view rest = c.line;
    std::vector<std::string> tokens;
    while (rest.find_first_not_of(" \t") != std::string_view::npos) tokens.push_back(next_token(rest));
    EXPECT_EQ(tokens, c.tokens) << c.line;
  }
}

TEST(NextToken, ALongTokenIsCutAndItsRestSkipped) {
  std::string line = std::string(200, 'x') + " next";
  std::string_view rest = line;
  EXPECT_EQ(next_token(rest), std::string(127, 'x'));
  EXPECT_EQ(next_token(rest), "next");
  std::string name_line = "%averyveryverylongname value";
  rest = name_line;
  EXPECT_EQ(next_token(rest, VARIABLE_TOKEN_SIZE), "%averyveryverylo");
  EXPECT_EQ(next_token(rest), "value");
}

class CommandLineTest : public MacroFixture {
 protected:
  void SetUp() override {
    MacroFixture::SetUp();
    init_default_bindings();
  }
};

TEST_F(CommandLineTest, RepeatCounts) {
  load({"abcdefgh"});
  EXPECT_EQ(line("3 forward-character"), TRUE);
  EXPECT_EQ(dot_offset(), 3);
  ASSERT_EQ(line("set %n 2"), TRUE);
  EXPECT_EQ(line("%n forward-character"), TRUE);
  EXPECT_EQ(dot_offset(), 5);
  EXPECT_EQ(line("&add 1 1 backward-character"), TRUE);
  EXPECT_EQ(dot_offset(), 3);
  // A minus sign makes a command name, not a count.
  last_message.clear();
  EXPECT_EQ(line("-3 forward-character"), FALSE);
  EXPECT_EQ(last_message, "[No such function]");
  EXPECT_EQ(dot_offset(), 3);
}

TEST_F(CommandLineTest, StatusFollowsTheLastCommandThatRan) {
  load({"ab"});
  EXPECT_EQ(line("end-of-file"), TRUE);
  EXPECT_EQ(var("$status"), "TRUE");
  EXPECT_EQ(line("forward-character"), FALSE);
  EXPECT_EQ(var("$status"), "FALSE");
  // A line naming nothing known leaves $status as it was.
  EXPECT_EQ(line("beginning-of-file"), TRUE);
  EXPECT_EQ(line("no-such-command"), FALSE);
  EXPECT_EQ(var("$status"), "TRUE");
  // So does a first token without a value.
  EXPECT_EQ(line("!if"), FALSE);
  EXPECT_EQ(var("$status"), "TRUE");
}

TEST_F(CommandLineTest, StringArguments) {
  EXPECT_EQ(line("insert-string \"a b\""), TRUE);
  EXPECT_EQ(line("insert-string a~tb"), TRUE);
  EXPECT_EQ(line("insert-string \"q~\"q\""), TRUE);
  EXPECT_EQ(line("insert-string ~"), TRUE);  // the empty string
  EXPECT_EQ(text(), std::vector<std::string>{"a ba\tbq\"q"});
  EXPECT_EQ(line("insert-string &cat x &upper y"), TRUE);
  EXPECT_EQ(text(), std::vector<std::string>{"a ba\tbq\"qxY"});
  // Tokens left over are ignored.
  EXPECT_EQ(line("insert-string z extra tokens"), TRUE);
  EXPECT_EQ(text(), std::vector<std::string>{"a ba\tbq\"qxYz"});
}

TEST_F(CommandLineTest, RepliesNeverOverflowTheirDestination) {
  // A reply of 127 characters to a prompt of a smaller area is cut to it.
  ASSERT_EQ(line("set %long " + std::string(127, 'm')), TRUE);
  EXPECT_EQ(line("add-mode %long"), FALSE);  // no such mode, and no overflow
  EXPECT_EQ(last_message, "No such mode!");
  EXPECT_EQ(line("insert-string %long"), TRUE);
  EXPECT_EQ(text(), std::vector<std::string>{std::string(127, 'm')});
}

TEST_F(CommandLineTest, APromptWithoutATokenGetsTheEmptyString) {
  ScriptedKeys keys;  // nothing may be read from the keyboard
  EXPECT_EQ(line("find-file"), FALSE);
  EXPECT_EQ(keys.unread(), 0u);
}

TEST_F(CommandLineTest, NameBufferOnALineAsksOnce) {
  find_buffer("taken", true, 0);
  ScriptedKeys keys;
  EXPECT_EQ(line("name-buffer taken"), FALSE);
  EXPECT_EQ(last_message, "[Buffer name already in use]");
  EXPECT_EQ(current_buffer->buffer_name, "main");
  EXPECT_EQ(line("name-buffer fresh"), TRUE);
  EXPECT_EQ(current_buffer->buffer_name, "fresh");
}

TEST_F(CommandLineTest, YesNoQuestionsAskAtTheKeyboard) {
  load({"changed"});
  main_buffer->buffer_flags |= BF_CHANGED;
  ScriptedKeys keys({'n'});
  EXPECT_EQ(line("exit-tavik"), FALSE);
  EXPECT_EQ(exit_requested, 0);
  EXPECT_EQ(keys.unread(), 0u);
}

TEST_F(CommandLineTest, KeysAreGivenByName) {
  EXPECT_EQ(line("bind-to-key next-line M-q"), TRUE);
  const KeyBinding* b = find_binding(META | 'Q');
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(binding_name(*b), "next-line");
  EXPECT_EQ(line("unbind-key M-q"), TRUE);
  EXPECT_EQ(find_binding(META | 'Q'), nullptr);
  EXPECT_EQ(line("unbind-key M-q"), FALSE);
  EXPECT_EQ(last_message, "[Key not bound]");
}

TEST_F(CommandLineTest, AProcedureNamedOnALineRunsCountTimes) {
  macro_buffer("[twice]", {"insert-string x"});
  EXPECT_EQ(line("2 twice"), TRUE);
  EXPECT_EQ(text(), std::vector<std::string>{"xx"});
  EXPECT_EQ(line("0 twice"), TRUE);
  EXPECT_EQ(text(), std::vector<std::string>{"xx"});
  // The first failing run stops the repetition.
  macro_buffer("[fails]", {"insert-string y", "set $version 5"});
  EXPECT_EQ(line("3 fails"), FALSE);
  EXPECT_EQ(text(), std::vector<std::string>{"xxy"});
  EXPECT_EQ(var("$status"), "FALSE");
}

// A line runs a procedure whose lines run a procedure; every line goes on
// where it stopped.
TEST_F(CommandLineTest, LinesNest) {
  macro_buffer("[inner]", {"set %i &add %i 1", "!return &times %i 10"});
  Buffer* outer = macro_buffer("[outer]", {"set %o &call inner", "!return &add %o %k"});
  outer->param_count = 1;
  outer->param_names = {"%k"};
  ASSERT_EQ(line("set %i 0"), TRUE);
  EXPECT_EQ(line("set %r &add &call outer 3 &call inner"), TRUE) << last_message;
  // outer: %i 1, %o 10, returns 13; then inner: %i 2, returns 20.
  EXPECT_EQ(var("%r"), "33");
  EXPECT_EQ(running_command_line, FALSE);
  EXPECT_TRUE(command_line_rest.empty());
}

TEST_F(CommandLineTest, ExecuteNamedCommandOnALineAsksTheUser) {
  ScriptedKeys keys;
  keys.add("hello\x1b");  // the string prompt ends with the meta key
  EXPECT_EQ(line("execute-named-command insert-string"), TRUE);
  EXPECT_EQ(text(), std::vector<std::string>{"hello"});
  EXPECT_EQ(keys.unread(), 0u);
  EXPECT_EQ(line("execute-named-command no-such"), FALSE);
  EXPECT_EQ(last_message, "[No such function]");
  last_message.clear();
  EXPECT_EQ(line("execute-named-command %undefined"), FALSE);  // "ERROR": no message
  EXPECT_EQ(last_message, "");
  // Procedures are not accepted here.
  macro_buffer("[proc]", {"insert-string p"});
  EXPECT_EQ(line("execute-named-command proc"), FALSE);
}

TEST_F(CommandLineTest, ExecuteCommandLineReadsALine) {
  ScriptedKeys keys;
  keys.add("2 insert-string ab\r");
  EXPECT_EQ(execute_command_line(FALSE, 1), TRUE);
  EXPECT_EQ(text(), std::vector<std::string>{"abab"});
  EXPECT_EQ(var("$status"), "TRUE");
}

TEST_F(CommandLineTest, InteractiveArgumentsAskWithTheirText) {
  {
    ScriptedKeys keys;
    keys.add("typed\r");
    EXPECT_EQ(line("insert-string @\"Say something: \""), TRUE);
    EXPECT_EQ(text(), std::vector<std::string>{"typed"});
  }
  {
    // The prompt's text goes through "%s": a format in it is shown as it stands.
    ScriptedKeys keys;
    keys.add("\r");
    EXPECT_EQ(eval("@\"%s%n%d\""), "");
    EXPECT_EQ(last_message, "%s%n%d");
  }
  {
    ScriptedKeys keys({ScriptedKeys::ctrl('G')});
    EXPECT_EQ(line("insert-string @prompt"), ABORT);
    EXPECT_EQ(text(), std::vector<std::string>{"typed"});
  }
}

TEST_F(CommandLineTest, BufferLinesAreReadOneByOne) {
  Buffer* data = macro_buffer("data", {"first", "second"});
  data->dot_line = data->header->next();
  data->dot_offset = 2;
  EXPECT_EQ(eval("#data"), "rst");
  EXPECT_EQ(eval("#data"), "second");
  EXPECT_EQ(eval("#data"), "<END>");
  EXPECT_EQ(eval("#data"), "<END>");
  EXPECT_EQ(eval("#nosuch"), "<no value>");
  // On the buffer a window shows they read from the cursor and move it.
  load({"one", "two"});
  EXPECT_EQ(eval("#main"), "one");
  EXPECT_EQ(dot_index(), 1);
  EXPECT_EQ(eval("&cat #main #main"), "two<END>");
}

using NamedCommandTest = EditorFixture;

TEST_F(NamedCommandTest, RunsTheChosenCommandWithTheArgument) {
  ScriptedKeys keys;
  keys.add("insert-sp");
  keys.add(' ');  // completes "insert-space" and returns it
  EXPECT_EQ(execute_named_command(TRUE, 3), TRUE);
  EXPECT_EQ(lines_of(current_buffer), std::vector<std::string>{"   "});
  EXPECT_EQ(current_window->dot_offset, 0);
}

TEST_F(NamedCommandTest, UnknownNameIsNoSuchFunction) {
  ScriptedKeys keys;
  keys.add("no-such-thing\r");
  EXPECT_EQ(execute_named_command(FALSE, 1), FALSE);
  EXPECT_EQ(last_message, "[No such function]");
}

}  // namespace
