// The abort key stops a command repeating by a huge count: the key typed
// right after the command (so it waits while the command runs) stops it,
// "[Aborted]" shows, the editor goes on taking keys, and undo takes back
// what the command did before it was stopped. The files are named by
// absolute, nested paths with blanks in them, as a user's files are.

#include "steps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace screen {
namespace {

// Waits long enough for the big files under a sanitizer; the abort itself
// comes at once.
constexpr Millis LONG_WAIT = 60000ms;

// The largest count there is: without the abort key these commands would
// run for minutes or until memory runs out.
const std::string HUGE = "M-2147483647";

// Where the edited files live, relative to the test's directory; the editor
// is given them by absolute path.
const std::string NOTES = "work in progress/meeting notes/";
const std::string DRAFT = NOTES + "draft for the meeting.txt";

std::string absolute(const std::string& relative) { return std::string(DIR_TOKEN) + "/" + relative; }

// Saves with ^X^S and compares the file name (relative to the test's
// directory) with want.
::testing::AssertionResult saved_as(Session& s, const std::string& name, const std::string& want) {
  s.keys("^X^S");
  if (!s.wait_for([&] { return s.message().rfind("[Wrote ", 0) == 0; }, LONG_WAIT))
    return ::testing::AssertionFailure() << "no \"[Wrote\" message\n" << s.dump();
  std::string got = s.read_file(name);
  if (got != want) return ::testing::AssertionFailure() << "saved file differs: " << difference(got, want);
  return ::testing::AssertionSuccess();
}

// Lines "\tl000001" to "\tlNNNNNN": every line begins with a tab.
std::string tabbed_lines(int count) {
  std::string text;
  char line[16];
  for (int i = 1; i <= count; ++i) {
    std::snprintf(line, sizeof line, "\tl%06d\n", i);
    text += line;
  }
  return text;
}

// The file "alpha\nbeta\n" is edited: {the keys before the huge count (text
// killed, a macro recorded), the command key, a row that must read `changed`
// once the command was stopped (-1: none), the undo keys, row 0 after them,
// the file saved then, the count typed before the command key}.
struct AbortCase {
  const char* name;
  std::string setup;
  std::string command;
  int row;
  std::string changed;
  std::string undo = "^_";
  std::string undone = "alpha";
  std::string saved = "alpha\nbeta\n";
  std::string count = HUGE;
};

const std::vector<AbortCase>& abort_cases() {
  static const std::vector<AbortCase> cases = {
      // Line breaks before "alpha": it leaves the first row.
      {"Newline", "", "^M", 0, ""},
      // open-line: dot stays in front of the breaks it made.
      {"OpenLine", "", "^O", 0, ""},
      // A typed character: a line of x's grows in front of "alpha".
      {"Character", "", "x", -1, ""},
      // Yank of a killed line, over and over.
      {"Yank", "^K^K", "^Y", 0, "alpha", "^_", "beta", "beta\n"},
      // A keyboard macro replayed without end; each replayed key was a
      // command of its own, and undo takes back every one of them and the
      // recorded "q".
      {"MacroRepeat", "^X(q^X)", "^XE", -1, "", "^U9999^_"},
      // One tab to a soft tab stop two thousand million columns away: a
      // single insertion of spaces, no count at all.
      {"SoftTab", "M-2000000000^I", "^I", -1, "", "^_", "alpha", "alpha\nbeta\n", ""},
  };
  return cases;
}

class HugeCount : public ::testing::TestWithParam<TermCase> {};

TEST_P(HugeCount, AbortKeyStopsIt) {
  const auto& [term, index] = GetParam();
  const AbortCase& c = abort_cases()[index];
  Options o = on_term(term);
  o.files = {{DRAFT, "alpha\nbeta\n"}};
  o.args = {absolute(DRAFT)};
  Session s(o);
  ASSERT_TRUE(s.wait_row_is(0, "alpha")) << s.dump();
  if (!c.setup.empty()) s.keys(c.setup);
  s.keys(c.count + c.command + "^G");
  ASSERT_TRUE(s.wait_message("[Aborted]")) << s.dump();
  if (c.row >= 0) {
    EXPECT_TRUE(s.wait_row_is(c.row, c.changed)) << s.dump();
  }
  // The editor still takes keys: a mark set now says so on the message line.
  s.keys("M- ");
  ASSERT_TRUE(s.wait_message("[Mark 0 set]")) << s.dump();
  s.keys(c.undo);
  ASSERT_TRUE(s.wait_row_is(0, c.undone)) << s.dump();
  EXPECT_TRUE(saved_as(s, DRAFT, c.saved));
  EXPECT_TRUE(s.running());
}

INSTANTIATE_TEST_SUITE_P(Abort, HugeCount, every_term_and_case(abort_cases().size()), CaseName<abort_cases>());

class AbortEveryTerm : public EveryTerm {};

// undent-region with a huge count over 200,000 lines that each begin with a
// tab: stopped part of the way, the lines at the top have lost their tab and
// the last line still has it; undo gives every tab back.
TEST_P(AbortEveryTerm, UndentRegionStopsPartWay) {
  const std::string text = tabbed_lines(200000);
  Options o = options();
  const std::string name = NOTES + "indented lines.txt";
  o.files = {{name, text}};
  o.args = {absolute(name)};
  Session s(o);
  ASSERT_TRUE(s.wait_row_is(0, "        l000001", LONG_WAIT)) << s.dump();
  s.keys("M- M->" + HUGE + "M-(^G");
  ASSERT_TRUE(s.wait_message("[Aborted]", LONG_WAIT)) << s.dump();
  s.keys("M-<");
  ASSERT_TRUE(s.wait_row_is(0, "l000001")) << s.dump();
  s.keys("M->");
  ASSERT_TRUE(s.wait_screen("        l200000")) << s.dump();
  s.keys("^_M-<");
  ASSERT_TRUE(s.wait_row_is(0, "        l000001", LONG_WAIT)) << s.dump();
  EXPECT_TRUE(saved_as(s, name, text));
}

// next-buffer a huge number of times among three files: stopped, one of them
// is shown and takes typed text.
TEST_P(AbortEveryTerm, NextBufferStops) {
  Options o = options();
  for (const char* name : {"first part.txt", "second part.txt", "third part.txt"}) {
    o.files.emplace_back(NOTES + name, std::string("text of ") + name + "\n");
    o.args.push_back(absolute(NOTES + name));
  }
  Session s(o);
  ASSERT_TRUE(s.wait_row_is(0, "text of first part.txt")) << s.dump();
  s.keys(HUGE + "^XX^G");
  ASSERT_TRUE(s.wait_message("[Aborted]")) << s.dump();
  s.type("!");
  ASSERT_TRUE(s.wait_for([&] { return s.row_trimmed(0).rfind("!text of ", 0) == 0; })) << s.dump();
  EXPECT_TRUE(s.running());
}

// Memory running out in the middle of a huge count: the count stops with
// "%Out of memory", the editor goes on taking keys and exits when asked.
// The address space is limited for the editor alone; the sanitizers manage
// memory their own way and end the program when it runs out, so this runs
// in the plain build only.
TEST_P(AbortEveryTerm, OutOfMemoryStopsACount) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer ends the program when memory runs out";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the address sanitizer ends the program when memory runs out";
#endif
#endif
  // Line breaks: many small allocations, eating the undo history first; a
  // typed character: one line growing ever larger.
  for (const char* command : {"^M", "x"}) {
    SCOPED_TRACE(command);
    Options o = options();
    o.files = {{DRAFT, "alpha\nbeta\n"}};
    o.program = "/bin/sh";
    o.args = {"-c", "ulimit -v 120000 && exec \"$0\" \"$1\"", TAVIK_BINARY, absolute(DRAFT)};
    Session s(o);
    ASSERT_TRUE(s.wait_row_is(0, "alpha")) << s.dump();
    s.keys(HUGE + command);
    ASSERT_TRUE(s.wait_message("%Out of memory", LONG_WAIT)) << s.dump();
    // Still taking keys: the buffer's position, from its first line.
    s.keys("M-<^X=");
    ASSERT_TRUE(s.wait_for([&] { return s.message().rfind("Line 1/", 0) == 0; }, LONG_WAIT)) << s.dump();
    s.keys("^X^C");
    ASSERT_TRUE(s.wait_message("Modified buffers exist. Leave anyway [y/n]?")) << s.dump();
    s.type("y");
    ASSERT_TRUE(s.wait_exit(LONG_WAIT)) << s.dump();
    EXPECT_EQ(s.exit_status(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Abort, AbortEveryTerm, ::testing::ValuesIn(TERMS), TermName());

}  // namespace
}  // namespace screen
