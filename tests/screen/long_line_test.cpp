// Lines longer than the screen: the "$" in the last column and sideways
// scrolling of the whole window, with "[<" and the first column on the
// mode line.

#include "steps.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace screen {
namespace {

// A line whose every column can be told apart: "0123456789" repeated.
std::string digits(size_t length) {
  std::string s;
  for (size_t i = 0; i < length; ++i) s += static_cast<char>('0' + i % 10);
  return s;
}

// Line 1: 100 characters; line 2: short; line 3: exactly 80 (fits, no
// "$"); line 4: 81 (one too many).
const std::string LONG = digits(100);
const std::string SHORT = "short line";
const std::string EXACT = digits(80);
const std::string ONE_OVER = digits(81);

class LongLine : public ::testing::TestWithParam<std::string> {
 protected:
  Options options() const {
    return with_file(GetParam(), LONG + "\n" + SHORT + "\n" + EXACT + "\n" + ONE_OVER + "\n", "long.txt");
  }
  static ModeLine mode(int first_column) {
    ModeLine m;
    m.buffer = "long.txt";
    m.file = "long.txt";
    m.first_column = first_column;
    return m;
  }
};

// The lines typed in; M-< takes the cursor back to the start, and the
// window back to column 0.
void type_lines(Session& s) {
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.type(LONG);
  s.keys("^M");
  s.type(SHORT);
  s.keys("^M");
  s.type(EXACT);
  s.keys("^M");
  s.type(ONE_OVER);
  s.keys("M-<");
}

void expect_unscrolled(Session& s) {
  ASSERT_TRUE(s.wait_row_is(0, LONG.substr(0, 79) + "$")) << s.dump();
  ASSERT_TRUE(s.wait_cursor({0, 0})) << s.dump();
  s.settle();
  EXPECT_EQ(s.row_trimmed(1), SHORT);
  EXPECT_EQ(s.row_trimmed(2), EXACT);
  EXPECT_EQ(s.row_trimmed(3), ONE_OVER.substr(0, 79) + "$");
}

TEST_P(LongLine, FromFileEndsInDollarInTheLastColumn) {
  Session s(options());
  ASSERT_TRUE(s.wait_row_is(22, mode_line(mode(0), 80))) << s.dump();
  expect_unscrolled(s);
}

TEST_P(LongLine, TypedEndsInDollarInTheLastColumn) {
  Session s(on_term(GetParam()));
  type_lines(s);
  ModeLine m;
  m.changed = true;
  ASSERT_TRUE(s.wait_row_is(22, mode_line(m, 80))) << s.dump();
  expect_unscrolled(s);
}

// The cursor may not stand in the last column: moving to the end of the
// 100-column line scrolls the window right one column at a time until the
// cursor is in column 78, so the first column shown is 22.
TEST_P(LongLine, EndOfLineScrollsTheWindowSideways) {
  Session s(on_term(GetParam()));
  type_lines(s);
  expect_unscrolled(s);
  s.keys("^E");
  ModeLine m;
  m.changed = true;
  m.first_column = 22;
  ASSERT_TRUE(s.wait_row_is(22, mode_line(m, 80))) << s.dump();
  EXPECT_TRUE(s.wait_row_is(0, LONG.substr(22))) << s.dump();
  EXPECT_TRUE(s.wait_cursor({0, 78})) << s.dump();
  s.settle();
  EXPECT_EQ(s.row_trimmed(1), "");  // the short line lies wholly left of column 22
  EXPECT_EQ(s.row_trimmed(2), EXACT.substr(22));
  EXPECT_EQ(s.row_trimmed(3), ONE_OVER.substr(22));

  // Back to the line start: the window scrolls back to column 0.
  s.keys("^A");
  m.first_column = 0;
  ASSERT_TRUE(s.wait_row_is(22, mode_line(m, 80))) << s.dump();
  expect_unscrolled(s);
}

// Typing past column 78 scrolls by one column per character.
TEST_P(LongLine, TypingPastTheEdgeScrollsByOne) {
  Session s(on_term(GetParam()));
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  const std::string text = digits(79);
  s.type(text);
  ModeLine m;
  m.changed = true;
  m.first_column = 1;
  ASSERT_TRUE(s.wait_row_is(22, mode_line(m, 80))) << s.dump();
  EXPECT_TRUE(s.wait_row_is(0, text.substr(1))) << s.dump();
  EXPECT_TRUE(s.wait_cursor({0, 78})) << s.dump();
  s.type("ab");
  m.first_column = 3;
  ASSERT_TRUE(s.wait_row_is(22, mode_line(m, 80))) << s.dump();
  EXPECT_TRUE(s.wait_row_is(0, (text + "ab").substr(3))) << s.dump();
}

// The window scrolled sideways by the end of the long line; keys that reach
// the editor in one burst move down to the empty line below and type five
// letters there. The screen is drawn only once the burst has been read, yet
// the window follows the cursor back to column 0 on the way, as it does for
// keys typed one by one: the letters show and the cursor stands after them.
TEST_P(LongLine, KeysTypedAheadOntoAShortLineShowWhatTheyType) {
  Session s(with_file(GetParam(), LONG + "\n\n", "long.txt"));
  ASSERT_TRUE(s.wait_row_is(MODE_ROW, mode_line(mode(0), 80))) << s.dump();
  s.keys("^E");
  ASSERT_TRUE(s.wait_row_is(MODE_ROW, mode_line(mode(22), 80))) << s.dump();
  s.keys("^Nhello");  // one write
  ModeLine m = mode(0);
  m.changed = true;
  ASSERT_TRUE(s.wait_row_is(MODE_ROW, mode_line(m, 80))) << s.dump();
  EXPECT_TRUE(s.wait_row_is(1, "hello")) << s.dump();
  EXPECT_TRUE(s.wait_cursor({1, 5})) << s.dump();
  EXPECT_EQ(s.row_trimmed(0), LONG.substr(0, 79) + "$");
}

// A keyboard macro replays without drawing; the window still ends where
// typing the same keys would have left it.
TEST_P(LongLine, MacroReplayOntoAShortLineShowsWhatItTypes) {
  Session s(with_file(GetParam(), LONG + "\n\n" + LONG + "\n\n", "long.txt"));
  ASSERT_TRUE(s.wait_row_is(MODE_ROW, mode_line(mode(0), 80))) << s.dump();
  s.keys("^E");
  ASSERT_TRUE(s.wait_row_is(MODE_ROW, mode_line(mode(22), 80))) << s.dump();
  s.keys("^X(");
  ASSERT_TRUE(s.wait_message("[Start macro]")) << s.dump();
  s.keys("^N");
  ASSERT_TRUE(s.wait_cursor({1, 0})) << s.dump();
  s.type("hello");
  ASSERT_TRUE(s.wait_row_is(1, "hello")) << s.dump();
  s.keys("^X)");
  ASSERT_TRUE(s.wait_message("[End macro]")) << s.dump();
  // To the end of the second long line: the window scrolls sideways again.
  s.keys("^N^E");
  ModeLine m = mode(22);
  m.changed = true;
  ASSERT_TRUE(s.wait_row_is(MODE_ROW, mode_line(m, 80))) << s.dump();
  ASSERT_TRUE(s.wait_cursor({2, 78})) << s.dump();
  s.keys("^XE");
  m.first_column = 0;
  ASSERT_TRUE(s.wait_row_is(MODE_ROW, mode_line(m, 80))) << s.dump();
  EXPECT_TRUE(s.wait_row_is(3, "hello")) << s.dump();
  EXPECT_TRUE(s.wait_cursor({3, 5})) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Terms, LongLine, ::testing::ValuesIn(TERMS));

// A line of more than 2^31 display columns: a sparse file of 2^30 + 2^20
// NUL bytes (each shown as "^@", two columns) and "END". The end of the line
// is reached and shown, the first column on the mode line is past INT_MAX,
// and the editor goes on working (the sanitized build checks every column
// sum on the way).
TEST(WideLine, MoreThanTwoToTheThirtyOneColumnsEndsAndShows) {
  Session s(on_term("xterm"));
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  const std::string path = s.dir() + "/deep/sparse-line.bin";
  ASSERT_EQ(::mkdir((s.dir() + "/deep").c_str(), 0700), 0);
  const off_t nuls = (off_t{1} << 30) + (off_t{1} << 20);
  {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "END\n", 4, nuls), 4);
    ::close(fd);
  }
  using namespace std::chrono_literals;
  s.keys("^X^F");
  ASSERT_TRUE(s.wait_message("Find file: ")) << s.dump();
  s.type(path);
  s.keys("^M");
  ASSERT_TRUE(s.wait_message("[Read 1 line]", 60s)) << s.dump();
  std::string first_row;
  for (int i = 0; i < 39; ++i) first_row += "^@";
  ASSERT_TRUE(s.wait_row_is(0, first_row + "^$", 60s)) << s.dump();
  s.keys("^E");
  const long long end = 2LL * nuls + 3;
  ASSERT_TRUE(s.wait_row(MODE_ROW, "[<" + std::to_string(end - 78) + "]", 60s)) << s.dump();
  EXPECT_GT(end - 78, 2147483647LL);
  EXPECT_TRUE(s.wait_cursor({0, 78}, 60s)) << s.dump();
  EXPECT_EQ(s.row_trimmed(0).substr(69), "^@^@^@END");
  s.keys("^X^C");
  EXPECT_TRUE(s.wait_exit(60s)) << s.dump();
}

}  // namespace
}  // namespace screen
