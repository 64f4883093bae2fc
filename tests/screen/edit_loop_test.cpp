// Keys typed into the edit loop: inserted text, numeric arguments, keys
// without a binding and the abort key, as the screen shows them.

#include "steps.h"

#include <gtest/gtest.h>

#include <tuple>

namespace screen {
namespace {

// {keys in key notation, the first text row afterwards, the message line,
// the bells rung}. A numeric argument's "Arg:" message stays until the next
// key is read.
struct KeyCase {
  const char* name;
  const char* keys;
  std::string row0;
  const char* message;
  int bells = 0;
};

const std::vector<KeyCase>& key_cases() {
  static const std::vector<KeyCase> cases = {
      {"Typing", "hello", "hello", ""},
      {"UniversalDigits", "^U3x", "xxx", "Arg: 3"},
      {"UniversalAlone", "^Ux", "xxxx", "Arg: 4"},
      {"UniversalTwice", "^U^Ux", std::string(16, 'x'), "Arg: 16"},
      {"UniversalThrice", "^U^U^Ux", std::string(64, 'x'), "Arg: 64"},
      // The minus after digits ends the argument and is itself inserted.
      {"UniversalMinusAfterDigits", "^U5-", "-----", "Arg: 5"},
      // A second minus ends a negative argument and runs with it: -3
      // inserts nothing.
      {"UniversalMinusDigitsMinus", "^U-3-", "", "Arg: -3"},
      // ^U after a lone minus keeps the count 0; the digit then gives -2.
      {"UniversalMinusUniversalDigit", "^U-^U2x", "", "Arg: -2"},
      // A count of 0 inserts nothing; a negative one neither.
      {"UniversalZero", "^U0x", "", "Arg: 0"},
      {"UniversalMinus", "^U-x", "", "Arg: -1"},
      // Escape and digits form the argument because M-1 is not bound.
      {"EscapeDigits", "M-12x", std::string(12, 'x'), "Arg: 12"},
      {"EscapeMinus", "M--x", "", "Arg:"},
      // CTRL-] and CTRL-X CTRL-Y have no binding in the default keymap.
      {"UnboundControlKey", "ab^]", "ab", "[Key not bound]", 1},
      {"UnboundCtlxKey", "ab^X^Y", "ab", "[Key not bound]", 1},
      {"Abort", "ab^G", "ab", "[Aborted]", 1},
      {"AbortDuringArgument", "^U3^G", "", "[Aborted]", 1},
      // The first key after a message erases it.
      {"MessageErasedByNextKey", "^]c", "c", "", 1},
  };
  return cases;
}

class Keys : public ::testing::TestWithParam<TermCase> {};

TEST_P(Keys, ShowTheirEffect) {
  const auto& [term, index] = GetParam();
  const KeyCase& c = key_cases()[index];
  Session s(on_term(term));
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys(c.keys);
  if (*c.message) {
    ASSERT_TRUE(s.wait_message(c.message)) << s.dump();
    ASSERT_TRUE(s.wait_row_is(0, c.row0)) << s.dump();
  } else {
    ASSERT_TRUE(s.wait_row_is(0, c.row0)) << s.dump();
    s.settle();
    EXPECT_EQ(s.message(), "") << s.dump();
  }
  ModeLine mode;
  mode.changed = !c.row0.empty();
  EXPECT_TRUE(s.wait_row_is(22, mode_line(mode, 80))) << s.dump();
  EXPECT_TRUE(s.wait_cursor({0, static_cast<int>(c.row0.size())})) << s.dump();
  EXPECT_EQ(s.bells(), c.bells);
  EXPECT_TRUE(s.running());
}

INSTANTIATE_TEST_SUITE_P(EditLoop, Keys, every_term_and_case(key_cases().size()), CaseName<key_cases>());

class Typing : public ::testing::TestWithParam<std::string> {};

// Text typed faster than the screen is drawn still all arrives, in order.
TEST_P(Typing, LongTypeAheadArrivesWhole) {
  Session s(on_term(GetParam()));
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  std::string text;
  for (int i = 0; i < 7; ++i) text += "word" + std::to_string(i) + " ";
  s.type(text);
  ASSERT_TRUE(s.wait_row_is(0, text)) << s.dump();
  EXPECT_TRUE(s.wait_cursor({0, static_cast<int>(text.size())})) << s.dump();
}

// Typing over an argument message: the message goes with the next key.
TEST_P(Typing, ArgumentMessageGoesWithTheNextKey) {
  Session s(on_term(GetParam()));
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("^U2a");
  ASSERT_TRUE(s.wait_message("Arg: 2")) << s.dump();
  s.keys("b");
  ASSERT_TRUE(s.wait_row_is(0, "aab")) << s.dump();
  EXPECT_TRUE(s.wait_message("")) << s.dump();
}

// Cursor keys arrive as the terminal's key strings and are decoded into
// function keys: FNP previous-line, FNB backward-character, FNF
// forward-character, FNN next-line, FN< beginning-of-file, FN> end-of-file.
TEST_P(Typing, CursorKeysMoveTheCursor) {
  Session s(on_term(GetParam()));
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.type("abc");
  s.keys("^M");
  s.type("de");
  ASSERT_TRUE(s.wait_row_is(1, "de")) << s.dump();
  ASSERT_TRUE(s.wait_cursor({1, 2})) << s.dump();
  s.keys("FNP");
  ASSERT_TRUE(s.wait_cursor({0, 2})) << s.dump();
  s.keys("FNB");
  ASSERT_TRUE(s.wait_cursor({0, 1})) << s.dump();
  s.keys("FNF");
  ASSERT_TRUE(s.wait_cursor({0, 2})) << s.dump();
  s.keys("FNN");
  ASSERT_TRUE(s.wait_cursor({1, 2})) << s.dump();
  s.keys("FN<");
  ASSERT_TRUE(s.wait_cursor({0, 0})) << s.dump();
  s.keys("FNF");
  ASSERT_TRUE(s.wait_cursor({0, 1})) << s.dump();
  // The end of the buffer is the start of the row after the last line.
  s.keys("FN>");
  ASSERT_TRUE(s.wait_cursor({2, 0})) << s.dump();
  // Text typed now goes where the cursor is: nothing was inserted by the keys.
  s.type("!");
  ASSERT_TRUE(s.wait_row_is(2, "!")) << s.dump();
  EXPECT_EQ(s.row_trimmed(0), "abc");
  EXPECT_EQ(s.row_trimmed(1), "de");
}

// clear-and-redraw repaints every row, whatever the terminal shows.
TEST_P(Typing, ClearAndRedrawRepairsTheScreen) {
  Session s(on_term(GetParam()));
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.type("kept");
  ASSERT_TRUE(s.wait_row_is(0, "kept")) << s.dump();
  s.settle();
  s.scribble("\033[1;1Hnoise\033[11;30Hmore noise\033[23;1H\033[7mbad mode line\033[m");
  s.keys("^L");
  ASSERT_TRUE(s.wait_row_is(0, "kept")) << s.dump();
  ModeLine m;
  m.changed = true;
  ASSERT_TRUE(s.wait_row_is(22, mode_line(m, 80))) << s.dump();
  EXPECT_TRUE(s.wait_row_is(10, "")) << s.dump();
  EXPECT_TRUE(s.wait_cursor({0, 4})) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(EditLoop, Typing, ::testing::ValuesIn(TERMS));

}  // namespace
}  // namespace screen
