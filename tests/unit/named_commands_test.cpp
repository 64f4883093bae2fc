// Buffer, mode and screen commands that ask for a name first.
#include <string>
#include <vector>

#include "core/edit_loop.h"
#include "display/message.h"
#include "fixture.h"
#include "script_keys.h"

namespace {

using NamedCommandsTest = EditorFixture;

// The keys are scripted before the command runs, since the command reads its name from them:
// "other" and the return that ends the answer. No buffer has that name yet, so the command has to
// make one, show it in the current window and leave it visible.
TEST_F(NamedCommandsTest, SelectBufferCreatesAndSwitches) {
  ScriptedKeys keys;
  keys.add("other\r");
  EXPECT_EQ(select_buffer(FALSE, 1), TRUE);
  ASSERT_NE(current_buffer, main_buffer);
  EXPECT_EQ(current_buffer->buffer_name, "other");
  EXPECT_EQ(current_window->shown_buffer, current_buffer);
  EXPECT_FALSE(current_buffer->buffer_flags & BF_INVISIBLE);
}

// A bare return takes the default that the prompt shows in brackets. The buffer must exist before
// the command runs, or there is nothing to offer. The prompt is the last message written, so its
// text shows which default was offered.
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

// One abort key is queued before each command, so each prompt reads exactly its own. name_buffer
// reports the abort as FALSE where the other three return ABORT.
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

// An unknown name counts as already deleted. The lookup passes false so that it does not create
// the buffer itself, and so shows that the command made none.
TEST_F(NamedCommandsTest, DeleteBufferOfAnUnknownNameSucceeds) {
  ScriptedKeys keys;
  keys.add("nowhere\r");
  EXPECT_EQ(delete_buffer(FALSE, 1), TRUE);
  EXPECT_EQ(find_buffer("nowhere", false, 0), nullptr);
}

// Both answers are queued at once: "taken" belongs to another buffer, so the prompt returns and
// reads "fresh". The zero unread keys prove that both were used.
TEST_F(NamedCommandsTest, NameBufferAsksAgainWhileTheNameIsTaken) {
  ScriptedKeys keys;
  find_buffer("taken", true, 0);
  keys.add("taken\rfresh\r");
  EXPECT_EQ(name_buffer(FALSE, 1), TRUE);
  EXPECT_EQ(main_buffer->buffer_name, "fresh");
  EXPECT_EQ(keys.unread(), 0u);
}

// The checks compare the whole mode word, not one bit. Adding "over" to MD_REP must give MD_OVER
// alone, since the two exclude each other, and "OVER" shows that case does not matter.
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

// Each step builds on the screens left by the one before. The current screen is at the head of
// screen_list, so SECOND can be deleted only after the switch back to MAIN, which then stands
// alone with a null chain.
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

// Buffer and screen names of up to 128 characters are taken whole, blanks
// and UTF-8 included; a longer one is refused with a message and nothing
// changes: never cut to 128 and acted on. Names 16 characters and more are
// past the short-string size, where a name stored into its own record
// would be freed under the copy.
TEST_F(NamedCommandsTest, NamesUpToTheLimitAreTakenWholeLongerOnesRefused) {
  struct Command {
    const char* name;
    int (*run)(int, int);
    const char* refusal;
    std::string (*stored)();
  };
  // State carries over from one command to the next. rename-screen leaves its screen with the
  // 128-byte name, so find-screen at 128 goes back to that screen, while at 1 to 100 it makes new
  // ones.
  const std::vector<Command> commands = {
      {"name-buffer", name_buffer, "Buffer name too long", [] { return current_buffer->buffer_name; }},
      {"rename-screen", rename_screen, "Screen name too long", [] { return screen_list->screen_name; }},
      {"find-screen", find_screen, "Screen name too long", [] { return screen_list->screen_name; }},
  };
  // The name of n bytes: blanks and a two-byte UTF-8 letter where there is
  // room, padded with letters.
  auto name_of = [](std::size_t n) {
    // The starting text is 9 bytes, as the first letter takes two. For n = 15 the loop adds
    // "jklmno", each letter chosen by its position.
    std::string name = n >= 8 ? "Ölfeld a" : "";
    while (name.size() < n) name += static_cast<char>('a' + name.size() % 26);
    return name.substr(0, n);
  };
  for (const Command& c : commands) {
    // The sizes stand on both sides of the short-string limit (15, 16) and of the name limit (128,
    // 129), then well past it.
    for (std::size_t n : {1u, 15u, 16u, 100u, 128u, 129u, 255u, 256u}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(n));
      const std::string before = c.stored();
      ScriptedKeys keys;
      keys.add(name_of(n) + "\r");
      int status = c.run(FALSE, 1);
      if (n <= 128) {
        EXPECT_EQ(status, TRUE);
        EXPECT_EQ(c.stored(), name_of(n));
      } else {
        EXPECT_EQ(status, FALSE);
        EXPECT_EQ(last_message, c.refusal);
        EXPECT_EQ(c.stored(), before);
      }
      // A refused name must still be read up to its return, or the rest would answer the next
      // prompt.
      EXPECT_EQ(keys.unread(), 0u);
    }
  }
}

}  // namespace
