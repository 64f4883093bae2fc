// Character and line commands: columns, buffer position, transpose, quoting,
// line breaks, deletion and killing.
#include "commands/edit.h"

#include <climits>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "core/input.h"
#include "core/keys.h"
#include "text/kill.h"

namespace {

using EditTest = CommandFixture;
using Lines = std::vector<std::string>;

TEST_F(EditTest, ColumnWidths) {
  struct Case {
    std::string text;
    int tab;
    int high;
    int column;  // column of the last byte
  };
  const std::vector<Case> cases = {
      {"a\tb", 8, FALSE, 8},
      {"a\tb", 0, FALSE, 3},       // the tab shown as ^I
      {"a\tb", 3, FALSE, 3},
      {"\x01" "b", 8, FALSE, 2},   // ^A
      {"\x7f" "b", 8, FALSE, 2},
      {"\xe9" "b", 8, TRUE, 3},    // ^! and i
      {"\x81" "b", 8, TRUE, 4},    // ^! and ^A
      {"\xe9" "b", 8, FALSE, 1},
  };
  for (const Case& c : cases) {
    hardtab = c.tab;
    disphigh = c.high;
    const int32_t last = static_cast<int32_t>(c.text.size()) - 1;
    load({c.text}, 0, last);
    EXPECT_EQ(column_of(current_window->dot_line, last), c.column) << c.text;
    EXPECT_EQ(dot_column(false), c.column) << c.text;
    clear_text();
  }
}

TEST_F(EditTest, DotColumnOfFirstNonBlank) {
  load({"\t  x = 1"}, 0, 7);
  EXPECT_EQ(dot_column(true), 10);
  put_dot(0, 2);  // only blanks before dot: dot's own column
  EXPECT_EQ(dot_column(true), 9);
}

TEST_F(EditTest, MoveToColumn) {
  load({"a\tbc"}, 0, 0);
  EXPECT_EQ(move_to_column(4), TRUE);  // inside the tab: its end
  EXPECT_EQ(dot_offset(), 2);
  EXPECT_EQ(move_to_column(9), TRUE);
  EXPECT_EQ(dot_offset(), 3);
  EXPECT_EQ(move_to_column(20), FALSE);
  EXPECT_EQ(dot_offset(), 4);
}

TEST_F(EditTest, LineNumbers) {
  load({"a", "b", "c"});
  EXPECT_EQ(line_number(main_buffer, nth_line(main_buffer, 0)), 1);
  EXPECT_EQ(line_number(main_buffer, nth_line(main_buffer, 2)), 3);
  EXPECT_EQ(line_number(main_buffer, main_buffer->header), 4);
}

TEST_F(EditTest, BufferPositionInAnEmptyBuffer) {
  EXPECT_EQ(run(buffer_position), TRUE);
  EXPECT_EQ(last_message, "Line 1/1 Col 0/0 Char 0/0 (0%) char = 0xD");
}

TEST_F(EditTest, BufferPositionCountsLinesColumnsAndCharacters) {
  load({"ab", "c\td", "e"}, 1, 2);
  EXPECT_EQ(run(buffer_position), TRUE);
  // 3 characters on line 1 (line end included), 2 before dot on line 2.
  EXPECT_EQ(last_message, "Line 2/4 Col 8/9 Char 5/9 (55%) char = 0x64");
  current_window->dot_line = main_buffer->header;
  current_window->dot_offset = 0;
  EXPECT_EQ(run(buffer_position), TRUE);
  EXPECT_EQ(last_message, "Line 4/4 Col 0/0 Char 9/9 (100%) char = 0xD");
}

// A byte of 0x80 and above is reported as its unsigned value, never as a
// negative signed byte.
TEST_F(EditTest, BufferPositionShowsAHighByteUnsigned) {
  load({"\xe9"}, 0, 0);
  EXPECT_EQ(run(buffer_position), TRUE);
  EXPECT_EQ(last_message, "Line 1/2 Col 0/1 Char 0/2 (0%) char = 0xE9");
}

TEST_F(EditTest, TransposeCharacters) {
  struct Case {
    std::string text;
    int offset;
    int status;
    std::string result;
  };
  const std::vector<Case> cases = {
      {"abc", 1, TRUE, "bac"},  // the one before dot with the one under it
      {"abc", 3, TRUE, "acb"},  // at the end: the two before dot
      {"abc", 0, FALSE, "abc"},
      {"a", 1, FALSE, "a"},     // one character: nothing to swap
      {"", 0, FALSE, ""},       // empty line: nothing before the line is read
  };
  for (const Case& c : cases) {
    load({c.text}, 0, c.offset);
    EXPECT_EQ(run(transpose_characters), c.status) << c.text << " at " << c.offset;
    EXPECT_EQ(text(), Lines{c.result}) << c.text << " at " << c.offset;
    EXPECT_EQ(dot_offset(), c.offset);
    clear_text();
  }
}

TEST_F(EditTest, TransposeAtTheEndOfTheBufferFails) {
  load({"ab"});
  current_window->dot_line = main_buffer->header;
  EXPECT_EQ(run(transpose_characters), FALSE);
  EXPECT_EQ(text(), Lines{"ab"});
}

TEST_F(EditTest, QuoteCharacterInsertsTheControlCharacterNTimes) {
  load({"ab"}, 0, 1);
  push_back_key(0x09);
  EXPECT_EQ(run(quote_character, TRUE, 3), TRUE);
  EXPECT_EQ(text(), Lines{"a\t\t\tb"});
  push_back_key('x');
  EXPECT_EQ(run(quote_character, TRUE, 0), TRUE);
  push_back_key('x');
  EXPECT_EQ(run(quote_character, TRUE, -1), FALSE);
  EXPECT_EQ(text(), Lines{"a\t\t\tb"});
}

TEST_F(EditTest, QuoteCharacterInsertsAFunctionKeyByName) {
  load({""}, 0, 0);
  push_back_key(SPEC | 'P');
  EXPECT_EQ(run(quote_character, TRUE, 2), TRUE);
  EXPECT_EQ(text(), Lines{key_name(SPEC | 'P') + key_name(SPEC | 'P')});
}

TEST_F(EditTest, HandleTabSetsSoftTabsAndFillsToTheNextStop) {
  load({"abcdef"}, 0, 6);
  EXPECT_EQ(run(handle_tab, TRUE, 4), TRUE);
  EXPECT_EQ(softtab, 4);
  EXPECT_EQ(run(handle_tab), TRUE);  // column 6: two spaces to column 8
  EXPECT_EQ(text(), Lines{"abcdef  "});
  EXPECT_EQ(run(handle_tab, TRUE, 0), TRUE);
  EXPECT_EQ(softtab, 0);
  EXPECT_EQ(run(handle_tab), TRUE);
  EXPECT_EQ(text(), Lines{"abcdef  \t"});
  EXPECT_EQ(run(handle_tab, TRUE, -1), FALSE);
}

TEST_F(EditTest, OpenLineKeepsDotInFront) {
  load({"abc"}, 0, 1);
  EXPECT_EQ(run(open_line, TRUE, 2), TRUE);
  EXPECT_EQ(text(), (Lines{"a", "", "bc"}));
  EXPECT_EQ(dot_index(), 0);
  EXPECT_EQ(dot_offset(), 1);
  EXPECT_EQ(run(open_line, TRUE, -1), FALSE);
}

TEST_F(EditTest, NewlineBreaksNTimes) {
  load({"abcd"}, 0, 2);
  EXPECT_EQ(run(newline, TRUE, 2), TRUE);
  EXPECT_EQ(text(), (Lines{"ab", "", "cd"}));
  EXPECT_EQ(dot_index(), 2);
  EXPECT_EQ(run(newline, TRUE, -1), FALSE);
}

int wrap_calls = 0;
int count_wrap(int, int) {
  ++wrap_calls;
  return TRUE;
}

TEST_F(EditTest, NewlinePastTheFillColumnRunsTheWrapHook) {
  const KeyBinding saved = wrap_hook;
  wrap_hook = KeyBinding{0, BIND_COMMAND, count_wrap, nullptr};
  wrap_calls = 0;
  fillcol = 3;
  main_buffer->modes |= MD_WRAP;
  load({"abcdef"}, 0, 3);  // at the fill column: no wrap
  EXPECT_EQ(run(newline), TRUE);
  EXPECT_EQ(wrap_calls, 0);
  load({"ghijk"}, 2, 4);
  EXPECT_EQ(run(newline), TRUE);  // column 4 is beyond the fill column
  EXPECT_EQ(wrap_calls, 1);
  EXPECT_EQ(text(), (Lines{"abc", "def", "ghij", "k"}));
  wrap_hook = saved;
}

TEST_F(EditTest, NewlineAndIndentCopiesTheIndentation) {
  load({"\t  foo"}, 0, 6);
  EXPECT_EQ(run(newline_and_indent), TRUE);
  EXPECT_EQ(text(), (Lines{"\t  foo", "\t  "}));
  EXPECT_EQ(dot_offset(), 3);
}

TEST_F(EditTest, NewlineAndIndentWithoutTabStopsUsesSpaces) {
  hardtab = 0;
  load({"  \tx"}, 0, 4);  // a tab ends the indentation
  EXPECT_EQ(run(newline_and_indent, TRUE, 2), TRUE);
  EXPECT_EQ(text(), (Lines{"  \tx", "  ", "  "}));
}

class CModeTest : public CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    main_buffer->modes |= MD_CMODE;
  }
};

TEST_F(CModeTest, NewlineAfterAnOpeningBraceIndentsOneMoreLevel) {
  load({"\tif (x) {"}, 0, 9);
  EXPECT_EQ(run(newline), TRUE);
  EXPECT_EQ(text(), (Lines{"\tif (x) {", "\t\t"}));
}

TEST_F(CModeTest, NewlineAfterABraceWithSoftTabs) {
  softtab = 4;
  load({"\tif (x) {  "}, 0, 11);  // trailing blanks go first
  EXPECT_EQ(run(newline), TRUE);
  EXPECT_EQ(text(), (Lines{"\tif (x) {", "\t    "}));
}

TEST_F(CModeTest, NewlineInTheMiddleOfALineAddsNoIndentation) {
  load({"\tfoo bar"}, 0, 5);
  EXPECT_EQ(run(newline), TRUE);
  EXPECT_EQ(text(), (Lines{"\tfoo", "bar"}));
}

TEST_F(CModeTest, NewlineTakesIndentationFromTheNearestNonEmptyLine) {
  load({"    x;", "", ""}, 2, 0);
  EXPECT_EQ(run(newline), TRUE);
  EXPECT_EQ(text(), (Lines{"    x;", "", "", "    "}));
}

TEST_F(CModeTest, ClosingBraceReindentsToTheMatchingOpenBrace) {
  load({"  if (x) {", "\t\tfoo();", "\t\t"}, 2, 2);
  EXPECT_EQ(c_close_brace(1, '}'), TRUE);
  EXPECT_EQ(text(), (Lines{"  if (x) {", "\t\tfoo();", "  }"}));
}

TEST_F(CModeTest, ClosingBraceSkipsNestedPairsAndIndentsWithTabs) {
  hardtab = 4;
  load({"        {", "\t\tif (a) {", "\t\t}", "", "x"}, 3, 0);
  EXPECT_EQ(c_close_brace(1, '}'), TRUE);
  EXPECT_EQ(text(), (Lines{"        {", "\t\tif (a) {", "\t\t}", "\t\t}", "x"}));
}

TEST_F(CModeTest, ClosingBraceMatchingAtTheStartOfALine) {
  // The match is at offset 0: its own line gives the indentation, not the
  // line above it.
  load({"    x", "{", "        a", "        "}, 3, 8);
  EXPECT_EQ(c_close_brace(1, '}'), TRUE);
  EXPECT_EQ(text(), (Lines{"    x", "{", "        a", "}"}));
}

TEST_F(CModeTest, ClosingBraceWithoutMatchOrAfterTextJustInserts) {
  load({"  a", "    "}, 1, 4);
  EXPECT_EQ(c_close_brace(1, ')'), TRUE);
  EXPECT_EQ(text(), (Lines{"  a", "    )"}));
  EXPECT_EQ(c_close_brace(2, ']'), TRUE);  // text before dot now
  EXPECT_EQ(text(), (Lines{"  a", "    )]]"}));
  put_dot(0, 0);
  EXPECT_EQ(c_close_brace(1, 'x'), FALSE);
}

TEST_F(CModeTest, PoundGoesToTheFirstColumn) {
  load({"\t  "}, 0, 3);
  EXPECT_EQ(c_pound(), TRUE);
  EXPECT_EQ(text(), Lines{"#"});
  load({"a "}, 1, 2);
  EXPECT_EQ(c_pound(), TRUE);
  EXPECT_EQ(text(), (Lines{"#", "a #"}));
}

TEST_F(EditTest, GotoMatchingFence) {
  load({"a (b [c] (d)", "e) f"}, 0, 2);
  EXPECT_EQ(run(goto_matching_fence), TRUE);
  EXPECT_EQ(dot_index(), 1);
  EXPECT_EQ(dot_offset(), 1);
  EXPECT_EQ(run(goto_matching_fence), TRUE);
  EXPECT_EQ(dot_index(), 0);
  EXPECT_EQ(dot_offset(), 2);
  put_dot(0, 5);
  EXPECT_EQ(run(goto_matching_fence), TRUE);
  EXPECT_EQ(dot_offset(), 7);
}

TEST_F(EditTest, GotoMatchingFenceFailsWithoutAMatch) {
  load({"(a (b)", "c"}, 0, 0);
  EXPECT_EQ(run(goto_matching_fence), FALSE);
  EXPECT_EQ(dot_offset(), 0);
  put_dot(1, 0);  // not on a fence
  EXPECT_EQ(run(goto_matching_fence), FALSE);
  clear_text();
  load({"x)"}, 0, 1);
  EXPECT_EQ(run(goto_matching_fence), FALSE);
  EXPECT_EQ(dot_offset(), 1);
}

TEST_F(EditTest, FlashFenceLeavesDotWhereItWas) {
  term.pause_count = 3;
  load({"(a", "  [b]", "c)"}, 2, 2);
  EXPECT_EQ(flash_fence(')'), TRUE);
  EXPECT_EQ(dot_index(), 2);
  EXPECT_EQ(dot_offset(), 2);
  put_dot(1, 5);
  EXPECT_EQ(flash_fence('}'), TRUE);  // no match anywhere
  EXPECT_EQ(dot_index(), 1);
  EXPECT_EQ(dot_offset(), 5);
}

TEST_F(EditTest, DeleteBlankLines) {
  struct Case {
    Lines before;
    int line;
    Lines after;
  };
  const std::vector<Case> cases = {
      {{"a", "", "", "b"}, 1, {"a", "b"}},
      {{"a", "", "", "b"}, 2, {"a", "b"}},
      {{"a", "", "", "b"}, 0, {"a", "b"}},  // on the line above the blanks
      {{"a", "b"}, 0, {"a", "b"}},
      {{"", "", "a"}, 1, {"", "a"}},        // blank up to the start: one stays
      {{"a", "", ""}, 3, {"a"}},            // from the end of the buffer
  };
  for (const Case& c : cases) {
    for (const std::string& l : c.before) add_lines(main_buffer, {l});
    put_dot(c.line, 0);
    EXPECT_EQ(run(delete_blank_lines), TRUE);
    EXPECT_EQ(text(), c.after) << "dot on line " << c.line;
    clear_text();
  }
}

TEST_F(EditTest, DeleteNextAndPreviousCharacter) {
  load({"abcdef"}, 0, 3);
  EXPECT_EQ(run(delete_next_character), TRUE);
  EXPECT_EQ(text(), Lines{"abcef"});
  EXPECT_EQ(run(delete_previous_character, TRUE, -2), TRUE);  // forward 2
  EXPECT_EQ(text(), Lines{"abc"});
  EXPECT_EQ(run(delete_next_character), FALSE);  // end of the buffer
}

TEST_F(EditTest, DeletePreviousCharacterKillsInBufferOrder) {
  load({"xabc"}, 0, 4);
  EXPECT_EQ(run(delete_previous_character, TRUE, 3), TRUE);
  EXPECT_EQ(text(), Lines{"x"});
  EXPECT_EQ(kill_text(), "abc");
  EXPECT_TRUE(last_command_flags & CF_KILL);
}

TEST_F(EditTest, KillToEndOfLineTwiceKillsTextThenLineEndIntoOneBuffer) {
  load({"abc", "def"}, 0, 0);
  EXPECT_EQ(run(kill_to_end_of_line), TRUE);
  EXPECT_EQ(text(), (Lines{"", "def"}));
  EXPECT_EQ(run(kill_to_end_of_line), TRUE);
  EXPECT_EQ(text(), Lines{"def"});
  EXPECT_EQ(kill_text(), "abc\r");
  // Another command in between: the next kill starts a new buffer.
  EXPECT_EQ(run(forward_character), TRUE);
  EXPECT_EQ(run(kill_to_end_of_line), TRUE);
  EXPECT_EQ(kill_text(), "ef");
}

TEST_F(EditTest, KillToEndOfLineWithArguments) {
  load({"one", "two", "three", "four"}, 1, 1);
  EXPECT_EQ(run(kill_to_end_of_line, TRUE, 0), TRUE);  // the text before dot
  EXPECT_EQ(kill_text(), "t");
  last_command_flags = 0;
  EXPECT_EQ(run(kill_to_end_of_line, TRUE, 2), TRUE);
  EXPECT_EQ(kill_text(), "wo\rthree\r");
  EXPECT_EQ(text(), (Lines{"one", "four"}));
  last_command_flags = 0;
  put_dot(1, 2);
  EXPECT_EQ(run(kill_to_end_of_line, TRUE, -1), TRUE);
  EXPECT_EQ(kill_text(), "one\rfo");
  EXPECT_EQ(text(), Lines{"ur"});
}

// Whole lines through the last one go with it; from inside the last line,
// its rest goes and the line stays (its line end is implicit).
TEST_F(EditTest, KillThroughTheLastLine) {
  load({"one", "two"}, 1, 1);
  EXPECT_EQ(run(kill_to_end_of_line, TRUE, 1), TRUE);
  EXPECT_EQ(kill_text(), "wo");
  EXPECT_EQ(text(), (Lines{"one", "t"}));
  last_command_flags = 0;
  put_dot(0, 0);
  EXPECT_EQ(run(kill_to_end_of_line, TRUE, 2), TRUE);
  EXPECT_EQ(kill_text(), "one\rt\r");
  EXPECT_EQ(text(), Lines{});
}

TEST_F(EditTest, KillBeyondTheBufferKillsNothing) {
  load({"one", "two"}, 0, 0);
  EXPECT_EQ(run(kill_to_end_of_line), TRUE);  // "one" in the kill ring
  last_command_flags = 0;
  put_dot(1, 1);
  EXPECT_EQ(run(kill_to_end_of_line, TRUE, 2), FALSE);
  EXPECT_EQ(run(kill_to_end_of_line, TRUE, -3), FALSE);
  EXPECT_EQ(run(kill_to_end_of_line, TRUE, INT_MIN), FALSE);
  EXPECT_EQ(text(), (Lines{"", "two"}));
  // The failed kill still started a kill buffer, an empty one; the last good
  // kill is one step back in the ring.
  EXPECT_EQ(kill_text(), "");
  EXPECT_EQ(cycle_ring(TRUE, 1), TRUE);
  EXPECT_EQ(kill_text(), "one");
}

// A kill with nothing to take still starts a new, empty kill buffer after a
// command that was not a kill: yank then inserts nothing. The kill before it
// stays in the ring.
TEST_F(EditTest, KillWithNothingToTakeStartsAnEmptyKillBuffer) {
  struct Case {
    CommandHandler command;
    int line, offset;  // line 2 is the end of the buffer
    int f, n;
    int status;
  };
  const std::vector<Case> cases = {
      // The end of the last line: its line end is implicit.
      {kill_to_end_of_line, 1, 3, FALSE, 1, FALSE},
      {kill_to_end_of_line, 2, 0, FALSE, 1, FALSE},  // the end of the buffer
      {kill_to_end_of_line, 1, 0, TRUE, 0, TRUE},    // no text before offset 0
      {delete_next_character, 1, 1, TRUE, 0, TRUE},
      {delete_previous_character, 1, 1, TRUE, 0, TRUE},
      {delete_next_character, 1, 3, TRUE, 2, FALSE},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    load({"one", "two"}, 0, 0);
    EXPECT_EQ(run(kill_to_end_of_line), TRUE);  // "one" in the kill ring
    last_command_flags = 0;
    put_dot(c.line, c.offset);
    EXPECT_EQ(run(c.command, c.f, c.n), c.status) << "case " << i;
    EXPECT_EQ(kill_text(), "") << "case " << i;
    EXPECT_TRUE(last_command_flags & CF_KILL) << "case " << i;
    EXPECT_EQ(text(), (Lines{"", "two"})) << "case " << i;
    EXPECT_EQ(run(yank), TRUE);
    EXPECT_EQ(text(), (Lines{"", "two"})) << "case " << i;
    EXPECT_EQ(cycle_ring(TRUE, 1), TRUE);
    EXPECT_EQ(kill_text(), "one") << "case " << i;
    clear_text();
  }
}

// Right after a kill, a kill with nothing to take adds nothing to the kill
// buffer the first one filled.
TEST_F(EditTest, KillWithNothingToTakeAfterAKillKeepsItsBuffer) {
  load({"one", "two"}, 0, 0);
  EXPECT_EQ(run(kill_to_end_of_line), TRUE);  // "one" killed
  put_dot(1, 3);
  EXPECT_EQ(run(kill_to_end_of_line), FALSE);  // the last line's end
  EXPECT_EQ(kill_text(), "one");
  EXPECT_EQ(run(delete_next_character, TRUE, 0), TRUE);
  EXPECT_EQ(kill_text(), "one");
}

TEST_F(EditTest, ChangingCommandsRefuseInViewMode) {
  const std::vector<CommandHandler> commands = {
      transpose_characters, open_line, newline, delete_blank_lines, newline_and_indent,
      delete_next_character, delete_previous_character, kill_to_end_of_line, quote_character,
  };
  load({"ab", "", "", "\tc"}, 0, 1);
  main_buffer->modes |= MD_VIEW;
  for (CommandHandler command : commands) {
    last_message.clear();
    EXPECT_EQ(run(command, TRUE, 1), FALSE);
    EXPECT_EQ(last_message, "[Key illegal in VIEW mode]");
  }
  EXPECT_EQ(c_newline(), FALSE);
  EXPECT_EQ(c_close_brace(1, '}'), FALSE);
  EXPECT_EQ(c_pound(), FALSE);
  EXPECT_EQ(detab_lines(4), FALSE);
  EXPECT_EQ(entab_lines(4), FALSE);
  EXPECT_EQ(trim_lines(INT_MAX), FALSE);
  EXPECT_EQ(text(), (Lines{"ab", "", "", "\tc"}));
  EXPECT_EQ(main_buffer->buffer_flags & BF_CHANGED, 0u);
}

TEST_F(EditTest, InsertStringWithNegativeCountInsertsItTwice) {
  load({"[]"}, 0, 1);
  type_keys("ab\x1b");  // ended by $sterm
  EXPECT_EQ(run(insert_string, TRUE, -2), TRUE);
  EXPECT_EQ(text(), Lines{"[abab]"});
}

TEST_F(EditTest, InsertStringTakesAQuotedLineEnd) {
  load({"xy"}, 0, 1);
  type_keys("a\x11\rb\x1b");  // CTRL-Q CTRL-M puts a line end into the reply
  EXPECT_EQ(run(insert_string), TRUE);
  EXPECT_EQ(text(), (Lines{"xa", "by"}));
}

TEST_F(EditTest, InsertStringAbortedChangesNothing) {
  load({"xy"}, 0, 1);
  type_keys("ab\x07");
  EXPECT_EQ(run(insert_string), ABORT);
  EXPECT_EQ(text(), Lines{"xy"});
}

TEST_F(EditTest, OverwriteString) {
  load({"wxyz"}, 0, 1);
  type_keys("12\x1b");
  EXPECT_EQ(run(overwrite_string), TRUE);
  EXPECT_EQ(text(), Lines{"w12z"});
}

TEST_F(EditTest, OverwriteOverATabGoesByItsDisplayColumn) {
  // The second tab starts at column 14 and covers 14 and 15: typing at its
  // first column goes in front of it. Its byte offset (7) would say "last
  // column" and wrongly replace it.
  load({"\tabcdef\tZ"}, 0, 7);
  type_keys("x\x1b");
  EXPECT_EQ(run(overwrite_string), TRUE);
  EXPECT_EQ(text(), Lines{"\tabcdefx\tZ"});
  // At the tab's last column it is replaced.
  load({"abcdefg\tZ"}, 1, 7);
  type_keys("y\x1b");
  EXPECT_EQ(run(overwrite_string), TRUE);
  EXPECT_EQ(lines_of(main_buffer)[1], "abcdefgyZ");
}

TEST_F(EditTest, WriteMessageShowsTheReply) {
  type_keys("hello there\r");
  EXPECT_EQ(run(write_message), TRUE);
  EXPECT_EQ(last_message, "hello there");
  type_keys("\r");
  EXPECT_EQ(run(write_message), FALSE);
}

TEST_F(EditTest, ClearMessageLine) {
  message_forced("something");
  EXPECT_EQ(run(clear_message_line), TRUE);
  EXPECT_EQ(last_message, "");
}

}  // namespace
