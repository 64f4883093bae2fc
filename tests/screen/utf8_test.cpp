// UTF-8 text as a UTF-8 terminal shows it: rows and cursor columns of every
// kind of character, motion by characters and lines, a cut line scrolled
// past a wide character, case changes, deletion before a combining mark,
// typed characters and replies, invalid bytes kept; the same text in the C
// locale, byte by byte.

#include "steps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace screen {
namespace {

// Latin, Greek, Cyrillic, CJK (wide), combining marks, an emoji (wide), a
// tab, a control character and two invalid bytes (FF, and C3 that starts
// no sequence).
const std::string FIXTURE =
    "Latin: caf\xc3\xa9 na\xc3\xafve\n"
    "Greek: \xce\xb1\xce\xb2\xce\xb3 \xce\xb4\xce\xad\xce\xbb\xcf\x84\xce\xb1\n"
    "Cyrillic: \xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82\n"
    "CJK: \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x83\x86\xe3\x82\xad\xe3\x82\xb9\xe3\x83\x88\n"
    "Marks: e\xcc\x81 a\xcc\x88\xcc\x84 x\n"
    "Emoji: \xf0\x9f\x98\x80 ok\n"
    "Tab:\tend\x01" "ctl\n"
    "Bad: \xff and \xc3( end\n";

// The rows as a UTF-8 terminal shows them (marks on their letters, the
// invalid bytes as <FF> and <C3>), and the column of each line's end.
const std::vector<std::string> SHOWN = {
    "Latin: caf\xc3\xa9 na\xc3\xafve",
    "Greek: \xce\xb1\xce\xb2\xce\xb3 \xce\xb4\xce\xad\xce\xbb\xcf\x84\xce\xb1",
    "Cyrillic: \xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82",
    "CJK: \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x83\x86\xe3\x82\xad\xe3\x82\xb9\xe3\x83\x88",
    "Marks: e\xcc\x81 a\xcc\x88\xcc\x84 x",
    "Emoji: \xf0\x9f\x98\x80 ok",
    "Tab:    end^Actl",
    "Bad: <FF> and <C3>( end",
};
const std::vector<int> END_COLUMNS = {17, 16, 16, 19, 12, 12, 16, 23};

Options utf8_file(const std::string& term, const std::string& content) {
  Options o = with_file(term, content);
  o.utf8 = true;
  return o;
}

class Utf8Screen : public EveryTerm {};

TEST_P(Utf8Screen, EveryKindOfCharacterShowsAsTheTerminalDrawsIt) {
  Session s(utf8_file(GetParam(), FIXTURE));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  for (std::size_t r = 0; r < SHOWN.size(); ++r)
    EXPECT_TRUE(s.wait_row_is(static_cast<int>(r), SHOWN[r])) << "row " << r << "\n" << s.dump();
  // Each line's end, in display columns.
  for (std::size_t r = 0; r < END_COLUMNS.size(); ++r) {
    s.keys("^E");
    EXPECT_TRUE(s.wait_cursor({static_cast<int>(r), END_COLUMNS[r]})) << "row " << r << "\n" << s.dump();
    s.keys("^N");
  }
}

TEST_P(Utf8Screen, MotionGoesByWholeCharacters) {
  Session s(utf8_file(GetParam(), FIXTURE));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  ASSERT_TRUE(run_cursor_steps(s, {
                                      // Over the wide CJK characters, two columns each.
                                      {"M-<^N^N^N^U5^F", {3, 5}},
                                      {"^F", {3, 7}},
                                      {"^F", {3, 9}},
                                      {"^B", {3, 7}},
                                      // Line motion keeps the display column: up onto
                                      // two-byte Cyrillic letters, on onto the marks.
                                      {"^F", {3, 9}},
                                      {"^P", {2, 9}},
                                      {"^N", {3, 9}},
                                      {"^N", {4, 9}},
                                      // A letter with its marks is one character.
                                      {"^A^U7^F", {4, 7}},
                                      {"^F", {4, 8}},
                                      {"^F", {4, 9}},
                                      {"^F", {4, 10}},
                                      // The emoji is wide; a column inside it lands on it.
                                      {"^N^A^U7^F", {5, 7}},
                                      {"^F", {5, 9}},
                                      {"^P^N", {5, 9}},
                                      // The invalid bytes are a character each.
                                      {"^N^N^A^U5^F", {7, 5}},
                                      {"^F", {7, 9}},
                                      {"^U5^F", {7, 14}},
                                      {"^F", {7, 18}},
                                      {"^U-2^F", {7, 13}},
                                  }));
}

TEST_P(Utf8Screen, ALongLineIsCutAndScrolledPastAWideCharacter) {
  std::string line;
  for (int i = 0; i < 45; ++i) line += "\xe6\x97\xa5";
  line += "x";
  Session s(utf8_file(GetParam(), line + "\n"));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  // 39 ideographs, then the "$" of the cut line; the 40th, which the "$"
  // would halve, is not drawn.
  std::string first = line.substr(0, 39 * 3) + " $";
  EXPECT_TRUE(s.wait_row_is(0, first)) << s.dump();
  // At the end (column 91) the window scrolls by 13 columns: the 7th
  // ideograph, whose first half is off the screen, shows "<".
  s.keys("^E");
  EXPECT_TRUE(s.wait_cursor({0, 78})) << s.dump();
  EXPECT_TRUE(s.wait_row_is(0, "<" + line.substr(0, 38 * 3) + "x")) << s.dump();
  ModeLine m;
  m.buffer = m.file = "text";
  m.first_column = 13;
  EXPECT_TRUE(s.wait_row_is(MODE_ROW, mode_line(m, 80))) << s.dump();
  s.keys("^A");
  EXPECT_TRUE(s.wait_cursor({0, 0})) << s.dump();
  EXPECT_TRUE(s.wait_row_is(0, first)) << s.dump();
}

TEST_P(Utf8Screen, CaseRegionChangesLettersOnlyAndBack) {
  const std::string text = "caf\xc3\xa9 \xe2\x82\xac na\xc3\xafve stra\xc3\x9f" "e \xff\n";
  const std::string upper = "CAF\xc3\x89 \xe2\x82\xac NA\xc3\x8fVE STRA\xc3\x9f" "E \xff\n";
  Session s(utf8_file(GetParam(), text));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  s.keys("M- ^E^X^U");
  EXPECT_TRUE(s.wait_row_is(0, "CAF\xc3\x89 \xe2\x82\xac NA\xc3\x8fVE STRA\xc3\x9f" "E <FF>")) << s.dump();
  EXPECT_TRUE(saved_as(s, upper));
  s.keys("^X^L");
  EXPECT_TRUE(s.wait_row_is(0, "caf\xc3\xa9 \xe2\x82\xac na\xc3\xafve stra\xc3\x9f" "e <FF>")) << s.dump();
  EXPECT_TRUE(saved_as(s, text));
}

TEST_P(Utf8Screen, DeletingBeforeACombiningMarkTakesTheWholeCharacter) {
  // "ne", a combining acute, "e x": backspace after the accented e takes
  // the e and its mark; ^D on the "a" of "a" and its two marks takes all
  // three.
  Session s(utf8_file(GetParam(), "ne\xcc\x81" "e xa\xcc\x88\xcc\x84z\n"));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  s.keys("^U2^F");
  EXPECT_TRUE(s.wait_cursor({0, 2})) << s.dump();
  s.keys("^H");
  EXPECT_TRUE(s.wait_row_is(0, "ne xa\xcc\x88\xcc\x84z")) << s.dump();
  EXPECT_TRUE(s.wait_cursor({0, 1})) << s.dump();
  s.keys("^U3^F^D");
  EXPECT_TRUE(s.wait_row_is(0, "ne xz")) << s.dump();
  EXPECT_TRUE(saved_as(s, "ne xz\n"));
}

TEST_P(Utf8Screen, WordsAreMadeOfWholeCharacters) {
  Session s(utf8_file(GetParam(), "na\xc3\xafve stra\xc3\x9f" "e \xe6\x97\xa5\xe6\x9c\xac end\n"));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  // Over "naive" with its i diaeresis, "strasse" with its sharp s, and two
  // ideographs (four columns).
  ASSERT_TRUE(run_cursor_steps(s, {{"M-F", {0, 6}}, {"M-F", {0, 13}}, {"M-F", {0, 18}}, {"M-B", {0, 13}},
                                   {"M-B", {0, 6}}}));
  // Upper case: the sharp s has no upper case of its own and stays.
  s.keys("M-U");
  EXPECT_TRUE(s.wait_row_is(0, "na\xc3\xafve STRA\xc3\x9f" "E \xe6\x97\xa5\xe6\x9c\xac end")) << s.dump();
  EXPECT_TRUE(s.wait_cursor({0, 12})) << s.dump();
  // The blank, the two ideographs and the blank after them go.
  s.keys("M-D");
  EXPECT_TRUE(s.wait_row_is(0, "na\xc3\xafve STRA\xc3\x9f" "Eend")) << s.dump();
  s.keys("M-<M-C");
  EXPECT_TRUE(s.wait_row_is(0, "Na\xc3\xafve STRA\xc3\x9f" "Eend")) << s.dump();
  EXPECT_TRUE(saved_as(s, "Na\xc3\xafve STRA\xc3\x9f" "Eend\n"));
}

TEST_P(Utf8Screen, TypedCharactersGoInWholeAndInvalidBytesStay) {
  Session s(utf8_file(GetParam(), "\xff|\xc3(\n"));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  EXPECT_TRUE(s.wait_row_is(0, "<FF>|<C3>(")) << s.dump();
  s.keys("^F");
  EXPECT_TRUE(s.wait_cursor({0, 4})) << s.dump();
  // A letter, a wide character and an emoji; three e acutes by a count;
  // then ^T swaps the e acute before the cursor with the "|" under it.
  s.type("\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80");
  EXPECT_TRUE(s.wait_cursor({0, 9})) << s.dump();
  s.keys("^U3");
  s.type("\xc3\xa9");
  EXPECT_TRUE(s.wait_row_is(0, "<FF>\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80\xc3\xa9\xc3\xa9\xc3\xa9|<C3>(")) << s.dump();
  EXPECT_TRUE(s.wait_cursor({0, 12})) << s.dump();
  s.keys("^T");
  EXPECT_TRUE(s.wait_row_is(0, "<FF>\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80\xc3\xa9\xc3\xa9|\xc3\xa9<C3>(")) << s.dump();
  EXPECT_TRUE(s.wait_cursor({0, 12})) << s.dump();
  EXPECT_TRUE(saved_as(s, "\xff\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80\xc3\xa9\xc3\xa9|\xc3\xa9\xc3(\n"));
}

TEST_P(Utf8Screen, BufferPositionShowsTheCodePoint) {
  Session s(utf8_file(GetParam(), FIXTURE));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  s.keys("^U10^F^X=");
  EXPECT_TRUE(s.wait_message("Line 1/9 Col 10/17 Char 10/160 (6%) char = U+00E9")) << s.dump();
  s.keys("M->^P^U5^F^X=");
  EXPECT_TRUE(s.wait_message("Line 8/9 Col 5/23 Char 147/160 (91%) char = 0xFF")) << s.dump();
}

TEST_P(Utf8Screen, RepliesHoldUTF8AndBackspaceTakesAWholeCharacter) {
  Session s(utf8_file(GetParam(), "x\n"));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  s.keys("^X^W");
  ASSERT_TRUE(s.wait_message("Write file[text]:")) << s.dump();
  // "na", i diaeresis, a wide character rubbed out again, "ve.txt".
  s.type("na\xc3\xaf\xe6\x97\xa5");
  EXPECT_TRUE(s.wait_message("Write file[text]: na\xc3\xaf\xe6\x97\xa5")) << s.dump();
  EXPECT_TRUE(s.wait_cursor({23, 23})) << s.dump();
  s.keys("^H");
  EXPECT_TRUE(s.wait_message("Write file[text]: na\xc3\xaf")) << s.dump();
  EXPECT_TRUE(s.wait_cursor({23, 21})) << s.dump();
  s.type("ve.txt");
  s.keys("^M");
  ASSERT_TRUE(s.wait_message("[Wrote 1 line]")) << s.dump();
  EXPECT_EQ(s.read_file("na\xc3\xafve.txt"), "x\n");
  EXPECT_TRUE(s.wait_row(MODE_ROW, " File: na\xc3\xafve.txt =")) << s.dump();
}

TEST_P(Utf8Screen, TheBufferListLinesNamesUpByColumns) {
  // Two files in a directory whose name has blanks and UTF-8: buffer names
  // of two-byte and wide characters, padded by the columns they take.
  const std::string dir = "d\xc3\xa9j\xc3\xa0 vu/notes \xe6\x97\xa5\xe8\xaa\x8c/";
  const std::string naive = "na\xc3\xafve.txt";
  const std::string cjk = "\xe6\x97\xa5\xe6\x9c\xac.txt";
  Options o = on_term(GetParam());
  o.utf8 = true;
  o.files = {{dir + naive, "ab\n"}, {dir + cjk, "xyz\n"}};
  o.args = {dir + naive, dir + cjk};
  Session s(o);
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  ASSERT_TRUE(s.wait_row(MODE_ROW, " " + naive + " ")) << s.dump();
  s.keys("^X^B");
  // Flags, modes, the size in 7 columns, the name in 15, the file from
  // column 41 (byte counts would put it at 42 and 45).
  EXPECT_TRUE(s.wait_row_is(3, "@    ...........       3 " + naive + "       " + dir + naive)) << s.dump();
  EXPECT_TRUE(s.wait_row_is(4, "     ...........       0 " + cjk + "        " + dir + cjk)) << s.dump();
}

TEST_P(Utf8Screen, PromptsAndQuestionsPlaceTheCursorByColumns) {
  // The default in a prompt and the name in a question hold wide and
  // two-byte characters: the cursor stands after them by their columns.
  const std::string name = "\xe6\x97\xa5\xe6\x9c\xac na\xc3\xafve.txt";  // 14 columns, 17 bytes
  Session s(utf8_file(GetParam(), "old\n"));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  s.keys("^X^W");
  ASSERT_TRUE(s.wait_message("Write file[text]:")) << s.dump();
  s.keys(typed_name(name));
  s.keys("^M");
  ASSERT_TRUE(s.wait_message("[Wrote 1 line]")) << s.dump();
  s.keys("^X^W");
  ASSERT_TRUE(s.wait_message("Write file[" + name + "]:")) << s.dump();
  EXPECT_TRUE(s.wait_cursor({23, 11 + 14 + 3})) << s.dump();
  s.keys("^G");
  ASSERT_TRUE(s.wait_message("[Aborted]")) << s.dump();
  // Another program replaces the file: saving asks first.
  write_file(s.dir() + "/other", "their text\n");
  ASSERT_EQ(std::rename((s.dir() + "/other").c_str(), (s.dir() + "/" + name).c_str()), 0);
  s.type("x");
  s.keys("^X^S");
  const std::string question = name + " changed on disk since it was read; save anyway [y/n]?";
  ASSERT_TRUE(s.wait_message(question)) << s.dump();
  EXPECT_TRUE(s.wait_cursor({23, 14 + static_cast<int>(question.size() - name.size()) + 1})) << s.dump();
  s.type("n");
  ASSERT_TRUE(s.wait_message("[Aborted]")) << s.dump();
  EXPECT_EQ(s.read_file(name), "their text\n");
}

TEST_P(Utf8Screen, AShiftedLineShowsTheCursorByColumns) {
  // Without sideways scrolling the dot's line alone is shifted, "$" in its
  // first column; the cursor goes by the columns of the wide characters
  // and the invalid bytes before it.
  std::string line = "\xff";
  for (int i = 0; i < 50; ++i) line += "\xe6\x97\xa5";
  line += "e\xcc\x81nd";
  Session s(utf8_file(GetParam(), line + "\nshort\n"));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  ASSERT_TRUE(run_named(s, "set"));
  ASSERT_TRUE(s.wait_message("Variable to set: ")) << s.dump();
  s.type("$hscroll\r");
  ASSERT_TRUE(s.wait_message("Value: ")) << s.dump();
  s.type("FALSE\r");
  // The end, at column 4 + 100 + 3 = 107.
  s.keys("^E");
  ASSERT_TRUE(s.wait_for([&] { return s.row(0)[0] == '$'; })) << s.dump();
  const Cursor end = s.cursor();
  EXPECT_EQ(end.row, 0) << s.dump();
  // What stands left of the cursor is the end of the line: the accented e
  // and "nd" right before it.
  const std::string shown = s.row_trimmed(0);
  EXPECT_TRUE(shown.ends_with("\xe6\x97\xa5" "e\xcc\x81nd")) << s.dump();
  // Columns from the "$" to the cursor: one for the "$", the rest the
  // characters shown after it, each ideograph two.
  std::size_t ideographs = 0;
  for (std::size_t at = shown.find("\xe6\x97\xa5"); at != std::string::npos; at = shown.find("\xe6\x97\xa5", at + 3))
    ++ideographs;
  const int before_ideographs = shown.substr(1, 1) == "\xe6" ? 0 : 1;  // a blank where one is cut
  EXPECT_EQ(end.col, 1 + before_ideographs + 2 * static_cast<int>(ideographs) + 3) << s.dump();
  // Back over the e and its mark, the wide characters, then to the start:
  // the row is drawn from its first column again.
  ASSERT_TRUE(run_cursor_steps(s, {{"^B^B^B", {0, end.col - 3}}, {"^B", {0, end.col - 5}}}));
  s.keys("^A");
  EXPECT_TRUE(s.wait_cursor({0, 0})) << s.dump();
  EXPECT_TRUE(s.wait_row(0, "<FF>\xe6\x97\xa5")) << s.dump();
  s.keys("^F");
  EXPECT_TRUE(s.wait_cursor({0, 4})) << s.dump();
}

TEST_P(Utf8Screen, CaseOfWordsAndTextsKeepsEveryCharacterWhole) {
  // e acute and y diaeresis have upper cases of their own length (the
  // second's is outside Latin-1); the dotless i's is the one-byte I and it
  // stays; the euro sign and the invalid byte are no letters.
  Session s(utf8_file(GetParam(), "\xc3\xa9mile \xc3\xbf" "es \xc4\xb1x \xe2\x82\xac\xff\n"));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  s.keys("^U3M-C");
  EXPECT_TRUE(s.wait_row_is(0, "\xc3\x89mile \xc5\xb8" "es \xc4\xb1x \xe2\x82\xac<FF>")) << s.dump();
  s.keys("M-<^U3M-U");
  EXPECT_TRUE(s.wait_row_is(0, "\xc3\x89MILE \xc5\xb8" "ES \xc4\xb1X \xe2\x82\xac<FF>")) << s.dump();
  s.keys("M-<^U3M-L");
  EXPECT_TRUE(s.wait_row_is(0, "\xc3\xa9mile \xc3\xbf" "es \xc4\xb1x \xe2\x82\xac<FF>")) << s.dump();
  // &upper and &lower of the macro language, inserted at the end.
  s.keys("M-<^E M-^X");
  s.type("insert-string &upper \"\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xce\xb1\xce\xb2\"\r");
  s.keys(" M-^X");
  s.type("insert-string &lower \"\xc3\x89T\xc3\x89 \xd0\x96\"\r");
  EXPECT_TRUE(s.wait_row_is(0, "\xc3\xa9mile \xc3\xbf" "es \xc4\xb1x \xe2\x82\xac<FF> \xc3\x89T\xc3\x89 \xe2\x82\xac \xce\x91\xce\x92 \xc3\xa9t\xc3\xa9 \xd0\xb6")) << s.dump();
  EXPECT_TRUE(saved_as(s, "\xc3\xa9mile \xc3\xbf" "es \xc4\xb1x \xe2\x82\xac\xff \xc3\x89T\xc3\x89 \xe2\x82\xac \xce\x91\xce\x92 \xc3\xa9t\xc3\xa9 \xd0\xb6\n"));
}

TEST_P(Utf8Screen, QuotingOverwritingAndTabsGoByCharacters) {
  Session s(utf8_file(GetParam(), "\xe6\x97\xa5\xe6\x9c\xac" "ab\n\xe6\x97\xa5\tx\n"));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  // The tab after a wide character reaches the tab stop at column 8.
  EXPECT_TRUE(s.wait_row_is(1, "\xe6\x97\xa5      x")) << s.dump();
  ASSERT_TRUE(run_cursor_steps(s, {{"^N^F", {1, 2}}, {"^F", {1, 8}}, {"^P", {0, 6}}, {"M-<", {0, 0}}}));
  // A quoted omega goes in whole.
  s.keys("^Q");
  s.type("\xce\xa9");
  EXPECT_TRUE(s.wait_row_is(0, "\xce\xa9\xe6\x97\xa5\xe6\x9c\xac" "ab")) << s.dump();
  EXPECT_TRUE(s.wait_cursor({0, 1})) << s.dump();
  // In OVER mode a typed character takes the place of one character,
  // however many bytes and columns either has.
  s.keys("^XM");
  ASSERT_TRUE(s.wait_message("Mode to add: ")) << s.dump();
  s.type("over\r");
  ASSERT_TRUE(s.wait_row(MODE_ROW, "(OVER)")) << s.dump();
  s.type("\xc3\xa9");
  EXPECT_TRUE(s.wait_row_is(0, "\xce\xa9\xc3\xa9\xe6\x9c\xac" "ab")) << s.dump();
  EXPECT_TRUE(s.wait_cursor({0, 2})) << s.dump();
  s.type("x");
  EXPECT_TRUE(s.wait_row_is(0, "\xce\xa9\xc3\xa9x" "ab")) << s.dump();
  EXPECT_TRUE(s.wait_cursor({0, 3})) << s.dump();
  EXPECT_TRUE(saved_as(s, "\xce\xa9\xc3\xa9x" "ab\n\xe6\x97\xa5\tx\n"));
}

TEST_P(Utf8Screen, AModeLineCutsALongNameBetweenCharacters) {
  // The mode line's text before the buffer name takes 27 columns; a
  // name of ideographs fills it to column 79 and "$" follows. One ASCII
  // letter more before them, and the last whole ideograph ends at column
  // 79, where the "$" takes its place: never half of one.
  ModeLine m;
  m.buffer = "B";
  const std::string shown = mode_line(m, 80);
  const std::string before = shown.substr(0, shown.find(" B ") + 1);
  ASSERT_EQ(before.size(), 27u);
  std::string ideographs;
  for (int i = 0; i < 40; ++i) ideographs += "\xe6\x97\xa5";
  struct Case {
    std::string name;
    std::string row;
  };
  const std::vector<Case> cases = {
      {ideographs, before + ideographs.substr(0, 26 * 3) + "$"},
      {"a" + ideographs, before + "a" + ideographs.substr(0, 25 * 3) + " $"},
  };
  for (const Case& c : cases) {
    Options o = utf8_file(GetParam(), "x\n");
    o.files = {{"my notes/" + c.name, "x\n"}};
    o.args = {"my notes/" + c.name};
    Session s(o);
    ASSERT_TRUE(wait_for_editor(s)) << s.dump();
    ASSERT_TRUE(s.wait_message("[Read 1 line]")) << s.dump();
    EXPECT_TRUE(s.wait_row_is(MODE_ROW, c.row)) << s.dump();
  }
}

TEST_P(Utf8Screen, ALineScrolledSidewaysPastInvalidBytesKeepsTheCursorByColumns) {
  // 25 invalid bytes (100 columns), an e with its mark, an ideograph with
  // a mark on it and "x": the end is at column 104.
  std::string line;
  for (int i = 0; i < 25; ++i) line += "\xff";
  line += "e\xcc\x81\xe6\x97\xa5\xcc\x81x";
  Session s(utf8_file(GetParam(), line + "\n"));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  // Scrolled by 26 columns: the seventh escape, two columns of it off the
  // screen, shows its last two.
  s.keys("^E");
  std::string shown = "F>";
  for (int i = 0; i < 18; ++i) shown += "<FF>";
  shown += "e\xcc\x81\xe6\x97\xa5\xcc\x81x";
  EXPECT_TRUE(s.wait_row_is(0, shown)) << s.dump();
  ASSERT_TRUE(run_cursor_steps(s, {{"", {0, 78}}, {"^B", {0, 77}}, {"^B", {0, 75}}, {"^B", {0, 74}},
                                   {"^U6^B", {0, 50}}, {"^U6^F", {0, 74}}}));
  ModeLine m;
  m.buffer = m.file = "text";
  m.first_column = 26;
  EXPECT_TRUE(s.wait_row_is(MODE_ROW, mode_line(m, 80))) << s.dump();
}

TEST_P(Utf8Screen, BufferNamesCompleteToWholeCharacters) {
  // Two names that share "x" and the first two bytes of their ideographs
  // (E6 97 A5, E6 97 A9): completion adds no half of one.
  const std::string sun = "x\xe6\x97\xa5";
  const std::string early = "x\xe6\x97\xa9";
  Options o = on_term(GetParam());
  o.utf8 = true;
  o.files = {{sun, "one\n"}, {early, "two\n"}};
  o.args = {sun, early};
  Session s(o);
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  ASSERT_TRUE(s.wait_row(MODE_ROW, " " + sun + " ")) << s.dump();
  s.keys("^XB");
  ASSERT_TRUE(s.wait_message("Use buffer[" + early + "]:")) << s.dump();
  s.type("x\t");
  EXPECT_TRUE(s.wait_message("Use buffer[" + early + "]: x")) << s.dump();
  // The candidates are listed whole.
  EXPECT_TRUE(s.wait_row_is(0, sun)) << s.dump();
  EXPECT_TRUE(s.wait_row_is(1, early)) << s.dump();
  s.type("\xe6\x97\xa9\r");
  EXPECT_TRUE(s.wait_row(MODE_ROW, " " + early + " ")) << s.dump();
  EXPECT_TRUE(s.wait_row_is(0, "two")) << s.dump();
}

TEST_P(Utf8Screen, APromptDrawnAgainAfterAResizeKeepsWholeCharacters) {
  // After the prompt's 18 columns, a reply of 35 e acutes and 10
  // ideographs ends at column 73: it fits 80 columns, not 60. Drawn again
  // on the narrower terminal it is cut between characters.
  Session s(utf8_file(GetParam(), "x\n"));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  s.keys("^X^W");
  ASSERT_TRUE(s.wait_message("Write file[text]:")) << s.dump();
  std::string reply;
  for (int i = 0; i < 35; ++i) reply += "\xc3\xa9";
  for (int i = 0; i < 10; ++i) reply += "\xe6\x97\xa5";
  s.type(reply);
  ASSERT_TRUE(s.wait_message("Write file[text]: " + reply)) << s.dump();
  EXPECT_TRUE(s.wait_cursor({23, 18 + 35 + 20})) << s.dump();
  s.resize(24, 60);
  // 18 + 35 columns, then three ideographs (59 columns): the fourth would
  // reach the last column.
  std::string shown = "Write file[text]: ";
  for (int i = 0; i < 35; ++i) shown += "\xc3\xa9";
  for (int i = 0; i < 3; ++i) shown += "\xe6\x97\xa5";
  EXPECT_TRUE(s.wait_message(shown)) << s.dump();
  s.keys("^G");
  ASSERT_TRUE(s.wait_message("[Aborted]")) << s.dump();
}

TEST_P(Utf8Screen, SearchFoldsWholeLettersAndNeverSplitsACharacter) {
  // Row 0: an e with its mark (one column), "café", a plain e. Row 1: C2 82
  // (the control U+0082, "<U+0082>") and a stray AC, which the euro sign's
  // bytes E2 82 AC would match if E2 folded as a Latin-1 letter, then the
  // euro sign. Row 2: capital Greek letters, a word of them.
  Session s(utf8_file(GetParam(), "e\xcc\x81 caf\xc3\xa9 e\n\xc2\x82\xac \xe2\x82\xac\n\xce\x91\xce\x92\xce\x93 na\xc3\xafve\n"));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  EXPECT_TRUE(s.wait_row_is(1, "<U+0082><AC> \xe2\x82\xac")) << s.dump();
  const std::vector<Step> steps = {
      // Upper case finds lower case, the e acute folded whole.
      {"^SCAF\xc3\x89^[", -1, "", {0, 6}},
      // A plain e is not the e of the e with its mark.
      {"M-<^Se^[", -1, "", {0, 8}},
      {"^Se\xcc\x81^[", -1, "", ANY_CURSOR, "Not found"},
      {"M-<^Se\xcc\x81^[", -1, "", {0, 1}},
      {"^S\xe2\x82\xac^[", -1, "", {1, 14}},
      // In reverse: the e acute (upper case typed) from the end of row 1.
      {"^R\xc3\x89^[", -1, "", {0, 5}},
      // MAGIC: a dot takes the whole e acute; a range of Greek letters in
      // lower case takes the capitals; a word starts at no ï.
      {"^XMmagic^M", -1, "", ANY_CURSOR},
      {"M-<^Scaf.^[", -1, "", {0, 6}},
      {"^S[\xce\xb1-\xcf\x89]+^[", -1, "", {2, 3}},
      {"^S\\<\xc3\xafve^[", -1, "", ANY_CURSOR, "Not found"},
      {"^S\\<na\xc3\xafve\\>^[", -1, "", {2, 9}},
  };
  for (const Step& step : steps) {
    // The keys in editor notation, the UTF-8 text between as it stands.
    std::string keys;
    for (std::size_t i = 0; i < step.keys.size(); ++i) {
      const auto c = static_cast<unsigned char>(step.keys[i]);
      if (c < 0x80) {
        keys += step.keys[i];
        continue;
      }
      if (!keys.empty()) s.keys(keys);
      keys.clear();
      s.type(step.keys.substr(i, 1));
    }
    if (!keys.empty()) s.keys(keys);
    Step check = step;
    check.keys.clear();
    ASSERT_TRUE(run_step(s, check)) << step.keys;
  }
}

TEST_P(Utf8Screen, IncrementalSearchTypesAndTakesBackWholeCharacters) {
  Session s(utf8_file(GetParam(), "cafe caf\xc3\xa9 CAF\xc3\x89\n"));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  s.keys("^XS");
  ASSERT_TRUE(s.wait_message("ISearch: <META>:")) << s.dump();
  s.type("caf");
  EXPECT_TRUE(s.wait_cursor({0, 3})) << s.dump();
  // The e acute goes to the prompt whole and the search on to "café".
  s.type("\xc3\xa9");
  EXPECT_TRUE(s.wait_message("ISearch: <META>: caf\xc3\xa9")) << s.dump();
  EXPECT_TRUE(s.wait_cursor({0, 9})) << s.dump();
  // Again: the capitals, folded.
  s.keys("^S");
  EXPECT_TRUE(s.wait_cursor({0, 14})) << s.dump();
  s.keys("^[");
  EXPECT_TRUE(s.wait_message("")) << s.dump();
  EXPECT_TRUE(s.wait_cursor({0, 14})) << s.dump();
  // Backspace takes the whole e acute back: "caf" from the start again.
  s.keys("M-<^XS");
  ASSERT_TRUE(s.wait_message("ISearch: [caf\xc3\xa9]<META>:")) << s.dump();
  s.type("caf\xc3\xa9");
  s.keys("^H");
  EXPECT_TRUE(s.wait_message("ISearch: [caf\xc3\xa9]<META>: caf")) << s.dump();
  s.keys("^[");
  EXPECT_TRUE(s.wait_cursor({0, 3})) << s.dump();
}

TEST_P(Utf8Screen, ReplaceFindsBothCasesOfALetterAndNoPartOfACharacter) {
  // The e acute in both cases goes; the e of the e with its mark stays.
  Session s(utf8_file(GetParam(), "caf\xc3\xa9 CAF\xc3\x89 e\xcc\x81t\xc3\xa9\n"));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  s.keys("M-R");
  ASSERT_TRUE(s.wait_message("Replace <META>:")) << s.dump();
  s.type("\xc3\xa9");
  s.keys("^[");
  ASSERT_TRUE(s.wait_message("with <META>:")) << s.dump();
  s.type("e");
  s.keys("^[");
  EXPECT_TRUE(s.wait_message("3 substitutions")) << s.dump();
  EXPECT_TRUE(s.wait_row_is(0, "cafe CAFe e\xcc\x81te")) << s.dump();
  EXPECT_TRUE(saved_as(s, "cafe CAFe e\xcc\x81te\n"));
}

TEST_P(Utf8Screen, TagWordTakesAWordOfMultibyteLetters) {
  // The cursor on the i diaeresis of "naïve": the word is the whole name,
  // found in the tags file and visited in defs.c.
  Options o = utf8_file(GetParam(), "x = na\xc3\xafve + 1;\n");
  o.files.push_back({"defs.c", "/* defs */\nint na\xc3\xafve = 1;\n"});
  o.files.push_back({"tags", "na\xc3\xafve\tdefs.c\t/^int na\xc3\xafve = 1;$/\n"});
  Session s(o);
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  s.keys("^U6^F");
  ASSERT_TRUE(s.wait_cursor({0, 6})) << s.dump();
  ASSERT_TRUE(run_named(s, "tag-word"));
  EXPECT_TRUE(s.wait_row(MODE_ROW, " defs.c ")) << s.dump();
  EXPECT_TRUE(s.wait_cursor({1, 4})) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Terms, Utf8Screen, ::testing::ValuesIn(TERMS), TermName());

// ---- the choice of the mode ---------------------------------------------------------

// The fixture in the C locale: one byte, one column, as before. (The
// terminal takes bytes as they come, so the rows are not compared: bytes of
// 0x80 to 0x9F are control characters to it.)
TEST_P(Utf8Screen, InTheCLocaleEveryByteIsACharacter) {
  Session s(with_file(GetParam(), FIXTURE));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  const std::vector<int> byte_ends = {19, 24, 22, 26, 18, 14, 16, 17};
  for (std::size_t r = 0; r < byte_ends.size(); ++r) {
    s.keys("^E");
    EXPECT_TRUE(s.wait_cursor({static_cast<int>(r), byte_ends[r]})) << "row " << r << "\n" << s.dump();
    s.keys("^N");
  }
  // Into the middle of the e acute and on, a byte at a time.
  ASSERT_TRUE(run_cursor_steps(s, {{"M-<^U10^F", {0, 10}}, {"^F", {0, 11}}, {"^F", {0, 12}}}));
  s.keys("^X=");
  EXPECT_TRUE(s.wait_message("Line 1/9 Col 12/19 Char 12/160 (7%) char = 0x20")) << s.dump();
  // A byte of 0x80 and above is shown unsigned.
  s.keys("^U2^B^X=");
  EXPECT_TRUE(s.wait_message("Line 1/9 Col 10/19 Char 10/160 (6%) char = 0xC3")) << s.dump();
}

TEST_P(Utf8Screen, InTheCLocaleCaseFollowsTheLatin1Tables) {
  // The tables take the euro sign's first byte, E2, for a lower-case letter:
  // in the C locale that is what happens, as it always did.
  Session s(with_file(GetParam(), "caf\xc3\xa9 \xe2\x82\xac\n"));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  s.keys("M- ^E^X^U");
  EXPECT_TRUE(saved_as(s, "CAF\xc3\xa9 \xc2\x82\xac\n"));
}

TEST_P(Utf8Screen, OptionsTurnTheModeOffAndOn) {
  // -u0 in a UTF-8 locale: bytes.
  Options off = utf8_file(GetParam(), FIXTURE);
  off.args = {"-u0", "text"};
  Session bytes(off);
  ASSERT_TRUE(shows_text_file(bytes)) << bytes.dump();
  bytes.keys("^E");
  EXPECT_TRUE(bytes.wait_cursor({0, 19})) << bytes.dump();
  // -u in the C locale: UTF-8.
  Options on = utf8_file(GetParam(), FIXTURE);
  on.args = {"-u", "text"};
  on.env = {"LC_ALL=C"};
  Session chars(on);
  ASSERT_TRUE(shows_text_file(chars)) << chars.dump();
  EXPECT_TRUE(chars.wait_row_is(3, SHOWN[3])) << chars.dump();
  chars.keys("^E");
  EXPECT_TRUE(chars.wait_cursor({0, 17})) << chars.dump();
  // $utf8 turns it off for the rest of the session: bytes again.
  ASSERT_TRUE(run_named(chars, "set"));
  ASSERT_TRUE(chars.wait_message("Variable to set: ")) << chars.dump();
  chars.type("$utf8\r");
  ASSERT_TRUE(chars.wait_message("Value: ")) << chars.dump();
  chars.type("FALSE\r");
  EXPECT_TRUE(chars.wait_cursor({0, 19})) << chars.dump();
  chars.keys("^A^N^E");
  EXPECT_TRUE(chars.wait_cursor({1, 24})) << chars.dump();
}

TEST_P(Utf8Screen, EightBitInputSurvivesATerminalThatStripsIt) {
  // The terminal is set to strip the eighth bit before the editor starts;
  // raw mode must turn that off, or the typed letter arrives as two ASCII
  // bytes.
  Options o = utf8_file(GetParam(), "x\n");
  o.program = "/bin/sh";
  o.args = {"-c", "stty istrip && exec \"$0\" text", TAVIK_BINARY};
  Session s(o);
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  s.type("\xc3\xa9");
  EXPECT_TRUE(s.wait_row_is(0, "\xc3\xa9x")) << s.dump();
  EXPECT_TRUE(saved_as(s, "\xc3\xa9x\n"));
}

}  // namespace
}  // namespace screen
