// Window colours on terminals whose description gives colours by number
// (xterm and its kin), and none on a terminal without colours (vt100). A
// colour name typed to add-mode with a capital first letter sets the text
// colour of the current window, with a small one its background.

#include "steps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace screen {
namespace {

struct ColourCase {
  const char* name;
  const char* term;
  const char* text_colour;        // typed to add-mode
  const char* background_colour;  // typed to add-mode
  int foreground;                 // the cells' colour index, -1 the default
  int background;
};

const std::vector<ColourCase>& colour_cases() {
  static const std::vector<ColourCase> cases = {
      {"xterm", "xterm", "RED", "blue", 1, 4},
      // xterm has 8 colours: the light ones are sent modulo 8.
      {"xtermLight", "xterm", "LRED", "lcyan", 1, 6},
      {"xterm256Light", "xterm-256color", "LRED", "lcyan", 9, 14},
      {"vt100", "vt100", "RED", "blue", -1, -1},
  };
  return cases;
}

class WindowColours : public ::testing::TestWithParam<size_t> {};

void add_mode(Session& s, const std::string& name) {
  s.keys("^XM");
  ASSERT_TRUE(s.wait_message("Mode to add: ")) << s.dump();
  s.type(name + "\r");
  ASSERT_TRUE(s.wait_message("")) << s.dump();
}

TEST_P(WindowColours, ShowInTheWindowOnly) {
  const ColourCase& c = colour_cases()[GetParam()];
  Options o = with_file(c.term, "first line\nsecond\n");
  Session s(o);
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  add_mode(s, c.text_colour);
  add_mode(s, c.background_colour);
  // The whole window, blank rows too (the last one is drawn last).
  ASSERT_TRUE(s.wait_for([&] {
    return s.foreground(0, 0) == c.foreground && s.background(1, 3) == c.background &&
           s.foreground(1, 0) == c.foreground && s.background(21, 40) == c.background;
  })) << s.foreground(0, 0) << " on " << s.background(1, 3) << "\n" << s.dump();
  // The mode line and the message line keep the terminal's own colours.
  EXPECT_EQ(s.foreground(MODE_ROW, 0), -1);
  EXPECT_EQ(s.background(MODE_ROW, 30), -1);
  EXPECT_EQ(s.background(23, 10), -1);

  // Leaving gives the terminal its own colours back: what is printed
  // afterwards is not coloured.
  s.keys("^X^C");
  ASSERT_TRUE(s.wait_exit()) << s.dump();
  s.scribble("\x1b[3;1Hafter");
  EXPECT_EQ(s.foreground(2, 0), -1);
  EXPECT_EQ(s.background(2, 0), -1);
}

INSTANTIATE_TEST_SUITE_P(Terms, WindowColours, ::testing::Range<size_t>(0, colour_cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::string(colour_cases()[info.param].name);
                         });

// A window split off a coloured one gets the default colours; each window
// keeps its own.
TEST(WindowColoursSplit, EachWindowKeepsItsOwn) {
  Session s(with_file("xterm", "one\ntwo\n"));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  add_mode(s, "GREEN");
  s.keys("^X2");
  ASSERT_TRUE(s.wait_row(10, " text ")) << s.dump();
  // The current window is the upper one, which keeps its colour; the new
  // lower one has the default colours.
  ASSERT_TRUE(s.wait_for([&] { return s.foreground(0, 0) == 2 && s.foreground(11, 0) == -1; })) << s.dump();
  s.keys("^XO");
  add_mode(s, "YELLOW");
  ASSERT_TRUE(s.wait_for([&] { return s.foreground(11, 0) == 3; })) << s.dump();
  EXPECT_EQ(s.foreground(0, 0), 2);
}

// A colour $palette gives a string for is sent as that string, ahead of
// the terminal's own numbered colours ("AF" and "AB"); a colour it gives no
// string for still goes by number. Here red text comes out magenta and a
// blue background yellow, while green and cyan stay themselves.
TEST(PaletteColours, TakePrecedenceOverTheTerminalsNumberedColours) {
  Options o = with_file("xterm", "first line\nsecond\n");
  o.files.emplace_back(".tavikrc",
                       "set $palette \"CLRMAP 1 ~e[35m\"\n"
                       "set $palette \"CLRMAP 12 ~e[43m\"\n");
  Session s(o);
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  add_mode(s, "RED");
  add_mode(s, "blue");
  ASSERT_TRUE(s.wait_for([&] { return s.foreground(0, 0) == 5 && s.background(1, 3) == 3; }))
      << s.foreground(0, 0) << " on " << s.background(1, 3) << "\n" << s.dump();
  EXPECT_EQ(s.background(21, 40), 3);
  // Colours without a palette string: by number.
  add_mode(s, "GREEN");
  add_mode(s, "cyan");
  ASSERT_TRUE(s.wait_for([&] { return s.foreground(0, 0) == 2 && s.background(1, 3) == 6; }))
      << s.foreground(0, 0) << " on " << s.background(1, 3) << "\n" << s.dump();
  // The mode line keeps the terminal's own colours.
  EXPECT_EQ(s.foreground(MODE_ROW, 0), -1);
  EXPECT_EQ(s.background(MODE_ROW, 30), -1);
}

}  // namespace
}  // namespace screen
