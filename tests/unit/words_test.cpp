// Word characters, word motion, case changes, word deletion into the kill
// ring and count-words.
#include "commands/words.h"

#include <climits>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "text/kill.h"
#include "text/undo.h"

namespace {

// The word characters, the kill ring and the last command's flags are global and outlive a test,
// so they are reset here. Commands go through run() with an optional argument flag and count;
// after that a test reads the dot, the text or the last message.
class WordTest : public CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    // An empty string selects the built-in rule for word characters. It does not mean that no
    // character belongs to a word.
    set_word_chars("");
    kill_reset();
    last_command_flags = 0;
  }
  void TearDown() override {
    set_word_chars("");
    kill_reset();
    // Must come before the next test loads text: the view-mode test leaves MD_VIEW set in the
    // shared buffer, and commands that change text refuse to work there.
    main_buffer->modes = 0;
    CommandFixture::TearDown();
  }

  // Mark 0 at (line, offset) of the current window.
  static void put_mark(int line, int offset) {
    // Writes the window's mark slot directly, so no command runs and neither the dot nor the last
    // message changes.
    current_window->mark_line[0] = nth_line(current_buffer, line);
    current_window->mark_offset[0] = offset;
  }
};

// ---- word characters ----------------------------------------------------------

TEST_F(WordTest, BuiltInWordCharactersAreLettersDigitsAndUnderscore) {
  // The codes are ints because 192 and above would turn negative in a signed char. They sample
  // both sides of the rule above ASCII: 221 and 253 are word characters, while the codes right
  // after them, 222 and 254, are not.
  for (int c : std::vector<int>{'a', 'z', 'A', 'Z', '0', '9', '_', 192, 221, 224, 253})
    EXPECT_TRUE(is_word_char(c)) << c;
  for (int c : std::vector<int>{' ', '\t', '-', '.', '\'', 13, 0, 127, 222, 254, 255})
    EXPECT_FALSE(is_word_char(c)) << c;
}

TEST_F(WordTest, WordCharsReplaceTheBuiltInRule) {
  load({"foo_bar2 x"});
  EXPECT_EQ(run(next_word), TRUE);
  EXPECT_EQ(dot_offset(), 9);  // foo_bar2 is one word

  // The argument is out of order and repeats a, b and c, so the stored set shows both the sorting
  // and the dropping of duplicates.
  set_word_chars("zyxwvutsrqponmlkjihgfedcbaabc");
  EXPECT_EQ(wchars, "abcdefghijklmnopqrstuvwxyz");  // in code order, each once
  EXPECT_FALSE(is_word_char('_'));
  EXPECT_FALSE(is_word_char('2'));
  EXPECT_FALSE(is_word_char('A'));
  // The same text now splits differently: the underscore at offset 3 separates words, so the next
  // word starts at offset 4 and ends at 7, before the digit.
  put_dot(0, 0);
  EXPECT_EQ(run(next_word), TRUE);
  EXPECT_EQ(dot_offset(), 4);  // foo, then _, then bar
  EXPECT_EQ(run(end_of_word), TRUE);
  EXPECT_EQ(dot_offset(), 7);

  // Even a line end character made a word character never makes a line
  // end part of a word.
  set_word_chars("\rfo");
  clear_text();
  load({"fo", "of"});
  EXPECT_EQ(run(end_of_word), TRUE);
  EXPECT_EQ(dot_index(), 0);
  EXPECT_EQ(dot_offset(), 2);

  set_word_chars("");
  EXPECT_EQ(wchars, "");
  EXPECT_TRUE(is_word_char('_'));
  EXPECT_TRUE(is_word_char('A'));
}

TEST_F(WordTest, ParagraphMotionUsesTheWordCharacters) {
  load({"abc", "", "---", "", "def"});
  EXPECT_EQ(run(next_paragraph, TRUE, 2), TRUE);
  EXPECT_EQ(dot_index(), 4);  // "---" holds no word
  set_word_chars("-abcdef");
  put_dot(0, 0);
  EXPECT_EQ(run(next_paragraph, TRUE, 2), TRUE);
  EXPECT_EQ(dot_index(), 2);
  EXPECT_EQ(dot_offset(), 3);
}

// ---- motion -------------------------------------------------------------------

struct MotionCase {
  // Doubles as the test's name once every character but letters and digits has become an
  // underscore, so two cases must not differ in punctuation alone.
  const char* what;
  std::vector<std::string> lines;
  int line, offset;  // dot before
  int (*command)(int, int);
  // The flag f tells whether an argument was given and n is its value; a plain call is FALSE with
  // 1. A negative n reverses the direction.
  int f, n;
  int status;
  int end_line, end_offset;  // dot after; end_line == lines.size() is the end of the buffer
};

std::vector<MotionCase> motion_cases() {
  return {
      {"next from inside a word", {"foo bar"}, 0, 1, next_word, FALSE, 1, TRUE, 0, 4},
      {"next over punctuation", {"foo, bar"}, 0, 0, next_word, FALSE, 1, TRUE, 0, 5},
      {"next over a tab", {"foo\tbar"}, 0, 1, next_word, FALSE, 1, TRUE, 0, 4},
      {"next across line ends", {"foo", "", "  bar"}, 0, 1, next_word, FALSE, 1, TRUE, 2, 2},
      {"next with a count", {"a b c d"}, 0, 0, next_word, TRUE, 3, TRUE, 0, 6},
      {"next off the last word fails at the end", {"foo bar"}, 0, 4, next_word, FALSE, 1, FALSE, 1, 0},
      {"next in punctuation only", {"...", "--"}, 0, 0, next_word, FALSE, 1, FALSE, 2, 0},
      {"next with a count of 0 stays", {"foo bar"}, 0, 1, next_word, TRUE, 0, TRUE, 0, 1},
      {"next backward with a negative count", {"foo bar baz"}, 0, 9, next_word, TRUE, -2, TRUE, 0, 4},
      {"previous from inside a word", {"x foo bar"}, 0, 7, previous_word, FALSE, 1, TRUE, 0, 6},
      {"previous from a word's start", {"x foo bar"}, 0, 6, previous_word, FALSE, 1, TRUE, 0, 2},
      {"previous over punctuation and blanks", {"x foo, \t bar"}, 0, 9, previous_word, FALSE, 1, TRUE, 0, 2},
      {"previous across line ends", {" foo", "", "bar"}, 2, 0, previous_word, FALSE, 1, TRUE, 0, 1},
      {"previous with a count", {"x a b c"}, 0, 7, previous_word, TRUE, 2, TRUE, 0, 4},
      {"previous to the buffer's first word", {"foo bar"}, 0, 4, previous_word, FALSE, 1, FALSE, 0, 0},
      {"previous at the start of the buffer", {"foo"}, 0, 0, previous_word, FALSE, 1, FALSE, 0, 0},
      {"previous with a count of 0", {"foo"}, 0, 2, previous_word, TRUE, 0, TRUE, 0, 2},
      {"previous forward with a negative count", {"foo bar baz"}, 0, 0, previous_word, TRUE, -2, TRUE, 0, 8},
      {"previous from the end of the buffer", {"foo", "x bar"}, 2, 0, previous_word, FALSE, 1, TRUE, 1, 2},
      {"end of the current word", {"foo bar"}, 0, 1, end_of_word, FALSE, 1, TRUE, 0, 3},
      {"end of the next word", {"foo bar"}, 0, 3, end_of_word, FALSE, 1, TRUE, 0, 7},
      {"end of word across lines", {"foo", "", " \tbar x"}, 0, 3, end_of_word, FALSE, 1, TRUE, 2, 5},
      {"end of word with a count", {"a bb ccc"}, 0, 0, end_of_word, TRUE, 3, TRUE, 0, 8},
      {"end of word after the last word fails", {"foo "}, 0, 3, end_of_word, FALSE, 1, FALSE, 1, 0},
      {"end of word backward with a negative count", {"x foo bar"}, 0, 7, end_of_word, TRUE, -1, TRUE, 0, 6},
      {"digits and underscores are word characters", {"a1_b2 c"}, 0, 0, next_word, FALSE, 1, TRUE, 0, 6},
  };
}

// Inherits the resets of WordTest, so each case begins with the built-in word characters and an
// empty kill ring.
class WordMotionTest : public WordTest, public ::testing::WithParamInterface<MotionCase> {};

TEST_P(WordMotionTest, EndsWhereExpected) {
  const MotionCase& c = GetParam();
  // A line that could not be added would make every later position wrong, so a failure here ends
  // the case at once.
  for (const std::string& l : c.lines) ASSERT_EQ(append_line(main_buffer, l), TRUE);
  current_window->top_line = main_buffer->header->next();
  put_dot(c.line, c.offset);
  EXPECT_EQ(run(c.command, c.f, c.n), c.status);
  EXPECT_EQ(dot_index(), c.end_line);
  EXPECT_EQ(dot_offset(), c.end_offset);
  // Compares the whole text, so a motion that altered any line would fail even with the dot in the
  // right place.
  EXPECT_EQ(text(), c.lines);  // motion changes no text
}

INSTANTIATE_TEST_SUITE_P(Cases, WordMotionTest, ::testing::ValuesIn(motion_cases()),
                         [](const ::testing::TestParamInfo<MotionCase>& info) {
                           // Test names may hold only letters, digits and underscores, so
                           // "previous from a word's start" becomes previous_from_a_word_s_start.
                           // The cast is needed because isalnum is undefined for negative char
                           // values.
                           std::string name;
                           for (char ch : std::string(info.param.what))
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

// ---- deletion -----------------------------------------------------------------

struct DeleteCase {
  const char* what;
  std::vector<std::string> lines;
  int line, offset;
  int (*command)(int, int);
  // There is no flag beside it, since the test passes the count as an explicit argument in each
  // case. That lets 0 and negative counts reach the command.
  int n;
  int status;
  // An empty list means a buffer with no lines at all, which differs from a list of one empty
  // string, a buffer with one empty line.
  std::vector<std::string> after;
  const char* killed;  // the kill buffer afterwards; nullptr: the ring untouched
  // The defaults suit forward deletions, where the text after the dot closes up and the dot keeps
  // its position. Backward deletions have to name the new place.
  int end_line = -1, end_offset = -1;  // dot afterwards; -1: where it started
};

std::vector<DeleteCase> delete_cases() {
  // Line ends appear as \r in the killed text. Forward, a count of 1 also takes the blanks after
  // the last word, across a line end if need be: "foo" above "  bar" kills "foo\r  " and leaves
  // "bar". Backward, everything between the word's start and the dot goes, so "foo, " is killed
  // whole. Deletion is all or nothing: three words asked of "foo bar" change neither the text nor
  // the ring. Reaching the start of the buffer is a success here, unlike for the motion commands.
  return {
      {"next word and the blanks after it", {"foo  bar"}, 0, 0, delete_next_word, 1, TRUE, {"bar"}, "foo  "},
      {"next word last on its line takes the line end and indentation",
       {"foo", "  bar"}, 0, 0, delete_next_word, 1, TRUE, {"bar"}, "foo\r  "},
      {"next word with a count of 0 takes the word only", {"foo  bar"}, 0, 0, delete_next_word, 0, TRUE,
       {"  bar"}, "foo"},
      {"next word from blanks takes them too", {"foo  bar baz"}, 0, 3, delete_next_word, 1, TRUE,
       {"foobaz"}, "  bar "},
      {"next word count 2 takes the words between", {"a, b c"}, 0, 0, delete_next_word, 2, TRUE, {"c"}, "a, b "},
      {"next word stops at punctuation after it", {"foo, bar"}, 0, 0, delete_next_word, 1, TRUE, {", bar"}, "foo"},
      {"next word over a tab", {"foo\t bar"}, 0, 1, delete_next_word, 1, TRUE, {"fbar"}, "oo\t "},
      {"next word at the end of the buffer's text", {"foo  "}, 0, 0, delete_next_word, 1, TRUE, {""}, "foo  "},
      {"next word with no word after dot", {"foo", "  "}, 0, 3, delete_next_word, 1, FALSE, {"foo", "  "},
       nullptr},
      {"next word when the words run out", {"foo bar"}, 0, 0, delete_next_word, 3, FALSE, {"foo bar"},
       nullptr},
      {"next word with a negative count", {"foo bar"}, 0, 0, delete_next_word, -1, FALSE, {"foo bar"},
       nullptr},
      {"next word takes an empty last line", {"foo", ""}, 0, 0, delete_next_word, 1, TRUE, {}, "foo\r\r", 0, 0},
      {"previous word and the blanks before dot", {"foo bar  "}, 0, 9, delete_previous_word, 1, TRUE,
       {"foo "}, "bar  ", 0, 4},
      {"previous word from inside a word", {"foo barbaz"}, 0, 7, delete_previous_word, 1, TRUE, {"foo baz"},
       "bar", 0, 4},
      {"previous word at the buffer's start", {"bar x"}, 0, 3, delete_previous_word, 1, TRUE, {" x"}, "bar",
       0, 0},
      {"previous word across a line end", {"foo", "  x"}, 1, 2, delete_previous_word, 1, TRUE, {"x"},
       "foo\r  ", 0, 0},
      {"previous word count 2", {"x foo, bar"}, 0, 10, delete_previous_word, 2, TRUE, {"x "}, "foo, bar", 0, 2},
      {"previous word over punctuation", {"foo, "}, 0, 5, delete_previous_word, 1, TRUE, {""}, "foo, ", 0, 0},
      {"previous word with none before dot", {"  ", " "}, 1, 1, delete_previous_word, 1, FALSE, {"  ", " "},
       nullptr},
      {"previous word at the start of the buffer", {"foo"}, 0, 0, delete_previous_word, 1, FALSE, {"foo"},
       nullptr},
      {"previous word with a count of 0", {"foo"}, 0, 3, delete_previous_word, 0, FALSE, {"foo"}, nullptr},
      {"previous word with a negative count", {"foo"}, 0, 3, delete_previous_word, -2, FALSE, {"foo"},
       nullptr},
  };
}

// Shares the resets of WordTest, so a kill left by one case cannot be joined by the next.
class WordDeleteTest : public WordTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(WordDeleteTest, DeletesIntoTheKillRing) {
  const DeleteCase& c = GetParam();
  for (const std::string& l : c.lines) ASSERT_EQ(append_line(main_buffer, l), TRUE);
  current_window->top_line = main_buffer->header->next();
  put_dot(c.line, c.offset);
  // Something in the ring, to tell "untouched" from "emptied".
  kill_start();
  // The marker also checks successful cases: the kill text must equal the expected string without
  // a leading #, so the command has to open a new kill buffer and not append to this one.
  kill_insert(KILL_FORWARD, '#');
  EXPECT_EQ(run(c.command, TRUE, c.n), c.status);
  EXPECT_EQ(text(), c.after);
  EXPECT_EQ(kill_text(), c.killed ? c.killed : "#");
  EXPECT_EQ(dot_index(), c.end_line < 0 ? c.line : c.end_line);
  EXPECT_EQ(dot_offset(), c.end_offset < 0 ? c.offset : c.end_offset);
}

INSTANTIATE_TEST_SUITE_P(Cases, WordDeleteTest, ::testing::ValuesIn(delete_cases()),
                         [](const ::testing::TestParamInfo<DeleteCase>& info) {
                           // The same naming rule as for the motion cases, repeated because the
                           // generator takes the parameter type of its own suite.
                           std::string name;
                           for (char ch : std::string(info.param.what))
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

// The kill buffer must read like the original text whatever the direction. Backward kills go in
// front, so "two " becomes "one two ", and the forward kill is added behind, giving "one two three
// ".
TEST_F(WordTest, ConsecutiveWordDeletionsMakeOneKillInTextOrder) {
  load({"one two three four"}, 0, 8);
  EXPECT_EQ(run(delete_previous_word), TRUE);  // "two "
  EXPECT_EQ(run(delete_previous_word), TRUE);  // "one "
  EXPECT_EQ(run(delete_next_word), TRUE);      // "three "
  EXPECT_EQ(text(), std::vector<std::string>{"four"});
  EXPECT_EQ(kill_text(), "one two three ");
  // A motion between two kills: the next kill starts a kill buffer of its own.
  EXPECT_EQ(run(end_of_line), TRUE);
  EXPECT_EQ(run(delete_previous_word), TRUE);
  EXPECT_EQ(kill_text(), "four");
  // One step round the ring brings back the earlier kill, which proves that it was kept and not
  // overwritten by "four".
  EXPECT_EQ(run(cycle_ring, TRUE, 1), TRUE);
  EXPECT_EQ(kill_text(), "one two three ");
}

TEST_F(WordTest, DeletedWordsComeBackWithOneUndo) {
  load({"alpha beta", "gamma"}, 0, 6);
  // Marks where a command begins. Undo goes back to the latest mark, so each command needs its own
  // for the two deletions to be undone one at a time.
  record_undo(UNDO_CMND, 1, 0);
  // Two words from offset 6 are "beta" and "gamma", so the line end between them is deleted too
  // and the lines are joined. Undoing it must therefore restore a line as well as characters.
  EXPECT_EQ(run(delete_next_word, TRUE, 2), TRUE);
  EXPECT_EQ(text(), std::vector<std::string>{"alpha "});
  record_undo(UNDO_CMND, 1, 0);
  EXPECT_EQ(run(delete_previous_word), TRUE);
  EXPECT_EQ(text(), std::vector<std::string>{""});
  // Undo works from the newest command back: first "alpha " returns with the dot at offset 6
  // again, then the second undo restores both original lines.
  EXPECT_EQ(run(undo), TRUE);
  EXPECT_EQ(text(), std::vector<std::string>{"alpha "});
  EXPECT_EQ(dot_offset(), 6);
  EXPECT_EQ(run(undo), TRUE);
  EXPECT_EQ(text(), (std::vector<std::string>{"alpha beta", "gamma"}));
}

TEST_F(WordTest, ChangingCommandsRefuseInViewMode) {
  load({"foo bar"});
  main_buffer->modes |= MD_VIEW;
  for (auto command : {case_word_upper, case_word_lower, case_word_capitalize, delete_next_word,
                       delete_previous_word}) {
    // Cleared on each pass so that a message left by the previous command cannot satisfy the check
    // for this one.
    last_message.clear();
    EXPECT_EQ(run(command), FALSE);
    EXPECT_EQ(last_message, "[Key illegal in VIEW mode]");
  }
  EXPECT_EQ(text(), std::vector<std::string>{"foo bar"});
  // A refused command must not mark the buffer as changed either.
  EXPECT_FALSE(main_buffer->buffer_flags & BF_CHANGED);
}

// ---- case ---------------------------------------------------------------------

TEST_F(WordTest, CapitalizeMakesTheFirstLetterUpperAndTheRestLower) {
  // Both directions of change are needed: the first letter goes up and the others come down. The
  // dot ends right after the second word, at offset 11, and "x" is left alone.
  load({"hELLO wORLD x"});
  EXPECT_EQ(run(case_word_capitalize, TRUE, 2), TRUE);
  EXPECT_EQ(text(), std::vector<std::string>{"Hello World x"});
  EXPECT_EQ(dot_offset(), 11);
  EXPECT_TRUE(main_buffer->buffer_flags & BF_CHANGED);
}

TEST_F(WordTest, UpperAndLowerSkipToTheNextWordAndCrossLines) {
  load({"  foo-bar", "baz qux"});
  // The dash separates words, so the count of 3 covers foo, bar and, on the next line, baz. The
  // dot stops after baz at offset 3.
  EXPECT_EQ(run(case_word_upper, TRUE, 3), TRUE);
  EXPECT_EQ(text(), (std::vector<std::string>{"  FOO-BAR", "BAZ qux"}));
  EXPECT_EQ(dot_index(), 1);
  EXPECT_EQ(dot_offset(), 3);
  put_dot(0, 4);
  EXPECT_EQ(run(case_word_lower, TRUE, 2), TRUE);  // from inside a word: its rest
  EXPECT_EQ(text(), (std::vector<std::string>{"  FOo-bar", "BAZ qux"}));
  EXPECT_EQ(run(case_word_lower, TRUE, -1), FALSE);
  EXPECT_EQ(run(case_word_upper, TRUE, -1), FALSE);
  EXPECT_EQ(run(case_word_capitalize, TRUE, -1), FALSE);
  // Past the last word the motion fails at the end of the buffer.
  put_dot(1, 4);
  // Only one word is left for a count of 2. Unlike the deletions, a case change keeps what it did
  // before failing: "qux" is already upper case when FALSE comes back.
  EXPECT_EQ(run(case_word_upper, TRUE, 2), FALSE);
  EXPECT_EQ(text(), (std::vector<std::string>{"  FOo-bar", "BAZ QUX"}));
}

// Two words are changed after a single undo mark, so one undo must bring back every letter, and
// "D", which was already a capital, has to come out right too.
TEST_F(WordTest, CaseChangesUndoCharacterByCharacterInOneStep) {
  load({"abc Def"});
  record_undo(UNDO_CMND, 1, 0);
  EXPECT_EQ(run(case_word_upper, TRUE, 2), TRUE);
  EXPECT_EQ(text(), std::vector<std::string>{"ABC DEF"});
  EXPECT_EQ(run(undo), TRUE);
  EXPECT_EQ(text(), std::vector<std::string>{"abc Def"});
}

// ---- count-words --------------------------------------------------------------

TEST_F(WordTest, CountWordsReportsWordsCharactersLinesAndAverage) {
  load({"one two", "three"}, 1, 5);
  put_mark(0, 0);
  EXPECT_EQ(run(count_words), TRUE);
  // The line end counts as a character: 7 + 1 + 5 = 13. The average divides all characters by the
  // words, blanks and line end included, so it is 13 / 3 = 4.33 and not the mean word length.
  EXPECT_EQ(last_message, "Words 3 Chars 13 Lines 2 Avg chars/word 4.33");
}

TEST_F(WordTest, CountWordsUsesLettersAndDigitsOnly) {
  // Were this set used, the text would hold no word at all. Counting goes by letters and digits,
  // so the underscore and the dash split words: foo, bar, 42, a and b make 5. The characters are
  // 14 plus two line ends, and 16 / 5 = 3.20.
  set_word_chars("x");  // $wchars plays no part
  load({"foo_bar 42 a-b", "", ""}, 2, 0);
  put_mark(0, 0);
  EXPECT_EQ(run(count_words), TRUE);
  EXPECT_EQ(last_message, "Words 5 Chars 16 Lines 3 Avg chars/word 3.20");
  // A region inside a word counts the part.
  put_mark(0, 1);
  // The region is "oo_ba", five characters in two partial words, hence 2.50.
  put_dot(0, 6);
  EXPECT_EQ(run(count_words), TRUE);
  EXPECT_EQ(last_message, "Words 2 Chars 5 Lines 1 Avg chars/word 2.50");
}

TEST_F(WordTest, CountWordsOfNothing) {
  load({"   "}, 0, 2);
  // Mark and dot coincide, so the region is empty. It still counts as one line, and the average
  // must be reported as 0.00 without dividing by zero words.
  put_mark(0, 2);
  EXPECT_EQ(run(count_words), TRUE);
  EXPECT_EQ(last_message, "Words 0 Chars 0 Lines 1 Avg chars/word 0.00");
  current_window->mark_line[0] = nullptr;
  EXPECT_EQ(run(count_words), FALSE);
  EXPECT_EQ(last_message, "No mark set in this window");
}

TEST_F(WordTest, CountWordsToTheEndOfTheBuffer) {
  load({"a b", "c"});
  put_mark(0, 0);
  // The header stands for the end of the buffer. The region then includes the last line's end, 3 +
  // 1 + 1 + 1 = 6 characters, and the position after it counts as a third line.
  current_window->dot_line = main_buffer->header;
  current_window->dot_offset = 0;
  EXPECT_EQ(run(count_words), TRUE);
  EXPECT_EQ(last_message, "Words 3 Chars 6 Lines 3 Avg chars/word 2.00");
}

}  // namespace
