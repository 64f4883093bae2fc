// Options of the command line: where the cursor starts (+N, -gN, -pN), which
// files are in VIEW mode (-v, -c), and the messages for a goto that cannot
// be done.

#include "steps.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace screen {
namespace {

// Thirty lines "line01 abcdef" ... "line30 abcdef".
std::string thirty_lines() {
  std::string text;
  for (int i = 1; i <= 30; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "line%02d abcdef\n", i);
    text += line;
  }
  return text;
}

// {arguments before the file name, the cursor, the message}. The cursor's
// row is the line's row: the first lines of the file stay on the screen.
struct GotoCase {
  const char* name;
  std::vector<std::string> args;
  Cursor cursor;
  const char* message;
};

const std::vector<GotoCase>& goto_cases() {
  static const std::vector<GotoCase> cases = {
      // Line 10, fifth character: four characters on from the line start.
      {"LineAndCharacter", {"+10", "-p5"}, {9, 4}, "[Read 30 lines]"},
      {"CharacterAlone", {"-p5"}, {0, 4}, "[Read 30 lines]"},
      {"GotoOption", {"-g3"}, {2, 0}, "[Read 30 lines]"},
      {"PlusLine", {"+7"}, {6, 0}, "[Read 30 lines]"},
      // The options may follow the file name too.
      {"AfterTheFile", {"-g4", "-p3"}, {3, 2}, "[Read 30 lines]"},
  };
  return cases;
}

class CommandLineGoto : public ::testing::TestWithParam<TermCase> {};

TEST_P(CommandLineGoto, PutsTheCursor) {
  const auto& [term, index] = GetParam();
  const GotoCase& c = goto_cases()[index];
  Options o = on_term(term);
  o.files = {{"lines.txt", thirty_lines()}};
  o.args = c.args;
  if (std::string(c.name) == "AfterTheFile")
    o.args.insert(o.args.begin(), "lines.txt");
  else
    o.args.push_back("lines.txt");
  Session s(o);
  ASSERT_TRUE(s.wait_row(MODE_ROW, " lines.txt ")) << s.dump();
  ASSERT_TRUE(s.wait_message(c.message)) << s.dump();
  ASSERT_TRUE(s.wait_cursor(c.cursor)) << s.dump();
  EXPECT_EQ(s.row_trimmed(0), "line01 abcdef");
  // Typing goes where the cursor is.
  s.type("#");
  std::string want = "line" + std::string(c.cursor.row + 1 < 10 ? "0" : "") + std::to_string(c.cursor.row + 1) +
                     " abcdef";
  want.insert(static_cast<size_t>(c.cursor.col), "#");
  EXPECT_TRUE(s.wait_row_is(c.cursor.row, want)) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Options, CommandLineGoto, every_term_and_case(goto_cases().size()),
                         CaseName<goto_cases>());

class CommandLine : public ::testing::TestWithParam<std::string> {};

// The value after a variable that -i does not know is taken as the next
// argument: here a file to edit (reading it replaces the report on the
// message line).
TEST_P(CommandLine, UnknownVariableLeavesItsValueAsAFile) {
  Options o = on_term(GetParam());
  o.files = {{"value.txt", "the value file\n"}};
  o.args = {"-i$nosuch", "value.txt"};
  Session s(o);
  EXPECT_TRUE(s.wait_row_is(0, "the value file")) << s.dump();
  EXPECT_TRUE(s.wait_message("[Read 1 line]")) << s.dump();
}

// Line 0 does not exist, nor a character past the end of the buffer. A lone
// "+" is a goto to line 0, not a file. A number beyond 32 bits is refused,
// not wrapped to a line or character that exists (2^32 + 1 would be 1).
TEST_P(CommandLine, BogusGoto) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"+0"}, {"+"}, {"-p999"}, {"-gx"}, {"+4294967297"}, {"-g4294967298"}, {"-p4294967297"}}) {
    Options o = on_term(GetParam());
    o.files = {{"short.txt", "one\ntwo\n"}};
    o.args = args;
    o.args.push_back("short.txt");
    Session s(o);
    EXPECT_TRUE(s.wait_message("[Bogus goto argument]")) << args[0] << "\n" << s.dump();
    EXPECT_TRUE(s.wait_row_is(0, "one")) << s.dump();
  }
}

// A line beyond the last one is no fault: the cursor goes to the end.
TEST_P(CommandLine, GotoPastTheEnd) {
  Options o = on_term(GetParam());
  o.files = {{"short.txt", "one\ntwo\n"}};
  o.args = {"+99", "short.txt"};
  Session s(o);
  ASSERT_TRUE(s.wait_message("[Read 2 lines]")) << s.dump();
  EXPECT_TRUE(s.wait_cursor({2, 0})) << s.dump();
}

// A search and a goto together: neither is done.
TEST_P(CommandLine, SearchAndGotoTogether) {
  Options o = on_term(GetParam());
  o.files = {{"lines.txt", thirty_lines()}};
  o.args = {"-sline05", "+3", "lines.txt"};
  Session s(o);
  ASSERT_TRUE(s.wait_message("[Can not search and goto at the same time!]")) << s.dump();
  EXPECT_TRUE(s.wait_cursor({0, 0})) << s.dump();
}

// -v gives VIEW mode to the files after it, -c takes it away for the files
// after that. next-buffer shows each in turn (buffers go in order of name).
TEST_P(CommandLine, ViewAndChangeableFiles) {
  Options o = on_term(GetParam());
  o.files = {{"alpha", "1\n"}, {"beta", "2\n"}, {"gamma", "3\n"}};
  o.args = {"-v", "alpha", "beta", "-c", "gamma"};
  Session s(o);
  const std::vector<std::pair<std::string, std::string>> order = {
      {"alpha", "VIEW"}, {"beta", "VIEW"}, {"gamma", ""}};
  for (size_t i = 0; i < order.size(); ++i) {
    if (i > 0) s.keys("^XX");
    ModeLine m;
    m.buffer = m.file = order[i].first;
    m.modes = order[i].second;
    ASSERT_TRUE(s.wait_row_is(MODE_ROW, mode_line(m, 80))) << order[i].first << "\n" << s.dump();
    ASSERT_TRUE(s.wait_row_is(0, std::to_string(i + 1))) << s.dump();
  }
  // The changeable one takes text; the others refuse it.
  s.type("x");
  ASSERT_TRUE(s.wait_row_is(0, "x3")) << s.dump();
  s.keys("^XX");
  ASSERT_TRUE(s.wait_row_is(0, "1")) << s.dump();
  s.type("x");
  ASSERT_TRUE(s.wait_message("[Key illegal in VIEW mode]")) << s.dump();
  EXPECT_EQ(s.row_trimmed(0), "1");
}

INSTANTIATE_TEST_SUITE_P(Terms, CommandLine, ::testing::ValuesIn(TERMS));

}  // namespace
}  // namespace screen
