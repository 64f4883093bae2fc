// Regions and narrowing as a user sees them: copy-region and kill-region
// feeding the kill ring, the case and indentation commands over a region,
// and narrowing a file to some of its lines, editing, and widening again
// (with the "<>" marks on the mode line while narrowed). Each case edits a
// file given on the command line, checks rows, the cursor and the message
// line on the way, saves with ^X^S and compares the file on disk.

#include "steps.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace screen {
namespace {

struct RegionCase {
  const char* name;
  std::string content;  // the file "text" at start
  std::vector<Step> steps;
  std::string file;   // "text" after ^X^S
  bool both = false;  // also run on the second terminal type
};

// The mode line of the window on "text", changed or not, narrowed or not:
// a narrowed buffer shows "<" and ">" in the third and fourth columns.
std::string text_mode_line(bool changed, bool narrowed, const std::string& modes = "") {
  ModeLine m;
  m.buffer = m.file = "text";
  m.modes = modes;
  m.changed = changed;
  std::string line = mode_line(m, 80);
  if (narrowed) {
    line[2] = '<';
    line[3] = '>';
  }
  return line;
}

const std::string NINE_LINES = "line1\nline2\nline3\nline4\nline5\nline6\nline7\nline8\nline9\n";
const std::string NINE_LINES_X = "line1\nline2\nXline3\nline4\nline5\nline6\nline7\nline8\nline9\n";

// Adds CMODE to the buffer through the mode prompt.
const std::vector<Step> ADD_CMODE = {
    {"^XM", -1, "", ANY_CURSOR, "Mode to add:"},
    {"cmode^M", MODE_ROW, text_mode_line(false, false, "CMODE")},
};

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<RegionCase>& region_cases() {
  static const std::vector<RegionCase> cases = {
      // copy-region twice in a row appends the second copy to the first.
      {"CopyRegionTwiceAppends",
       "abc\ndef\n",
       {{"M- ^F^F", -1, "", {0, 2}},
        {"M-W", 0, "abc", {0, 2}, "[region copied]"},
        {"M-W^N^E^Y", 1, "defabab", {1, 7}}},
       "abc\ndefabab\n",
       true},
      // After another command copy-region starts a new kill; yank-pop then
      // reaches the first copy.
      {"CopyRegionAfterMotionStartsNewKill",
       "abc\ndef\n",
       {{"M- ^F^FM-W^FM-W^N^E^Y", 1, "defabc"}, {"M-Y", 1, "defab"}},
       "abc\ndefab\n"},
      // Over two lines the copy holds the line end; the yank breaks the line.
      {"CopyRegionOverLineEnd",
       "abc\ndef\n",
       {{"^FM- ^N^FM-W^E^Y", 1, "defbc"}, {"", 2, "de", {2, 2}}},
       "abc\ndefbc\nde\n"},
      {"KillRegion",
       "abc\ndef\nghi\n",
       {{"M- ^N^F^W", 0, "ef", {0, 0}}, {"^E^Y", 0, "efabc"}, {"", 1, "d", {1, 1}}},
       "efabc\nd\nghi\n",
       true},
      // Without a mark there is no region; nothing changes.
      {"KillRegionWithoutMark",
       "abc\n",
       {{"^F^W", 0, "abc", {0, 1}, "No mark set in this window"}, {"x", 0, "axbc"}},
       "axbc\n"},
      // The case commands leave the cursor where it was. (M-. sets the
      // mark as M-space does.)
      {"CaseRegionUpper", "Hello World\n", {{"M- ^U5^F^X^U", 0, "HELLO World", {0, 5}}}, "HELLO World\n", true},
      {"CaseRegionLower", "Hello World\n", {{"^EM-.^A^X^L", 0, "hello world", {0, 0}}}, "hello world\n"},
      {"CaseRegionAcrossLines",
       "ab\ncd\n",
       {{"^FM- ^N^X^U", 0, "aB", {1, 1}}, {"", 1, "Cd"}},
       "aB\nCd\n"},
      // indent-region with a count of 2: two tabs before every line the
      // region touches (a region ending at a line start leaves that line).
      {"IndentRegionTwoTabs",
       "int a;\n#define X\nint b;\nend\n",
       {{"M- ^N^N^N^U2M-)", 0, "                int a;"}, {"", 1, "                #define X"}, {"", 3, "end"}},
       "\t\tint a;\n\t\t#define X\n\t\tint b;\nend\n"},
      // In CMODE lines beginning with "#" stay where they are.
      {"IndentRegionCmodeSkipsPound",
       "int a;\n#define X\nint b;\nend\n",
       ADD_CMODE + std::vector<Step>{{"M- ^N^N^N^U2M-)", 0, "                int a;"},
                                     {"", 1, "#define X"},
                                     {"", 2, "                int b;"},
                                     {"", 3, "end"}},
       "\t\tint a;\n#define X\n\t\tint b;\nend\n",
       true},
      {"IndentRegionToLineStart",
       "a\nb\nc\nd\ne\n",
       {{"^N^NM- ^N^NM-)", 2, "        c"}, {"", 3, "        d"}, {"", 4, "e"}},
       "a\nb\n\tc\n\td\ne\n"},
      // Without a mark indent-region indents nothing.
      {"IndentWithoutMark",
       "abc\n",
       {{"M-)", 0, "abc", {0, 0}, "No mark set in this window"}, {"x", 0, "xabc"}},
       "xabc\n"},
      // In VIEW mode the commands that change text refuse before looking at
      // the region; copy-region still works.
      {"ViewModeRefuses",
       "abc\ndef\n",
       {{"^XM", -1, "", ANY_CURSOR, "Mode to add:"},
        {"view^M", MODE_ROW, text_mode_line(false, false, "VIEW")},
        {"M- ^N^X^U", 0, "abc", {1, 0}, "[Key illegal in VIEW mode]"},
        {"^W", 0, "abc", {1, 0}, "[Key illegal in VIEW mode]"},
        {"M-W", 0, "abc", {1, 0}, "[region copied]"},
        {"^X^M", -1, "", ANY_CURSOR, "Mode to delete:"},
        {"view^M", MODE_ROW, text_mode_line(false, false)},
        {"^E^Y", 1, "defabc"}},
       "abc\ndefabc\n\n"},
      // undent-region with 3 takes at most three leading tabs per line and
      // leaves blanks alone.
      {"UndentRegionThree",
       "\t\t\t\tw\n\tx\n  y\nz\n",
       {{"M- ^N^N^N^U3M-(", 0, "        w"}, {"", 1, "x"}, {"", 2, "  y"}},
       "\tw\nx\n  y\nz\n"},

      // Narrowing from the middle of line 3 to the middle of line 7 keeps
      // lines 3 to 6; the mode line shows "<>" until the buffer is widened.
      {"NarrowEditWiden",
       NINE_LINES,
       {{"^N^N^F^FM- ^N^N^N^N", -1, "", {6, 2}},
        {"^X<", 0, "line3", {0, 0}, "[Buffer is narrowed]"},
        {"", 3, "line6"},
        {"", 4, ""},
        {"", MODE_ROW, text_mode_line(false, true)},
        {"X", 0, "Xline3", {0, 1}},
        {"", MODE_ROW, text_mode_line(true, true)},
        // The end of the narrowed text is just after line 6.
        {"M->", 4, "", {4, 0}},
        // Widening with the cursor at the end of the narrowed text puts it
        // at the start of the first line that comes back below.
        {"^X>", 4, "line7", {4, 0}, "[Buffer is widened]"},
        {"", MODE_ROW, text_mode_line(true, false)},
        {"M-<", 0, "line1", {0, 0}},
        {"", 2, "Xline3"},
        {"", 8, "line9"}},
       NINE_LINES_X,
       true},
      // A region from the start of line 3 to the start of line 7 narrows to
      // the same lines.
      {"NarrowFromLineStarts",
       NINE_LINES,
       {{"^N^NM- ^N^N^N^N^X<", 0, "line3", {0, 0}, "[Buffer is narrowed]"},
        {"", 3, "line6"},
        {"", 4, ""},
        {"X^X>M-<", 2, "Xline3", {0, 0}},
        {"", 6, "line7"}},
       NINE_LINES_X},
      // A region that starts on the first line and runs to the end: no
      // fragments, and widening changes nothing.
      {"NarrowWholeBuffer",
       "a\nb\n",
       {{"M- M->^X<", 0, "a", {0, 0}, "[Buffer is narrowed]"},
        {"", 1, "b"},
        {"^X>", MODE_ROW, text_mode_line(false, false), ANY_CURSOR, "[Buffer is widened]"},
        {"x", 0, "xa"}},
       "xa\nb\n"},
      // From line 3 to the end of the buffer: only a top fragment.
      {"NarrowToEnd",
       NINE_LINES,
       {{"^N^NM- M->^X<", 0, "line3", {0, 0}, "[Buffer is narrowed]"},
        {"", 6, "line9"},
        {"X^X>", -1, "", ANY_CURSOR, "[Buffer is widened]"},
        {"M-<", 0, "line1", {0, 0}},
        {"", 2, "Xline3"},
        {"", 8, "line9"}},
       NINE_LINES_X},
      // Narrowing puts the mark at the start of the narrowed text, so a
      // kill-region right after it kills nothing.
      {"KillRegionAfterNarrowingIsEmpty",
       NINE_LINES,
       {{"^N^N^FM- ^N^N^N^N^X<^W", 0, "line3", {0, 0}},
        {"", 3, "line6"},
        {"^X>M-<x", 0, "xline1"},
        {"", 2, "line3"}},
       "xline1\nline2\nline3\nline4\nline5\nline6\nline7\nline8\nline9\n"},
      // A region inside one line cannot be narrowed to; the cursor goes to
      // the start of that line.
      {"NarrowInsideOneLine",
       "abc def\nxyz\n",
       {{"^F^FM- ^E^X<", 0, "abc def", {0, 0}, "%Must narrow at least 1 full line"},
        {"", MODE_ROW, text_mode_line(false, false)},
        {"q", 0, "qabc def"}},
       "qabc def\nxyz\n",
       true},
      {"WidenWithoutNarrowing",
       "abc\n",
       {{"^X>", 0, "abc", {0, 0}, "%This buffer is not narrowed"}, {"q", 0, "qabc"}},
       "qabc\n"},
      {"NarrowTwice",
       NINE_LINES,
       {{"^N^NM- ^N^N^N^N^X<", 0, "line3", {0, 0}, "[Buffer is narrowed]"},
        {"M- ^N^X<", 0, "line3", ANY_CURSOR, "%This buffer is already narrowed"},
        {"^X>", -1, "", ANY_CURSOR, "[Buffer is widened]"},
        {"M-<x", 0, "xline1"}},
       "xline1\nline2\nline3\nline4\nline5\nline6\nline7\nline8\nline9\n"},
      // Saving a narrowed buffer asks first; declining writes nothing.
      {"SaveNarrowedAsks",
       NINE_LINES,
       {{"^N^NM- ^N^N^N^N^X<X", 0, "Xline3"},
        {"^X^S", -1, "", ANY_CURSOR, "Narrowed Buffer..write it out [y/n]?"},
        {"n", -1, "", ANY_CURSOR, "[Aborted]"},
        {"^X>", MODE_ROW, text_mode_line(true, false)}},
       NINE_LINES_X},
  };
  return cases;
}

class Region : public ::testing::TestWithParam<TermCasePair> {};

TEST_P(Region, ActsOnTheRegion) {
  const auto& [term, index] = GetParam();
  const RegionCase& c = region_cases()[index];
  Session s(with_file(term, c.content));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  ASSERT_TRUE(run_steps(s, c.steps));
  EXPECT_TRUE(saved_as(s, c.file));
}

INSTANTIATE_TEST_SUITE_P(Region, Region, ::testing::ValuesIn(first_term_or_both(region_cases())),
                         CaseName<region_cases>());

}  // namespace
}  // namespace screen
