// Buffer, mode and screen commands that ask for a name first.
#include "core/edit_loop.h"
#include "display/message.h"
#include "fixture.h"
#include "script_keys.h"

namespace {

using NamedCommandsTest = EditorFixture;

TEST_F(NamedCommandsTest, SelectBufferCreatesAndSwitches) {
  ScriptedKeys keys;
  keys.add("other\r");
  EXPECT_EQ(select_buffer(FALSE, 1), TRUE);
  ASSERT_NE(current_buffer, main_buffer);
  EXPECT_EQ(current_buffer->buffer_name, "other");
  EXPECT_EQ(current_window->shown_buffer, current_buffer);
  EXPECT_FALSE(current_buffer->buffer_flags & BF_INVISIBLE);
}

TEST_F(NamedCommandsTest, SelectBufferDefaultsToTheNextVisibleBuffer) {
  ScriptedKeys keys;
  Buffer* next = find_buffer("next", true, 0);
  keys.add('\r');
  EXPECT_EQ(select_buffer(FALSE, 1), TRUE);
  EXPECT_EQ(current_buffer, next);
  EXPECT_EQ(last_message, "Use buffer[next]: ");
}

TEST_F(NamedCommandsTest, SelectBufferWithAnArgumentMakesItInvisible) {
  ScriptedKeys keys;
  keys.add("hidden\r");
  EXPECT_EQ(select_buffer(TRUE, 1), TRUE);
  EXPECT_TRUE(current_buffer->buffer_flags & BF_INVISIBLE);
}

TEST_F(NamedCommandsTest, AbortedPromptsAbort) {
  ScriptedKeys keys;
  keys.add(ScriptedKeys::ctrl('G'));
  EXPECT_EQ(select_buffer(FALSE, 1), ABORT);
  keys.add(ScriptedKeys::ctrl('G'));
  EXPECT_EQ(delete_buffer(FALSE, 1), ABORT);
  keys.add(ScriptedKeys::ctrl('G'));
  EXPECT_EQ(name_buffer(FALSE, 1), FALSE);
  keys.add(ScriptedKeys::ctrl('G'));
  EXPECT_EQ(add_mode(FALSE, 1), ABORT);
  EXPECT_EQ(current_buffer, main_buffer);
}

TEST_F(NamedCommandsTest, DeleteBufferOfAnUnknownNameSucceeds) {
  ScriptedKeys keys;
  keys.add("nowhere\r");
  EXPECT_EQ(delete_buffer(FALSE, 1), TRUE);
  EXPECT_EQ(find_buffer("nowhere", false, 0), nullptr);
}

TEST_F(NamedCommandsTest, NameBufferAsksAgainWhileTheNameIsTaken) {
  ScriptedKeys keys;
  find_buffer("taken", true, 0);
  keys.add("taken\rfresh\r");
  EXPECT_EQ(name_buffer(FALSE, 1), TRUE);
  EXPECT_EQ(main_buffer->buffer_name, "fresh");
  EXPECT_EQ(keys.unread(), 0u);
}

TEST_F(NamedCommandsTest, ModeCommands) {
  ScriptedKeys keys;
  main_buffer->modes = MD_REP;
  keys.add("over\r");
  EXPECT_EQ(add_mode(FALSE, 1), TRUE);
  EXPECT_EQ(main_buffer->modes, MD_OVER);
  keys.add("OVER\r");
  EXPECT_EQ(delete_mode(FALSE, 1), TRUE);
  EXPECT_EQ(main_buffer->modes, 0u);
  keys.add("wrap\r");
  EXPECT_EQ(add_global_mode(FALSE, 1), TRUE);
  EXPECT_EQ(global_modes, MD_WRAP);
  keys.add("wrap\r");
  EXPECT_EQ(delete_global_mode(FALSE, 1), TRUE);
  EXPECT_EQ(global_modes, 0u);
  keys.add("nonsense\r");
  EXPECT_EQ(add_mode(FALSE, 1), FALSE);
  EXPECT_EQ(last_message, "No such mode!");
}

TEST_F(NamedCommandsTest, ScreenCommands) {
  ScriptedKeys keys;
  keys.add("TWO\r");
  EXPECT_EQ(find_screen(FALSE, 1), TRUE);
  EXPECT_EQ(screen_list->screen_name, "TWO");
  EXPECT_EQ(last_message, "[Switched to screen TWO]");
  keys.add("MAIN\r");
  EXPECT_EQ(rename_screen(FALSE, 1), FALSE);
  EXPECT_EQ(last_message, "[Screen name already in use]");
  keys.add("SECOND\r");
  EXPECT_EQ(rename_screen(FALSE, 1), TRUE);
  EXPECT_EQ(screen_list->screen_name, "SECOND");
  keys.add("SECOND\r");
  EXPECT_EQ(delete_screen(FALSE, 1), FALSE);
  EXPECT_EQ(last_message, "%Can't delete current screen");
  keys.add("MAIN\r");
  EXPECT_EQ(find_screen(FALSE, 1), TRUE);
  keys.add("SECOND\r");
  EXPECT_EQ(delete_screen(FALSE, 1), TRUE);
  EXPECT_EQ(screen_list->chain, nullptr);
}

}  // namespace#include "commands/buffer_commands.h"
#include "commands/kill_commands.h"
#include "commands/named_commands.h"
#include "commands/screen_commands.h"
#include "commands/undo_commands.h"
#include "commands/window_commands.h"

