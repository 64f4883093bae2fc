// Incremental search: typing, searching again, taking keys back, quoting,
// the keys that end it, the abort that restores everything, and its limits.
#include <gtest/gtest.h>

#include <string>

#include "commands/motion.h"
#include "core/input.h"
#include "core/keys.h"
#include "display/message.h"
#include "script_keys.h"
#include "search/isearch.h"
#include "search/search_state.h"
#include "search_fixture.h"

namespace {

constexpr int ESC = 0x1B;
constexpr int DEL = 0x7F;

class IsearchTest : public SearchFixture {
 protected:
  void SetUp() override {
    SearchFixture::SetUp();
    init_default_bindings();
  }
  void TearDown() override {
    clear_pushed_key();
    init_default_bindings();
    SearchFixture::TearDown();
  }
  static int ctrl(char c) { return ScriptedKeys::ctrl(c); }
};

TEST_F(IsearchTest, EachCharacterMovesToTheMatchAndControlSFindsTheNext) {
  load_text("a foo b foo");
  ScriptedKeys keys({'f', 'o', 'o', ctrl('S'), ESC});
  ASSERT_EQ(run(incremental_search), TRUE);
  EXPECT_EQ(point(), 11u);
  EXPECT_EQ(search_pattern(), "foo");
  EXPECT_FALSE(message_present);
  // Each key was followed: after f the point is after the first f.
  clear_text();
  load_text("a foo b foo");
  ScriptedKeys first({'f', ESC});
  ASSERT_EQ(run(incremental_search), TRUE);
  EXPECT_EQ(point(), 3u);
}

TEST_F(IsearchTest, ControlSFirstTakesTheLastPatternUp) {
  load_text("xab yab zabc");
  ASSERT_EQ(set_search_pattern("ab"), TRUE);
  ScriptedKeys keys({ctrl('S'), ctrl('S'), 'c', ESC});
  ASSERT_EQ(run(incremental_search), TRUE);
  EXPECT_EQ(search_pattern(), "abc");
  EXPECT_EQ(point(), 12u);
}

TEST_F(IsearchTest, DeleteTakesTheLastKeyBackByReplaying) {
  load_text("fob foo");
  ScriptedKeys keys({'f', 'o', 'b', DEL, ESC});
  ASSERT_EQ(run(incremental_search), TRUE);
  EXPECT_EQ(point(), 2u);  // after "fo" in fob
  EXPECT_EQ(search_pattern(), "fo");
  // As the first key it ends the search.
  move_dot_to(at_index(0));
  ScriptedKeys first({DEL});
  ASSERT_EQ(run(incremental_search), TRUE);
  EXPECT_EQ(point(), 0u);
}

TEST_F(IsearchTest, AQuotedControlCharacterIsPartOfThePatternAndGoesWithItsQuote) {
  load_text("a\x13z b");
  ScriptedKeys keys({'a', ctrl('Q'), ctrl('S'), ESC});
  ASSERT_EQ(run(incremental_search), TRUE);
  EXPECT_EQ(search_pattern(), "a\x13");
  EXPECT_EQ(point(), 2u);
  move_dot_to(at_index(0));
  ScriptedKeys back({'a', ctrl('Q'), ctrl('S'), DEL, ESC});
  ASSERT_EQ(run(incremental_search), TRUE);
  EXPECT_EQ(search_pattern(), "a");
  EXPECT_EQ(point(), 1u);
}

TEST_F(IsearchTest, ACommandKeyEndsTheSearchAndThenRuns) {
  load_text("abc def");
  ScriptedKeys keys({'c', ctrl('F')});
  ASSERT_EQ(run(incremental_search), TRUE);
  EXPECT_EQ(point(), 3u);
  // The key waits in the key reader's one pushed-back slot.
  EXPECT_EQ(read_key(), CTRL | 'F');
}

TEST_F(IsearchTest, MatchingIsLiteralInMagicMode) {
  load_text("abc. x");
  main_buffer->modes |= MD_MAGIC;
  ScriptedKeys keys({'.', ESC});
  ASSERT_EQ(run(incremental_search), TRUE);
  EXPECT_EQ(point(), 4u);
}

TEST_F(IsearchTest, ReverseStartsOneCharacterBeforeThePoint) {
  load_text("abc", 3);
  ScriptedKeys keys({'c', ESC});
  ASSERT_EQ(run(reverse_incremental_search), TRUE);
  EXPECT_EQ(point(), 2u);
  // In reverse a longer pattern keeps the match while it still starts at
  // the point, and control-R finds the one before.
  clear_text();
  load_text("ab xab xab", 10);
  ScriptedKeys more({'a', 'b', ctrl('R'), ESC});
  ASSERT_EQ(run(reverse_incremental_search), TRUE);
  EXPECT_EQ(point(), 4u);
}

TEST_F(IsearchTest, TheAbortKeyRestoresThePointAndThePattern) {
  load_text("one two three", 2);
  ASSERT_EQ(set_search_pattern("old"), TRUE);
  ScriptedKeys keys({'t', 'h', 0x07});
  EXPECT_EQ(run(incremental_search), FALSE);
  EXPECT_EQ(last_message, "[search failed]");
  EXPECT_EQ(point(), 2u);
  EXPECT_EQ(search_pattern(), "old");
  EXPECT_EQ(reversed_pattern(), "dlo");
  EXPECT_EQ(forward_skip_table.text, "old");
  EXPECT_EQ(reverse_skip_table.text, "dlo");
  // The reverse search goes back to where it was before its first step.
  ScriptedKeys reverse({'e', 0x07});
  EXPECT_EQ(run(reverse_incremental_search), FALSE);
  EXPECT_EQ(point(), 2u);
}

TEST_F(IsearchTest, AFailedCharacterBeepsAndStaysFailedUntilTakenBack) {
  load_text("abc abd");
  ScriptedKeys keys({'a', 'b', 'x', 'd', DEL, DEL, 'd', ESC});
  ASSERT_EQ(run(incremental_search), TRUE);
  EXPECT_EQ(search_pattern(), "abd");
  EXPECT_EQ(point(), 7u);
}

TEST_F(IsearchTest, APatternTooLongEndsTheSearchWithTheOldPattern) {
  load_text(std::string(200, 'a'));
  ASSERT_EQ(set_search_pattern("old"), TRUE);
  ScriptedKeys keys;
  keys.add(std::string(128, 'a'));
  EXPECT_EQ(run(incremental_search), FALSE);
  EXPECT_EQ(last_message, "[search failed]");
  EXPECT_EQ(search_pattern(), "old");
}

}  // namespace
