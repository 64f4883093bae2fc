// Listings shown over the screen as pop-ups: the buffer list, the screen
// list, the binding list, and the help file shown in a window of its own.
//
// A pop-up writes its lines from row 0, closes them with a line of 42
// dashes and waits for a key: a space is used up, any other key is then
// run as a command. A listing longer than a page stops at "--- more ---".
// Commands without a key are reached by name through M-X.

#include "steps.h"

#include <gtest/gtest.h>

#include <string>

namespace screen {
namespace {

const std::string DASHES(42, '-');

// The first lines of the buffer list, and its line of global modes when
// none is set.
const std::string BUFFERS_HEADING = "ACTN   Modes        Size Buffer          File";
const std::string BUFFERS_RULE = "---- ----------- ------- --------------- ----";
const std::string NO_GLOBAL_MODES = "     ...........         Global Modes";

// A buffer's line in the buffer list: "@" (its text is read), "*" when
// changed, two more flag columns, the mode letters ("." for none), the size
// right-aligned in 7 columns, the name, and the file name from column 41.
std::string buffer_line(const std::string& flags, int size, const std::string& name, const std::string& file) {
  std::string size_text = std::to_string(size);
  std::string line = flags + std::string(5 - flags.size(), ' ') + "........... " +
                     std::string(7 - size_text.size(), ' ') + size_text + " " + name + " ";
  if (!file.empty()) line += std::string(41 - line.size(), ' ') + file;
  return line;
}

ModeLine text_file() {
  ModeLine m;
  m.buffer = "text";
  m.file = "text";
  return m;
}

class Lists : public EveryTerm {};

// Each line counts its characters and one for its end: "ab" and "c" make
// 5. A changed buffer shows "*" in the second column, and its new size.
TEST_P(Lists, ListBuffersShowsFlagsAndSize) {
  Session s(with_file(GetParam(), "ab\nc\n"));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  s.keys("^X^B");
  ASSERT_TRUE(s.wait_row_is(3, buffer_line("@", 5, "text", "text"))) << s.dump();
  EXPECT_EQ(s.row_trimmed(0), BUFFERS_HEADING);
  EXPECT_EQ(s.row_trimmed(1), BUFFERS_RULE);
  EXPECT_EQ(s.row_trimmed(2), NO_GLOBAL_MODES);
  // The start-up buffer main went when the file was read; the system
  // buffers are invisible.
  EXPECT_TRUE(s.wait_row_is(4, DASHES)) << s.dump();

  // The key that ends the listing is typed text.
  s.type("x");
  ASSERT_TRUE(s.wait_row_is(0, "xab")) << s.dump();
  s.keys("^X^B");
  ASSERT_TRUE(s.wait_row_is(3, buffer_line("@*", 6, "text", "text"))) << s.dump();

  // A space ends the listing and is used up.
  s.type(" ");
  ModeLine changed = text_file();
  changed.changed = true;
  ASSERT_TRUE(s.wait_row_is(MODE_ROW, mode_line(changed, 80))) << s.dump();
  EXPECT_TRUE(s.wait_row_is(0, "xab")) << s.dump();
  EXPECT_TRUE(s.wait_row_is(1, "c")) << s.dump();
}

// With an argument the invisible buffers are listed too, in name order.
TEST_P(Lists, ListBuffersWithArgumentShowsInvisibleBuffers) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("^X^B");
  ASSERT_TRUE(s.wait_row_is(3, buffer_line("@", 0, "main", ""))) << s.dump();
  EXPECT_TRUE(s.wait_row_is(4, DASHES)) << s.dump();
  s.type(" ");
  ASSERT_TRUE(s.wait_row_is(MODE_ROW, mode_line({}, 80))) << s.dump();

  s.keys("^U^X^B");
  ASSERT_TRUE(s.wait_row_is(7, DASHES)) << s.dump();
  // The name column starts at column 25 ("[" sorts before letters).
  const std::vector<std::string> names = {"[Buffers] ", "[Screens] ", "[Undos] ", "main "};
  for (size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(s.row(static_cast<int>(3 + i)).substr(25, names[i].size()), names[i]) << s.dump();
}

// On an 8-row terminal a page holds 6 rows: the full buffer list (8 lines
// with its closing dashes) stops at "--- more ---"; a space shows the rest,
// which waits for a key again, and that key is run.
TEST_P(Lists, LongListingWaitsAtMore) {
  Options o = options();
  o.rows = 8;
  Session s(o);
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("^U^X^B");
  ASSERT_TRUE(s.wait_message("--- more ---")) << s.dump();
  EXPECT_EQ(s.row_trimmed(0), BUFFERS_HEADING) << s.dump();
  EXPECT_EQ(s.row(5).substr(25, 7), "[Undos]") << s.dump();
  s.type(" ");
  ASSERT_TRUE(s.wait_row_is(0, buffer_line("@", 0, "main", ""))) << s.dump();
  EXPECT_TRUE(s.wait_row_is(1, DASHES)) << s.dump();
  s.type("x");
  ModeLine changed;
  changed.changed = true;
  ASSERT_TRUE(s.wait_row_is(6, mode_line(changed, 80))) << s.dump();
  EXPECT_TRUE(s.wait_row_is(0, "x")) << s.dump();
  EXPECT_TRUE(s.wait_row_is(1, "")) << s.dump();
}

// The current screen comes first; a name is cut to 15 columns and the
// buffer names follow it directly; a buffer shown in two windows is listed
// twice.
TEST_P(Lists, ListScreens) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("^X2");
  ModeLine lower;
  lower.current = false;
  ASSERT_TRUE(s.wait_row_is(22, mode_line(lower, 80))) << s.dump();
  ASSERT_TRUE(run_named(s, "find-screen"));
  ASSERT_TRUE(s.wait_message("Find Screen:")) << s.dump();
  s.type("ABCDEFGHIJKLMNOPQ");
  s.keys("^M");
  ASSERT_TRUE(s.wait_message("[Switched to screen ABCDEFGHIJKLMNOPQ]")) << s.dump();

  ASSERT_TRUE(run_named(s, "list-screens"));
  ASSERT_TRUE(s.wait_row_is(4, DASHES)) << s.dump();
  EXPECT_EQ(s.row_trimmed(0), "Screen         Buffers");
  EXPECT_EQ(s.row_trimmed(1), "------         -------");
  EXPECT_EQ(s.row_trimmed(2), "ABCDEFGHIJKLMNOmain");
  EXPECT_EQ(s.row_trimmed(3), "MAIN           main main");
  s.type(" ");
  EXPECT_TRUE(s.wait_row_is(MODE_ROW, mode_line({}, 80))) << s.dump();
}

// The row of the listing that starts with `name` and a blank, or -1.
int listing_row(const Session& s, const std::string& name) {
  for (int r = 0; r < s.rows() - 1; ++r)
    if (s.row(r).compare(0, name.size() + 1, name + " ") == 0) return r;
  return -1;
}

// Every command, in name order, with each key bound to it from column 26,
// one line per key, or its name alone when it has none; the list is longer
// than a page, and a key other than space ends it.
TEST_P(Lists, DescribeBindings) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  ASSERT_TRUE(run_named(s, "describe-bindings"));
  ASSERT_TRUE(s.wait_message("--- more ---")) << s.dump();
  EXPECT_EQ(s.row_trimmed(0), "abort-command            ^G") << s.dump();
  int backward = listing_row(s, "backward-character");
  ASSERT_GE(backward, 0) << s.dump();
  EXPECT_EQ(s.row_trimmed(backward), "backward-character       ^B");
  EXPECT_EQ(s.row_trimmed(backward + 1), std::string(25, ' ') + "FNB");
  // The last name of the first page: no key is bound to it.
  int no_key = listing_row(s, "change-screen-column");
  ASSERT_GE(no_key, 0) << s.dump();
  EXPECT_EQ(s.row_trimmed(no_key), "change-screen-column");
  s.type("q");
  ASSERT_TRUE(s.wait_row_is(0, "q")) << s.dump();
  EXPECT_TRUE(s.wait_row_is(1, "")) << s.dump();
  EXPECT_TRUE(s.wait_cursor({0, 1})) << s.dump();
}

// help splits the window and shows the help file from the current
// directory in the upper, current window, read-only.
TEST_P(Lists, HelpShowsTheHelpFile) {
  Options o = options();
  o.files = {{"tavik.hlp", "How to use it\nsecond line\n"}};
  Session s(o);
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("M-?");
  ModeLine help;
  help.buffer = "tavik.hlp";
  help.file = "tavik.hlp";
  help.modes = "VIEW";
  ModeLine lower;
  lower.current = false;
  ASSERT_TRUE(s.wait_row_is(10, mode_line(help, 80))) << s.dump();
  EXPECT_TRUE(s.wait_row_is(22, mode_line(lower, 80))) << s.dump();
  EXPECT_TRUE(s.wait_row_is(0, "How to use it")) << s.dump();
  EXPECT_TRUE(s.wait_row_is(1, "second line")) << s.dump();
  EXPECT_TRUE(s.wait_cursor({0, 0})) << s.dump();
}

// The editor's own help file is found beside it and in the share/tavik/
// beside its bin/: a copy of it that has neither has no help.
TEST_P(Lists, HelpWithoutTheFile) {
  InstalledCopy copy;
  Options o = options();
  o.program = copy.program();
  Session s(o);
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("M-?");
  ASSERT_TRUE(s.wait_message("[Help file is not online]")) << s.dump();
  EXPECT_EQ(s.row(MODE_ROW), mode_line({}, 80));
  EXPECT_EQ(s.row_trimmed(10), "");
}

INSTANTIATE_TEST_SUITE_P(Terms, Lists, ::testing::ValuesIn(TERMS), TermName());

}  // namespace
}  // namespace screen
