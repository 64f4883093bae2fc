// The editor's first screen: the mode line of the one window, the empty
// text rows and message line, the cursor, at several terminal sizes.

#include "steps.h"

#include <gtest/gtest.h>

#include <tuple>

namespace screen {
namespace {

struct Size {
  int rows;
  int cols;
};

class FirstScreen : public ::testing::TestWithParam<std::tuple<std::string, Size>> {};

TEST_P(FirstScreen, ShowsMainInOneWindow) {
  const auto& [term, size] = GetParam();
  Options o = on_term(term);
  o.rows = size.rows;
  o.cols = size.cols;
  Session s(o);
  const int mode_row = size.rows - 2;  // one window fills every row above its mode line
  ASSERT_TRUE(s.wait_row_is(mode_row, mode_line({}, size.cols))) << s.dump();
  // Nothing else may arrive: the row stays exactly as the mode line.
  s.settle();
  EXPECT_EQ(s.row(mode_row), mode_line({}, size.cols));

  int plain_cells = 0;
  for (int c = 0; c < size.cols; ++c)
    if (!s.reverse(mode_row, c)) ++plain_cells;
  EXPECT_EQ(plain_cells, 0) << "the whole mode line is in reverse video";
  for (int r = 0; r < mode_row; ++r) EXPECT_EQ(s.row_trimmed(r), "") << "row " << r;
  EXPECT_FALSE(s.reverse(0, 0));
  EXPECT_FALSE(s.reverse(size.rows - 1, 0));
  EXPECT_EQ(s.message(), "");
  EXPECT_TRUE(s.wait_cursor({0, 0})) << s.dump();

  s.keys("^X^C");
  ASSERT_TRUE(s.wait_exit()) << s.dump();
  EXPECT_EQ(s.exit_status(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FirstScreen,
                         ::testing::Combine(::testing::ValuesIn(TERMS),
                                            ::testing::Values(Size{24, 80}, Size{43, 132}, Size{100, 300})),
                         [](const auto& info) {
                           const Size& size = std::get<1>(info.param);
                           return std::get<0>(info.param) + "_" + std::to_string(size.cols) + "x" +
                                  std::to_string(size.rows);
                         });

// Start-up with file arguments: {files, arguments, expected rows from the
// top, expected mode line, expected message}.
struct StartCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> args;
  std::vector<std::string> top_rows;
  ModeLine mode;
  const char* message;
};

// The mode line of the current window on a buffer named after its file.
ModeLine file_mode(const std::string& file, const std::string& modes = "") {
  ModeLine m;
  m.buffer = file;
  m.file = file;
  m.modes = modes;
  return m;
}

const std::vector<StartCase>& start_cases() {
  static const std::vector<StartCase> cases = {
      // The first file is read and shown at once; the buffer main goes.
      {"OneFile", {{"notes.txt", "first line\nsecond\n"}}, {"notes.txt"},
       {"first line", "second", ""}, file_mode("notes.txt"), "[Read 2 lines]"},
      {"MissingFile", {}, {"new.txt"}, {""}, file_mode("new.txt"), "[New file]"},
      // Only the first of several files is shown.
      {"TwoFiles", {{"a.txt", "alpha\n"}, {"b.txt", "beta\n"}}, {"a.txt", "b.txt"},
       {"alpha", ""}, file_mode("a.txt"), "[Read 1 line]"},
      // View mode from -v is in the mode list.
      {"ViewOption", {{"ro.txt", "fixed\n"}}, {"-v", "ro.txt"},
       {"fixed"}, file_mode("ro.txt", "VIEW"), "[Read 1 line]"},
  };
  return cases;
}

class StartUp : public ::testing::TestWithParam<TermCase> {};

TEST_P(StartUp, ShowsTheFirstFile) {
  const auto& [term, index] = GetParam();
  const StartCase& c = start_cases()[index];
  Options o = on_term(term);
  o.files = c.files;
  o.args = c.args;
  Session s(o);
  ASSERT_TRUE(s.wait_row_is(22, mode_line(c.mode, 80))) << s.dump();
  ASSERT_TRUE(s.wait_message(c.message)) << s.dump();
  s.settle();
  for (size_t r = 0; r < c.top_rows.size(); ++r)
    EXPECT_EQ(s.row_trimmed(static_cast<int>(r)), c.top_rows[r]) << "row " << r;
  EXPECT_TRUE(s.wait_cursor({0, 0})) << s.dump();
  s.keys("^X^C");
  ASSERT_TRUE(s.wait_exit()) << s.dump();
  EXPECT_EQ(s.exit_status(), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, StartUp, every_term_and_case(start_cases().size()), CaseName<start_cases>());

// Terminals the editor cannot run on: it says why and exits with status 1,
// leaving the terminal's modes as they were.
struct RefusedCase {
  const char* name;
  const char* term;
  int rows;
  int cols;
  const char* text;
};

const std::vector<RefusedCase>& refused_cases() {
  static const std::vector<RefusedCase> cases = {
      {"UnknownTerm", "no-such-terminal", 24, 80, "Unknown terminal type no-such-terminal!"},
      {"ThreeLines", "xterm", 3, 80, "Screen size 3x80 too small"},
      {"TwoColumns", "vt100", 24, 2, "Screen size 24x2 too small"},
  };
  return cases;
}

class Refused : public ::testing::TestWithParam<size_t> {};

TEST_P(Refused, ExitsWithStatusOne) {
  const RefusedCase& c = refused_cases()[GetParam()];
  Options o;
  o.term = c.term;
  o.rows = c.rows;
  o.cols = c.cols;
  Session s(o);
  ASSERT_TRUE(s.wait_exit()) << s.dump();
  EXPECT_EQ(s.exit_status(), 1);
  EXPECT_EQ(s.modes_after(), s.modes_before());
  if (c.cols >= 40) {  // narrower terminals wrap the text
    EXPECT_TRUE(s.wait_screen(c.text)) << s.dump();
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, Refused, ::testing::Range<size_t>(0, refused_cases().size()),
                         [](const auto& info) { return std::string(refused_cases()[info.param].name); });

// Four lines are enough: one window of two text rows and its mode line.
TEST(SmallTerminal, FourLinesAreAccepted) {
  Options o;
  o.rows = 4;
  Session s(o);
  ASSERT_TRUE(s.wait_row_is(2, mode_line({}, 80))) << s.dump();
  s.keys("^X^C");
  ASSERT_TRUE(s.wait_exit()) << s.dump();
  EXPECT_EQ(s.exit_status(), 0);
}

}  // namespace
}  // namespace screen
