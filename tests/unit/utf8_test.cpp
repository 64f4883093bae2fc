// UTF-8 text: sequences, characters with their marks, widths and columns,
// motion and editing by characters, letter case, typed characters, and the
// same text in byte mode.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_fixture.h"
#include "commands/edit.h"
#include "commands/region.h"
#include "commands/abbrev.h"
#include "commands/fill.h"
#include "commands/undo_commands.h"
#include "commands/words.h"
#include "core/edit_loop.h"
#include "core/input.h"
#include "core/keys.h"
#include "core/prompt.h"
#include "display/display.h"
#include "display/message.h"
#include "macro/values.h"
#include "script_keys.h"
#include "text/characters.h"
#include "text/columns.h"
#include "text/undo.h"

namespace {

using Lines = std::vector<std::string>;

// One line holding every kind of character, in this order (offset, column):
//   "a" (0, 0), e acute (1, 1), the euro sign (3, 2), a grinning face, wide
//   (6, 3), "e" and a combining acute (10, 5), "x" and two combining marks
//   (13, 6), a tab (18, 7), a combining acute after the tab, alone (19, 8),
//   the invalid bytes FF (21, 9) and C3 (22, 13), "(" (23, 17), a CJK
//   character, wide (24, 18); the line ends at (27, 20).
const std::string MIXED =
    "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"
    "e\xcc\x81x\xcc\x81\xcc\x82\t\xcc\x81\xff\xc3("
    "\xe6\x97\xa5";
const std::vector<int> MIXED_STARTS = {0, 1, 3, 6, 10, 13, 18, 19, 21, 22, 23, 24, 27};
const std::vector<int> MIXED_COLUMNS = {0, 1, 2, 3, 5, 6, 7, 8, 9, 13, 17, 18, 20};

class Utf8Test : public CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    ASSERT_TRUE(set_utf8_mode(true)) << "no UTF-8 locale on this machine";
    init_default_bindings();
  }
  void TearDown() override {
    init_default_bindings();
    CommandFixture::TearDown();
  }
  ScriptedKeys keys_;
};

TEST(Utf8Sequences, ValidAndInvalidForms) {
  struct Case {
    std::string bytes;
    int length;
  };
  const std::vector<Case> cases = {
      {"a", 1},
      {"\xc3\xa9", 2},
      {"\xe2\x82\xac", 3},
      {"\xf0\x9f\x98\x80", 4},
      {"\xf4\x8f\xbf\xbf", 4},      // U+10FFFF
      {"\xc3", 0},                  // cut
      {"\xe2\x82", 0},              // cut
      {"\xa9", 0},                  // a stray continuation byte
      {"\xc0\xaf", 0},              // overlong "/"
      {"\xc1\xbf", 0},              // overlong
      {"\xe0\x80\xaf", 0},          // overlong
      {"\xf0\x80\x80\xaf", 0},      // overlong
      {"\xed\xa0\x80", 0},          // a surrogate
      {"\xf4\x90\x80\x80", 0},      // above U+10FFFF
      {"\xf5\x80\x80\x80", 0},
      {"\xff", 0},
      {"\xc3(", 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_sequence_length(c.bytes), c.length) << testing::PrintToString(c.bytes);
  EXPECT_EQ(utf8_code_point("\xc3\xa9"), U'\u00e9');
  EXPECT_EQ(utf8_code_point("\xf0\x9f\x98\x80"), U'\U0001F600');
  for (char32_t code : {U'a', U'\u00e9', U'\u20ac', U'\U0001F600', U'\U0010FFFF'}) {
    std::string bytes = utf8_encode(code);
    EXPECT_EQ(utf8_sequence_length(bytes), static_cast<int>(bytes.size()));
    EXPECT_EQ(utf8_code_point(bytes), code);
  }
}

TEST_F(Utf8Test, CharactersOfAMixedLineForwardAndBack) {
  std::vector<int> forward = {0};
  for (int32_t i = 0; i < static_cast<int32_t>(MIXED.size());) forward.push_back(i += char_length(MIXED, i));
  EXPECT_EQ(forward, MIXED_STARTS);
  std::vector<int> backward = {static_cast<int>(MIXED.size())};
  for (int32_t i = static_cast<int32_t>(MIXED.size()); i > 0;) backward.insert(backward.begin(), i = char_start_before(MIXED, i));
  EXPECT_EQ(backward, MIXED_STARTS);
}

TEST_F(Utf8Test, ColumnsOfAMixedLine) {
  load({MIXED});
  for (std::size_t k = 0; k < MIXED_STARTS.size(); ++k)
    EXPECT_EQ(column_of(current_window->dot_line, MIXED_STARTS[k]), MIXED_COLUMNS[k]) << "offset " << MIXED_STARTS[k];
  // An offset inside a character has that character's column.
  EXPECT_EQ(column_of(current_window->dot_line, 2), 1);
  EXPECT_EQ(column_of(current_window->dot_line, 8), 3);
  EXPECT_EQ(column_of(current_window->dot_line, 11), 5);
}

TEST_F(Utf8Test, ACharacterTheTerminalCannotShowIsItsCodePoint) {
  // A C1 control (U+0085) and a code point no table knows (U+0378) show as
  // "<U+0085>" and "<U+0378>", eight columns each.
  load({"a\xc2\x85" "b\xcd\xb8" "c"});
  EXPECT_EQ(column_of(current_window->dot_line, 3), 9);
  EXPECT_EQ(column_of(current_window->dot_line, 6), 18);
  EXPECT_EQ(escape_text("\xc2\x85"), "<U+0085>");
  EXPECT_EQ(escape_text("\xcd\xb8"), "<U+0378>");
  EXPECT_EQ(escape_text("\xe9"), "<E9>");
}

TEST_F(Utf8Test, ByteModeCountsEveryByte) {
  ASSERT_TRUE(set_utf8_mode(false));
  load({MIXED});
  for (int32_t i = 0; i < static_cast<int32_t>(MIXED.size()); ++i) EXPECT_EQ(char_length(MIXED, i), 1);
  // One column a byte (no byte here is a control character); the tab at
  // offset 18 reaches column 24.
  EXPECT_EQ(column_of(current_window->dot_line, 18), 18);
  EXPECT_EQ(column_of(current_window->dot_line, 19), 24);
  EXPECT_EQ(run(forward_character, TRUE, 3), TRUE);
  EXPECT_EQ(dot_offset(), 3);
}

TEST_F(Utf8Test, GoalColumnLandsOnTheCharacterThatCoversIt) {
  struct Case {
    int goal;
    int offset;
  };
  // Columns 3 and 4 are the wide face; 8 the lone mark; 9 to 12 "<FF>".
  const std::vector<Case> cases = {{0, 0}, {2, 3}, {3, 6}, {4, 6}, {5, 10}, {8, 19}, {10, 21}, {13, 22}, {19, 24}, {40, 27}};
  load({MIXED});
  for (const Case& c : cases) EXPECT_EQ(offset_for_goal(current_window->dot_line, c.goal), c.offset) << "goal " << c.goal;
}

TEST_F(Utf8Test, VerticalMotionKeepsTheDisplayColumn) {
  // From after the wide face (column 5) down onto a line of two-byte
  // letters and a line of wide characters, and back.
  load({"ab\xf0\x9f\x98\x80xyz", "\xce\xb1\xce\xb2\xce\xb3\xce\xb4\xce\xb5\xce\xb6", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"}, 0, 6);
  EXPECT_EQ(dot_column(false), 4);
  run(forward_character);
  EXPECT_EQ(dot_column(false), 5);
  run(next_line);
  EXPECT_EQ(dot_offset(), 10);  // the sixth Greek letter
  EXPECT_EQ(dot_column(false), 5);
  run(next_line);
  EXPECT_EQ(dot_offset(), 6);  // the wide character covering columns 4 and 5
  run(previous_line);
  run(previous_line);
  EXPECT_EQ(dot_offset(), 7);
}

TEST_F(Utf8Test, CharacterMotionStepsOverWholeCharacters) {
  load({MIXED, "z"});
  for (std::size_t k = 1; k < MIXED_STARTS.size(); ++k) {
    EXPECT_EQ(run(forward_character), TRUE);
    EXPECT_EQ(dot_offset(), MIXED_STARTS[k]);
  }
  EXPECT_EQ(run(forward_character), TRUE);  // the line end
  EXPECT_EQ(dot_index(), 1);
  EXPECT_EQ(run(backward_character, TRUE, 2), TRUE);
  EXPECT_EQ(dot_index(), 0);
  EXPECT_EQ(dot_offset(), 24);
  EXPECT_EQ(run(backward_character, TRUE, 5), TRUE);
  EXPECT_EQ(dot_offset(), 18);
  EXPECT_EQ(run(backward_character, TRUE, 100), FALSE);
  EXPECT_EQ(dot_offset(), 0);
}

TEST_F(Utf8Test, DeletionTakesWholeCharacters) {
  struct Case {
    std::string text;
    int offset;
    CommandHandler command;
    int n;
    Lines result;
    int status;
  };
  const std::vector<Case> cases = {
      // Backward from after "e" and its combining acute: both go.
      {"ne\xcc\x81" "e", 4, delete_previous_character, 1, {"ne"}, TRUE},
      // Forward from the "e": the mark goes with it.
      {"ne\xcc\x81" "e", 1, delete_next_character, 1, {"ne"}, TRUE},
      {"\xe6\x97\xa5\xe6\x9c\xac!", 0, delete_next_character, 2, {"!"}, TRUE},
      {"a\xe2\x82\xac", 4, delete_previous_character, 1, {"a"}, TRUE},
      {"\xff\xc3(", 0, delete_next_character, 2, {"("}, TRUE},
      // More characters than there are: what there is goes (the emptied
      // last line too), as in byte mode; backward nothing goes.
      {"\xc3\xa9\xc3\xa9", 0, delete_next_character, 5, {}, FALSE},
      {"\xc3\xa9\xc3\xa9", 4, delete_previous_character, 5, {"\xc3\xa9\xc3\xa9"}, FALSE},
  };
  for (const Case& c : cases) {
    clear_text();
    load({c.text}, 0, c.offset);
    EXPECT_EQ(run(c.command, TRUE, c.n), c.status) << testing::PrintToString(c.text);
    EXPECT_EQ(text(), c.result) << testing::PrintToString(c.text);
  }
}

TEST_F(Utf8Test, DeletionIsUndoneByteForByte) {
  load({MIXED});
  run(forward_character, TRUE, 3);
  record_undo(UNDO_CMND, 1, 0);
  EXPECT_EQ(run(delete_next_character, TRUE, 6), TRUE);
  EXPECT_EQ(text(), Lines{MIXED.substr(0, 6) + MIXED.substr(22)});
  run(undo);
  EXPECT_EQ(text(), Lines{MIXED});
}

TEST_F(Utf8Test, TransposeSwapsWholeCharacters) {
  struct Case {
    std::string text;
    int offset;
    std::string result;
    int dot;  // on the character that was before dot, or at the line's end
  };
  const std::vector<Case> cases = {
      {"a\xc3\xa9", 3, "\xc3\xa9" "a", 3},                                 // at the end: the two before
      {"\xe6\x97\xa5x\xe2\x82\xac", 3, "x\xe6\x97\xa5\xe2\x82\xac", 1},    // before dot and under it
      {"e\xcc\x81z", 3, "ze\xcc\x81", 1},                                   // the mark stays with its e
      {"ab", 1, "ba", 1},
  };
  for (const Case& c : cases) {
    clear_text();
    load({c.text}, 0, c.offset);
    EXPECT_EQ(run(transpose_characters), TRUE);
    EXPECT_EQ(text(), Lines{c.result}) << testing::PrintToString(c.text);
    EXPECT_EQ(dot_offset(), c.dot) << testing::PrintToString(c.text);
  }
}

TEST_F(Utf8Test, CaseChangesLettersOfTheSameLengthOnly) {
  struct Case {
    std::string lower;
    std::string upper;  // empty: unchanged
  };
  const std::vector<Case> cases = {
      {"\xc3\xa9", "\xc3\x89"},            // e acute
      {"\xcf\x89", "\xce\xa9"},            // omega
      {"\xd1\x8f", "\xd0\xaf"},            // ya
      {"\xc3\x9f", ""},                    // sharp s has no upper case of its own
      {"\xc4\xb1", ""},                    // dotless i: its upper case is the one-byte I
      {"\xe2\x82\xac", ""},                // the euro sign is no letter
      {"\xe6\x97\xa5", ""},                // nor is a CJK ideograph a cased letter
      {"\xf0\x9f\x98\x80", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(changed_case(c.lower, true), c.upper) << testing::PrintToString(c.lower);
  EXPECT_EQ(changed_case("\xc3\x89", false), "\xc3\xa9");
  EXPECT_EQ(changed_case("\xe2\x84\xaa", false), "");  // the Kelvin sign's lower case is one byte
  // The case tables apply to ASCII only.
  EXPECT_FALSE(is_letter(0xe9));
  EXPECT_EQ(to_upper(0xe9), 0xe9);
  EXPECT_EQ(to_upper('q'), 'Q');
}

TEST_F(Utf8Test, CaseRegionChangesLettersAndNothingElse) {
  const std::string text = "caf\xc3\xa9 \xe2\x82\xac na\xc3\xafve stra\xc3\x9f" "e \xff";
  const std::string upper = "CAF\xc3\x89 \xe2\x82\xac NA\xc3\x8fVE STRA\xc3\x9f" "E \xff";
  load({text}, 0, 0);
  run(set_mark);
  run(end_of_line);
  EXPECT_EQ(run(case_region_upper), TRUE);
  EXPECT_EQ(this->text(), Lines{upper});
  EXPECT_EQ(run(case_region_lower), TRUE);
  EXPECT_EQ(this->text(), Lines{text});
}

TEST_F(Utf8Test, CaseRegionLeavesACharacterTheRegionCuts) {
  // The region ends inside the e acute: it stays as it is.
  load({"a\xc3\xa9"}, 0, 0);
  run(set_mark);
  current_window->dot_offset = 2;
  EXPECT_EQ(run(case_region_upper), TRUE);
  EXPECT_EQ(text(), Lines{"A\xc3\xa9"});
}

TEST_F(Utf8Test, CaseRegionInByteModeFollowsTheCaseTables) {
  // Byte mode knows only the Latin-1 tables: the euro sign's first byte
  // counts as a lower-case letter there.
  ASSERT_TRUE(set_utf8_mode(false));
  load({"\xe2\x82\xac"}, 0, 0);
  run(set_mark);
  run(end_of_line);
  run(case_region_upper);
  EXPECT_EQ(text(), Lines{"\xc2\x82\xac"});
}

TEST_F(Utf8Test, TheBufferListLinesFileNamesUpByColumns) {
  Buffer* b = find_buffer("\xe6\x97\xa5\xe6\x9c\xac", true, 0);
  ASSERT_NE(b, nullptr);
  b->file_name = "x.txt";
  main_buffer->file_name = "y.txt";
  ASSERT_EQ(build_buffer_list(false), TRUE);
  std::vector<std::string> lines = lines_of(find_buffer("[Buffers]", false, 0));
  // Both file names start in column 41: the two ideographs take four
  // columns in six bytes.
  int found = 0;
  for (const std::string& l : lines) {
    if (l.find("x.txt") != std::string::npos) {
      EXPECT_EQ(text_columns(l.substr(0, l.find("x.txt"))), 41) << l;
      ++found;
    }
    if (l.find("y.txt") != std::string::npos) {
      EXPECT_EQ(text_columns(l.substr(0, l.find("y.txt"))), 41) << l;
      ++found;
    }
  }
  EXPECT_EQ(found, 2);
}

TEST_F(Utf8Test, UpperAndLowerOfATextKeepItValid) {
  std::string text = "caf\xc3\xa9 \xe2\x82\xac stra\xc3\x9f" "e \xff";
  EXPECT_EQ(make_upper(text), "CAF\xc3\x89 \xe2\x82\xac STRA\xc3\x9f" "E \xff");
  EXPECT_EQ(make_lower(text), "caf\xc3\xa9 \xe2\x82\xac stra\xc3\x9f" "e \xff");
}

TEST_F(Utf8Test, BufferPositionShowsTheCodePoint) {
  struct Case {
    int offset;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {0, "char = 0x61"},
      {1, "char = U+00E9"},
      {6, "char = U+1F600"},
      {10, "char = 0x65"},  // the "e" of e and its mark
      {11, "char = U+0301"},
      {21, "char = 0xFF"},
      {27, "char = 0xD"},
  };
  load({MIXED});
  for (const Case& c : cases) {
    current_window->dot_offset = c.offset;
    run(buffer_position);
    EXPECT_TRUE(last_message.ends_with(c.shown)) << last_message;
  }
  // Columns are display columns.
  current_window->dot_offset = 10;
  run(buffer_position);
  EXPECT_EQ(last_message, "Line 1/2 Col 5/20 Char 10/28 (35%) char = 0x65");
}

TEST_F(Utf8Test, TypedCharacterGoesInWholeWithItsCount) {
  load({"ab"}, 0, 1);
  keys_.add(0xa9);
  EXPECT_EQ(execute_key(0xc3, TRUE, 3), TRUE);
  EXPECT_EQ(text(), Lines{"a\xc3\xa9\xc3\xa9\xc3\xa9" "b"});
  EXPECT_EQ(dot_offset(), 7);
  // A key that does not continue the character comes next, on its own.
  keys_.add('z');
  EXPECT_EQ(execute_key(0xe2, FALSE, 1), TRUE);
  EXPECT_EQ(read_key(), 'z');
  EXPECT_EQ(text(), Lines{"a\xc3\xa9\xc3\xa9\xc3\xa9\xe2" "b"});
}

TEST_F(Utf8Test, OverwriteReplacesWholeCharacters) {
  load({"\xe6\x97\xa5\xe6\x9c\xac" "ab"}, 0, 0);
  current_buffer->modes |= MD_OVER;
  keys_.add({0xa9, 0xa9});
  EXPECT_EQ(execute_key(0xc3, TRUE, 1), TRUE);
  EXPECT_EQ(execute_key('x', TRUE, 1), TRUE);
  EXPECT_EQ(execute_key(0xc3, TRUE, 1), TRUE);
  EXPECT_EQ(text(), Lines{"\xc3\xa9x\xc3\xa9" "b"});
  // overwrite-string replaces as many characters as it brings.
  current_window->dot_offset = 0;
  EXPECT_EQ(overwrite_text("\xe2\x82\xac\xe2\x82\xac"), TRUE);
  EXPECT_EQ(text(), Lines{"\xe2\x82\xac\xe2\x82\xac\xc3\xa9" "b"});
}

TEST_F(Utf8Test, QuotedCharacterGoesInWhole) {
  load({""}, 0, 0);
  keys_.add({0xce, 0xa9});
  EXPECT_EQ(run(quote_character, TRUE, 2), TRUE);
  EXPECT_EQ(text(), Lines{"\xce\xa9\xce\xa9"});
}

TEST_F(Utf8Test, DetabCountsDisplayColumns) {
  // The tab after a two-byte letter and a wide character starts at column 3.
  load({"\xc3\xa9\xe6\x97\xa5\tx"}, 0, 0);
  EXPECT_EQ(run(detab_region, TRUE, 1), TRUE);
  EXPECT_EQ(text(), Lines{"\xc3\xa9\xe6\x97\xa5     x"});
}

}  // namespace

// ---- the display -----------------------------------------------------------------

namespace {

std::string image(int row) {
  VirtualRow* v = virtual_row(row);
  return v ? row_image(*v, term.cols) : std::string();
}

std::string spaces(std::size_t n) { return std::string(n, ' '); }

// A 24 x 80 display with its images, a silent scripted terminal and UTF-8
// mode.
class Utf8DisplayTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    ASSERT_TRUE(set_utf8_mode(true)) << "no UTF-8 locale on this machine";
    can_reverse = 1;
    can_erase_eol = 1;
    resize_display(24, 80);
    window_list = screen_list->first_window;
  }
  Window* show(std::initializer_list<std::string_view> lines, int offset = 0) {
    add_lines(main_buffer, lines);
    Window* w = current_window;
    w->top_line = w->dot_line = nth_line(main_buffer, 0);
    w->dot_offset = offset;
    w->redisplay = WF_HARD | WF_MODE;
    return w;
  }
  ScriptedKeys keys_;
};

}  // namespace

TEST_F(Utf8DisplayTest, EveryKindOfCharacterAsTheTerminalShowsIt) {
  Window* w = show({MIXED});
  for (std::size_t k = 0; k < MIXED_STARTS.size(); ++k) {
    w->dot_offset = MIXED_STARTS[k];
    w->redisplay |= WF_MOVE;
    update_display(true);
    EXPECT_EQ(cursor_col, MIXED_COLUMNS[k]) << "offset " << MIXED_STARTS[k];
  }
  // The marks ride on their characters, the lone one on a blank; the tab
  // fills column 7; the invalid bytes show their escape forms.
  EXPECT_EQ(image(0), "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80" "e\xcc\x81x\xcc\x81\xcc\x82  \xcc\x81<FF><C3>(\xe6\x97\xa5" +
                          spaces(60));
}

TEST_F(Utf8DisplayTest, UnprintableCodePointsShowTheirNumbers) {
  // A C1 control and an unassigned code point beyond the first plane.
  show({"a\xc2\x85" "b\xf3\xa0\x82\x80" "c"});
  update_display(true);
  EXPECT_EQ(image(0).substr(0, 20), "a<U+0085>b<U+E0080>c");
}

TEST_F(Utf8DisplayTest, AWideCharacterNeverStraddlesTheRightEdge) {
  const std::string wide = "\xe6\x97\xa5";
  struct Case {
    std::string line;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {std::string(78, 'x') + wide, std::string(78, 'x') + wide},              // fits exactly
      {std::string(79, 'x') + wide, std::string(79, 'x') + "$"},               // would straddle
      {std::string(78, 'x') + wide + "y", std::string(78, 'x') + " $"},        // cut after it
      {std::string(77, 'x') + "\xc3\xa9" + wide, std::string(77, 'x') + "\xc3\xa9" + wide},
  };
  hscroll = FALSE;
  for (const Case& c : cases) {
    free_all_buffers_and_screens();
    EditorFixture::SetUp();
    window_list = screen_list->first_window;
    show({c.line});
    update_display(true);
    EXPECT_EQ(image(0), c.shown) << c.line;
  }
}

TEST_F(Utf8DisplayTest, AWideCharacterCutByTheLeftEdgeShowsAPlaceholder) {
  // Scrolled by one column: the first ideograph has only its second half on
  // the screen.
  Window* w = show({"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\tz"}, 3);
  w->first_column = 1;
  hscroll = FALSE;
  update_display(true);
  EXPECT_EQ(cursor_col, 1);
  EXPECT_EQ(image(0), "<\xe6\x9c\xac\xe8\xaa\x9e  z" + spaces(72));
  EXPECT_NE(image(22).find("[<1]"), std::string::npos);
}

TEST_F(Utf8DisplayTest, ScrollingSidewaysFollowsDisplayColumns) {
  // 41 wide characters are 82 columns. The cursor on the last one (column
  // 80) scrolls the window by $hjump = 3 columns: the first character is
  // wholly off the screen, the second has only its second half on it.
  std::string line;
  for (int i = 0; i < 41; ++i) line += "\xe6\x97\xa5";
  hjump = 3;
  Window* w = show({line}, 40 * 3);
  update_display(true);
  EXPECT_EQ(w->first_column, 3);
  EXPECT_EQ(cursor_col, 77);
  EXPECT_EQ(image(0), "<" + line.substr(0, 39 * 3) + " ");
  EXPECT_NE(image(22).find("[<3]"), std::string::npos);
  // Back at the start the window scrolls back. The line goes on past the
  // last column: "$" there, and the character it halves goes whole.
  w->dot_offset = 0;
  w->redisplay |= WF_MOVE;
  update_display(true);
  EXPECT_EQ(w->first_column, 0);
  EXPECT_EQ(image(0), line.substr(0, 39 * 3) + " $");
}

TEST_F(Utf8DisplayTest, TheTerminalReceivesWholeCharactersOnce) {
  show({"na\xc3\xafve \xe6\x97\xa5!"});
  update_display(true);
  std::string sent = ScriptedKeys::output();
  EXPECT_NE(sent.find("na\xc3\xafve \xe6\x97\xa5!"), std::string::npos);
  // Changing the ideograph into another one sends it, and not the row again.
  ScriptedKeys::output().clear();
  current_window->dot_offset = 6;
  replace_char(0xe6);
  current_window->dot_offset = 7;
  replace_char(0x9c);
  current_window->dot_offset = 8;
  replace_char(0xac);
  mark_buffer_changed(WF_EDIT);
  update_display(true);
  sent = ScriptedKeys::output();
  EXPECT_NE(sent.find("\xe6\x9c\xac"), std::string::npos);
  EXPECT_EQ(sent.find("na"), std::string::npos);
}

TEST_F(Utf8DisplayTest, ModeLineShowsANameByCharactersAndCutsIt) {
  show({"x"});
  ASSERT_EQ(rename_current_buffer("caf\xc3\xa9-\xe6\x97\xa5"), TRUE);
  // The file name's first ideograph would take the last column and one
  // beyond: "$" stands there instead.
  current_buffer->file_name = std::string(34, 'd') + "/\xe6\x97\xa5\xe6\x9c\xac";
  EXPECT_EQ(mode_line_text(current_window),
            "==== Tarnwright 4.04 () == caf\xc3\xa9-\xe6\x97\xa5 == File: " + std::string(34, 'd') + "/$");
  // One column less: it fits, and the next one makes the cut.
  current_buffer->file_name = std::string(33, 'd') + "/\xe6\x97\xa5\xe6\x9c\xac";
  EXPECT_EQ(mode_line_text(current_window),
            "==== Tarnwright 4.04 () == caf\xc3\xa9-\xe6\x97\xa5 == File: " + std::string(33, 'd') + "/ $");
}

TEST_F(Utf8DisplayTest, ByteModeShowsHighBytesAsTheyAre) {
  ASSERT_TRUE(set_utf8_mode(false));
  show({"caf\xc3\xa9"});
  update_display(true);
  EXPECT_EQ(image(0), "caf\xc3\xa9" + spaces(75));
}

// ---- the message line and prompts -----------------------------------------------

namespace {

class Utf8MessageTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    ASSERT_TRUE(set_utf8_mode(true)) << "no UTF-8 locale on this machine";
    discmd = disinp = TRUE;
    last_message.clear();
    term_col = 0;
    init_default_bindings();
  }
  void TearDown() override {
    last_message.clear();
    message_present = 0;
    init_default_bindings();
    EditorFixture::TearDown();
  }
  ScriptedKeys keys_;
};

}  // namespace

TEST_F(Utf8MessageTest, MessagesCountColumnsByCharacters) {
  message("[%s] %s", "na\xc3\xafve", "\xe6\x97\xa5\xff");
  EXPECT_EQ(last_message, "[na\xc3\xafve] \xe6\x97\xa5<FF>");
  EXPECT_EQ(term_col, 7 + 1 + 2 + 4);
  EXPECT_NE(ScriptedKeys::output().find("\xe6\x97\xa5<FF>"), std::string::npos);
}

TEST_F(Utf8MessageTest, AMessageIsCutBetweenCharacters) {
  // 39 wide characters end at column 78; the fortieth would reach the last
  // column and is not sent, but is kept.
  std::string text;
  for (int i = 0; i < 40; ++i) text += "\xe6\x97\xa5";
  message("%s", text.c_str());
  std::string sent = ScriptedKeys::output();
  std::size_t count = 0;
  for (std::size_t at = sent.find("\xe6\x97\xa5"); at != std::string::npos; at = sent.find("\xe6\x97\xa5", at + 3)) ++count;
  EXPECT_EQ(count, 39u);
  EXPECT_EQ(last_message, text);
}

TEST_F(Utf8MessageTest, LongNamesAreShortenedBetweenCharacters) {
  std::string name;
  for (int i = 0; i < 60; ++i) name += "\xc3\xa9";
  std::string fitted = fit_to_message_line(name, 20);
  // 80 - 1 - 20 = 59 columns: "..." and 56 letters.
  EXPECT_EQ(fitted, "..." + name.substr(name.size() - 56 * 2));
}

TEST_F(Utf8MessageTest, RepliesHoldWholeCharactersAndLoseThemWhole) {
  struct Case {
    std::vector<int> typed;
    std::string reply;
    int column;  // after the prompt "R: "
  };
  const std::vector<Case> cases = {
      {{'n', 0xc3, 0xaf, 'v', 'e', 13}, "n\xc3\xafve", 4},
      {{0xe6, 0x97, 0xa5, 'x', 8, 8, 'y', 13}, "y", 1},
      // e and a combining acute typed one after the other are one
      // character: one column, and one backspace takes both.
      {{'a', 'e', 0xcc, 0x81, 8, 'b', 13}, "ab", 2},
      {{'e', 0xcc, 0x81, 13}, "e\xcc\x81", 1},
      {{0xff, 'z', 8, 13}, "\xff", 4},
  };
  for (const Case& c : cases) {
    for (int k : c.typed) keys_.add(k);
    std::string reply;
    ASSERT_EQ(read_reply("R: ", reply, 64), TRUE);
    EXPECT_EQ(reply, c.reply);
    // The column counter as the last key was read.
    EXPECT_EQ(keys_.columns_at_read().back(), 3 + c.column) << testing::PrintToString(c.reply);
    keys_.columns_at_read().clear();
  }
}

TEST_F(Utf8MessageTest, AOneKeyAnswerTakesAWholeCharacter) {
  // The answer e acute is no: its second byte must not come after it as a
  // key of its own (it would go into the text).
  keys_.add({0xc3, 0xa9, 'z'});
  EXPECT_EQ(ask_yes_no("Sure"), FALSE);
  EXPECT_EQ(read_key(), 'z');
}

TEST_F(Utf8MessageTest, APasteIntoAReplyGoesInByCharacters) {
  pasted_text = "na\xc3\xafve \xe6\x97\xa5\nnext line";
  keys_.add({PASTE_KEY, 13});
  std::string reply;
  ASSERT_EQ(read_reply("R: ", reply, 64), TRUE);
  EXPECT_EQ(reply, "na\xc3\xafve \xe6\x97\xa5");
  EXPECT_EQ(keys_.columns_at_read().back(), 3 + 8);
  EXPECT_NE(ScriptedKeys::output().find("na\xc3\xafve \xe6\x97\xa5"), std::string::npos);
  // A name takes what fits, never half a character: of 6 bytes, "ab" and
  // the ideograph take 5, and the e acute would not fit whole.
  keys_.columns_at_read().clear();
  pasted_text = "ab\xe6\x97\xa5\xc3\xa9";
  keys_.add({PASTE_KEY, 13});
  std::optional<std::string> name = read_name("N", "", NAME_BUFFER, 6);
  ASSERT_TRUE(name);
  EXPECT_EQ(*name, "ab\xe6\x97\xa5");
}

TEST_F(Utf8MessageTest, NamesTakeUTF8AndCompleteToWholeCharacters) {
  ASSERT_NE(find_buffer("caf\xc3\xa9", true, 0), nullptr);
  ASSERT_NE(find_buffer("caf\xc3\xa8", true, 0), nullptr);
  // "caf" and a blank: the two names share the first byte of their last
  // letters only, so nothing is added.
  keys_.add({'c', 'a', 'f', ' ', 0xc3, 0xa9, 13});
  std::optional<std::string> name = read_name("Use buffer", "", NAME_BUFFER, 128);
  ASSERT_TRUE(name);
  EXPECT_EQ(*name, "caf\xc3\xa9");
}

// ---- words ------------------------------------------------------------------------

namespace {

class Utf8WordTest : public Utf8Test {
 protected:
  void SetUp() override {
    Utf8Test::SetUp();
    set_word_chars("");
  }
  void TearDown() override {
    set_word_chars("");
    abbreviation_list.clear();
    typed_word.clear();
    Utf8Test::TearDown();
  }
};

}  // namespace

TEST_F(Utf8WordTest, MultibyteLettersAndDigitsAreWordCharacters) {
  struct Case {
    std::string character;
    bool word;
  };
  const std::vector<Case> cases = {
      {"a", true},           {"_", true},           {"\xc3\xaf", true},      // i diaeresis
      {"\xd0\x96", true},    {"\xe6\x97\xa5", true},                          // zhe, an ideograph
      {"\xd9\xa3", true},                                                      // an Arabic-Indic digit
      {"e\xcc\x81", true},   {"\xe2\x82\xac", false},                         // the euro sign
      {"\xc2\xab", false},   {"\xf0\x9f\x98\x80", false},                     // a guillemet, an emoji
      {"\xff", false},       {"\xc3", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_word_character(c.character), c.word) << testing::PrintToString(c.character);
}

TEST_F(Utf8WordTest, WordMotionNeverStopsInsideACharacter) {
  // "na", i diaeresis, "ve", a blank, "cafe" with a combining acute, "!".
  load({"na\xc3\xafve cafe\xcc\x81!"}, 0, 0);
  EXPECT_EQ(run(next_word), TRUE);
  EXPECT_EQ(dot_offset(), 7);
  EXPECT_EQ(run(end_of_word), TRUE);
  EXPECT_EQ(dot_offset(), 13);  // after the mark, on the "!"
  EXPECT_EQ(run(backward_character), TRUE);
  EXPECT_EQ(dot_offset(), 10);  // the e with its mark
  EXPECT_EQ(run(previous_word), TRUE);
  EXPECT_EQ(dot_offset(), 7);
  // Back to the first word, where the buffer starts.
  EXPECT_EQ(run(previous_word), FALSE);
  EXPECT_EQ(dot_offset(), 0);
}

TEST_F(Utf8WordTest, WordDeletionTakesWholeCharacters) {
  load({"\xce\xb1\xce\xb2 \xe6\x97\xa5\xe6\x9c\xac  x"}, 0, 0);
  EXPECT_EQ(run(delete_next_word), TRUE);
  EXPECT_EQ(text(), Lines{"\xe6\x97\xa5\xe6\x9c\xac  x"});
  run(end_of_line);
  EXPECT_EQ(run(delete_previous_word), TRUE);
  EXPECT_EQ(text(), Lines{"\xe6\x97\xa5\xe6\x9c\xac  "});
  EXPECT_EQ(run(delete_previous_word), TRUE);
  EXPECT_EQ(text(), Lines{""});
}

TEST_F(Utf8WordTest, CaseWordCommandsChangeMultibyteLetters) {
  load({"stra\xc3\x9f" "e \xc3\xa9t\xc3\xa9 \xd0\xb6\xd0\xb8\xd0\xb7\xd0\xbd\xd1\x8c"}, 0, 0);
  EXPECT_EQ(run(case_word_upper, TRUE, 3), TRUE);
  EXPECT_EQ(text(), Lines{"STRA\xc3\x9f" "E \xc3\x89T\xc3\x89 \xd0\x96\xd0\x98\xd0\x97\xd0\x9d\xd0\xac"});
  run(beginning_of_line);
  EXPECT_EQ(run(case_word_capitalize, TRUE, 3), TRUE);
  EXPECT_EQ(text(), Lines{"Stra\xc3\x9f" "e \xc3\x89t\xc3\xa9 \xd0\x96\xd0\xb8\xd0\xb7\xd0\xbd\xd1\x8c"});
}

TEST_F(Utf8WordTest, CountWordsCountsCharacters) {
  load({"na\xc3\xafve \xe6\x97\xa5\xe6\x9c\xac", "e\xcc\x81t\xc3\xa9 \xe2\x82\xac"}, 0, 0);
  run(set_mark);
  current_window->dot_line = main_buffer->header;
  current_window->dot_offset = 0;
  EXPECT_EQ(run(count_words), TRUE);
  // Words: naive, the two ideographs, ete; the euro sign is none. 8 and 5
  // characters (the e with its mark is one) and two line ends.
  EXPECT_EQ(last_message, "Words 3 Chars 15 Lines 3 Avg chars/word 5.00");
}

TEST_F(Utf8WordTest, WordCharactersMayNameMultibyteCharacters) {
  set_word_chars("\xc3\xa9" "b\xe6\x97\xa5" "a");
  EXPECT_EQ(wchars, "ab\xc3\xa9\xe6\x97\xa5");
  EXPECT_TRUE(is_word_character("\xc3\xa9"));
  EXPECT_TRUE(is_word_character("\xe6\x97\xa5"));
  EXPECT_FALSE(is_word_character("\xc3\xaf"));
  EXPECT_FALSE(is_word_character("c"));
}

TEST_F(Utf8WordTest, FillCountsDisplayColumns) {
  // Groups of three ideographs are six columns each: with $fillcol 13 two
  // of them and the blank between fit on a line, 19 bytes.
  std::string text = "\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5 \xe6\x9c\xac\xe6\x9c\xac\xe6\x9c\xac \xe8\xaa\x9e\xe8\xaa\x9e\xe8\xaa\x9e";
  break_text(text, 13);
  EXPECT_EQ(text, "\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5 \xe6\x9c\xac\xe6\x9c\xac\xe6\x9c\xac\r\xe8\xaa\x9e\xe8\xaa\x9e\xe8\xaa\x9e");
}

TEST_F(Utf8WordTest, AbbreviationsMayHoldMultibyteLetters) {
  load({""});
  main_buffer->modes |= MD_ABBREV;
  ASSERT_EQ(add_abbreviation("\xc3\xa9t\xc3\xa9", "summer"), TRUE);
  keys_.add({0xa9, 0xa9});
  execute_key(0xc3, FALSE, 1);
  execute_key('t', FALSE, 1);
  execute_key(0xc3, FALSE, 1);
  execute_key(' ', FALSE, 1);
  EXPECT_EQ(text(), Lines{"summer "});
}
