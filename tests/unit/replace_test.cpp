// replace-string and query-replace-string: counts and messages, every
// answer of the question, taking the last replacement back, MAGIC
// replacements, empty matches, narrowing, undo, and the places the command
// keeps while the text changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/region.h"
#include "commands/undo_commands.h"
#include "core/keys.h"
#include "display/message.h"
#include "display/terminal.h"
#include "script_keys.h"
#include "search/replace.h"
#include "search/search_state.h"
#include "search_fixture.h"
#include "text/kept_position.h"
#include "text/undo.h"

namespace {

constexpr int ESC = 0x1B;

class ReplaceTest : public SearchFixture {
 protected:
  // The keys of the two prompts: pattern, escape, replacement, escape.
  static void add_prompts(ScriptedKeys& keys, std::string_view pattern, std::string_view replacement) {
    keys.add(pattern);
    keys.add(ESC);
    keys.add(replacement);
    keys.add(ESC);
  }
};

TEST_F(ReplaceTest, ReplaceStringReplacesEveryMatchAfterThePoint) {
  load_text("aaaa\nxaa");
  ScriptedKeys keys;
  add_prompts(keys, "aa", "b");
  ASSERT_EQ(run(replace_string), TRUE);
  EXPECT_EQ(joined(), "bb\nxb");
  EXPECT_EQ(last_message, "3 substitutions");
  // The point is after the last replacement.
  EXPECT_EQ(point(), 5u);
}

TEST_F(ReplaceTest, ReplacedTextIsNotSearchedAgain) {
  load_text("a a a");
  ScriptedKeys keys;
  add_prompts(keys, "a", "aa");
  ASSERT_EQ(run(replace_string), TRUE);
  EXPECT_EQ(joined(), "aa aa aa");
  EXPECT_EQ(last_message, "3 substitutions");
}

TEST_F(ReplaceTest, AnArgumentLimitsTheMatchesConsidered) {
  load_text("ab ab ab ab");
  {
    ScriptedKeys keys;
    add_prompts(keys, "ab", "X");
    ASSERT_EQ(run(replace_string, TRUE, 2), TRUE);
  }
  EXPECT_EQ(joined(), "X X ab ab");
  EXPECT_EQ(last_message, "2 substitutions");
  // Matches skipped with n count too.
  move_dot_to(at_index(0));
  ScriptedKeys keys;
  add_prompts(keys, "ab", "Y");
  keys.add({'n', 'y'});
  ASSERT_EQ(run(query_replace_string, TRUE, 2), TRUE);
  EXPECT_EQ(joined(), "X X ab Y");
  EXPECT_EQ(last_message, "1 substitutions");
  EXPECT_EQ(run(replace_string, TRUE, -1), FALSE);
}

TEST_F(ReplaceTest, TheReplacementPromptKeepsTheLastOneOrReplacesByNothing) {
  load_text("a-b-c");
  {
    ScriptedKeys keys;
    add_prompts(keys, "-", "");
    ASSERT_EQ(run(replace_string), TRUE);
  }
  EXPECT_EQ(joined(), "abc");
  clear_text();
  load_text("a-b");
  ASSERT_EQ(set_replacement_pattern("+"), TRUE);
  ScriptedKeys keys;
  add_prompts(keys, "-", "");
  ASSERT_EQ(run(replace_string), TRUE);
  EXPECT_EQ(joined(), "a+b");
  EXPECT_NE(ScriptedKeys::output().find("with [+]<META>: "), std::string::npos);
}

TEST_F(ReplaceTest, QueryAnswers) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<int> answers;
    const char* result;
    int status;
    const char* message;
  } cases[] = {
      {"YesAndBlank", "a a a", {'y', ' ', 'Y'}, "b b b", TRUE, "3 substitutions"},
      {"No", "a a a", {'n', 'y', 'N'}, "a b a", TRUE, "1 substitutions"},
      {"Last", "a a a", {'y', 'l'}, "b b a", TRUE, "2 substitutions"},
      {"Rest", "a a a a", {'n', '!'}, "a b b b", TRUE, "3 substitutions"},
      {"Abort", "a a a", {'y', 0x07}, "b a a", FALSE, "Aborted!"},
      {"AbortBack", "a a a", {'y', 'y', '.'}, "b b a", FALSE, "Aborted!"},
      // Help, a function key and an unknown key are no answers.
      {"HelpThenYes", "a", {'?', 'y'}, "b", TRUE, "1 substitutions"},
      {"ArrowIsNoAnswer", "a a", {SPEC | 'N', 'y', SPEC | 'P', CTRL | 'Y', 'n'}, "b a", TRUE, "1 substitutions"},
      {"OtherKeyIsNoAnswer", "a", {'x', 'y'}, "b", TRUE, "1 substitutions"},
  };
  for (const Case& c : cases) {
    clear_text();
    load_text(c.text);
    ScriptedKeys keys;
    add_prompts(keys, "a", "b");
    for (int k : c.answers) keys.add(k);
    EXPECT_EQ(run(query_replace_string), c.status) << c.name;
    EXPECT_EQ(joined(), c.result) << c.name;
    EXPECT_EQ(last_message, c.message) << c.name;
    EXPECT_EQ(keys.unread(), 0u) << c.name;
  }
}

TEST_F(ReplaceTest, TheQuestionShowsMatchAndReplacement) {
  load_text("x\ty");
  ScriptedKeys keys;
  add_prompts(keys, "x\t", "z");
  keys.add('n');
  ASSERT_EQ(run(query_replace_string), TRUE);
  EXPECT_NE(ScriptedKeys::output().find("Replace 'x^I' with 'z'? "), std::string::npos);
}

TEST_F(ReplaceTest, NoMovesOnOneCharacterAndOffersTheOverlappingMatch) {
  load_text("aaa");
  ScriptedKeys keys;
  add_prompts(keys, "aa", "b");
  keys.add({'n', 'y'});
  ASSERT_EQ(run(query_replace_string), TRUE);
  EXPECT_EQ(joined(), "ab");
}

TEST_F(ReplaceTest, TakingBackRestoresTheTextByteForByteAndAsksAgain) {
  // The match holds a NUL byte, a high byte and a line end.
  const char raw[] = "x\0\xff\nyz x\0\xff\nyz";
  load_text(std::string(raw, sizeof raw - 1));
  ASSERT_EQ(set_search_pattern(std::string("\0\xff\ry", 4)), TRUE);
  ScriptedKeys keys;
  keys.add(ESC);
  keys.add("LONGER TEXT");
  keys.add(ESC);
  keys.add({'y', 'u', 'n', 'y'});
  ASSERT_EQ(run(query_replace_string), TRUE);
  std::string second = std::string("x\0\xff", 3) + "\nyz xLONGER TEXTz";
  EXPECT_EQ(joined(), second);
  EXPECT_EQ(last_message, "1 substitutions");
  // A second u has nothing to take back: it beeps and asks again.
  clear_text();
  load_text("a a");
  ScriptedKeys again;
  add_prompts(again, "a", "bb");
  again.add({'y', 'u', 'u', 'y', 'y'});
  ASSERT_EQ(run(query_replace_string), TRUE);
  EXPECT_EQ(joined(), "bb bb");
  EXPECT_EQ(last_message, "2 substitutions");
}

TEST_F(ReplaceTest, AbortBackReturnsToWhereTheCommandStarted) {
  load_text("zz a a\na", 3);
  ScriptedKeys again;
  add_prompts(again, "a", "LONGER");
  again.add({'y', 'y', '.'});
  EXPECT_EQ(run(query_replace_string), FALSE);
  EXPECT_EQ(joined(), "zz LONGER LONGER\na");
  // The replacements on the starting line moved its text; the point is
  // back exactly where the command started.
  EXPECT_EQ(point(), 3u);
}

TEST_F(ReplaceTest, APatternEndingInALineEndStopsAtTheLastLine) {
  load_text("a\na\na");
  ScriptedKeys keys;
  add_prompts(keys, "a\r", "b\r");
  ASSERT_EQ(run(replace_string), TRUE);
  EXPECT_EQ(last_message, "3 substitutions");
  // The last line's own line end stays (the buffer ends there); the
  // replacement's line end makes one line more.
  EXPECT_EQ(joined(), "b\nb\nb\n");
}

TEST_F(ReplaceTest, MagicReplacements) {
  struct Case {
    const char* text;
    const char* pattern;
    const char* replacement;
    const char* result;
  } cases[] = {
      {"aab", "\\(a*\\)b", "[\\1]", "[aa]"},
      {"foo", "foo", "x&y", "xfooy"},
      {"ab cd", "\\([a-z]\\)\\([a-z]\\)", "\\2\\1", "ba dc"},
      {"ab", "a", "\\n", "nb"},
      {"ab", "a", "\\0", "0b"},
      {"ab", "a", "x\\", "x\\b"},
      {"ab", "a", "&&", "aab"},
      // A line end in the replacement breaks the line.
      {"a,b", ",", "\r", "a\nb"},
  };
  for (const Case& c : cases) {
    clear_text();
    load_text(c.text);
    main_buffer->modes = MD_MAGIC;
    ScriptedKeys keys;
    add_prompts(keys, c.pattern, c.replacement);
    ASSERT_EQ(run(replace_string), TRUE) << c.pattern << " " << last_message;
    EXPECT_EQ(joined(), c.result) << c.pattern << " -> " << c.replacement;
  }
  // Outside MAGIC mode the replacement is plain text.
  clear_text();
  load_text("foo");
  main_buffer->modes = 0;
  ScriptedKeys keys;
  add_prompts(keys, "foo", "x&\\1");
  ASSERT_EQ(run(replace_string), TRUE);
  EXPECT_EQ(joined(), "x&\\1");
}

TEST_F(ReplaceTest, AnEmptyMatchIsReplacedOnceThenTheCommandStops) {
  load_text("abc");
  main_buffer->modes = MD_MAGIC;
  ScriptedKeys keys;
  add_prompts(keys, "x*", "-");
  EXPECT_EQ(run(replace_string), FALSE);
  EXPECT_EQ(last_message, "Empty string replaced, stopping.");
  EXPECT_EQ(joined(), "-abc");
}

TEST_F(ReplaceTest, QueryReplaceMovesPastAnEmptyMatch) {
  load_text("ab");
  main_buffer->modes = MD_MAGIC;
  ScriptedKeys keys;
  add_prompts(keys, "x*", "-");
  keys.add({'y', 'y', 'y'});
  ASSERT_EQ(run(query_replace_string), TRUE);
  EXPECT_EQ(joined(), "-a-b-");
  EXPECT_EQ(last_message, "3 substitutions");
  // With ! the loop goes on as replace-string, which stops at once.
  clear_text();
  load_text("ab");
  ScriptedKeys rest;
  add_prompts(rest, "x*", "-");
  rest.add({'!'});
  EXPECT_EQ(run(query_replace_string), FALSE);
  EXPECT_EQ(last_message, "Empty string replaced, stopping.");
}

// An empty match just after the text that replaced a match is no match of
// its own; one elsewhere is replaced as before.
TEST_F(ReplaceTest, AnEmptyMatchRightAfterAReplacementIsNoNewMatch) {
  struct Case {
    const char* text;
    const char* answers;  // "" for replace-string
    int status;
    const char* result;
    const char* message;
  } cases[] = {
      {"aaa", "", TRUE, "-", "1 substitutions"},
      {"aab", "", FALSE, "-b-", "Empty string replaced, stopping."},
      {"aab", "yyyy", TRUE, "-b-", "2 substitutions"},
      {"baa\nc", "yyyyyy", TRUE, "-b-\n-c-", "4 substitutions"},
  };
  for (const Case& c : cases) {
    clear_text();
    load_text(c.text);
    main_buffer->modes = MD_MAGIC;
    ScriptedKeys keys;
    add_prompts(keys, "a*", "-");
    keys.add(c.answers);
    EXPECT_EQ(run(*c.answers ? query_replace_string : replace_string), c.status) << c.text << " " << c.answers;
    EXPECT_EQ(joined(), c.result) << c.text << " " << c.answers;
    EXPECT_EQ(last_message, c.message) << c.text << " " << c.answers;
  }
}

// A match that runs to the end of the buffer (through the last line's end,
// which the buffer does not store) is the last one: the command stops after
// it instead of finding that line end again after the new text, forever.
TEST_F(ReplaceTest, AMatchThatRunsToTheEndOfTheBufferIsTheLast) {
  struct Case {
    const char* text;
    const char* pattern;
    const char* answers;
    const char* result;
    const char* message;
  } cases[] = {
      {"ab\ncd", "[^x]*", "", "Z", "1 substitutions"},
      {"ab\ncd\n", "[^x]*", "", "Z", "1 substitutions"},
      {"ab\ncd", "d[^x]*", "y", "ab\ncZ", "1 substitutions"},
      {"ab\ncd", "[^x]", "", "ZZZZZZ", "6 substitutions"},
      {"ab\ncd", "[^x]", "!", "ZZZZZZ", "6 substitutions"},
      {"ab\ncd", "d\r", "", "ab\ncZ", "1 substitutions"},
  };
  for (const Case& c : cases) {
    clear_text();
    load_text(c.text);
    main_buffer->modes = MD_MAGIC;
    ScriptedKeys keys;
    add_prompts(keys, c.pattern, "Z");
    keys.add(c.answers);
    EXPECT_EQ(run(*c.answers ? query_replace_string : replace_string), TRUE) << c.text << " " << c.pattern;
    EXPECT_EQ(joined(), c.result) << c.text << " " << c.pattern;
    EXPECT_EQ(last_message, c.message) << c.text << " " << c.pattern;
  }
}

// A carriage return that is a byte of its line (a file of mixed line ends)
// and not a line end stays a byte when the take-back puts the match back,
// and when & or \1 puts the match or a group into the replacement. (The
// take-back of the match on the last line asks again, though the pattern
// ends in a line end: the match put back is on the first line.)
TEST_F(ReplaceTest, ACarriageReturnByteInAMatchStaysAByte) {
  load_text("xa\rb\nya\rb");
  {
    ScriptedKeys keys;
    add_prompts(keys, "a\r", "-");
    keys.add({'y', 'u', 0x07});
    EXPECT_EQ(run(query_replace_string), FALSE) << last_message;
  }
  EXPECT_EQ(text(), (std::vector<std::string>{"xa\rb", "ya\rb"}));
  clear_text();
  load_text("xa\rb\nya\rb");
  main_buffer->modes = MD_MAGIC;
  {
    ScriptedKeys keys;
    add_prompts(keys, "a\r", "<&>");
    ASSERT_EQ(run(replace_string), TRUE);
  }
  EXPECT_EQ(last_message, "2 substitutions");
  EXPECT_EQ(text(), (std::vector<std::string>{"x<a\r>b", "y<a\r>b"}));
  clear_text();
  load_text("xa\rb\nya\rb");
  {
    ScriptedKeys keys;
    add_prompts(keys, "\\(a\r\\)b", "[\\1]");
    ASSERT_EQ(run(replace_string), TRUE);
  }
  EXPECT_EQ(text(), (std::vector<std::string>{"x[a\r]", "y[a\r]"}));
}

TEST_F(ReplaceTest, OnlyTheNarrowedTextIsReplaced) {
  load_text("a1\na2\na3\na4");
  // Narrow to lines 2 and 3.
  move_dot_to(at_index(3));
  current_window->mark_line[0] = nth_line(main_buffer, 3);
  current_window->mark_offset[0] = 0;
  ASSERT_EQ(narrow_to_region(FALSE, 1), TRUE);
  {
    ScriptedKeys keys;
    add_prompts(keys, "a", "b");
    ASSERT_EQ(run(replace_string), TRUE);
  }
  EXPECT_EQ(last_message, "2 substitutions");
  ASSERT_EQ(widen_from_region(FALSE, 1), TRUE);
  EXPECT_EQ(joined(), "a1\nb2\nb3\na4");
}

TEST_F(ReplaceTest, ViewModeRefuses) {
  load_text("a");
  main_buffer->modes = MD_VIEW;
  EXPECT_EQ(run(replace_string), FALSE);
  EXPECT_EQ(last_message, "[Key illegal in VIEW mode]");
  EXPECT_EQ(run(query_replace_string), FALSE);
}

// replace-string is one undo step; query-replace makes one per replacement.
TEST_F(ReplaceTest, UndoTakesReplaceStringBackWholeAndQueryReplaceOneAtATime) {
  load_text("a a\na a");
  record_undo(UNDO_CMND, 1, 0);  // as the edit loop does before a command
  {
    ScriptedKeys keys;
    add_prompts(keys, "a", "LONG");
    ASSERT_EQ(run(replace_string), TRUE);
  }
  ASSERT_EQ(joined(), "LONG LONG\nLONG LONG");
  ASSERT_EQ(run(undo), TRUE);
  EXPECT_EQ(joined(), "a a\na a");

  move_dot_to(at_index(0));
  record_undo(UNDO_CMND, 1, 0);
  {
    ScriptedKeys keys;
    add_prompts(keys, "a", "LONG");
    keys.add({'y', 'y', 'y', 'n'});
    ASSERT_EQ(run(query_replace_string), TRUE);
  }
  ASSERT_EQ(joined(), "LONG LONG\nLONG a");
  ASSERT_EQ(run(undo), TRUE);
  EXPECT_EQ(joined(), "LONG LONG\na a");
  ASSERT_EQ(run(undo), TRUE);
  EXPECT_EQ(joined(), "LONG a\na a");
}

TEST_F(ReplaceTest, KeptPositionsFollowTheTextAsMarksDo) {
  load_text("abcdef\nghi");
  KeptPosition k(at_index(3));  // before "d"
  move_dot_to(at_index(1));
  // Insertion before it moves it; the line grows into a new allocation.
  ASSERT_EQ(insert_text(std::string(100, 'x')), TRUE);
  EXPECT_EQ(index_of(k.get()), 103u);
  // A deletion around it closes on it.
  move_dot_to(at_index(102));
  ASSERT_EQ(delete_chars(3, false), TRUE);
  EXPECT_EQ(index_of(k.get()), 102u);
  // A line break before it takes it to the new line; a join brings it back.
  move_dot_to(at_index(50));
  ASSERT_EQ(split_line(), TRUE);
  EXPECT_EQ(k.get().line, nth_line(main_buffer, 1));
  EXPECT_EQ(index_of(k.get()), 103u);
  move_dot_to(at_index(50));
  ASSERT_EQ(delete_chars(1, false), TRUE);
  EXPECT_EQ(k.get().line, nth_line(main_buffer, 0));
  EXPECT_EQ(index_of(k.get()), 102u);
  // Its line freed: the start of the next line.
  line_free(nth_line(main_buffer, 0));
  EXPECT_EQ(k.get().line, nth_line(main_buffer, 0));
  EXPECT_EQ(k.get().offset, 0);
}


// A replace-all of many short scans looks at the keyboard as one long scan
// does: the abort key stops it, the replacements made so far staying.
TEST_F(ReplaceTest, TheAbortKeyStopsAReplaceAllOfManyMatches) {
  std::string line;
  for (int i = 0; i < 200; ++i) line += "a ";
  for (int i = 0; i < 100; ++i) load_text(line + "\n");
  move_dot_to(at_index(0));
  ASSERT_EQ(set_search_pattern("a"), TRUE);
  ASSERT_EQ(set_replacement_pattern("b"), TRUE);
  PipeTerminal terminal;
  // Both prompts keep what they offer; the abort key waits behind them.
  terminal.typed("\x1b\x1b\x07");
  EXPECT_EQ(run(replace_string), ABORT);
  EXPECT_EQ(last_message, "[Aborted]");
  std::string all = joined();
  EXPECT_NE(all.find('b'), std::string::npos);
  EXPECT_NE(all.find('a'), std::string::npos);
  EXPECT_EQ(terminal.waiting(), 0);
}

}  // namespace
