// Line breaking, wrap-word, fill-paragraph and kill-paragraph.
#include "commands/fill.h"

#include <string>
#include <vector>

#include "command_fixture.h"
#include "commands/edit.h"
#include "commands/words.h"
#include "core/edit_loop.h"
#include "core/keys.h"
#include "text/kill.h"
#include "text/undo.h"

namespace {

using Lines = std::vector<std::string>;

// ---- break_text ---------------------------------------------------------------

struct BreakCase {
  const char* what;
  int fill_column;
  std::string text;
  // Each break takes the place of one blank or tab, so the string keeps its length: "aaa   bbb"
  // and "aaa \r bbb" are both 9 characters.
  std::string broken;  // line breaks as "\r"
};

// Needs no fixture of its own, because break_text works on a plain string and a column, without a
// buffer or a window.
class BreakTextTest : public ::testing::TestWithParam<BreakCase> {};

TEST_P(BreakTextTest, BreaksBlanksOnly) {
  const BreakCase& c = GetParam();
  std::string text = c.text;
  break_text(text, c.fill_column);
  EXPECT_EQ(text, c.broken) << c.what;
  // A break that was inserted, or a blank that was dropped, would show here even if the expected
  // text had the same mistake.
  EXPECT_EQ(text.size(), c.text.size());
}

// The break goes to the last blank that still leaves the text before it within the column. In "aaa
// bbb" at column 4, the blank at index 5 would leave "aaa  ", 5 wide, so the one at index 4 is
// taken and the blank after it starts the next line. Widths are counted with tabs expanded: in
// "a\tb c" at column 9 the tab reaches 8 and "b" ends at 9, which still fits. Leading blanks are
// not break places, otherwise an indented long word would leave a line of blanks above it.
INSTANTIATE_TEST_SUITE_P(
    Cases, BreakTextTest,
    ::testing::Values(
        BreakCase{"fits", 20, "one two three", "one two three"},
        BreakCase{"a word that does not fit goes down", 7, "aaa bbb ccc", "aaa bbb\rccc"},
        BreakCase{"a line may fill the column exactly", 11, "aaaaa bbbbb c", "aaaaa bbbbb\rc"},
        BreakCase{"one column less", 10, "aaaaa bbbbb", "aaaaa\rbbbbb"},
        BreakCase{"lines of at most 20", 20, "one two three four five six seven eight nine ten",
                  "one two three four\rfive six seven eight\rnine ten"},
        BreakCase{"a long word gets a line of its own", 5, "aa bbbbbbbbbbbb cc", "aa\rbbbbbbbbbbbb\rcc"},
        BreakCase{"a long first word", 5, "bbbbbbbbbb cc", "bbbbbbbbbb\rcc"},
        BreakCase{"long words after each other", 5, "bbbbbbbb cccccccc d", "bbbbbbbb\rcccccccc\rd"},
        BreakCase{"a long word alone", 3, "abcdefgh", "abcdefgh"},
        BreakCase{"blanks are kept", 4, "aaa   bbb", "aaa \r bbb"},
        BreakCase{"a tab reaches the next multiple of 8", 9, "a\tb c", "a\tb\rc"},
        BreakCase{"a tab past the column breaks", 7, "abcdefg\tx", "abcdefg\rx"},
        BreakCase{"indentation stays with a long word", 6, "    bbbbbbbbbb cc", "    bbbbbbbbbb\rcc"},
        BreakCase{"indentation wider than the column", 4, "        a b", "        a\rb"},
        BreakCase{"a line break in the text starts a line", 5, "aaa\rbbb cc", "aaa\rbbb\rcc"},
        BreakCase{"nothing", 5, "", ""}));

// ---- the commands -------------------------------------------------------------

class FillTest : public CommandFixture {
 protected:
  // The base SetUp runs first, then the settings that fill and kill depend on get fixed values.
  // Tests that set no fillcol of their own count on the 20 given here.
  void SetUp() override {
    CommandFixture::SetUp();
    set_word_chars("");
    kill_reset();
    fillcol = 20;
    saved_wrap_hook_ = wrap_hook;
  }
  void TearDown() override {
    // The hook and the modes are put back before the base TearDown, since tests here bind
    // wrap_hook and switch on MD_WRAP or MD_VIEW, which would change how later tests behave.
    wrap_hook = saved_wrap_hook_;
    kill_reset();
    main_buffer->modes = 0;
    CommandFixture::TearDown();
  }

  // The character of the current buffer at (line, offset), 13 at a line end.
  static int char_at(const Line* line, int32_t offset) {
    return offset < line->length() ? line->byte(offset) : 13;
  }

  // Runs a command as a key would: an undo step of its own.
  static int run_step(CommandHandler command, int f = FALSE, int n = 1) {
    // The mark has to come before the command: undo goes back to the latest UNDO_CMND, so
    // everything the command records after it is taken back together.
    record_undo(UNDO_CMND, 1, 0);
    return run(command, f, n);
  }

  // Fills "main" with lines and puts dot at (line, offset).
  void load_lines(const Lines& lines, int line = 0, int offset = 0) {
    // A failed ASSERT in a helper leaves only the helper, so the test itself would go on with a
    // partly filled buffer.
    for (const std::string& l : lines) ASSERT_EQ(append_line(main_buffer, l), TRUE);
    // The header's successor is the first text line, and it exists only once the lines have been
    // appended.
    current_window->top_line = main_buffer->header->next();
    put_dot(line, offset);
  }

  // Types text key by key as the edit loop runs it.
  static void type(std::string_view text) {
    // The cast keeps bytes above 127 positive; a signed char would reach execute_key as a negative
    // key code.
    for (char c : text) execute_key(static_cast<unsigned char>(c), FALSE, 1);
  }

  // Gives the first window that is not the current one, or null while there is only one, so
  // callers assert on the result after splitting.
  static Window* other_window() {
    for (Window* w : windows())
      if (w != current_window) return w;
    return nullptr;
  }

 private:
  KeyBinding saved_wrap_hook_{};
};

const Lines TWO_PARAGRAPHS = {
    "  The quick brown fox", "jumps over the lazy", "dog.", "",
    "Second paragraph here", "with supercalifragilisticexpialidocious words", "to fill."};

TEST_F(FillTest, FillsTheParagraphAroundDotAndKeepsDotOnItsCharacter) {
  load_lines(TWO_PARAGRAPHS, 1, 0);  // on "jumps"
  EXPECT_EQ(run(fill_paragraph), TRUE);
  EXPECT_EQ(text(), (Lines{"  The quick brown", "fox jumps over the", "lazy dog.", "",
                           "Second paragraph here", "with supercalifragilisticexpialidocious words",
                           "to fill."}));
  // "fox" came down in front of "jumps" with one blank, so the "j" that was at offset 0 is now at
  // offset 4.
  EXPECT_EQ(dot_index(), 1);
  EXPECT_EQ(dot_offset(), 4);
  EXPECT_TRUE(main_buffer->buffer_flags & BF_CHANGED);

  put_dot(5, 0);  // on "with"
  EXPECT_EQ(run(fill_paragraph), TRUE);
  EXPECT_EQ(text(), (Lines{"  The quick brown", "fox jumps over the", "lazy dog.", "", "Second paragraph",
                           "here with", "supercalifragilisticexpialidocious", "words to fill."}));
  EXPECT_EQ(dot_index(), 5);
  EXPECT_EQ(dot_offset(), 5);
}

// Uses the fixture's column of 20. The long word has 21 letters, one too many, and comes up at
// every 37th index from 0, so it is met both at the start of the text and between short words.
TEST_F(FillTest, EveryLineFitsExceptALongWordOnItsOwn) {
  std::string words;
  for (int i = 0; i < 500; ++i) words += (i % 37 == 0 ? "averyveryverylongword" : "w" + std::to_string(i)) + " ";
  words += "end";
  load({words});
  EXPECT_EQ(run(fill_paragraph), TRUE);
  std::string joined;
  for (const std::string& line : text()) {
    if (line.size() > 20) {
      EXPECT_EQ(line, "averyveryverylongword");
    }
    EXPECT_FALSE(line.empty());
    if (!joined.empty()) joined += ' ';
    joined += line;
  }
  // Joining the lines with single blanks must give the input back, which shows that no word was
  // lost, doubled or moved.
  EXPECT_EQ(joined, words);
}

TEST_F(FillTest, DotOutsideTheParagraphEndsAfterIt) {
  load_lines(TWO_PARAGRAPHS, 3, 0);  // the blank line
  EXPECT_EQ(run(fill_paragraph), TRUE);
  // Four lines come from the untouched first paragraph and its blank line, four from the second
  // paragraph, which had three before the fill.
  EXPECT_EQ(text().size(), 8u);  // the second paragraph was filled
  // The header stands for the position after the last line. The filled paragraph ends the buffer,
  // so there is no text line after it for dot to go to.
  EXPECT_EQ(current_window->dot_line, main_buffer->header);
  // A paragraph that needs no change is left alone, dot still moving on.
  clear_text();
  // The first fill changed the buffer, so the flag is cleared here to let the last check speak for
  // the second fill alone.
  main_buffer->buffer_flags &= ~BF_CHANGED;
  load({"", "short one", "", "next"}, 0, 0);
  EXPECT_EQ(run(fill_paragraph), TRUE);
  EXPECT_EQ(text(), (Lines{"", "short one", "", "next"}));
  EXPECT_EQ(dot_index(), 2);
  EXPECT_EQ(dot_offset(), 0);
  EXPECT_FALSE(main_buffer->buffer_flags & BF_CHANGED);
}

// "aaa bbb" is exactly 7 wide and stays whole, so dot at offset 5 does not move. No empty line may
// appear after "ggg", the end of the buffer.
TEST_F(FillTest, TheLastParagraphOfTheBufferKeepsItsEnd) {
  load({"x", "", "aaa bbb ccc ddd eee fff ggg"}, 2, 5);
  fillcol = 7;
  EXPECT_EQ(run(fill_paragraph), TRUE);
  EXPECT_EQ(text(), (Lines{"x", "", "aaa bbb", "ccc ddd", "eee fff", "ggg"}));
  EXPECT_EQ(dot_index(), 2);
  EXPECT_EQ(dot_offset(), 5);
}

TEST_F(FillTest, OneUndoTakesTheWholeFillBack) {
  const Lines before = {"one two", "three four five six", "seven", "eight nine ten eleven twelve", "", "x"};
  load_lines(before, 2, 2);
  // At column 10 "three four" just fits, while "seven eight" would be 11 wide and leaves "seven"
  // alone. The fill both joins and splits lines, so undo has to reverse the two kinds of change
  // together.
  fillcol = 10;
  EXPECT_EQ(run_step(fill_paragraph), TRUE);
  const Lines filled = {"one two", "three four", "five six", "seven", "eight nine", "ten eleven", "twelve", "",
                        "x"};
  EXPECT_EQ(text(), filled);
  EXPECT_EQ(run(undo), TRUE);
  EXPECT_EQ(text(), before);
  EXPECT_EQ(dot_index(), 2);
  EXPECT_EQ(dot_offset(), 2);
  // And undo of the undo is not there: the history before the fill is intact.
  EXPECT_EQ(main_buffer->undo_list->kind, UNDO_CMND);
}

TEST_F(FillTest, OtherWindowsKeepTheirCharacters) {
  load_lines(TWO_PARAGRAPHS, 0, 2);
  ASSERT_EQ(split_current_window(FALSE, 1), TRUE);
  Window* other = other_window();
  ASSERT_NE(other, nullptr);
  Line* line1 = nth_line(main_buffer, 1);
  Line* line2 = nth_line(main_buffer, 2);
  other->top_line = line1;
  other->dot_line = line1;
  other->dot_offset = 15;  // "l" of "lazy"
  other->mark_line[3] = line2;
  other->mark_offset[3] = 0;  // "d" of "dog."
  other->mark_line[0] = line2;
  other->mark_offset[0] = 4;  // the paragraph's line end
  // This pointer is kept and compared after the fill, so the line outside the paragraph must
  // remain the same Line object. Lines inside the paragraph are looked up again with nth_line
  // instead.
  Line* outside = nth_line(main_buffer, 5);
  other->mark_line[5] = outside;
  other->mark_offset[5] = 3;
  current_window->mark_line[1] = nth_line(main_buffer, 0);
  current_window->mark_offset[1] = 6;  // "q"

  EXPECT_EQ(run(fill_paragraph), TRUE);
  EXPECT_EQ(char_at(other->dot_line, other->dot_offset), 'l');
  EXPECT_EQ(other->dot_line, nth_line(main_buffer, 2));
  EXPECT_EQ(other->dot_offset, 0);
  EXPECT_EQ(other->mark_line[3], nth_line(main_buffer, 2));
  EXPECT_EQ(other->mark_offset[3], 5);
  EXPECT_EQ(other->mark_line[0], nth_line(main_buffer, 2));
  EXPECT_EQ(other->mark_offset[0], 9);
  EXPECT_EQ(other->mark_line[5], outside);
  EXPECT_EQ(other->mark_offset[5], 3);
  // The old second line began with "jumps", now in the second line.
  EXPECT_EQ(other->top_line, nth_line(main_buffer, 1));
  EXPECT_EQ(current_window->mark_line[1], nth_line(main_buffer, 0));
  EXPECT_EQ(current_window->mark_offset[1], 6);
  EXPECT_EQ(dot_index(), 0);
  EXPECT_EQ(dot_offset(), 2);
}

TEST_F(FillTest, RefusalsAndNothingToFill) {
  load({"some words here"});
  fillcol = 0;
  EXPECT_EQ(run(fill_paragraph), FALSE);
  EXPECT_EQ(last_message, "No fill column set");
  fillcol = 5;
  main_buffer->modes |= MD_VIEW;
  EXPECT_EQ(run(fill_paragraph), FALSE);
  EXPECT_EQ(last_message, "[Key illegal in VIEW mode]");
  main_buffer->modes = 0;
  // At column 5 a fill would have put each of the three words on its own line, so the unchanged
  // text proves that both refusals came before any edit.
  EXPECT_EQ(text(), Lines{"some words here"});

  clear_text();
  // Dots and blanks make no word, so there is no paragraph to find. The command still succeeds
  // and, unlike a fill of a later paragraph, leaves dot where it was.
  load({"", " ... ", ""}, 1, 2);  // no word in the buffer
  EXPECT_EQ(run(fill_paragraph), TRUE);
  EXPECT_EQ(text(), (Lines{"", " ... ", ""}));
  EXPECT_EQ(dot_index(), 1);
  EXPECT_EQ(dot_offset(), 2);
  clear_text();
  EXPECT_EQ(run(fill_paragraph), TRUE);
  EXPECT_TRUE(text().empty());
}

// The tab reaches column 8, "bb" ends at 10 and the two blanks at 12. The second blank becomes the
// break and the first stays at the line end, so the wider fill at 14 turns the break back into a
// blank and gets both blanks again.
TEST_F(FillTest, BlanksAndTabsStayAsTheyWere) {
  load({"aa\tbb  cc", "dd"});
  fillcol = 12;
  EXPECT_EQ(run(fill_paragraph), TRUE);
  EXPECT_EQ(text(), (Lines{"aa\tbb ", "cc dd"}));  // "cc" would reach column 14
  fillcol = 14;
  EXPECT_EQ(run(fill_paragraph), TRUE);
  EXPECT_EQ(text(), (Lines{"aa\tbb  cc", "dd"}));
  fillcol = 72;
  EXPECT_EQ(run(fill_paragraph), TRUE);
  EXPECT_EQ(text(), Lines{"aa\tbb  cc dd"});
}

// ---- wrap-word ----------------------------------------------------------------

struct WrapCase {
  const char* what;
  Lines lines;
  // Where dot stands before the command; end_line and end_offset say where it must be afterwards.
  int line, offset;
  int status;
  Lines after;
  int end_line, end_offset;
};

// Takes the parameter through WithParamInterface because FillTest already brings in
// ::testing::Test; TestWithParam would add that base a second time.
class WrapWordTest : public FillTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(WrapWordTest, MovesTheWordBeforeDotDown) {
  const WrapCase& c = GetParam();
  load_lines(c.lines, c.line, c.offset);
  EXPECT_EQ(run(wrap_word), c.status);
  EXPECT_EQ(text(), c.after);
  EXPECT_EQ(dot_index(), c.end_line);
  EXPECT_EQ(dot_offset(), c.end_offset);
}

// The search goes back from dot to the nearest blank, which the line break replaces. In "aa bb cc"
// with dot at 5 that is the blank at offset 2, so "bb cc" moves down and dot stays behind "bb", at
// offset 2 of the new line. With no blank before the word, or only one at the line start, the text
// stays and dot goes to a new empty line below it.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrapWordTest,
    ::testing::Values(
        WrapCase{"one blank", {"the quick"}, 0, 9, TRUE, {"the", "quick"}, 1, 5},
        WrapCase{"only the last blank goes", {"the  quick"}, 0, 10, TRUE, {"the ", "quick"}, 1, 5},
        WrapCase{"a tab", {"the\tquick"}, 0, 9, TRUE, {"the", "quick"}, 1, 5},
        WrapCase{"the text after dot follows", {"aa bb cc"}, 0, 5, TRUE, {"aa", "bb cc"}, 1, 2},
        WrapCase{"no blank before the word", {"thequick"}, 0, 8, TRUE, {"thequick", ""}, 1, 0},
        WrapCase{"no blank but text after dot", {"abcdef xyz"}, 0, 3, TRUE, {"abcdef xyz", ""}, 1, 0},
        WrapCase{"a leading blank does not count", {" abc"}, 0, 4, TRUE, {" abc", ""}, 1, 0},
        WrapCase{"dot at a line start", {"ab", "cd"}, 1, 0, FALSE, {"ab", "cd"}, 1, 0}),
    [](const ::testing::TestParamInfo<WrapCase>& info) {
      // gtest takes only letters, digits and underscores in these names and wants them unique, so
      // two descriptions that differ only in punctuation would clash. The cast is there because
      // isalnum is undefined for negative values.
      std::string name;
      for (char ch : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

TEST_F(FillTest, WrapWordKeepsOtherWindowsOnTheirCharacters) {
  load({"aaa bbb ccc"}, 0, 11);
  ASSERT_EQ(split_current_window(FALSE, 1), TRUE);
  Window* other = other_window();
  ASSERT_NE(other, nullptr);
  other->dot_offset = 7;  // the blank that becomes the line break
  other->mark_line[2] = other->dot_line;
  other->mark_offset[2] = 9;  // the second "c"
  other->mark_line[3] = other->dot_line;
  other->mark_offset[3] = 3;  // the blank that stays
  record_undo(UNDO_CMND, 1, 0);
  EXPECT_EQ(run(wrap_word), TRUE);
  EXPECT_EQ(text(), (Lines{"aaa bbb", "ccc"}));
  EXPECT_EQ(other->dot_line, nth_line(main_buffer, 0));
  EXPECT_EQ(other->dot_offset, 7);
  EXPECT_EQ(other->mark_line[2], nth_line(main_buffer, 1));
  EXPECT_EQ(other->mark_offset[2], 1);
  EXPECT_EQ(other->mark_line[3], nth_line(main_buffer, 0));
  EXPECT_EQ(other->mark_offset[3], 3);
  EXPECT_EQ(dot_index(), 1);
  EXPECT_EQ(dot_offset(), 3);
  EXPECT_EQ(run(undo), TRUE);
  EXPECT_EQ(text(), Lines{"aaa bbb ccc"});
}

TEST_F(FillTest, OneUndoTakesTypingAndItsWrapsBack) {
  load({"x", ""}, 1, 0);
  main_buffer->modes |= MD_WRAP;
  fillcol = 6;
  wrap_hook = {0, BIND_COMMAND, wrap_word, nullptr};
  // The only undo mark in this test, set before the typing. If a wrap started an undo step of its
  // own, one undo would leave the earlier words standing.
  record_undo(UNDO_CMND, 1, 0);
  type("aaa bbb ccc ddd eee ");
  EXPECT_EQ(text(), (Lines{"x", "aaa", "bbb", "ccc", "ddd", "eee "}));
  EXPECT_EQ(run(undo), TRUE);
  EXPECT_EQ(text(), (Lines{"x", ""}));
}

TEST_F(FillTest, WrapWordScrollsTheWindowBackToColumn0) {
  load({"aaa bbb"}, 0, 7);
  // Dot ends at offset 3 of the new line, left of column 5, so the window would not show it
  // without scrolling back. Clearing redisplay first makes sure the flag found later was set by
  // wrap_word.
  current_window->first_column = 5;
  current_window->redisplay = 0;
  EXPECT_EQ(run(wrap_word), TRUE);
  EXPECT_EQ(current_window->first_column, 0);
  EXPECT_TRUE(current_window->redisplay & WF_HARD);
}

TEST_F(FillTest, TypingInWrapModeWrapsAtTheFillColumn) {
  init_default_bindings();
  load({""});
  main_buffer->modes |= MD_WRAP;
  fillcol = 10;
  wrap_hook = {0, BIND_COMMAND, wrap_word, nullptr};
  record_undo(UNDO_CMND, 1, 0);
  // Wrapping happens when a blank is typed with dot past the column, not when a letter passes it.
  // "cccc dd ee" is exactly 10 wide and takes its blank without a wrap; the blank after the f's
  // then sends that word down. The final "g" reaches 14 and stays, as no blank follows it yet.
  type("aaaa bbbb cccc dd ee ffffffffffff g");
  EXPECT_EQ(text(), (Lines{"aaaa bbbb", "cccc dd ee", "ffffffffffff g"}));
  EXPECT_EQ(dot_index(), 2);
  EXPECT_EQ(dot_offset(), 14);
  // A line break typed past the fill column wraps first.
  type(" hhh iii jj");
  // The line holds "g hhh iii jj" by now, 12 wide, so newline first moves "jj" down and then
  // breaks the line after it, which leaves the empty last line.
  EXPECT_EQ(run(newline), TRUE);
  EXPECT_EQ(text(), (Lines{"aaaa bbbb", "cccc dd ee", "ffffffffffff", "g hhh iii", "jj", ""}));
  // Outside WRAP mode nothing wraps.
  main_buffer->modes &= ~MD_WRAP;
  type("kkkkk lllll mmmmm");
  EXPECT_EQ(text().back(), "kkkkk lllll mmmmm");
}

// ---- kill-paragraph -------------------------------------------------------------

struct KillCase {
  const char* what;
  Lines lines;
  int line, offset;
  Lines after;
  // The kill's text with line ends as "\r"; two at the end mean that the blank line after the
  // paragraph went with it.
  std::string killed;
};

class KillParagraphTest : public FillTest, public ::testing::WithParamInterface<KillCase> {};

TEST_P(KillParagraphTest, YankGivesTheTextBack) {
  const KillCase& c = GetParam();
  load_lines(c.lines, c.line, c.offset);
  EXPECT_EQ(run(kill_paragraph), TRUE);
  EXPECT_EQ(text(), c.after);
  EXPECT_EQ(kill_text(), c.killed);
  EXPECT_EQ(run(yank), TRUE);
  // Yank inserts at dot, so this also checks that the kill left dot exactly where the text was
  // taken out.
  EXPECT_EQ(text(), c.lines);
}

// Wherever dot is in the paragraph, all of it goes, with at most one blank line after it. An
// indented line starts a new paragraph, so "  c" stays and "a\rb\r" has no second "\r". At the end
// of the buffer "b" has no line end to kill, so an empty line remains in its place.
INSTANTIATE_TEST_SUITE_P(
    Cases, KillParagraphTest,
    ::testing::Values(
        KillCase{"with the blank line after it", {"a a", "b", "", "c"}, 0, 1, {"c"}, "a a\rb\r\r"},
        KillCase{"before an indented line", {"a", "b", "  c"}, 1, 0, {"  c"}, "a\rb\r"},
        KillCase{"only one blank line goes", {"a", "", "", "c"}, 0, 0, {"", "c"}, "a\r\r"},
        KillCase{"at the end of the buffer", {"x", "", "a", "b"}, 2, 0, {"x", "", ""}, "a\rb"},
        KillCase{"before an empty last line", {"a", "b", ""}, 0, 0, {""}, "a\rb\r"},
        KillCase{"from a blank line before it", {"x", "", "a b", "", "y"}, 1, 0, {"x", "", "y"}, "a b\r\r"},
        KillCase{"from indentation", {"  a", "b", "", "c"}, 0, 1, {"c"}, "  a\rb\r\r"}),
    [](const ::testing::TestParamInfo<KillCase>& info) {
      std::string name;
      for (char ch : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

TEST_F(FillTest, KillParagraphCountsMakeKillsOfTheirOwn) {
  load({"a", "", "b", "", "c"});
  EXPECT_EQ(run(kill_paragraph, TRUE, 2), TRUE);
  EXPECT_EQ(text(), Lines{"c"});
  // Each paragraph is a kill of its own, so the newest one holds only "b" and its blank line, and
  // the ring has to be turned by one to reach "a".
  EXPECT_EQ(kill_text(), "b\r\r");
  EXPECT_EQ(run(cycle_ring, TRUE, 1), TRUE);
  EXPECT_EQ(kill_text(), "a\r\r");

  // After a kill the paragraphs join that kill.
  clear_text();
  kill_reset();
  load({"x", "a", "", "b", "", "c"});
  // These two kills leave "x\r" in the kill and dot at the start of "a". Since kill_paragraph runs
  // directly after them, its two paragraphs are appended to that same kill.
  EXPECT_EQ(run(kill_to_end_of_line), TRUE);  // "x"
  EXPECT_EQ(run(kill_to_end_of_line), TRUE);  // its line end
  EXPECT_EQ(run(kill_paragraph, TRUE, 2), TRUE);
  EXPECT_EQ(text(), Lines{"c"});
  EXPECT_EQ(kill_text(), "x\ra\r\rb\r\r");
}

TEST_F(FillTest, KillParagraphEndsWhenNothingIsLeft) {
  load({"a", "", "b"});
  // The huge count must stop as soon as no paragraph is left and still report success, as counts
  // of zero and below do.
  EXPECT_EQ(run(kill_paragraph, TRUE, INT_MAX), TRUE);
  EXPECT_EQ(text(), Lines{""});
  EXPECT_EQ(run(kill_paragraph, TRUE, 0), TRUE);
  EXPECT_EQ(run(kill_paragraph, TRUE, -3), TRUE);
  main_buffer->modes |= MD_VIEW;
  EXPECT_EQ(run(kill_paragraph), FALSE);
  EXPECT_EQ(last_message, "[Key illegal in VIEW mode]");
}

// The kill spans three lines, the blank one included, and one undo must bring them all back in
// front of "d".
TEST_F(FillTest, KillParagraphUndoesInOneStep) {
  const Lines before = {"a b", "c", "", "d"};
  load_lines(before);
  EXPECT_EQ(run_step(kill_paragraph), TRUE);
  EXPECT_EQ(text(), Lines{"d"});
  EXPECT_EQ(run(undo), TRUE);
  EXPECT_EQ(text(), before);
}

}  // namespace
