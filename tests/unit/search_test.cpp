// The search commands: the pattern prompt, literal search both ways, where
// the point lands ($searchpnt), marks 10 and 11, $match, repeated hunts, and
// the abort key during a long scan.
#include <gtest/gtest.h>

#include <string>

#include "core/keys.h"
#include "core/prompt.h"
#include "display/message.h"
#include "display/terminal.h"
#include "script_keys.h"
#include "search/scan.h"
#include "search/search_commands.h"
#include "search/search_state.h"
#include "search_fixture.h"

namespace {

using SearchTest = SearchFixture;
constexpr int ESC = 0x1B;

TEST_F(SearchTest, SearchForwardReadsThePatternAndLeavesThePointAfterTheMatch) {
  load_text("one two\nthree two");
  ScriptedKeys keys;
  keys.add("two");
  keys.add(ESC);
  ASSERT_EQ(run(search_forward), TRUE);
  EXPECT_EQ(search_pattern(), "two");
  EXPECT_EQ(point(), 7u);
  EXPECT_EQ(match_text(), "two");
  // Marks 10 and 11 delimit the match.
  EXPECT_EQ(index_of({current_window->mark_line[10], current_window->mark_offset[10]}), 4u);
  EXPECT_EQ(index_of({current_window->mark_line[11], current_window->mark_offset[11]}), 7u);
  // The prompt showed the terminator.
  EXPECT_NE(ScriptedKeys::output().find("Search <META>: "), std::string::npos);
}

TEST_F(SearchTest, ThePromptOffersTheLastPatternAndAnEmptyReplyKeepsIt) {
  load_text("abc abc abc");
  ASSERT_EQ(set_search_pattern("abc"), TRUE);
  ScriptedKeys keys({ESC});
  ASSERT_EQ(run(search_forward), TRUE);
  EXPECT_NE(ScriptedKeys::output().find("Search [abc]<META>: "), std::string::npos);
  EXPECT_EQ(search_pattern(), "abc");
  EXPECT_EQ(point(), 3u);
}

TEST_F(SearchTest, NoPatternSetAndNotFound) {
  load_text("abc");
  EXPECT_EQ(run(hunt_forward), FALSE);
  EXPECT_EQ(last_message, "No pattern set");
  EXPECT_EQ(run(hunt_backward), FALSE);
  EXPECT_EQ(last_message, "No pattern set");
  {
    // An empty reply with no pattern to keep searches for nothing.
    ScriptedKeys keys({ESC});
    EXPECT_EQ(run(search_forward), FALSE);
  }
  ASSERT_EQ(set_search_pattern("zz"), TRUE);
  move_dot_to(at_index(1));
  EXPECT_EQ(run(hunt_forward), FALSE);
  EXPECT_EQ(last_message, "Not found ");
  EXPECT_EQ(point(), 1u);
}

TEST_F(SearchTest, WhereThePointLands) {
  struct Case {
    bool forward;
    int searchpnt;
    std::size_t point;
  } cases[] = {
      // "xx abc yy" searched for abc from the middle of the line: forward
      // from 0, in reverse from the end.
      {true, 0, 6}, {true, 2, 6}, {true, 1, 3}, {false, 0, 3}, {false, 1, 3}, {false, 2, 6},
  };
  for (const Case& c : cases) {
    clear_text();
    load_text("xx abc yy", c.forward ? 0 : 9);
    ASSERT_EQ(set_search_pattern("abc"), TRUE);
    set_searchpnt(c.searchpnt);
    last_command_flags = 0;
    ASSERT_EQ(run(c.forward ? hunt_forward : hunt_backward), TRUE);
    EXPECT_EQ(point(), c.point) << (c.forward ? "forward" : "reverse") << " $searchpnt " << c.searchpnt;
    EXPECT_TRUE(last_command_flags & CF_SEARCH);
  }
  set_searchpnt(5);
  EXPECT_EQ(searchpnt, 0);
  set_searchpnt(-1);
  EXPECT_EQ(searchpnt, 0);
}

TEST_F(SearchTest, RepeatedHuntsWithThePointAtTheMatchStartFindDifferentMatches) {
  load_text("ab ab ab");
  ASSERT_EQ(set_search_pattern("ab"), TRUE);
  set_searchpnt(1);
  ASSERT_EQ(run(hunt_forward), TRUE);
  EXPECT_EQ(point(), 0u);
  ASSERT_EQ(run(hunt_forward), TRUE);
  EXPECT_EQ(point(), 3u);
  ASSERT_EQ(run(hunt_forward), TRUE);
  EXPECT_EQ(point(), 6u);
  EXPECT_EQ(run(hunt_forward), FALSE);
  // In reverse with $searchpnt 2 the point is after each match.
  set_searchpnt(2);
  last_command_flags = 0;
  move_dot_to(at_index(8));
  ASSERT_EQ(run(hunt_backward), TRUE);
  EXPECT_EQ(point(), 8u);
  ASSERT_EQ(run(hunt_backward), TRUE);
  EXPECT_EQ(point(), 5u);
}

TEST_F(SearchTest, LiteralEdgeCases) {
  // The last line ends in ab: found, the point at the end of that line.
  load_text("xy\nzab");
  ASSERT_EQ(set_search_pattern("ab"), TRUE);
  ASSERT_EQ(run(hunt_forward), TRUE);
  EXPECT_EQ(point(), 6u);
  // aa twice in aaaa: after the first match the scan goes on one character
  // beyond it, where only one a is left.
  clear_text();
  load_text("aaaa");
  ASSERT_EQ(set_search_pattern("aa"), TRUE);
  EXPECT_EQ(run(hunt_forward, TRUE, 2), FALSE);
  EXPECT_EQ(last_message, "Not found ");
  EXPECT_EQ(point(), 2u);
  // x and a line end match an x at the end of the last line; the point goes
  // to the end of the buffer.
  clear_text();
  load_text("ax");
  ASSERT_EQ(set_search_pattern("x\r"), TRUE);
  ASSERT_EQ(run(hunt_forward), TRUE);
  EXPECT_EQ(current_window->dot_line, main_buffer->header);
  // From the end of the buffer nothing is found forward, from the start
  // nothing in reverse.
  EXPECT_EQ(run(hunt_forward), FALSE);
  move_dot_to(at_index(0));
  ASSERT_EQ(set_search_pattern("a"), TRUE);
  EXPECT_EQ(run(hunt_backward), FALSE);
  // In reverse from inside the second abc the first one is found.
  clear_text();
  load_text("abcabc", 4);
  ASSERT_EQ(set_search_pattern("abc"), TRUE);
  ASSERT_EQ(run(hunt_backward), TRUE);
  EXPECT_EQ(point(), 0u);
}

TEST_F(SearchTest, LetterCaseFollowsExactMode) {
  load_text("xx fOO");
  ASSERT_EQ(set_search_pattern("Foo"), TRUE);
  ASSERT_EQ(run(hunt_forward), TRUE);
  EXPECT_EQ(point(), 6u);
  move_dot_to(at_index(0));
  main_buffer->modes |= MD_EXACT;
  EXPECT_EQ(run(hunt_forward), FALSE);
  // Letters beyond ASCII fold by the case tables too.
  main_buffer->modes &= ~MD_EXACT;
  clear_text();
  load_text("d\xc9j\xe0");
  ASSERT_EQ(set_search_pattern("\xe9J\xc0"), TRUE);
  ASSERT_EQ(run(hunt_forward), TRUE);
  EXPECT_EQ(point(), 4u);
}

TEST_F(SearchTest, LineEndsTypedAtThePromptMatchAcrossLines) {
  struct Case {
    std::vector<int> keys;
    const char* pattern;
  } cases[] = {
      {{'b', '\r', 'c', ESC}, "b\rc"},        // Return
      {{'b', '\n', 'c', ESC}, "b\rc"},        // CTRL-J
      {{'b', 0x11, '\n', 'c', ESC}, "b\nc"},  // quoted CTRL-J is itself
  };
  for (const Case& c : cases) {
    clear_text();
    load_text("ab\ncd");
    ScriptedKeys keys;
    for (int k : c.keys) keys.add(k);
    int status = run(search_forward);
    EXPECT_EQ(search_pattern(), c.pattern);
    if (std::string(c.pattern) == "b\rc") {
      EXPECT_EQ(status, TRUE);
      EXPECT_EQ(point(), 4u);
      EXPECT_EQ(match_text(), "b\rc");
    } else {
      EXPECT_EQ(status, FALSE);
    }
  }
}

TEST_F(SearchTest, APatternTooLongIsRefusedNotCut) {
  load_text("abc");
  ASSERT_EQ(set_search_pattern("abc"), TRUE);
  ScriptedKeys keys;
  keys.add(std::string(128, 'x'));
  keys.add(ESC);
  EXPECT_EQ(run(search_forward), FALSE);
  EXPECT_EQ(last_message, "Search string too long");
  EXPECT_EQ(search_pattern(), "abc");
  EXPECT_EQ(point(), 0u);
}

TEST_F(SearchTest, NegativeCountsSearchTheOtherWay) {
  load_text("ab ab", 5);
  ASSERT_EQ(set_search_pattern("ab"), TRUE);
  ASSERT_EQ(run(hunt_forward, TRUE, -1), TRUE);
  EXPECT_EQ(point(), 3u);
  ASSERT_EQ(run(hunt_backward, TRUE, -1), TRUE);
  EXPECT_EQ(point(), 5u);
}

TEST_F(SearchTest, AFailedSearchLeavesTheMarksOfTheLastMatch) {
  load_text("abc abc");
  ASSERT_EQ(set_search_pattern("bc"), TRUE);
  ASSERT_EQ(run(hunt_forward), TRUE);
  Line* line = current_window->mark_line[10];
  ASSERT_EQ(set_search_pattern("zz"), TRUE);
  EXPECT_EQ(run(hunt_forward), FALSE);
  EXPECT_EQ(current_window->mark_line[10], line);
  EXPECT_EQ(current_window->mark_offset[10], 1);
  EXPECT_EQ(current_window->mark_offset[11], 3);
  EXPECT_EQ(match_text(), "");  // setting $search empties it
}

TEST_F(SearchTest, MagicSearchesAndTheirCompileErrors) {
  load_text("x12 y345");
  main_buffer->modes |= MD_MAGIC;
  {
    ScriptedKeys keys;
    keys.add("y[0-9]+");
    keys.add(ESC);
    ASSERT_EQ(run(search_forward), TRUE);
    EXPECT_EQ(point(), 8u);
    EXPECT_EQ(match_text(), "y345");
  }
  {
    ScriptedKeys keys;
    keys.add("[abc");
    keys.add(ESC);
    EXPECT_EQ(run(search_forward), FALSE);
    EXPECT_EQ(last_message, "%Character class not ended");
  }
  // Set by assignment, the pattern is compiled by the first hunt.
  ASSERT_EQ(set_search_pattern("x[0-9]"), TRUE);
  EXPECT_TRUE(list_is_empty(forward_compiled));
  move_dot_to(at_index(0));
  ASSERT_EQ(run(hunt_forward), TRUE);
  EXPECT_EQ(point(), 2u);
  // A pattern without metacharacters is searched literally.
  ASSERT_EQ(set_search_pattern("y3"), TRUE);
  ASSERT_EQ(run(hunt_forward), TRUE);
  EXPECT_EQ(point(), 6u);
  EXPECT_FALSE(pattern_is_magic);
}

TEST_F(SearchTest, ARepeatedHuntMovesPastAnEmptyMatch) {
  load_text("ab\ncd\nef");
  main_buffer->modes |= MD_MAGIC;
  ASSERT_EQ(set_search_pattern("^"), TRUE);
  move_dot_to(at_index(1));
  ASSERT_EQ(run(hunt_forward), TRUE);
  EXPECT_EQ(point(), 3u);
  // The next hunt does not stay on the empty match at the point.
  ASSERT_EQ(run(hunt_forward), TRUE);
  EXPECT_EQ(point(), 6u);
  // In reverse likewise.
  ASSERT_EQ(run(hunt_backward), TRUE);
  EXPECT_EQ(point(), 3u);
  ASSERT_EQ(run(hunt_backward), TRUE);
  EXPECT_EQ(point(), 0u);
}

// The abort key waiting while a backtracking scan runs stops it.
TEST_F(SearchTest, TheAbortKeyStopsALongScan) {
  std::string line(3000, 'a');
  for (int i = 0; i < 4; ++i) load_text(line + "\n");
  main_buffer->modes |= MD_MAGIC;
  ASSERT_EQ(set_search_pattern("a*a*a*b"), TRUE);
  PipeTerminal terminal;
  terminal.typed("\x07");
  move_dot_to(at_index(0));
  EXPECT_EQ(run(hunt_forward), ABORT);
  EXPECT_EQ(last_message, "[Aborted]");
  EXPECT_EQ(point(), 0u);
  EXPECT_EQ(terminal.waiting(), 0);
}

}  // namespace
