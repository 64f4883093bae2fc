// execute-named-command: a command chosen by name on the message line.
#include "core/edit_loop.h"
#include "display/message.h"
#include "fixture.h"
#include "macro/command_line.h"
#include "script_keys.h"

namespace {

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
