// A change of the terminal's size while the editor runs: the screen is
// redrawn at the new size with one window filling it, without waiting for
// a key. Each test lets the editor finish drawing before the change, so
// that it waits for a key when the signal comes.

#include "steps.h"

#include <gtest/gtest.h>

#include <string>

namespace screen {
namespace {

class Resize : public EveryTerm {};

TEST_P(Resize, GrowRedrawsAtTheNewSize) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.type("text");
  ASSERT_TRUE(s.wait_row_is(0, "text")) << s.dump();
  s.settle();
  s.resize(30, 100);
  ModeLine m;
  m.changed = true;
  ASSERT_TRUE(s.wait_row_is(28, mode_line(m, 100))) << s.dump();
  EXPECT_EQ(s.row_trimmed(0), "text");
  EXPECT_EQ(s.row_trimmed(22), "") << "the old mode line is gone";
  EXPECT_TRUE(s.wait_cursor({0, 4})) << s.dump();
  // Editing goes on at the new size.
  s.type("!");
  ASSERT_TRUE(s.wait_row_is(0, "text!")) << s.dump();
  EXPECT_TRUE(s.wait_row_is(28, mode_line(m, 100))) << s.dump();
}

TEST_P(Resize, ShrinkRedrawsAtTheNewSize) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.settle();
  s.resize(12, 60);
  ASSERT_TRUE(s.wait_row_is(10, mode_line({}, 60))) << s.dump();
  EXPECT_TRUE(s.wait_cursor({0, 0})) << s.dump();
}

// Several windows become one window filling the new screen.
TEST_P(Resize, WindowsBecomeOne) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("^X2^X2");
  ASSERT_TRUE(s.wait_row_is(4, mode_line({}, 80))) << s.dump();
  s.settle();
  s.resize(20, 80);
  ASSERT_TRUE(s.wait_row_is(18, mode_line({}, 80))) << s.dump();
  for (int r : {4, 10}) EXPECT_EQ(s.row_trimmed(r), "") << "row " << r << "\n" << s.dump();
}

// The editor keeps a long line's "$" at the new last column.
TEST_P(Resize, LongLineFollowsTheNewWidth) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.type(std::string(90, 'w'));
  s.keys("^A");
  ASSERT_TRUE(s.wait_row_is(0, std::string(79, 'w') + "$")) << s.dump();
  s.settle();
  s.resize(24, 120);
  ASSERT_TRUE(s.wait_row_is(0, std::string(90, 'w'))) << s.dump();
  s.settle();
  s.resize(24, 50);
  ASSERT_TRUE(s.wait_row_is(0, std::string(49, 'w') + "$")) << s.dump();
}

// A size change while a prompt waits for its reply: the prompt and the
// reply typed so far come back on the new message line, the cursor after
// them, and typing goes on there. The same for a yes/no question.
TEST_P(Resize, APromptAndItsReplyStayThrough) {
  struct Size {
    int rows, cols;
  };
  for (Size size : {Size{30, 100}, Size{12, 40}}) {
    SCOPED_TRACE(std::to_string(size.rows) + "x" + std::to_string(size.cols));
    Session s(options());
    ASSERT_TRUE(wait_for_editor(s)) << s.dump();
    s.keys("^X^F");
    ASSERT_TRUE(s.wait_message("Find file:")) << s.dump();
    s.type("abc");
    ASSERT_TRUE(s.wait_message("Find file: abc")) << s.dump();
    s.settle();
    s.resize(size.rows, size.cols);
    ASSERT_TRUE(s.wait_row_is(size.rows - 2, mode_line({}, size.cols))) << s.dump();
    EXPECT_TRUE(s.wait_message("Find file: abc")) << s.dump();
    EXPECT_TRUE(s.wait_cursor({size.rows - 1, 14})) << s.dump();
    s.type("d");
    ASSERT_TRUE(s.wait_message("Find file: abcd")) << s.dump();
    EXPECT_TRUE(s.wait_cursor({size.rows - 1, 15})) << s.dump();
    s.type("\r");
    ModeLine m;
    m.buffer = m.file = "abcd";
    ASSERT_TRUE(s.wait_row_is(size.rows - 2, mode_line(m, size.cols))) << s.dump();
    // A question: changed buffers exist when leaving.
    s.type("x");
    s.keys("^X^C");
    // (cut on the narrow terminal)
    ASSERT_TRUE(s.wait_for([&] { return s.message().rfind("Modified buffers exist. Leave", 0) == 0; })) << s.dump();
    s.settle();
    s.resize(24, 80);
    m.changed = true;
    ASSERT_TRUE(s.wait_row_is(22, mode_line(m, 80))) << s.dump();
    EXPECT_TRUE(s.wait_message("Modified buffers exist. Leave anyway [y/n]?")) << s.dump();
    EXPECT_TRUE(s.wait_cursor({23, 44})) << s.dump();
    s.type("y");
    EXPECT_TRUE(s.wait_exit()) << s.dump();
  }
}

// A message on the line while the editor waits for a key stays through a
// size change, and the cursor goes back to the point, where typing goes on.
TEST_P(Resize, AMessageStaysAndTheCursorGoesBackToThePoint) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("^X^F");
  s.type("absent.txt\r");
  ASSERT_TRUE(s.wait_message("[New file]")) << s.dump();
  s.settle();
  s.resize(16, 60);
  ModeLine m;
  m.buffer = m.file = "absent.txt";
  ASSERT_TRUE(s.wait_row_is(14, mode_line(m, 60))) << s.dump();
  EXPECT_TRUE(s.wait_message("[New file]")) << s.dump();
  EXPECT_TRUE(s.wait_cursor({0, 0})) << s.dump();
  s.type("x");
  ASSERT_TRUE(s.wait_row_is(0, "x")) << s.dump();
  EXPECT_TRUE(s.wait_cursor({0, 1})) << s.dump();
}

// A reply longer than the narrowed message line: what fits is shown, the
// rest goes on unseen, and the whole reply is taken, its typing continued.
TEST_P(Resize, AReplyPastTheNarrowedLineIsTakenWhole) {
  const FilePath path = realistic_path(70, false);
  Options o = options();
  o.files.emplace_back(path.relative, "kept\n");
  Session s(o);
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  const std::string& name = path.relative;
  const std::size_t half = 50;
  const std::string prompt = "Find file: " + name.substr(0, half);
  s.keys("^X^F");
  s.type(typed_name(name.substr(0, half)));
  ASSERT_TRUE(s.wait_message(shown_as(prompt))) << s.dump();
  s.settle();
  const int cols = 40;
  s.resize(12, cols);
  ASSERT_TRUE(s.wait_row_is(10, mode_line({}, cols))) << s.dump();
  // All the line's columns but the last, counted in bytes.
  EXPECT_TRUE(s.wait_message(shown_as(prompt.substr(0, cols - 1)))) << s.dump();
  s.type(typed_name(name.substr(half)));
  s.type("\r");
  // The file of the whole name was found.
  EXPECT_TRUE(s.wait_row_is(0, "kept")) << s.dump();
  EXPECT_TRUE(s.wait_message("[Read 1 line]")) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Terms, Resize, ::testing::ValuesIn(TERMS));

}  // namespace
}  // namespace screen
