// Leaving the editor: the question about changed buffers, the exit status,
// and the terminal left in the modes it had before.

#include "steps.h"

#include <gtest/gtest.h>

namespace screen {
namespace {

class Exit : public EveryTerm {
 protected:

  // After exit: the terminal's modes are restored and the cursor waits at
  // the start of the cleared message line.
  static void expect_clean_exit(Session& s, int status) {
    ASSERT_TRUE(s.wait_exit()) << s.dump();
    EXPECT_EQ(s.exit_status(), status);
    EXPECT_EQ(s.modes_after(), s.modes_before());
    EXPECT_TRUE(s.wait_cursor({s.rows() - 1, 0})) << s.dump();
    EXPECT_EQ(s.message(), "");
  }
};

constexpr const char* QUESTION = "Modified buffers exist. Leave anyway [y/n]? ";

TEST_P(Exit, UnchangedBufferLeavesAtOnce) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("^X^C");
  expect_clean_exit(s, 0);
}

TEST_P(Exit, ChangedBufferAsksAndNoKeepsEditing) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.type("abc");
  ASSERT_TRUE(s.wait_row_is(0, "abc")) << s.dump();
  s.keys("^X^C");
  ASSERT_TRUE(s.wait_message(QUESTION)) << s.dump();
  EXPECT_TRUE(s.running());
  s.type("n");
  ASSERT_TRUE(s.wait_message("")) << s.dump();
  EXPECT_TRUE(s.running());
  // Still editing: the text is there and more can be typed.
  s.type("d");
  ASSERT_TRUE(s.wait_row_is(0, "abcd")) << s.dump();
  EXPECT_TRUE(s.running());

  s.keys("^X^C");
  ASSERT_TRUE(s.wait_message(QUESTION)) << s.dump();
  s.type("y");
  expect_clean_exit(s, 0);
}

// Only y and Y answer yes; any other key keeps editing.
TEST_P(Exit, OtherAnswersKeepEditing) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.type("abc");
  for (const char* answer : {"N", " ", "^Y"}) {
    s.keys("^X^C");
    ASSERT_TRUE(s.wait_message(QUESTION)) << s.dump();
    s.keys(answer);
    ASSERT_TRUE(s.wait_message("")) << "answer " << answer << "\n" << s.dump();
    EXPECT_TRUE(s.running()) << "answer " << answer;
  }
  s.keys("^X^C");
  ASSERT_TRUE(s.wait_message(QUESTION)) << s.dump();
  s.type("Y");
  expect_clean_exit(s, 0);
}

// The abort key at the question keeps editing too.
TEST_P(Exit, AbortAtTheQuestionKeepsEditing) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.type("abc");
  s.keys("^X^C");
  ASSERT_TRUE(s.wait_message(QUESTION)) << s.dump();
  s.keys("^G");
  s.type("d");
  ASSERT_TRUE(s.wait_row_is(0, "abcd")) << s.dump();
  EXPECT_TRUE(s.running());
}

// With an argument exit-tavik does not ask and exits with the argument.
TEST_P(Exit, ArgumentIsTheExitStatus) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.type("abc");
  s.keys("^U5^X^C");
  expect_clean_exit(s, 5);
}

TEST_P(Exit, ArgumentOnUnchangedBuffer) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("M-42^X^C");
  expect_clean_exit(s, 42);
}

// Leaving from a file buffer leaves the file as it was.
TEST_P(Exit, FileUntouchedWhenNotSaved) {
  Options o = options();
  o.files = {{"keep.txt", "original\n"}};
  o.args = {"keep.txt"};
  Session s(o);
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.type("changed ");
  ASSERT_TRUE(s.wait_row_is(0, "changed original")) << s.dump();
  s.keys("^X^C");
  ASSERT_TRUE(s.wait_message(QUESTION)) << s.dump();
  s.type("y");
  expect_clean_exit(s, 0);
  EXPECT_EQ(s.read_file("keep.txt"), "original\n");
}

// A line joined between lines still held as they were read from the file is
// linked only through the table of kept links; at exit (with the table's
// owner gone, as static objects go) it must still be reachable, or the leak
// checker of the sanitized build reports it lost.
TEST_P(Exit, JoinedLineAmongReadLinesIsNotReportedLost) {
  Session s(with_file(GetParam(), numbered_lines(8)));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  // Line 2 joined with line 3; then dot and the remembered line number leave it.
  s.keys("^N^K^KM->M- ^W");
  ASSERT_TRUE(s.wait_row_is(1, "line 3")) << s.dump();
  s.keys("^X^C");
  ASSERT_TRUE(s.wait_message(QUESTION)) << s.dump();
  s.type("y");
  expect_clean_exit(s, 0);
}

INSTANTIATE_TEST_SUITE_P(Terms, Exit, ::testing::ValuesIn(TERMS));

}  // namespace
}  // namespace screen
